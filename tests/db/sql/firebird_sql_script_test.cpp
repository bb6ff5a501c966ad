/*
 * Tests splitSqlScript, which cuts a script into statements, and runSqlScript, which runs those
 * statements on a backend and reports each one to a callback. The splitting cases are a table
 * checked one by one. The running tests use a fresh ScratchDatabase and check execution order,
 * that no transaction is left open afterwards, what gets logged, and that a failure names the
 * statement and undoes the whole script.
 */
#include <gtest/gtest.h>

#include "sql/db_error.h"
#include "sql/sql_script.h"
#include "support/scratch_database.h"

using pulso::sql::DbError;
using pulso::sql::splitSqlScript;

namespace {

// Each case compares the whole list, so trimming and dropping empty statements are part of the
// expected result.
TEST(FirebirdSqlScript, SplitsAtTheCurrentTerminatorOnly) {
  struct Case {
    const char* label;
    const char* script;
    QStringList expected;
  };
  // Comments that stand before a statement are dropped, while comments inside one are kept. SET
  // TERM lines yield no statement. While ^ or !! is the terminator, semicolons inside a body do
  // not split it, and a terminator inside a comment does not split either.
  const Case cases[] = {
      {"plain statements",
       "CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER);",
       {"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"}},
      {"last statement without terminator",
       "SELECT 1 FROM RDB$DATABASE; SELECT 2 FROM RDB$DATABASE",
       {"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE"}},
      {"empty statements dropped", ";;\n ; SELECT 1 FROM RDB$DATABASE;;", {"SELECT 1 FROM RDB$DATABASE"}},
      {"semicolon in single quotes",
       "INSERT INTO T VALUES ('a;b', 'it''s; ok');",
       {"INSERT INTO T VALUES ('a;b', 'it''s; ok')"}},
      {"semicolon in double quotes",
       "CREATE TABLE \"A;B\" (X INTEGER);",
       {"CREATE TABLE \"A;B\" (X INTEGER)"}},
      {"line comment",
       "-- a; b\nSELECT 1 -- c; d\nFROM RDB$DATABASE;",
       {"SELECT 1 -- c; d\nFROM RDB$DATABASE"}},
      {"block comment",
       "/* header; with ; */\nSELECT /* x; */ 1 FROM RDB$DATABASE;",
       {"SELECT /* x; */ 1 FROM RDB$DATABASE"}},
      {"comment only", "-- nothing here;\n/* nor ; here */", {}},
      {"quote inside a comment", "-- it's\nSELECT 1 FROM RDB$DATABASE;", {"SELECT 1 FROM RDB$DATABASE"}},
      {"set term around a body",
       "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO T VALUES (1);\nEND^\nSET TERM ; ^\nSELECT "
       "1 FROM "
       "RDB$DATABASE;",
       {"CREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO T VALUES (1);\nEND", "SELECT 1 FROM RDB$DATABASE"}},
      {"set term in lower case with a long terminator",
       "set term !! ;\nCREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.X = 1; END!!\nset term ; "
       "!!\nCOMMIT;",
       {"CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.X = 1; END", "COMMIT"}},
      {"terminator inside a string of a body",
       "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; /* ^ */ END^",
       {"CREATE PROCEDURE P AS BEGIN EXIT; /* ^ */ END"}},
  };
  // The label is printed when a case fails.
  for (const Case& c : cases) {
    EXPECT_EQ(splitSqlScript(QString::fromUtf8(c.script)), c.expected) << c.label;
  }
}

// The script holds eight statements besides the SET TERM lines, yet five are logged, and the first
// is CREATE TABLE. So SET SQL DIALECT, SET NAMES and COMMIT WORK are not reported to the callback.
TEST(FirebirdSqlScript, RunsDdlBodiesAndDataInOrder) {
  pulso::test::ScratchDatabase db;
  auto backend = db.open();
  QStringList logged;
  pulso::sql::runSqlScript(*backend, R"(
SET SQL DIALECT 3;
SET NAMES UTF8;
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20));
CREATE GENERATOR GEN_T;
SET TERM ^ ;
CREATE TRIGGER TRG_T FOR T BEFORE INSERT AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_T, 1);
END^
SET TERM ; ^
INSERT INTO T (TXT) VALUES ('um; dois');
COMMIT WORK;
INSERT INTO T (TXT) VALUES ('três');
)",
                           [&](const QString& line) { logged << line; });
  // No transaction is left open, so the INSERT after COMMIT WORK is committed as well.
  EXPECT_FALSE(backend->inTransaction());
  const auto rows = backend->execute("SELECT ID, TXT FROM T ORDER BY ID", {}).rows;
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0][1], QVariant(QStringLiteral("um; dois")));
  // The trigger fills a null ID from GEN_T, so the second row gets 2.
  EXPECT_EQ(rows[1][0], QVariant(2));
  EXPECT_EQ(logged.first(), "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20))");
  EXPECT_EQ(logged.size(), 5);
}

// The second INSERT repeats key 1 and fails.
TEST(FirebirdSqlScript, FailureNamesTheStatementAndRollsBack) {
  pulso::test::ScratchDatabase db;
  db.run("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);");
  auto backend = db.open();
  try {
    pulso::sql::runSqlScript(*backend, "INSERT INTO T VALUES (1);\nINSERT INTO T\n  VALUES (1);\n");
    FAIL() << "the duplicate key went through";
  } catch (const DbError& e) {
    // The script separates lines with \n, but the message shows the failing statement with \r\n.
    EXPECT_TRUE(e.message().startsWith("INSERT INTO T\r\n")) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains("PRIMARY or UNIQUE KEY")) << e.message().toStdString();
  }
  EXPECT_FALSE(backend->inTransaction());
  // Zero rows: the first INSERT, which succeeded, was undone as well.
  EXPECT_EQ(backend->execute("SELECT COUNT(*) FROM T", {}).rows[0][0].toInt(), 0);
}

}  // namespace
