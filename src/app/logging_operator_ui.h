#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QString>
#include <functional>

#include "common/operator_ui.h"

namespace pulso::app {

// The operator interface of a run without a window: every box, status line and debug line
// becomes a time-stamped line on stderr and in a log file. Boxes are acknowledged at once.
class LoggingOperatorUi : public OperatorUi {
 public:
  // An empty path logs to stderr only.
  explicit LoggingOperatorUi(const QString& logFilePath = {});

  void messageBox(const QString& title, const QString& text, Icon icon) override;
  void setStatusLine(const QString& text) override;
  void setProgress(int value, int maximum) override;
  void debugOutput(const QString& line) override;
  void processEvents() override {}
  void setOnlineSwitchEnabled(bool) override {}
  void occurrencesChanged() override {}

  // Any other line worth keeping (start-up summary, closing).
  void info(const QString& text);

  // Where the pass's progress goes (the drain's progress lines); nowhere when empty.
  std::function<void(int value, int maximum)> progressSink;
  // A drain changes the status line several times per coupon: paced, at most one status
  // line a second is written, so the log stays readable and costs nothing worth measuring.
  void setStatusLinesPaced(bool paced) { statusPaced_ = paced; }

 private:
  void write(const QString& line);

  QMutex mutex_;
  QFile file_;
  QString lastStatus_;
  bool statusPaced_ = false;
  QElapsedTimer lastStatusLine_;
};

}  // namespace pulso::app
