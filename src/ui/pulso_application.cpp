#include "ui/pulso_application.h"

#include <exception>

#include "app/service.h"

namespace pulso::ui {

PulsoApplication::PulsoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PulsoApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    if (handler_) handler_(app::classNameOf(e), QString::fromLocal8Bit(e.what()));
  } catch (...) {
    if (handler_) handler_(QStringLiteral("Exception"), QStringLiteral("erro desconhecido"));
  }
  return false;
}

}  // namespace pulso::ui
