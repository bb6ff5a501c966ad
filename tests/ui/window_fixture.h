#pragma once

// The window over a real service: fresh ERP and POS databases with one store, the service
// thread started through the controller, boxes recorded instead of shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMutex>
#include <QThread>
#include <functional>
#include <memory>

#include "app/service.h"
#include "app/service_controller.h"
#include "db/service_test_fixture.h"
#include "ui/main_window.h"

namespace pulso::test {

// Lets both threads work until `done` holds; false when it never did.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 30000) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

// Types as the operator does, one key at a time.
inline void typeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbs.addStore(1, QStringLiteral("11222333000181"), QStringLiteral("LOJA UM"));
    seed();
    app::ServiceController::Options options;
    options.configDir = dbs.configDir();
    options.configKey = ServiceDatabases::kKey;
    options.startup = [](app::Service& service) {
      service.versaoExe = [] { return ServiceDatabases::exeVersion(); };
      return service.start();
    };
    options.showBox = [this](const QString&, const QString& text, OperatorUi::Icon) {
      QMutexLocker lock(&boxMutex);
      boxes << text;
    };
    controller = std::make_unique<app::ServiceController>(options);
    window = std::make_unique<ui::MainWindow>(*controller);
    QObject::connect(controller.get(), &app::ServiceController::startupFinished, window.get(),
                     [this](const app::StartupView& view) {
                       startup = view;
                       started = true;
                       window->show();
                     });
    QObject::connect(controller.get(), &app::ServiceController::logLoaded, window.get(),
                     [this](const app::TableSnapshot&, const log::LogFilter& filter) {
                       lastLoaded = filter;
                       ++loads;
                     });
    QObject::connect(controller.get(), &app::ServiceController::closed, window.get(),
                     [this](int) { closed = true; });
    controller->start();
    ASSERT_TRUE(waitUntil([this] { return started; }));
    ASSERT_TRUE(startup.complete) << boxes.join(QLatin1Char('\n')).toStdString();
  }
  void TearDown() override {
    window.reset();
    controller.reset();
  }
  virtual void seed() {}

  // Waits until the list shown is the answer to the filter the window holds now.
  bool waitForList() {
    return waitUntil([this] { return lastLoaded == window->logFilter(); });
  }

  ServiceDatabases dbs;
  std::unique_ptr<app::ServiceController> controller;
  std::unique_ptr<ui::MainWindow> window;
  app::StartupView startup;
  bool started = false;
  bool closed = false;
  int loads = 0;
  log::LogFilter lastLoaded;
  QMutex boxMutex;
  QStringList boxes;
};

}  // namespace pulso::test
