// The window tests need a QApplication (widgets), unlike the other test binaries.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/private_runtime_dir.h"
#include "ui/window_style.h"

int main(int argc, char** argv) {
  // CTest sets the offscreen platform for the cases; listing them at build time runs the
  // binary without it, where no display may exist.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  // The programs the tests start refuse a copy of themselves running beside them.
  const pulso::test::PrivateRuntimeDir runtimeDir;
  pulso::ui::applyWindowStyle(app);  // the screenshots show the look of the service
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
