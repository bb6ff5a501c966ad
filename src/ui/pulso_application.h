#pragma once

#include <QApplication>
#include <functional>

namespace pulso::ui {

// The desktop application object. An error that escapes every handler on the window's
// thread is recorded instead of ending the process.
class PulsoApplication : public QApplication {
 public:
  using UnhandledHandler = std::function<void(const QString& className, const QString& message)>;

  PulsoApplication(int& argc, char** argv);

  void setUnhandledHandler(UnhandledHandler handler) { handler_ = std::move(handler); }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  UnhandledHandler handler_;
};

}  // namespace pulso::ui
