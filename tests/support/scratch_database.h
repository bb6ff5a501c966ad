#pragma once

#include <QString>
#include <memory>

#include "sql/backend.h"
#include "sql/firebird_admin.h"
#include "sql/firebird_backend.h"
#include "sql/sql_script.h"
#include "temp_dir.h"
#include "test_databases.h"

namespace pulso::test {

// An empty embedded database of the test's own (no reference schema), for tests of the
// database layer itself: create it, run a small script, open sessions on it.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(const QString& name = QStringLiteral("scratch.fdb")) : path_(dir_.file(name)) {
    pulso::sql::createFirebirdDatabase(settings());
    pulso::sql::setFirebirdForcedWrites(settings(), false);  // thrown away after the test
  }

  const QString& path() const { return path_; }
  const TempDir& dir() const { return dir_; }
  pulso::sql::FirebirdSettings settings() const { return embeddedSettings(path_); }

  std::unique_ptr<pulso::sql::Backend> open(int lockTimeoutSeconds = -1) const {
    auto s = settings();
    s.lockTimeoutSeconds = lockTimeoutSeconds;
    auto backend = pulso::sql::makeFirebirdBackend(s);
    backend->open();
    return backend;
  }

  // Runs a DDL/DML script on a session of its own.
  void run(const QString& script) const {
    auto backend = open();
    pulso::sql::runSqlScript(*backend, script);
  }

 private:
  TempDir dir_;
  QString path_;
};

}  // namespace pulso::test
