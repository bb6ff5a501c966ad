/*
 * Checks the Firebird Backend against scratch databases. It covers how values convert to and from
 * each column type, how nulls and non-numeric text are treated, what shape a result takes for each
 * kind of statement, and how stored procedures run. It also covers implicit and explicit
 * transactions, the error kinds and SQL codes the engine's refusals become, client-library
 * fallback and password hiding, database creation over an existing file, and statements prepared
 * before a table changed. single and errorOf shorten the checks: one pulls a single value from a
 * query, the other captures the DbError a call throws.
 */
#include "sql/firebird_backend.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include "sql/db_error.h"
#include "support/scratch_database.h"

using pulso::sql::Backend;
using pulso::sql::DbError;
using pulso::sql::ResultData;
using pulso::test::ScratchDatabase;

namespace {

// Returns the only cell of a one-row, one-column result. For any other shape it records a failure
// and returns an invalid QVariant, so a caller's toInt() yields 0 instead of indexing past the
// rows.
QVariant single(Backend& backend, const QString& sql, const QVariantList& params = {}) {
  const ResultData r = backend.execute(sql, params);
  EXPECT_TRUE(r.hasResultSet);
  if (r.rows.size() != 1 || r.rows[0].size() != 1) {
    ADD_FAILURE() << "expected one value from " << sql.toStdString();
    return {};
  }
  return r.rows[0][0];
}

// Runs `call` and returns the DbError it throws (a failure when it throws nothing).
template <typename Call>
DbError errorOf(Call call) {
  try {
    call();
  } catch (const DbError& e) {
    return e;
  }
  // When nothing throws, the result is a DbError with an empty message. Checks on its message or
  // kind then fail, and nothing crashes.
  ADD_FAILURE() << "no DbError thrown";
  return DbError(QString());
}

// One column per type under test. Each case writes its own row, keyed by ID.
const char* kTypesTable = R"(
CREATE TABLE T_TYPES (
  ID INTEGER NOT NULL PRIMARY KEY,
  C_SMALL SMALLINT, C_INT INTEGER, C_BIG BIGINT,
  C_N152 NUMERIC(15,2), C_N154 NUMERIC(15,4), C_N92 NUMERIC(9,2), C_N41 NUMERIC(4,1),
  C_DOUBLE DOUBLE PRECISION, C_FLOAT FLOAT,
  C_DATE DATE, C_TIME TIME, C_TS TIMESTAMP,
  C_CHAR CHAR(5), C_VARCHAR VARCHAR(40),
  C_TEXT BLOB SUB_TYPE TEXT, C_BIN BLOB SUB_TYPE BINARY,
  C_BOOL BOOLEAN
);
)";

// input is bound as the parameter, expected is what reading the column back must give, and
// expectedType is the variant type it must arrive as.
struct RoundTrip {
  const char* label;
  const char* column;
  QVariant input;
  QVariant expected;
  QMetaType::Type expectedType;
};

// 20,000 pieces, each holding non-ASCII letters, so a long text blob has to pass through UTF-8
// conversion intact.
QString longText() {
  QString text;
  for (int i = 0; i < 20000; ++i) text += QStringLiteral("ação-%1;").arg(i);
  return text;
}

// 100,000 bytes that cycle through all 256 values, zero bytes included.
QByteArray binaryBytes() {
  QByteArray bytes;
  for (int i = 0; i < 100000; ++i) bytes.append(static_cast<char>(i % 256));
  return bytes;
}

TEST(FirebirdBackend, ValuesRoundTripThroughEveryColumnType) {
  // Numeric columns round half away from zero and always come back as Double, whatever integer
  // type stores them. For example, 2.675 becomes 2.68, -2.675 becomes -2.68, 1.23456 at scale 4
  // becomes 1.2346, and 3.25 at scale 1 becomes 3.3. The BIGINT value is 2^53+1, which a double
  // cannot hold exactly, so it must stay LongLong. CHAR(5) pads by characters, not bytes: "ção"
  // comes back with two trailing spaces.
  const RoundTrip cases[] = {
      {"smallint", "C_SMALL", 123, 123, QMetaType::Int},
      {"integer from text", "C_INT", QStringLiteral(" 42 "), 42, QMetaType::Int},
      {"integer from qint64", "C_INT", qint64{-7}, -7, QMetaType::Int},
      {"bigint", "C_BIG", qint64{9007199254740993LL}, qint64{9007199254740993LL}, QMetaType::LongLong},
      {"numeric rounds the double as written", "C_N152", 2.675, 2.68, QMetaType::Double},
      {"numeric rounds text half away", "C_N152", QStringLiteral("2.675"), 2.68, QMetaType::Double},
      {"numeric rounds negatives away from zero", "C_N152", -2.675, -2.68, QMetaType::Double},
      {"numeric(15,4)", "C_N154", 1.23456, 1.2346, QMetaType::Double},
      {"numeric(9,2) stored as integer", "C_N92", 12.345, 12.35, QMetaType::Double},
      {"numeric(4,1) stored as smallint", "C_N41", 3.25, 3.3, QMetaType::Double},
      {"numeric from integer", "C_N152", 7, 7.0, QMetaType::Double},
      {"numeric from exponent text", "C_N152", QStringLiteral("1.5e2"), 150.0, QMetaType::Double},
      {"double", "C_DOUBLE", 1.5e-7, 1.5e-7, QMetaType::Double},
      {"float", "C_FLOAT", 0.5, 0.5, QMetaType::Double},
      {"date", "C_DATE", QDate(2024, 2, 29), QDate(2024, 2, 29), QMetaType::QDate},
      {"ERP empty date", "C_DATE", QDate(1899, 12, 30), QDate(1899, 12, 30), QMetaType::QDate},
      {"date from a date-time keeps the date", "C_DATE", QDateTime(QDate(2023, 5, 6), QTime(13, 45)),
       QDate(2023, 5, 6), QMetaType::QDate},
      {"date from text", "C_DATE", QStringLiteral("2024-03-01"), QDate(2024, 3, 1), QMetaType::QDate},
      {"time with milliseconds", "C_TIME", QTime(13, 45, 12, 345), QTime(13, 45, 12, 345), QMetaType::QTime},
      {"timestamp", "C_TS", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 120)),
       QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 120)), QMetaType::QDateTime},
      {"timestamp from a date is midnight", "C_TS", QDate(2024, 1, 2),
       QDateTime(QDate(2024, 1, 2), QTime(0, 0)), QMetaType::QDateTime},
      {"char keeps its padding", "C_CHAR", QStringLiteral("ab"), QStringLiteral("ab   "), QMetaType::QString},
      {"char with accents", "C_CHAR", QStringLiteral("ção"), QStringLiteral("ção  "), QMetaType::QString},
      {"varchar utf-8", "C_VARCHAR", QStringLiteral("Ação é ótima — ñ"), QStringLiteral("Ação é ótima — ñ"),
       QMetaType::QString},
      {"varchar from a number", "C_VARCHAR", 17, QStringLiteral("17"), QMetaType::QString},
      {"empty varchar is not null", "C_VARCHAR", QStringLiteral(""), QStringLiteral(""), QMetaType::QString},
      {"text blob", "C_TEXT", longText(), longText(), QMetaType::QString},
      {"binary blob", "C_BIN", binaryBytes(), binaryBytes(), QMetaType::QByteArray},
      {"boolean", "C_BOOL", true, true, QMetaType::Bool},
  };
  ScratchDatabase db;
  db.run(QString::fromUtf8(kTypesTable));
  auto backend = db.open();
  // Incrementing the ID gives each case a fresh row and a distinct primary key.
  int id = 0;
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.label);
    ++id;
    const QString column = QString::fromLatin1(c.column);
    backend->execute(QStringLiteral("INSERT INTO T_TYPES (ID, %1) VALUES (?, ?)").arg(column), {id, c.input});
    const QVariant got =
        single(*backend, QStringLiteral("SELECT %1 FROM T_TYPES WHERE ID = ?").arg(column), {id});
    // The type is checked first. Doubles are compared within a few ULPs, everything else exactly.
    // The message is cut to 80 characters so the long blob does not flood the output.
    EXPECT_EQ(got.typeId(), static_cast<int>(c.expectedType)) << got.typeName();
    if (c.expectedType == QMetaType::Double) {
      EXPECT_DOUBLE_EQ(got.toDouble(), c.expected.toDouble());
    } else {
      EXPECT_EQ(got, c.expected) << got.toString().left(80).toStdString();
    }
  }
}

TEST(FirebirdBackend, NullGoesInAndComesBackAsNull) {
  ScratchDatabase db;
  db.run(QString::fromUtf8(kTypesTable));
  auto backend = db.open();
  const QStringList columns = {"C_SMALL", "C_INT",     "C_BIG",   "C_N152", "C_N154", "C_N92",
                               "C_N41",   "C_DOUBLE",  "C_FLOAT", "C_DATE", "C_TIME", "C_TS",
                               "C_CHAR",  "C_VARCHAR", "C_TEXT",  "C_BIN",  "C_BOOL"};
  QVariantList params{1};
  QStringList marks{"?"};
  // i % 3 cycles three null forms over the 17 columns: an invalid QVariant, a null QString
  // variant, and an invalid QDate. For example, C_SMALL gets the first, C_INT the second and C_BIG
  // the third.
  for (int i = 0; i < columns.size(); ++i) {
    // A null of a typed variant and an invalid date are NULL too, not zero or an empty text.
    params << (i % 3 == 0   ? QVariant()
               : i % 3 == 1 ? QVariant(QMetaType::fromType<QString>())
                            : QVariant(QDate()));
    marks << "?";
  }
  backend->execute(
      QStringLiteral("INSERT INTO T_TYPES (ID, %1) VALUES (%2)").arg(columns.join(","), marks.join(",")),
      params);
  const ResultData r =
      backend->execute(QStringLiteral("SELECT %1 FROM T_TYPES WHERE ID = 1").arg(columns.join(",")), {});
  ASSERT_EQ(r.rows.size(), 1);
  // Column names come back in select order, as written in the statement.
  ASSERT_EQ(r.columns, columns);
  for (int i = 0; i < columns.size(); ++i) {
    EXPECT_TRUE(r.rows[0][i].isNull()) << columns[i].toStdString();
  }
  // A null parameter in a predicate is accepted and tests as NULL, so the count covers the single
  // row.
  EXPECT_EQ(single(*backend, "SELECT COUNT(*) FROM T_TYPES WHERE ? IS NULL", {QVariant()}).toInt(), 1);
}

TEST(FirebirdBackend, TextThatIsNotANumberIsRefusedForNumericParameters) {
  struct Case {
    const char* column;
    QVariant value;
    const char* message;
  };
  // Text that does not parse is refused with the engine's conversion message quoting the text; an
  // empty string is refused too rather than taken as zero. 40000 exceeds SMALLINT's 32767, and
  // 99999999.0 exceeds NUMERIC(9,2), whose largest value is 9999999.99.
  const Case cases[] = {
      {"C_INT", QStringLiteral("abc"), "conversion error from string \"abc\""},
      {"C_N152", QStringLiteral("12,50"), "conversion error from string \"12,50\""},
      {"C_SMALL", QStringLiteral(""), "conversion error from string \"\""},
      {"C_BIG", QStringLiteral("1x"), "conversion error from string \"1x\""},
      {"C_DOUBLE", QStringLiteral("abc"), "conversion error from string \"abc\""},
      {"C_DATE", QStringLiteral("abc"), "conversion error from string \"abc\""},
      {"C_SMALL", 40000, "numeric value is out of range"},
      {"C_N92", 99999999.0, "numeric value is out of range"},
  };
  ScratchDatabase db;
  db.run(QString::fromUtf8(kTypesTable));
  auto backend = db.open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const DbError e = errorOf([&] {
      backend->execute(QStringLiteral("INSERT INTO T_TYPES (ID, %1) VALUES (1, ?)").arg(c.column), {c.value});
    });
    EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
  }
  // Each refused insert ran in its own implicit transaction, leaving neither a transaction nor a
  // row behind.
  EXPECT_FALSE(backend->inTransaction());
  EXPECT_EQ(single(*backend, "SELECT COUNT(*) FROM T_TYPES").toInt(), 0);
}

TEST(FirebirdBackend, ResultShapesFollowTheStatementKind) {
  ScratchDatabase db;
  db.run(R"(
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10));
INSERT INTO T VALUES (1, 'a');
INSERT INTO T VALUES (2, 'b');
INSERT INTO T VALUES (3, 'c');
)");
  auto backend = db.open();
  const ResultData select =
      backend->execute("SELECT ID AS CODIGO, V, ID + 1 FROM T WHERE ID > ? ORDER BY ID", {5});
  EXPECT_TRUE(select.hasResultSet);
  // The unnamed expression takes the engine's name ADD, and the alias replaces ID. An empty result
  // still carries its columns.
  EXPECT_EQ(select.columns, (QStringList{"CODIGO", "V", "ADD"}));
  EXPECT_TRUE(select.rows.isEmpty());

  // The UPDATE hits IDs 2 and 3. After one insert, the DELETE then removes all 4 rows.
  EXPECT_EQ(backend->execute("UPDATE T SET V = 'x' WHERE ID >= ?", {2}).rowsAffected, 2);
  EXPECT_EQ(backend->execute("INSERT INTO T VALUES (?, ?)", {4, "d"}).rowsAffected, 1);
  EXPECT_EQ(backend->execute("DELETE FROM T", {}).rowsAffected, 4);
  const ResultData ddl = backend->execute("CREATE TABLE U (A INTEGER)", {});
  EXPECT_FALSE(ddl.hasResultSet);

  // The statement has one parameter marker and no value. The call throws, and the message has to
  // contain "1".
  const DbError e = errorOf([&] { backend->execute("SELECT * FROM T WHERE ID = ?", {}); });
  EXPECT_TRUE(e.message().contains("1")) << e.message().toStdString();
}

TEST(FirebirdBackend, ProceduresRunOnceAndSelectableOnesGiveEveryRow) {
  ScratchDatabase db;
  db.run(R"(
CREATE TABLE CALLS (N INTEGER);
SET TERM ^ ;
CREATE PROCEDURE SP_OUT (A INTEGER, B INTEGER) RETURNS (SOMA INTEGER, TEXTO VARCHAR(20)) AS
BEGIN
  SOMA = A + B;
  TEXTO = 'soma ' || (A + B);
END^
CREATE PROCEDURE SP_NO_OUT (A INTEGER) AS
BEGIN
  INSERT INTO CALLS (N) VALUES (:A);
END^
CREATE PROCEDURE SP_SEQ (N INTEGER) RETURNS (I INTEGER) AS
BEGIN
  I = 1;
  WHILE (I <= N) DO
  BEGIN
    SUSPEND;
    I = I + 1;
  END
END^
SET TERM ; ^
)");
  auto backend = db.open();

  // EXECUTE PROCEDURE with outputs gives one row whose columns are named after the outputs.
  const ResultData out = backend->execute("EXECUTE PROCEDURE SP_OUT(?, ?)", {2, 3});
  EXPECT_TRUE(out.hasResultSet);
  EXPECT_EQ(out.columns, (QStringList{"SOMA", "TEXTO"}));
  ASSERT_EQ(out.rows.size(), 1);
  EXPECT_EQ(out.rows[0][0], QVariant(5));
  EXPECT_EQ(out.rows[0][1], QVariant(QStringLiteral("soma 5")));

  // Qt's driver fetches forever here; ours runs the procedure exactly once.
  const ResultData none = backend->execute("EXECUTE PROCEDURE SP_NO_OUT(?)", {7});
  EXPECT_FALSE(none.hasResultSet);
  // A call with literal arguments and no parameters also runs once. CALLS then holds exactly 7 and
  // 8.
  backend->execute("EXECUTE PROCEDURE SP_NO_OUT(8)", {});
  const ResultData calls = backend->execute("SELECT N FROM CALLS ORDER BY N", {});
  ASSERT_EQ(calls.rows.size(), 2);
  EXPECT_EQ(calls.rows[0][0], QVariant(7));
  EXPECT_EQ(calls.rows[1][0], QVariant(8));

  // A selectable procedure gives one row per SUSPEND: N = 4 yields I = 1 to 4.
  const ResultData seq = backend->execute("SELECT I FROM SP_SEQ(?)", {4});
  ASSERT_EQ(seq.rows.size(), 4);
  EXPECT_EQ(seq.rows[3][0], QVariant(4));
}

TEST(FirebirdBackend, TransactionsImplicitAndExplicit) {
  ScratchDatabase db;
  db.run("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);");
  auto writer = db.open();
  auto reader = db.open();
  // reader is a separate session, so count() sees only committed rows.
  auto count = [&] { return single(*reader, "SELECT COUNT(*) FROM T").toInt(); };

  // Without begin() each statement commits on its own.
  writer->execute("INSERT INTO T VALUES (1)", {});
  EXPECT_FALSE(writer->inTransaction());
  EXPECT_EQ(count(), 1);

  // A failing statement in its own transaction leaves nothing open.
  EXPECT_THROW(writer->execute("INSERT INTO T VALUES (1)", {}), DbError);
  EXPECT_FALSE(writer->inTransaction());

  writer->begin();
  writer->execute("INSERT INTO T VALUES (2)", {});
  EXPECT_EQ(count(), 1);  // read committed: not yet visible
  // A failing statement inside an explicit transaction keeps it (and its earlier work).
  EXPECT_THROW(writer->execute("INSERT INTO T VALUES (2)", {}), DbError);
  EXPECT_TRUE(writer->inTransaction());
  writer->rollback();
  EXPECT_FALSE(writer->inTransaction());
  // The rollback discards row 2, including the work done before the failed statement, so the count
  // stays 1.
  EXPECT_EQ(count(), 1);

  writer->begin();
  writer->execute("INSERT INTO T VALUES (3)", {});
  writer->commit();
  // Committing row 3 makes it visible: 1 + 1 = 2.
  EXPECT_EQ(count(), 2);

  // A COMMIT statement ends the session's transaction like commit() does.
  writer->begin();
  writer->execute("INSERT INTO T VALUES (4)", {});
  writer->execute("COMMIT", {});
  EXPECT_FALSE(writer->inTransaction());
  EXPECT_EQ(count(), 3);
  writer->begin();
  // A begin while a transaction is open throws. The rollback leaves the session clean.
  EXPECT_THROW(writer->begin(), DbError);
  writer->rollback();
}

TEST(FirebirdBackend, EngineRefusalsCarryTheNamesTheErpRecognises) {
  ScratchDatabase db;
  db.run(R"(
CREATE EXCEPTION EXC_X 'Tesouraria conferida';
CREATE TABLE T (ID INTEGER NOT NULL, CONSTRAINT PK_T PRIMARY KEY (ID));
CREATE TABLE G (ID INTEGER);
SET TERM ^ ;
CREATE TRIGGER TRG_G FOR G BEFORE INSERT AS
BEGIN
  IF (NEW.ID < 0) THEN EXCEPTION EXC_X;
END^
SET TERM ; ^
INSERT INTO T VALUES (1);
)");
  auto backend = db.open();
  const DbError pk = errorOf([&] { backend->execute("INSERT INTO T VALUES (?)", {1}); });
  // The message names the violated constraint and keeps the engine's CRLF line breaks. Its SQL
  // code is -803, and its kind is Other, not UpdateConflict.
  EXPECT_TRUE(pk.message().toUpper().contains("PK_T")) << pk.message().toStdString();
  EXPECT_TRUE(pk.message().contains("\r\n"));
  EXPECT_EQ(pk.sqlCode(), -803);
  EXPECT_EQ(pk.kind(), DbError::Kind::Other);

  // The trigger raises EXC_X. The message carries both the exception's name and its text, with SQL
  // code -836.
  const DbError exc = errorOf([&] { backend->execute("INSERT INTO G VALUES (?)", {-1}); });
  EXPECT_TRUE(exc.message().toUpper().contains("EXC_X")) << exc.message().toStdString();
  EXPECT_TRUE(exc.message().contains("Tesouraria conferida"));
  EXPECT_EQ(exc.sqlCode(), -836);
}

TEST(FirebirdBackend, ConcurrentUpdateIsAnUpdateConflict) {
  ScratchDatabase db;
  db.run("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER); INSERT INTO T VALUES (1, 0);");
  auto first = db.open(1);
  auto second = db.open(1);
  first->begin();
  first->execute("UPDATE T SET V = 1 WHERE ID = 1", {});
  // second writes without begin() against a row that first has updated but not committed. It gets
  // UpdateConflict, and its failed implicit transaction is not left open.
  const DbError e = errorOf([&] { second->execute("UPDATE T SET V = 2 WHERE ID = 1", {}); });
  EXPECT_EQ(e.kind(), DbError::Kind::UpdateConflict) << e.message().toStdString();
  EXPECT_FALSE(second->inTransaction());
  first->commit();
  // Once first commits, the same update succeeds, and first reads the new value 2.
  second->execute("UPDATE T SET V = 2 WHERE ID = 1", {});
  EXPECT_EQ(single(*first, "SELECT V FROM T").toInt(), 2);
}

TEST(FirebirdBackend, UnloadableClientLibraryFallsBackToTheSystemOne) {
  ScratchDatabase db;
  QStringList lines;
  auto settings = db.settings();
  // The library named cannot be loaded, so open() falls back to libfbclient.so.2. It logs exactly
  // one line naming both libraries and leaving out the password.
  settings.clientLibrary = "fbclient.dll";
  settings.password = "s3cr3t-pw";
  auto backend = pulso::sql::makeFirebirdBackend(settings, [&](const QString& line) { lines << line; });
  backend->open();
  EXPECT_TRUE(backend->isOpen());
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains("fbclient.dll"));
  EXPECT_TRUE(lines[0].contains("libfbclient.so.2"));
  EXPECT_FALSE(lines[0].contains("s3cr3t-pw"));
  // describe gives only the engine and the path, never the credentials.
  EXPECT_EQ(backend->describe(), "Firebird " + db.path());
  EXPECT_FALSE(backend->describe().contains("s3cr3t-pw"));
}

TEST(FirebirdBackend, FailedConnectNeverShowsThePassword) {
  pulso::test::TempDir dir;
  pulso::sql::FirebirdSettings settings = pulso::test::embeddedSettings(dir.file("missing.fdb"));
  settings.password = "s3cr3t-pw";
  auto backend = pulso::sql::makeFirebirdBackend(settings);
  const DbError e = errorOf([&] { backend->open(); });
  EXPECT_EQ(e.kind(), DbError::Kind::ConnectFailed);
  EXPECT_FALSE(e.message().contains("s3cr3t-pw"));
  EXPECT_FALSE(backend->isOpen());
}

// The file holds arbitrary bytes. Creating a database over it must fail with a message naming the
// path.
TEST(FirebirdBackend, CreateDatabaseRefusesAnExistingFile) {
  pulso::test::TempDir dir;
  const QString path = dir.file("existing.fdb");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database");
  }
  const DbError e = errorOf([&] { pulso::sql::createFirebirdDatabase(pulso::test::embeddedSettings(path)); });
  EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The refused create leaves the existing file's bytes unchanged.
  EXPECT_EQ(file.readAll(), QByteArray("not a database"));
}

TEST(FirebirdBackend, MetadataChangesDoNotMeetStaleStatements) {
  ScratchDatabase db;
  db.run("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1);");
  auto backend = db.open();
  EXPECT_EQ(single(*backend, "SELECT * FROM T").toInt(), 1);
  // The prepared SELECT must not keep T in use, nor survive with the old columns.
  backend->execute("DROP TABLE T", {});
  backend->execute("CREATE TABLE T (B VARCHAR(5), C INTEGER)", {});
  backend->execute("INSERT INTO T VALUES ('x', 2)", {});
  const ResultData r = backend->execute("SELECT * FROM T", {});
  // B and C show that SELECT * was prepared against the new table, not against the dropped one.
  EXPECT_EQ(r.columns, (QStringList{"B", "C"}));
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(r.rows[0][0], QVariant(QStringLiteral("x")));
}

}  // namespace

namespace {

// A query outside any transaction reads through a transaction that stays open between
// statements; it must still see every commit, see the caller's own uncommitted work when run
// inside the caller's transaction, and a selectable procedure that writes must keep working.
TEST(FirebirdBackend, QueriesOutsideATransactionReadWhatIsCommittedAtEachStatement) {
  ScratchDatabase db;
  db.run(R"(
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);
CREATE TABLE CALLS (N INTEGER);
SET TERM ^ ;
CREATE PROCEDURE SP_WRITES (A INTEGER) RETURNS (I INTEGER) AS
BEGIN
  INSERT INTO CALLS (N) VALUES (:A);
  I = A;
  SUSPEND;
END^
SET TERM ; ^
)");
  auto session = db.open();
  auto other = db.open();
  const QString count = QStringLiteral("SELECT COUNT(*) FROM T");
  // In each round other commits one row at once. session, outside any transaction, must then see
  // round rows: 1, then 2, then 3.
  for (int round = 1; round <= 3; ++round) {
    other->execute("INSERT INTO T VALUES (?)", {round});
    EXPECT_EQ(single(*session, count).toInt(), round) << "round " << round;
    EXPECT_FALSE(session->inTransaction());
  }

  session->begin();
  session->execute("INSERT INTO T VALUES (10)", {});
  // Inside its own transaction, session also sees its uncommitted row, 3 + 1 = 4, while other
  // still counts 3.
  EXPECT_EQ(single(*session, count).toInt(), 4);  // its own uncommitted row
  EXPECT_EQ(single(*other, count).toInt(), 3);
  session->rollback();
  // The rollback drops row 10, and the count is back to 3.
  EXPECT_EQ(single(*session, count).toInt(), 3);

  // SP_WRITES inserts a row before it suspends. Each call returns its argument, and other then
  // counts 3 rows in CALLS, so those writes were committed even though session never called
  // begin().
  for (int call = 1; call <= 3; ++call) {
    EXPECT_EQ(single(*session, "SELECT I FROM SP_WRITES(?)", {call}).toInt(), call);
  }
  EXPECT_EQ(single(*other, "SELECT COUNT(*) FROM CALLS").toInt(), 3);
  EXPECT_FALSE(session->inTransaction());
}

}  // namespace
