/*
 * Starts the service with its window on a PulsoApplication. runWindow loads the machine settings,
 * then applies the regional settings, log rotation and the window style, and stops with 1 on
 * configuration errors. Otherwise it builds the controller and the main window, routes the
 * controller's boxes to showBox, and runs the event loop until a controller signal ends it.
 * Termination-signal handling is installed only once start-up has finished, and the exit code is
 * set by whichever controller signal ended the loop.
 */
#include "ui/window_runner.h"

#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "app/headless_runner.h"
#include "app/local_settings.h"
#include "app/service_controller.h"
#include "common/log_rotation.h"
#include "common/machine_settings.h"
#include "common/regional.h"
#include "common/termination_signals.h"
#include "ui/main_window.h"
#include "ui/pulso_application.h"
#include "ui/window_style.h"

namespace pulso::ui {

namespace {

// Icon::None, and any value the switch does not list, gives a box with no icon.
QMessageBox::Icon iconOf(OperatorUi::Icon icon) {
  switch (icon) {
    case OperatorUi::Icon::Information:
      return QMessageBox::Information;
    case OperatorUi::Icon::Warning:
      return QMessageBox::Warning;
    case OperatorUi::Icon::Error:
      return QMessageBox::Critical;
    case OperatorUi::Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void showBox(QWidget* parent, const QString& title, const QString& text, OperatorUi::Icon icon) {
  // A lone "\r" is no line break on this toolkit's labels.
  QString shown = text;
  // "\r\n" must be replaced before a lone '\r', or each Windows line break would become two.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox box(iconOf(icon), title.isEmpty() ? QStringLiteral("Pulso Zanthus") : title, shown,
                  QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

int runWindow(PulsoApplication& app, const QString& configDir) {
  const common::MachineSettings machine =
      common::MachineSettings::load(configDir + QLatin1String(app::LocalSettingsFile::kFileName));
  common::setRegional(machine.regional);
  // The qint64 on the first factor keeps the product in 64 bits: 10 megabytes gives 10485760 bytes
  // with no int overflow.
  common::setLogRotation({qint64{machine.logMaxMegabytes} * 1024 * 1024, machine.logFiles});
  applyWindowStyle(app);
  if (!machine.errors.isEmpty()) {
    // The errors are joined with '\r' like the service's own texts, and showBox turns them into
    // line breaks. This returns before the controller exists.
    showBox(nullptr, QStringLiteral("Erro de configuração"), machine.errors.join(QLatin1Char('\r')),
            OperatorUi::Icon::Error);
    return 1;
  }
  QApplication::setApplicationDisplayName(QString());
  // Closing the window does not end the event loop; only the controller's applicationExit or
  // closed signal calls QApplication::exit.
  QApplication::setQuitOnLastWindowClosed(false);

  MainWindow* window = nullptr;
  app::ServiceController::Options options;
  options.configDir = configDir;
  options.configKey = machine.configKey;
  // window is captured by reference and is null until the main window is built, so boxes raised
  // while the controller is being constructed, or while the window is hidden, have no parent.
  options.showBox = [&window](const QString& title, const QString& text, OperatorUi::Icon icon) {
    showBox(window && window->isVisible() ? window : nullptr, title, text, icon);
  };
  app::ServiceController controller(options);
  MainWindow mainWindow(controller);
  window = &mainWindow;
  app.setUnhandledHandler([&controller](const QString& className, const QString& message) {
    controller.registraExcecaoNaoTratada(className, message);
  });

  int exitCode = 0;
  // SIGTERM/SIGINT (a system shutdown, a service manager) take the same closing path as the
  // window's close button. Installed once start-up is over: the embedded database engine puts
  // its own handlers in place when it first attaches, and those would swallow the signal.
  std::unique_ptr<common::TerminationSignals> signals;
  QObject::connect(&controller, &app::ServiceController::startupFinished, &mainWindow, [&] {
    mainWindow.show();
    // The window is shown every time start-up finishes, but the signal handling is installed only
    // the first time.
    if (signals) return;
    signals = std::make_unique<common::TerminationSignals>();
    // Passed the machine's closing timeout, a callback that writes the expiry text to stderr, and
    // the exit code used when that timeout expires.
    common::boundClosingAfterSignal(
        machine.closingTimeoutSeconds,
        [](int signalNumber, int seconds) {
          std::fprintf(stderr, "%s\n", qPrintable(app::closingExpiredText(signalNumber, seconds)));
          std::fflush(stderr);
        },
        app::kClosingExpiredExitCode);
    QObject::connect(signals.get(), &common::TerminationSignals::terminationRequested, &mainWindow,
                     [&mainWindow](int) { mainWindow.close(); });
    // For whoever started us from a terminal or a service manager (and the tests).
    std::fputs("Pulso em execução; SIGTERM ou SIGINT encerra.\n", stderr);
    std::fflush(stderr);
  });
  QObject::connect(&controller, &app::ServiceController::applicationExit, &app,
                   [&](const QString&, int code) {
                     // An applicationExit with code 0 is reported as 1, so an ended application
                     // never exits as a success.
                     exitCode = code == 0 ? 1 : code;
                     QApplication::exit(exitCode);
                   });
  QObject::connect(&controller, &app::ServiceController::closed, &app, [&](int code) {
    exitCode = code;
    QApplication::exit(exitCode);
  });
  controller.start();
  QApplication::exec();
  // The handler captures the local controller by reference, so it is cleared before the controller
  // goes out of scope.
  app.setUnhandledHandler({});
  return exitCode;
}

}  // namespace pulso::ui
