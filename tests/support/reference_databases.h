#pragma once

// The first links of every database test's chain: a fresh folder, fresh reference ERP and POS
// databases in it, and an NCONF.XML there pointing at them. The service fixtures build on it
// (a service over these files, then sales and finance data), so every test starts from the
// same kind of place whatever it seeds afterwards.
#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include "db/nconf.h"
#include "sql/backend.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"
#include "support/test_nconf.h"

namespace pulso::test {

class ReferenceDatabases {
 public:
  static constexpr quint16 kKey = db::ScrambleKeys::kDefaultConfigKey;

  // `clientLibrary` goes into NCONF.XML's client column when given (the start-up reads it).
  explicit ReferenceDatabases(const QString& clientLibrary = QString()) {
    EXPECT_TRUE(dir.isValid());
    renew(clientLibrary);
  }

  // Fresh copies in place of the current files (under new names, so a session still open on
  // the old ones cannot touch them), and NCONF.XML pointing at them.
  void renew(const QString& clientLibrary = QString()) {
    erpPath = TestDatabases::freshErp(dir.path());
    posPath = TestDatabases::freshPos(dir.path());
    writeConf(erpPath, posPath, QStringLiteral("localhost"), clientLibrary);
  }

  // The folder the service reads its configuration from (with the trailing separator).
  QString configDir() const { return dir.path() + QLatin1Char('/'); }

  // Rewrites NCONF.XML, e.g. to point the ERP at a server or at a file that does not exist.
  void writeConf(const QString& erpDatabase, const QString& posDatabase,
                 const QString& erpHost = QStringLiteral("localhost"),
                 const QString& clientLibrary = QString()) const {
    const auto error = writeTestNConf(dir.path(), erpDatabase, posDatabase, kKey, erpHost, clientLibrary);
    EXPECT_FALSE(error.has_value()) << error->toStdString();
  }

  // One statement in a session of its own, so the service's own sessions see it committed.
  sql::ResultData erp(const QString& sql, const QVariantList& params = {}) const {
    return openEmbedded(erpPath)->execute(sql, params);
  }
  sql::ResultData pos(const QString& sql, const QVariantList& params = {}) const {
    return openEmbedded(posPath)->execute(sql, params);
  }

  TempDir dir;
  QString erpPath;
  QString posPath;
};

}  // namespace pulso::test
