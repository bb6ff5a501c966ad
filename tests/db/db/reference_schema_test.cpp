/*
 * Tests how the reference ERP and POS databases are built. Each side's schema scripts are run into
 * a new file, logging one line per script, and the result must hold every table those scripts name
 * and have forced writes on. Building onto an existing file must fail and leave that file as it
 * was. The schema fingerprint must be stable across calls, and fresh copies made from a template
 * must not share changes with each other or with the template.
 */
#include "db/reference_schema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "sql/db_error.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

using pulso::db::SchemaSide;

namespace {

// The pattern takes the name after CREATE TABLE, with an optional leading quote. Names are
// upper-cased so they match the upper-case form Firebird stores for unquoted identifiers. The
// regex is static, so it is compiled only once.
QSet<QString> tablesNamedInScripts(SchemaSide side) {
  static const QRegularExpression createTable(QStringLiteral("CREATE\\s+TABLE\\s+\"?([A-Za-z0-9_$]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
  QSet<QString> names;
  for (const QString& path : pulso::db::referenceSchemaScripts(side)) {
    QFile file(path);
    // This is EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. A file that fails to open reads as empty and adds no names.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    for (auto it = createTable.globalMatch(text); it.hasNext();)
      names.insert(it.next().captured(1).toUpper());
  }
  return names;
}

// Reads the user tables from Firebird's RDB$RELATIONS, where a system flag of 0 leaves out system
// tables. TRIM strips the blank padding that the fixed-width name column carries.
QSet<QString> tablesIn(const QString& path) {
  auto backend = pulso::test::openEmbedded(path);
  QSet<QString> names;
  for (const auto& row :
       backend->execute("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0", {})
           .rows) {
    names.insert(row[0].toString());
  }
  return names;
}

TEST(ReferenceSchema, EachSideBuildsEveryTableItsScriptsCreate) {
  pulso::test::TempDir dir;
  for (SchemaSide side : {SchemaSide::Erp, SchemaSide::Pos}) {
    const QString path = dir.file(side == SchemaSide::Erp ? "erp.fdb" : "pos.fdb");
    QStringList logged;
    pulso::db::createReferenceDatabase(side, path, [&](const QString& line) { logged << line; });
    const QStringList scripts = pulso::db::referenceSchemaScripts(side);
    // The logger is called once per script run, so the line count must equal the script count.
    EXPECT_EQ(logged.size(), scripts.size());
    QStringList sorted = scripts;
    sorted.sort();
    // The scripts are expected to come back already sorted by path, which fixes the order they run
    // in.
    EXPECT_EQ(scripts, sorted);
    // QSet::contains with a set checks for a superset, so the database may hold more tables than
    // the regex finds, but never fewer.
    EXPECT_TRUE(tablesIn(path).contains(tablesNamedInScripts(side)));
    // Built without synchronous writes for speed, but handed over with them, as a database
    // in use must be.
    EXPECT_EQ(pulso::test::openEmbedded(path)->execute("SELECT MON$FORCED_WRITES FROM MON$DATABASE", {}).rows,
              (QList<QVariantList>{{1}}));
  }
}

TEST(ReferenceSchema, RefusesAnExistingFileAndFingerprintIsStable) {
  pulso::test::TempDir dir;
  const QString path = dir.file("erp.fdb");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("keep me");
  file.close();
  // The existing file must make creation throw, and the read-back below shows its bytes are left
  // intact.
  EXPECT_THROW(pulso::db::createReferenceDatabase(SchemaSide::Erp, path), pulso::sql::DbError);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("keep me"));

  const QByteArray fingerprint = pulso::db::referenceSchemaFingerprint();
  // The fingerprint is 64 bytes long, and two calls must return the same value.
  EXPECT_EQ(fingerprint.size(), 64);
  EXPECT_EQ(fingerprint, pulso::db::referenceSchemaFingerprint());
}

TEST(ReferenceSchema, FreshCopiesAreIndependentOfEachOtherAndOfTheTemplate) {
  pulso::test::TempDir dir;
  const QString first = pulso::test::TestDatabases::freshErp(dir.path());
  const QString second = pulso::test::TestDatabases::freshErp(dir.path());
  const QString pos = pulso::test::TestDatabases::freshPos(dir.path());
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.startsWith(dir.path()));
  EXPECT_TRUE(pos.endsWith("pos.fdb"));

  {
    auto backend = pulso::test::openEmbedded(first);
    // The inner block destroys this backend before tablesIn opens the same file again.
    backend->execute("CREATE TABLE ONLY_IN_FIRST (X INTEGER)", {});
  }
  EXPECT_TRUE(tablesIn(first).contains("ONLY_IN_FIRST"));
  EXPECT_FALSE(tablesIn(second).contains("ONLY_IN_FIRST"));
  // The template itself is untouched: a copy made afterwards is clean.
  EXPECT_FALSE(tablesIn(pulso::test::TestDatabases::freshErp(dir.path())).contains("ONLY_IN_FIRST"));
}

}  // namespace
