#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

namespace pulso::test {

// The service refuses a second copy of itself through a lock file in $XDG_RUNTIME_DIR. Every
// test binary gets a runtime folder of its own, inherited by the programs it starts, so tests
// running side by side (or a service running on the same machine) never turn each other away.
class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir() {
    if (dir_.isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace pulso::test
