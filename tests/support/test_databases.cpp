#include "test_databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <stdexcept>

#include "db/reference_schema.h"
#include "sql/firebird_admin.h"

namespace pulso::test {
namespace {

QString templateDir() {
  return QStringLiteral(PULSO_BINARY_DIR "/test-templates/") +
         QString::fromLatin1(pulso::db::referenceSchemaFingerprint().left(16));
}

// Builds the template of `side` once: later callers, in this or another test process, find
// the finished file. The file appears under its final name only when complete.
QString ensureTemplate(pulso::db::SchemaSide side) {
  const QString dir = templateDir();
  const QString name =
      side == pulso::db::SchemaSide::Erp ? QStringLiteral("erp.fdb") : QStringLiteral("pos.fdb");
  const QString path = dir + u'/' + name;
  if (QFileInfo::exists(path)) return path;
  if (!QDir().mkpath(dir)) throw std::runtime_error("cannot create " + dir.toStdString());
  QLockFile lock(dir + QStringLiteral("/build.lock"));
  // Held for the whole build; a lock left by a dead process is taken over.
  lock.setStaleLockTime(0);
  if (!lock.lock()) throw std::runtime_error("cannot lock " + dir.toStdString());
  if (!QFileInfo::exists(path)) {
    const QString partial = path + QStringLiteral(".building");
    QFile::remove(partial);
    pulso::db::createReferenceDatabase(side, partial);
    // Test copies are thrown away; a synchronous write per commit would only slow them down.
    pulso::sql::setFirebirdForcedWrites(embeddedSettings(partial), false);
    if (!QFile::rename(partial, path)) throw std::runtime_error("cannot rename " + partial.toStdString());
  }
  return path;
}

QString copyTemplate(const QString& source, const QString& dir, const QString& stem) {
  QString target = dir + u'/' + stem + QStringLiteral(".fdb");
  for (int n = 2; QFileInfo::exists(target); ++n) {
    target = dir + u'/' + stem + u'_' + QString::number(n) + QStringLiteral(".fdb");
  }
  if (!QFile::copy(source, target)) {
    throw std::runtime_error("cannot copy " + source.toStdString() + " to " + target.toStdString());
  }
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
  return target;
}

}  // namespace

QString TestDatabases::erpTemplate() { return ensureTemplate(pulso::db::SchemaSide::Erp); }
QString TestDatabases::posTemplate() { return ensureTemplate(pulso::db::SchemaSide::Pos); }

QString TestDatabases::freshErp(const QString& dir) {
  return copyTemplate(erpTemplate(), dir, QStringLiteral("erp"));
}

QString TestDatabases::freshPos(const QString& dir) {
  return copyTemplate(posTemplate(), dir, QStringLiteral("pos"));
}

pulso::sql::FirebirdSettings embeddedSettings(const QString& path) {
  pulso::sql::FirebirdSettings settings;
  settings.database = QFileInfo(path).absoluteFilePath();
  settings.user = QStringLiteral("SYSDBA");
  settings.clientLibrary = QStringLiteral("libfbclient.so.2");
  return settings;
}

std::unique_ptr<pulso::sql::Backend> openEmbedded(const QString& path) {
  auto backend = pulso::sql::makeFirebirdBackend(embeddedSettings(path));
  backend->open();
  return backend;
}

}  // namespace pulso::test
