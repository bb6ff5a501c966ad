#include "ui/pulso_application.h"

#include <exception>

#include "app/service.h"
#include "common/control_signals.h"

namespace pulso::ui {

PulsoApplication::PulsoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PulsoApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    if (handler_) handler_(app::classNameOf(e), QString::fromLocal8Bit(e.what()));
  } catch (const common::ControlSignal& signal) {
    // Window events never decide about the run; whatever raised this is reported like any
    // unexpected failure rather than tearing the event loop down.
    if (handler_) handler_(QStringLiteral("Exception"), signal.reason());
  } catch (...) {
    if (handler_) handler_(QStringLiteral("Exception"), QStringLiteral("erro desconhecido"));
  }
  return false;
}

}  // namespace pulso::ui
