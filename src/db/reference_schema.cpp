/*
 * Builds the ERP and POS reference Firebird databases from the SQL scripts stored as Qt resources,
 * and hashes those scripts. The fingerprint and the build both walk the same file-name-ordered
 * list that referenceSchemaScripts returns, so a hash identifies exactly the scripts a build would
 * run.
 */
#include "db/reference_schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "sql/db_error.h"
#include "sql/firebird_admin.h"
#include "sql/firebird_api.h"
#include "sql/sql_script.h"

namespace pulso::db {
namespace {

QString folderOf(SchemaSide side) {
  return side == SchemaSide::Erp ? QStringLiteral(":/schema/erp") : QStringLiteral(":/schema/pos");
}

// A script that cannot be opened stops the caller with a DbError naming its path. Texts are read
// as UTF-8.
QString readScript(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw sql::DbError(QStringLiteral("Não foi possível ler o script %1").arg(path));
  }
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QStringList referenceSchemaScripts(SchemaSide side) {
  const QDir dir(folderOf(side));
  QStringList paths;
  for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
    paths << dir.filePath(name);
  }
  return paths;
}

QByteArray referenceSchemaFingerprint() {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // ERP scripts come first, then POS, each side in file-name order. A NUL after the path and
  // another after the text keep the boundaries apart, so moving characters from a name into its
  // text still changes the hash. The result is SHA-256 in hex.
  for (SchemaSide side : {SchemaSide::Erp, SchemaSide::Pos}) {
    for (const QString& path : referenceSchemaScripts(side)) {
      hash.addData(path.toUtf8());
      hash.addData(QByteArrayView("\0", 1));
      hash.addData(readScript(path).toUtf8());
      hash.addData(QByteArrayView("\0", 1));
    }
  }
  return hash.result().toHex();
}

void createReferenceDatabase(SchemaSide side, const QString& file, sql::LogSink log) {
  sql::FirebirdSettings settings;
  settings.database = QFileInfo(file).absoluteFilePath();
  // The embedded engine does not check credentials; the owner of the objects is SYSDBA.
  settings.user = QStringLiteral("SYSDBA");
  settings.clientLibrary = QString::fromLatin1(sql::firebird::kFallbackClientLibrary);
  // Creation stays outside the try, so a failure here, such as an existing file being refused,
  // never deletes that file.
  sql::createFirebirdDatabase(settings, 8192, log);
  try {
    // Built without a synchronous write per DDL commit; the finished file gets them back.
    sql::setFirebirdForcedWrites(settings, false);
    auto backend = sql::makeFirebirdBackend(settings, log);
    backend->open();
    for (const QString& path : referenceSchemaScripts(side)) {
      if (log) log(QFileInfo(path).fileName());
      sql::runSqlScript(*backend, readScript(path));
    }
    backend->close();
    sql::setFirebirdForcedWrites(settings, true);
  } catch (...) {
    QFile::remove(settings.database);
    throw;
  }
}

}  // namespace pulso::db
