#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace pulso::app {

// The progress of a drain (nrt_pulso --headless --drain) as lines for the operator: coupons
// read so far against the unread ones at the start, the rate and the time left, at most one
// line a second however often the pass reports.
class DrainProgress {
 public:
  using Clock = std::function<qint64()>;  // milliseconds, monotonic
  using Sink = std::function<void(const QString& line)>;

  // `unreadAtStart` < 0: the count could not be read (no total, no time left).
  DrainProgress(qint64 unreadAtStart, Sink sink, Clock clock = {});

  // Within a pass: `worked` coupons of its batch are done.
  void passProgress(int worked);
  // A pass ended; `moved` coupons left the unread ones in it.
  void passEnded(int moved);
  // The closing line, always written.
  void finished();

  qint64 read() const { return done_ + inPass_; }

  // The texts, for the lines above.
  QString progressLine() const;
  QString finishedLine() const;

 private:
  void maybeWrite();
  qint64 elapsedMs() const;

  qint64 unreadAtStart_;
  Sink sink_;
  Clock clock_;
  qint64 startMs_ = 0;
  qint64 lastLineMs_ = 0;
  qint64 done_ = 0;    // moved on by the passes that ended
  qint64 inPass_ = 0;  // worked on in the pass under way
  int passes_ = 0;
};

// "1 h 02 min", "3 min 07 s", "12 s".
QString duracaoTexto(qint64 seconds);

}  // namespace pulso::app
