// The main of every test binary that does not bring its own: one QCoreApplication per binary,
// so that Qt's event loop, timers and SQL drivers work in every case.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/private_runtime_dir.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const pulso::test::PrivateRuntimeDir runtimeDir;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
