#pragma once

#include <QString>

namespace pulso {

// Everything the core needs from whoever faces the operator. The window implements it; the
// headless runner implements it by logging (boxes are acknowledged at once). Calls may come
// from the service thread; an implementation that shows a modal box blocks the caller until
// the operator answers.
class OperatorUi {
 public:
  enum class Icon { None, Information, Warning, Error };

  virtual ~OperatorUi() = default;

  // A modal message box. An empty title means the application's title.
  virtual void messageBox(const QString& title, const QString& text, Icon icon) = 0;
  virtual void setStatusLine(const QString& text) = 0;
  virtual void setProgress(int value, int maximum) = 0;
  // One line of debug output (the debug tab and logDepuracao.txt when debug mode is on).
  virtual void debugOutput(const QString& line) = 0;
  // Lets pending window messages run; a no-op where there is no window.
  virtual void processEvents() = 0;
  virtual void setOnlineSwitchEnabled(bool enabled) = 0;
  // The occurrence list should be read again (a row was recorded).
  virtual void occurrencesChanged() = 0;
};

}  // namespace pulso
