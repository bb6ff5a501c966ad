#pragma once

#include <QString>
#include <memory>

#include "sql/backend.h"
#include "sql/firebird_backend.h"

namespace pulso::test {

// Fresh reference databases for each test. The ERP and POS templates are built once per
// schema version under <build>/test-templates/<fingerprint>/ (guarded by a lock file, so
// parallel test processes build them once) and copied for each test.
class TestDatabases {
 public:
  // Copies of the templates placed in `dir`; returns the new file's path (erp.fdb, pos.fdb,
  // or a numbered name when that one exists).
  static QString freshErp(const QString& dir);
  static QString freshPos(const QString& dir);

  // The template files themselves (built on first use). Copy them; never open them: an
  // attachment writes to the file while another test process may be copying it.
  static QString erpTemplate();
  static QString posTemplate();
};

// Settings that open `path` with the embedded engine.
pulso::sql::FirebirdSettings embeddedSettings(const QString& path);

// An open embedded session on `path`.
std::unique_ptr<pulso::sql::Backend> openEmbedded(const QString& path);

}  // namespace pulso::test
