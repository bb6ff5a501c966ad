/*
 * Exercises Query and Connection over a backend that logs each call into a shared Recording and
 * answers with scripted results or errors. The fixture installs a factory that returns this
 * backend and a tracer that copies each statement. It then configures SQL Server settings and
 * opens, so every test's call log starts with "open". The tests check how named parameters reach
 * the backend, how edited lines are parsed again, how rows load, and how WriteScope, transactions
 * and failed or lost sessions behave.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sql/connection.h"
#include "sql/db_error.h"
#include "sql/query.h"

namespace pulso::sql {
namespace {

// Stands in for the SQL Server and Oracle sessions this machine cannot have: records every
// call and answers from a script.
struct Recording {
  // calls logs backend method names in order; statements keeps each executed text with its
  // parameter values.
  QStringList calls;
  QList<QPair<QString, QVariantList>> statements;
  ResultData nextResult;
  // failNextExecute is thrown by the next execute only and then cleared. failOpen is thrown by
  // every open while it is set.
  std::optional<DbError> failNextExecute;
  std::optional<DbError> failOpen;
  bool open = false;
  bool inTransaction = false;
  // lost makes isOpen false and makes rollback throw ConnectionLost, without touching open.
  bool lost = false;
};

class RecordingBackend final : public Backend {
 public:
  // The Recording is shared with the fixture, so the test sees every call made through whichever
  // backend the connection creates.
  explicit RecordingBackend(std::shared_ptr<Recording> r) : r_(std::move(r)) {}
  void open() override {
    r_->calls << QStringLiteral("open");
    if (r_->failOpen) throw *r_->failOpen;
    r_->open = true;
  }
  void close() noexcept override {
    r_->calls << QStringLiteral("close");
    r_->open = false;
  }
  bool isOpen() const override { return r_->open && !r_->lost; }
  bool inTransaction() const override { return r_->inTransaction; }
  void begin() override {
    r_->calls << QStringLiteral("begin");
    r_->inTransaction = true;
  }
  void commit() override {
    r_->calls << QStringLiteral("commit");
    r_->inTransaction = false;
  }
  void rollback() override {
    r_->calls << QStringLiteral("rollback");
    // The throw comes before inTransaction is cleared, so a lost session still reads as inside a
    // transaction.
    if (r_->lost) throw DbError(QStringLiteral("connection lost"), DbError::Kind::ConnectionLost);
    r_->inTransaction = false;
  }
  ResultData execute(const QString& sql, const QVariantList& params) override {
    r_->calls << QStringLiteral("execute");
    r_->statements.append({sql, params});
    if (r_->failNextExecute) {
      // The error is copied and the slot reset before throwing, so exactly one execute fails.
      const DbError e = *r_->failNextExecute;
      r_->failNextExecute.reset();
      throw e;
    }
    return r_->nextResult;
  }
  QString describe() const override { return QStringLiteral("recording"); }

 private:
  std::shared_ptr<Recording> r_;
};

class FakeConnection : public testing::Test {
 protected:
  void SetUp() override {
    conn.setBackendFactory(
        [this](DbKind, const ConnectionParams& p, const std::function<void(const QString&)>&) {
          // Keeps the settings the connection passed to the factory so a test can check what
          // reached the backend.
          lastParams = p;
          return std::make_unique<RecordingBackend>(rec);
        });
    conn.setTracer([this](const QString& sql, const QVariantList& params) { traced.append({sql, params}); });
    conn.configure(DbKind::SqlServer, {{"HostName", "srv"}, {"Password", "s3cret!"}});
    conn.open();
  }

  std::shared_ptr<Recording> rec = std::make_shared<Recording>();
  Connection conn{QStringLiteral("NRT_GST")};
  ConnectionParams lastParams;
  QList<QPair<QString, QVariantList>> traced;
};

// Names match without case, so :COD_LOJA and :cod_loja are one parameter and 12 is sent at both
// positions. ':X' in quotes and :Y after -- are not parameters, and lines are joined with CR LF.
TEST_F(FakeConnection, RepeatedNamesShareOneValueInPositionalOrder) {
  Query q(&conn);
  q.addLine("SELECT * FROM TAB_FLUXO WHERE COD_LOJA = :COD_LOJA ");
  q.addLine("AND DTA = :pData AND ':X' <> '' -- :Y");
  q.addLine("AND COD_LOJA_ORIG = :cod_loja");
  q.setParam("cod_loja", 12);
  q.setParam("PDATA", QDate(2024, 3, 5));
  q.execSql();
  ASSERT_EQ(rec->statements.size(), 1);
  EXPECT_EQ(
      rec->statements[0].first,
      QStringLiteral("SELECT * FROM TAB_FLUXO WHERE COD_LOJA = ? \r\nAND DTA = ? AND ':X' <> '' -- :Y\r\n"
                     "AND COD_LOJA_ORIG = ?"));
  // Values follow marker order: 12, the date, then 12 again.
  EXPECT_EQ(rec->statements[0].second, (QVariantList{12, QDate(2024, 3, 5), 12}));
  // The tracer saw the same statement first.
  ASSERT_EQ(traced.size(), 1);
  EXPECT_EQ(traced[0], rec->statements[0]);
}

// A statement keeps its parsed text between runs; every way of changing its lines must be
// seen by the next run, even a change to the same length.
TEST_F(FakeConnection, EditedLinesAreWhatTheNextRunSends) {
  Query q(&conn);
  q.setSql("SELECT A FROM T WHERE B = :B");
  q.setParam("B", 1);
  q.setParam("C", 2);
  const auto lastSent = [&] { return rec->statements.last().first; };
  q.execSql();
  q.execSql();
  EXPECT_EQ(lastSent(), QStringLiteral("SELECT A FROM T WHERE B = ?"));
  // Replacing a line through the writable sql() reference keeps the line count the same, yet the
  // next run must send the new text.
  q.sql()[0] = QStringLiteral("SELECT A FROM T WHERE C = :C");
  q.execSql();
  EXPECT_EQ(lastSent(), QStringLiteral("SELECT A FROM T WHERE C = ?"));
  // Only C's value is sent: B is still set but no longer appears in the text.
  EXPECT_EQ(rec->statements.last().second, QVariantList{2});
  q.addLine("AND B = :B");
  EXPECT_EQ(q.paramNames(), (QStringList{"C", "B"}));
  q.execSql();
  EXPECT_EQ(lastSent(), QStringLiteral("SELECT A FROM T WHERE C = ?\r\nAND B = ?"));
  q.sql() = QStringList{QStringLiteral("DELETE FROM T WHERE B = :B")};
  q.execSql();
  EXPECT_EQ(lastSent(), QStringLiteral("DELETE FROM T WHERE B = ?"));
  // The copy keeps the old lines, so clearing q afterwards leaves the copy's names unchanged.
  const Query copy = q;
  q.clearSql();
  q.addLine("DELETE FROM U");
  q.execSql();
  EXPECT_EQ(lastSent(), QStringLiteral("DELETE FROM U"));
  EXPECT_EQ(copy.paramNames(), QStringList{"B"});
}

// Every name is checked for a value before sending. B has none, so nothing reaches the backend. A
// parameter set to a null QVariant counts as set and is sent as NULL.
TEST_F(FakeConnection, MissingValueIsAnErrorAndNothingIsSent) {
  Query q(&conn);
  q.setSql("UPDATE T SET A = :A\r\nWHERE B = :b");
  q.setParam("A", QVariant());  // set to NULL on purpose: that is a value
  try {
    q.execSql();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Parameter 'B' has no value"));
  }
  EXPECT_TRUE(rec->statements.isEmpty());
  q.setParam("B", 1);
  q.execSql();
  ASSERT_EQ(rec->statements.size(), 1);
  EXPECT_TRUE(rec->statements[0].second[0].isNull());
}

TEST_F(FakeConnection, OpenLoadsRowsAndRunsTheHook) {
  rec->nextResult = ResultData{true, {"COD_LOJA", "DES_LOJA"}, {{1, "A"}, {2, "B"}}, -1};
  Query q(&conn);
  int hooks = 0;
  // The hook runs once when open loads the rows and lands on the first one.
  q.records().setAfterScroll([&] { ++hooks; });
  q.setSql("SELECT COD_LOJA, DES_LOJA FROM TAB_LOJA");
  q.open();
  EXPECT_TRUE(q.active());
  EXPECT_EQ(hooks, 1);
  // Field names are looked up without case.
  EXPECT_EQ(q.field("cod_loja").asInteger(), 1);
  q.next();
  EXPECT_EQ(q.field("DES_LOJA").asString(), QStringLiteral("B"));
  q.next();
  // eof turns true only after next moves past the last row.
  EXPECT_TRUE(q.eof());
  q.close();
  EXPECT_FALSE(q.active());
  EXPECT_TRUE(q.isEmpty());

  // The code given to this error must reach the caller unchanged, and the failed open leaves the
  // query inactive.
  rec->failNextExecute = DbError(QStringLiteral("Dynamic SQL Error"), DbError::Kind::Other, -104);
  try {
    q.open();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Dynamic SQL Error"));
    EXPECT_EQ(e.sqlCode(), -104);
  }
  EXPECT_FALSE(q.active());
}

// setSql splits on CR LF, a lone CR or a lone LF, and text() joins the lines with CR LF. A
// trailing break adds no empty last line, a single "\n" gives one empty line, and empty text gives
// none.
TEST(QueryText, LinesSplitAndJoin) {
  struct Case {
    const char* text;
    QStringList lines;
    const char* joined;
  };
  const Case cases[] = {
      {"A\r\nB\rC\nD", {"A", "B", "C", "D"}, "A\r\nB\r\nC\r\nD"},
      {"A\r\n", {"A"}, "A"},
      {"A\r\n\r\nB", {"A", "", "B"}, "A\r\n\r\nB"},
      {"", {}, ""},
      {"\n", {""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Query q;
    q.setSql(QString::fromUtf8(c.text));
    EXPECT_EQ(q.sql(), c.lines);
    EXPECT_EQ(q.text(), QString::fromUtf8(c.joined));
  }
}

// CriaSQLQry makes an empty query bound to the connection; LimpaSQLQry releases it and leaves the
// pointer empty.
TEST_F(FakeConnection, CriaAndLimpaPairOnTheConnection) {
  QueryPtr qry;
  CriaSQLQry(qry, conn);
  ASSERT_TRUE(qry);
  EXPECT_EQ(qry->connection(), &conn);
  EXPECT_TRUE(qry->sql().isEmpty());
  LimpaSQLQry(qry);
  EXPECT_FALSE(qry);
}

// WriteScope begins a transaction only when none is active. A scope that began one rolls it back
// on destruction unless committed. A scope inside an outer transaction leaves it alone on
// destruction but still commits it when asked.
TEST_F(FakeConnection, WriteScopeFollowsTheWriteDiscipline) {
  {  // began here: commit
    WriteScope w(conn);
    EXPECT_TRUE(w.began());
    conn.execute("INSERT");
    w.commit();
  }
  // mid(1) skips the "open" that SetUp logged.
  EXPECT_EQ(rec->calls.mid(1), (QStringList{"begin", "execute", "commit"}));

  rec->calls.clear();
  {  // began here, failed on the way: rolled back
    WriteScope w(conn);
    rec->failNextExecute = DbError("boom");
    // The scope is left without commit after the failed execute, so its destructor rolls back.
    EXPECT_THROW(conn.execute("INSERT"), DbError);
  }
  EXPECT_EQ(rec->calls, (QStringList{"begin", "execute", "rollback"}));

  rec->calls.clear();
  conn.startTransaction();
  {  // an outer transaction: the step does not roll it back...
    WriteScope w(conn);
    EXPECT_FALSE(w.began());
  }
  EXPECT_TRUE(conn.inTransaction());
  {  // ...but its commit commits whatever is active
    WriteScope w(conn);
    w.commit();
  }
  EXPECT_EQ(rec->calls, (QStringList{"begin", "commit"}));
  EXPECT_FALSE(conn.inTransaction());
}

// The destructor's rollback throws ConnectionLost. The scope must not let that escape, and the
// connection must afterwards read as disconnected.
TEST_F(FakeConnection, WriteScopeSurvivesARollbackOnALostSession) {
  {
    WriteScope w(conn);
    rec->lost = true;  // the rollback in the destructor throws
  }
  EXPECT_EQ(rec->calls.last(), QStringLiteral("rollback"));
  EXPECT_FALSE(conn.connected());
}

// A second startTransaction while one is active throws. commit and rollback with no transaction
// active send nothing to the backend.
TEST_F(FakeConnection, TransactionRules) {
  conn.startTransaction();
  try {
    conn.startTransaction();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Transaction already active"));
  }
  conn.commit();
  rec->calls.clear();
  conn.commit();  // none active: nothing happens
  conn.rollback();
  EXPECT_TRUE(rec->calls.isEmpty());
}

// The backend's open error comes back as ConnectFailed with every copy of the password removed and
// the rest of the driver text kept. Afterwards there is no backend, and execute fails with
// ConnectionLost.
TEST_F(FakeConnection, FailedOpenIsClosedAndKeepsThePasswordOut) {
  conn.close();
  rec->failOpen =
      DbError(QStringLiteral("[FreeTDS] login failed: DRIVER={FreeTDS};UID=sa;PWD=s3cret!;  pass s3cret!"));
  try {
    conn.open();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectFailed);
    EXPECT_FALSE(e.message().contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(e.message().contains(QStringLiteral("login failed")));
  }
  EXPECT_FALSE(conn.connected());
  EXPECT_EQ(conn.backend(), nullptr);
  try {
    conn.execute("SELECT 1");
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
  }
}

// connected() asks the backend each time, so marking the session lost shows at once. The factory
// also received the configured HostName.
TEST_F(FakeConnection, LostSessionReadsAsDisconnected) {
  EXPECT_TRUE(conn.connected());
  rec->lost = true;
  EXPECT_FALSE(conn.connected());
  EXPECT_EQ(lastParams.value("HostName"), QStringLiteral("srv"));
}

// A connection that was never configured fails to open with ConnectFailed and stays disconnected.
TEST(ConnectionWithoutClient, CannotOpen) {
  Connection c;
  try {
    c.open();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectFailed);
  }
  EXPECT_FALSE(c.connected());
}

}  // namespace
}  // namespace pulso::sql
