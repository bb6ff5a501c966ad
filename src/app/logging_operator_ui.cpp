/*
 * Implements the operator interface for runs without a window: each message becomes a time-stamped
 * line written to stderr and, when the log file opened, appended to that file. messageBox and
 * debugOutput flatten their text onto one line, and setStatusLine skips repeats and, when pacing
 * is on, any line within a second of the last one written. A mutex guards each write, including
 * the log rotation.
 */
#include "app/logging_operator_ui.h"

#include <QDateTime>
#include <QMutexLocker>
#include <cstdio>

#include "common/dates.h"
#include "common/log_rotation.h"

namespace pulso::app {

namespace {

// Boxes carry Windows-style line breaks ("\r"); a log line keeps them readable.
QString oneLine(QString text) {
  // "\r\n" is replaced first so it becomes one separator rather than two: "a\r\nb" gives "a | b".
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
  text.replace(QLatin1Char('\r'), QStringLiteral(" | "));
  text.replace(QLatin1Char('\n'), QStringLiteral(" | "));
  return text;
}

QString iconName(OperatorUi::Icon icon) {
  switch (icon) {
    case OperatorUi::Icon::Information:
      return QStringLiteral("informação");
    case OperatorUi::Icon::Warning:
      return QStringLiteral("aviso");
    case OperatorUi::Icon::Error:
      return QStringLiteral("erro");
    case OperatorUi::Icon::None:
      break;
  }
  return QStringLiteral("mensagem");
}

}  // namespace

LoggingOperatorUi::LoggingOperatorUi(const QString& logFilePath) {
  if (!logFilePath.isEmpty()) {
    file_.setFileName(logFilePath);
    // On failure the file stays closed and lines go to stderr only.
    if (!file_.open(QIODevice::Append | QIODevice::Text)) {
      std::fprintf(stderr, "nrt_pulso: cannot write %s\n", qPrintable(logFilePath));
    }
  }
}

void LoggingOperatorUi::write(const QString& line) {
  QMutexLocker lock(&mutex_);
  const QString stamped = common::formatShortDateTime(QDateTime::currentDateTime()) + QLatin1Char(' ') + line;
  const QByteArray bytes = stamped.toUtf8();
  std::fprintf(stderr, "%s\n", bytes.constData());
  std::fflush(stderr);
  if (file_.isOpen()) {
    // Flushing first lets the rotation check see every byte written so far; it is given the size
    // of the coming line plus its break.
    file_.flush();
    if (common::rotateLogIfFull(file_.fileName(), bytes.size() + 1)) {
      file_.close();
      // If reopening fails, this line and all later ones go to stderr only.
      if (!file_.open(QIODevice::Append | QIODevice::Text)) return;
    }
    file_.write(bytes);
    file_.write("\n");
    file_.flush();
  }
}

void LoggingOperatorUi::messageBox(const QString& title, const QString& text, Icon icon) {
  write(QStringLiteral("[") + iconName(icon) + QStringLiteral("] ") +
        (title.isEmpty() ? QString() : title + QStringLiteral(": ")) + oneLine(text));
}

void LoggingOperatorUi::setStatusLine(const QString& text) {
  // Empty text clears the remembered status, so the next non-empty text is written even when it
  // repeats the earlier one.
  if (text == lastStatus_ || text.isEmpty()) {
    lastStatus_ = text;
    return;
  }
  // A paced line skipped now is not remembered, so the same text coming back later is written.
  if (statusPaced_ && lastStatusLine_.isValid() && lastStatusLine_.elapsed() < 1000) return;
  lastStatus_ = text;
  lastStatusLine_.start();
  write(QStringLiteral("[status] ") + oneLine(text));
}

void LoggingOperatorUi::setProgress(int value, int maximum) {
  if (progressSink) progressSink(value, maximum);
}

void LoggingOperatorUi::debugOutput(const QString& line) {
  write(QStringLiteral("[depuração] ") + oneLine(line));
}

void LoggingOperatorUi::info(const QString& text) { write(text); }

}  // namespace pulso::app
