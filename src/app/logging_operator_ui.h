#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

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

 private:
  void write(const QString& line);

  QMutex mutex_;
  QFile file_;
  QString lastStatus_;
};

}  // namespace pulso::app
