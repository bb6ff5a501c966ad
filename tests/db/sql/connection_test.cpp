/*
 * Checks Connection and WriteScope against a scratch Firebird database set up the way the service
 * sets up its ERP connection. A WriteScope begins a transaction only when none is open, and its
 * commit ends whichever transaction is open. When an exception leaves the scope, it rolls back
 * only a transaction it began and leaves an outer one open. The observer is a second session that
 * reads only committed rows, so committed() shows what actually reached the database. The
 * remaining tests cover nested-start and no-op rules, lock waiting, reopening and closing, a
 * failed connect, and a server killed in the middle of a write step.
 */
#include "sql/connection.h"

#include <gtest/gtest.h>

#include "sql/db_error.h"
#include "support/firebird_server.h"
#include "support/scratch_database.h"

namespace pulso::sql {
namespace {

using pulso::test::ScratchDatabase;

// One connection configured the way the service configures the ERP connection, plus a
// session of its own that only sees what was committed.
class WriteDiscipline : public testing::Test {
 protected:
  // The table exists before the connection opens. The observer opens last as its own session, so
  // it never shares the transaction of conn.
  void SetUp() override {
    db.run(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20));"));
    conn.configure(DbKind::Firebird, params());
    conn.open();
    observer = db.open();
  }

  // WaitOnLocks is True here. WaitOnLocksFalseDoesNotWait changes only a copy of these parameters.
  ConnectionParams params() const {
    return {{"DataBase", db.path()}, {"User_Name", "SYSDBA"}, {"Password", "Secret-Pw-9"},
            {"SQLDialect", "3"},     {"WaitOnLocks", "True"}, {"VendorLib", "libfbclient.so.2"}};
  }

  // TXT stays null. Outside a transaction this statement commits at once, as
  // StatementsOutsideATransactionCommitAtOnce shows.
  void insert(int id) { conn.execute(QStringLiteral("INSERT INTO T (ID) VALUES (?)"), {id}); }

  // Committed rows, as another session sees them.
  QList<int> committed() {
    QList<int> ids;
    for (const auto& row : observer->execute(QStringLiteral("SELECT ID FROM T ORDER BY ID"), {}).rows) {
      ids.append(row[0].toInt());
    }
    return ids;
  }

  ScratchDatabase db;
  Connection conn{QStringLiteral("NRT_GST")};
  std::unique_ptr<Backend> observer;
};

TEST_F(WriteDiscipline, CommitsWhatTheStepBegan) {
  {
    WriteScope w(conn);
    EXPECT_TRUE(w.began());
    insert(1);
    // The row is still inside the transaction the scope began, so the other session sees nothing
    // yet.
    EXPECT_TRUE(committed().isEmpty());
    w.commit();
  }
  // Once the scope has committed and ended, no transaction is left on the connection.
  EXPECT_FALSE(conn.inTransaction());
  EXPECT_EQ(committed(), (QList<int>{1}));
}

TEST_F(WriteDiscipline, CommitsAnOuterTransactionToo) {
  conn.startTransaction();
  insert(1);
  {
    WriteScope w(conn);
    // startTransaction already opened a transaction, so the scope adopts it instead of beginning
    // one. Its commit still ends that outer transaction, which carries rows 1 and 2.
    EXPECT_FALSE(w.began());
    insert(2);
    w.commit();  // "if a transaction is active, commit it"
  }
  EXPECT_FALSE(conn.inTransaction());
  EXPECT_EQ(committed(), (QList<int>{1, 2}));
}

TEST_F(WriteDiscipline, RollsBackWhatTheStepBeganOnError) {
  // The second insert of ID 1 breaks the primary key. The DbError leaves the scope before commit,
  // and the scope rolls back the transaction it began, so row 1 is gone too.
  EXPECT_THROW(
      {
        WriteScope w(conn);
        insert(1);
        insert(1);  // key violation
        w.commit();
      },
      DbError);
  EXPECT_FALSE(conn.inTransaction());
  EXPECT_TRUE(committed().isEmpty());
  // The connection is still usable for the next write.
  WriteScope w(conn);
  insert(1);
  w.commit();
  EXPECT_EQ(committed(), (QList<int>{1}));
}

// Row 1 is inserted in an outer transaction before the scope exists. After the failure inside the
// scope, that transaction must still be open with row 1 pending. Committing it afterwards gives
// exactly {1}.
TEST_F(WriteDiscipline, LeavesAnOuterTransactionAloneOnError) {
  conn.startTransaction();
  insert(1);
  try {
    WriteScope w(conn);
    insert(1);
    w.commit();
    FAIL() << "no error";
  } catch (const DbError& e) {
    // The error text has to mention the primary key, whatever its letter case.
    EXPECT_TRUE(e.message().toUpper().contains(QStringLiteral("PRIMARY"))) << e.message().toStdString();
  }
  ASSERT_TRUE(conn.inTransaction());
  EXPECT_TRUE(committed().isEmpty());
  conn.commit();
  EXPECT_EQ(committed(), (QList<int>{1}));
}

TEST_F(WriteDiscipline, StatementsOutsideATransactionCommitAtOnce) {
  QStringList traced;
  conn.setTracer([&](const QString& sql, const QVariantList&) { traced.append(sql); });
  insert(7);
  EXPECT_FALSE(conn.inTransaction());
  EXPECT_EQ(committed(), (QList<int>{7}));
  // The tracer receives the statement text exactly once. No separate transaction statements reach
  // it for an autocommitted write.
  EXPECT_EQ(traced, QStringList{QStringLiteral("INSERT INTO T (ID) VALUES (?)")});
}

TEST_F(WriteDiscipline, TransactionRules) {
  conn.startTransaction();
  // A second start while one is open throws. After the rollback, commit and rollback with no
  // transaction open are both harmless.
  EXPECT_THROW(conn.startTransaction(), DbError);
  insert(1);
  conn.rollback();
  EXPECT_FALSE(conn.inTransaction());
  EXPECT_NO_THROW(conn.commit());
  EXPECT_NO_THROW(conn.rollback());
  EXPECT_TRUE(committed().isEmpty());
}

TEST_F(WriteDiscipline, WaitOnLocksFalseDoesNotWait) {
  // The first connection holds a row; a second one configured not to wait fails at once
  // with an update conflict instead of hanging.
  insert(1);
  conn.startTransaction();
  conn.execute(QStringLiteral("UPDATE T SET TXT = 'a' WHERE ID = 1"));
  ConnectionParams p = params();
  // The copy of the parameters differs only in WaitOnLocks, so other reaches the same database and
  // user.
  p.insert("WaitOnLocks", "False");
  Connection other;
  other.configure(DbKind::Firebird, p);
  other.open();
  try {
    other.execute(QStringLiteral("UPDATE T SET TXT = 'b' WHERE ID = 1"));
    FAIL() << "no conflict";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::UpdateConflict) << e.message().toStdString();
  }
  // The rollback releases the row lock that conn took through its UPDATE.
  conn.rollback();
}

TEST_F(WriteDiscipline, ReopenAndClose) {
  // Opening an already open connection starts a new session. Row 1 commits at once and is still
  // there after close and reopen.
  conn.open();  // a new session
  EXPECT_TRUE(conn.connected());
  insert(1);
  conn.close();
  EXPECT_FALSE(conn.connected());
  // A closed connection refuses to execute; it does not quietly reconnect.
  EXPECT_THROW(insert(2), DbError);
  conn.open();
  insert(2);
  EXPECT_EQ(committed(), (QList<int>{1, 2}));
}

TEST(ConnectionOpen, FailureLeavesItClosedAndHidesThePassword) {
  pulso::test::TempDir dir;
  Connection conn;
  conn.configure(DbKind::Firebird, {{"DataBase", dir.file("missing.fdb")},
                                    {"User_Name", "SYSDBA"},
                                    {"Password", "Secret-Pw-9"},
                                    {"VendorLib", "fbclient.dll"}});
  try {
    conn.open();
    FAIL() << "opened";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectFailed);
    // The password that was configured must not appear in the text of a failed connect.
    EXPECT_FALSE(e.message().contains(QStringLiteral("Secret-Pw-9")));
  }
  EXPECT_FALSE(conn.connected());
  EXPECT_FALSE(conn.inTransaction());
}

TEST(ConnectionOverNetwork, LostServerInsideAWriteStep) {
  pulso::test::FirebirdServer server;
  server.start();
  const QString file = server.dataDir() + QStringLiteral("/erp.fdb");
  const ConnectionParams params{{"DataBase", server.url(file)},
                                {"User_Name", pulso::test::FirebirdServer::kUser},
                                {"Password", pulso::test::FirebirdServer::kPassword},
                                {"LockTimeout", "5"}};
  {
    // The database is created through the same server URL and credentials before the Connection
    // opens it.
    FirebirdSettings s;
    s.database = params.value("DataBase");
    s.user = params.value("User_Name");
    s.password = params.value("Password");
    createFirebirdDatabase(s);
  }
  Connection conn(QStringLiteral("NRT_GST"));
  conn.configure(DbKind::Firebird, params);
  conn.open();
  conn.execute(QStringLiteral("CREATE TABLE T (ID INTEGER)"));

  try {
    WriteScope w(conn);
    conn.execute(QStringLiteral("INSERT INTO T VALUES (1)"));
    // The server dies after the first insert, inside the scope's transaction. The next statement
    // therefore fails with ConnectionLost.
    server.kill();
    conn.execute(QStringLiteral("INSERT INTO T VALUES (2)"));
    w.commit();
    FAIL() << "wrote to a dead server";
  } catch (const DbError& e) {
    // The scope's rollback could not reach the server either; that stayed inside it.
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.message().toStdString();
  }
  // The lost connection counts as closed, and reopening fails while the server is down.
  EXPECT_FALSE(conn.connected());
  EXPECT_THROW(conn.open(), DbError);

  server.restart();
  conn.open();
  EXPECT_TRUE(conn.connected());
  // After the restart the count is 0: row 1 was never committed, so it did not outlive the server.
  EXPECT_EQ(conn.execute(QStringLiteral("SELECT COUNT(*) FROM T")).rows.at(0).at(0).toInt(), 0);
}

}  // namespace
}  // namespace pulso::sql
