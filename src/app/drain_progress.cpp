/*
 * Turns the reports of a drain into lines for the operator. passProgress and passEnded update the
 * count of coupons read (done_ plus inPass_) and then call maybeWrite, which writes a progress
 * line through the sink only after a second has passed since the last line. finished writes the
 * closing line without that pause. Times are measured from startMs_, using the given clock or,
 * without one, a QElapsedTimer started in the constructor.
 */
#include "app/drain_progress.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>

namespace pulso::app {

namespace {

constexpr qint64 kLinePauseMs = 1000;

// Pads to two digits, so 7 becomes "07".
QString dois(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString duracaoTexto(qint64 seconds) {
  // Negative inputs count as 0. For example, 3725 s gives 3725/3600 = 1 h and 3725%3600/60 = 2,
  // which prints "1 h 02 min".
  seconds = std::max<qint64>(seconds, 0);
  if (seconds >= 3600)
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(dois(seconds % 3600 / 60));
  if (seconds >= 60) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(dois(seconds % 60));
  return QStringLiteral("%1 s").arg(seconds);
}

DrainProgress::DrainProgress(qint64 unreadAtStart, Sink sink, Clock clock)
    : unreadAtStart_(unreadAtStart), sink_(std::move(sink)), clock_(std::move(clock)) {
  if (!clock_) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // The lambda holds the shared_ptr, which keeps the timer alive after the constructor returns.
    clock_ = [timer] { return timer->elapsed(); };
  }
  startMs_ = clock_();
  // Starting the pause at start-up means the first progress line waits a full second.
  lastLineMs_ = startMs_;
}

qint64 DrainProgress::elapsedMs() const { return clock_() - startMs_; }

void DrainProgress::passProgress(int worked) {
  // This replaces inPass_ rather than adding to it, because `worked` counts from the start of the
  // current batch.
  inPass_ = std::max(worked, 0);
  maybeWrite();
}

void DrainProgress::passEnded(int moved) {
  done_ += std::max(moved, 0);
  inPass_ = 0;
  ++passes_;
  maybeWrite();
}

void DrainProgress::finished() {
  if (sink_) sink_(finishedLine());
}

void DrainProgress::maybeWrite() {
  const qint64 now = clock_();
  if (now - lastLineMs_ < kLinePauseMs) return;
  lastLineMs_ = now;
  if (sink_) sink_(progressLine());
}

QString DrainProgress::progressLine() const {
  const qint64 lidos = read();
  const double segundos = static_cast<double>(elapsedMs()) / 1000.0;
  // A rate of 0 with no elapsed time also suppresses the estimate. For example, 500 read in 10 s
  // gives 50/s; with 2000 unread at the start, 1500 remain, and 1500/50 gives "30 s".
  const double taxa = segundos > 0 ? static_cast<double>(lidos) / segundos : 0.0;
  QString line = QStringLiteral("Drenagem: %1 cupons lidos").arg(lidos);
  if (unreadAtStart_ >= 0) line += QStringLiteral(" de %1 não lidos no início").arg(unreadAtStart_);
  line += QStringLiteral("; %1 cupons/s").arg(qRound64(taxa));
  if (unreadAtStart_ >= 0 && taxa > 0) {
    const qint64 faltam = std::max<qint64>(unreadAtStart_ - lidos, 0);
    line += QStringLiteral("; tempo restante estimado %1")
                .arg(duracaoTexto(static_cast<qint64>(static_cast<double>(faltam) / taxa + 0.5)));
  }
  return line;
}

QString DrainProgress::finishedLine() const {
  const qint64 ms = elapsedMs();
  // The duration is rounded to the nearest second, so 1499 ms shows as "1 s".
  const double taxa = ms > 0 ? static_cast<double>(read()) * 1000.0 / static_cast<double>(ms) : 0.0;
  QString line = QStringLiteral("Drenagem concluída: %1 cupons lidos em %2 passagens, %3 (%4 cupons/s)")
                     .arg(read())
                     .arg(passes_)
                     .arg(duracaoTexto((ms + 500) / 1000))
                     .arg(qRound64(taxa));
  if (unreadAtStart_ >= 0) line += QStringLiteral("; não lidos no início: %1").arg(unreadAtStart_);
  return line;
}

}  // namespace pulso::app
