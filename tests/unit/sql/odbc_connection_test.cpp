/*
 * Checks the ODBC backend where no database server can be reached. The first test compares the
 * connection description that the default factory builds from each set of settings. Two tests
 * expect opens to a closed loopback port and to a listener that never answers to fail with
 * ConnectFailed, leave no backend, and keep the configured password out of the message. The last
 * two tests classify driver error texts as a lost session or an update conflict.
 */
#include <gtest/gtest.h>

#include <QTcpServer>

#include "sql/connection.h"
#include "sql/db_error.h"
#include "sql/odbc_backend.h"

namespace pulso::sql {
namespace {

// The SQL Server and Oracle sessions cannot be reached here; the connection strings built
// from the configuration are checked text for text through the backend's description.
TEST(OdbcSettingsMapping, ConnectionStringsPerKind) {
  // description is what describe() returns: the connection string without the password, plus "
  // user NAME" when a user name is set.
  struct Case {
    const char* label;
    DbKind kind;
    ConnectionParams params;
    const char* description;
  };
  // The rows show that SQL Server defaults to FreeTDS with TDS_Version=7.4, and that a named
  // OdbcDriver replaces the driver and drops the TDS version. Port goes into its own PORT key, a
  // value holding ';' is wrapped in braces, and VendorLib does not appear in the Oracle string.
  const Case cases[] = {
      {"SQL Server through FreeTDS",
       DbKind::SqlServer,
       {{"HostName", "srv01"}, {"DataBase", "NORTICA"}, {"User_Name", "sa"}, {"Password", "pw"}},
       "ODBC DRIVER={FreeTDS};SERVER=srv01;DATABASE=NORTICA;TDS_Version=7.4; user sa"},
      {"named instance kept as the server",
       DbKind::SqlServer,
       {{"HostName", "srv01\\SQLEXPRESS"}, {"DataBase", "NORTICA"}},
       "ODBC DRIVER={FreeTDS};SERVER=srv01\\SQLEXPRESS;DATABASE=NORTICA;TDS_Version=7.4;"},
      {"another driver, host with port",
       DbKind::SqlServer,
       {{"HostName", "10.0.0.5,1433"},
        {"DataBase", "NORTICA"},
        {"OdbcDriver", "ODBC Driver 18 for SQL Server"}},
       "ODBC DRIVER={ODBC Driver 18 for SQL Server};SERVER=10.0.0.5,1433;DATABASE=NORTICA;"},
      {"explicit port",
       DbKind::SqlServer,
       {{"HostName", "127.0.0.1"}, {"Port", "1444"}, {"DataBase", "X"}},
       "ODBC DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1444;DATABASE=X;TDS_Version=7.4;"},
      {"a value cannot add keys",
       DbKind::SqlServer,
       {{"HostName", "srv"}, {"DataBase", "X;UID=sa"}},
       "ODBC DRIVER={FreeTDS};SERVER=srv;DATABASE={X;UID=sa};TDS_Version=7.4;"},
      {"Oracle",
       DbKind::Oracle,
       {{"DataBase", "ORCL"}, {"User_Name", "nortica"}, {"Password", "pw"}, {"VendorLib", "oci.dll"}},
       "ODBC DRIVER={Oracle};DBQ=ORCL; user nortica"},
      {"Oracle, named driver",
       DbKind::Oracle,
       {{"DataBase", "//db:1521/XE"}, {"OdbcDriver", "Oracle 21 ODBC driver"}},
       "ODBC DRIVER={Oracle 21 ODBC driver};DBQ=//db:1521/XE;"},
  };
  const BackendFactory factory = Connection::defaultBackendFactory();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The third factory argument is a callback taking a text; it is passed empty here.
    const auto backend = factory(c.kind, c.params, {});
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->describe(), QString::fromUtf8(c.description));
    // Building a backend does not connect, so isOpen stays false.
    EXPECT_FALSE(backend->isOpen());
  }
}

// The password is a distinctive text so the error messages can be searched for it, and the login
// timeout of 1 keeps the silent-listener test short.
ConnectionParams loopback(quint16 port) {
  return {{"HostName", "127.0.0.1"}, {"Port", QString::number(port)}, {"DataBase", "NORTICA"},
          {"User_Name", "sa"},       {"Password", "Pw-Secret-123"},   {"LoginTimeout", "1"}};
}

// A failed open must throw DbError of kind ConnectFailed with a non-empty message that lacks the
// password. The connection must then be disconnected and hold no backend.
void expectConnectFailedWithoutPassword(Connection& conn) {
  try {
    conn.open();
    FAIL() << "opened";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectFailed);
    EXPECT_FALSE(e.message().contains(QStringLiteral("Pw-Secret-123"))) << e.message().toStdString();
    EXPECT_FALSE(e.message().isEmpty());
  }
  EXPECT_FALSE(conn.connected());
  EXPECT_EQ(conn.backend(), nullptr);
}

TEST(OdbcBackend, ClosedLoopbackPortFailsToConnect) {
  quint16 port = 0;
  {
    // Listening on port 0 lets the system pick a free port. The server closes at the end of the
    // block, leaving a port that nothing listens on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }  // closed again: nothing listens there now
  Connection conn(QStringLiteral("NRT_GST"));
  conn.configure(DbKind::SqlServer, loopback(port));
  expectConnectFailedWithoutPassword(conn);
  // A second attempt on the same connection object behaves the same (no stale session).
  expectConnectFailedWithoutPassword(conn);
}

TEST(OdbcBackend, SilentListenerFailsAfterTheLoginTimeout) {
  // The connect itself succeeds but the login never gets a reply, so the open can only end through
  // the login timeout.
  QTcpServer silent;  // the kernel accepts, nobody ever answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  Connection conn;
  conn.configure(DbKind::SqlServer, loopback(silent.serverPort()));
  expectConnectFailedWithoutPassword(conn);
}

}  // namespace
}  // namespace pulso::sql

namespace pulso::sql {
namespace {

// Classification works on the error text alone. Broken-link texts from FreeTDS, the SQL Server
// driver and Oracle count as lost. Key violations, a raised user error and an invalid object name
// do not, even when that name contains "08".
TEST(OdbcBackend, RecognisesALostSessionByTheDriversTexts) {
  struct Case {
    const char* text;
    bool lost;
  };
  const Case cases[] = {
      {"08S01 [FreeTDS][SQL Server]Communication link failure", true},
      {"20004 QODBC: Unable to execute statement [FreeTDS][SQL Server]Read from the server failed", true},
      {"20006 [FreeTDS][SQL Server]Write to the server failed", true},
      {"10054 [Microsoft][ODBC Driver 18 for SQL Server]TCP Provider: An existing connection was forcibly "
       "closed "
       "by the remote host.",
       true},
      {"3113 [Oracle][ODBC][Ora]ORA-03113: end-of-file on communication channel", true},
      {"3114 [Oracle][ODBC][Ora]ORA-03114: not connected to ORACLE", true},
      {"2627 [FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_TAB_SEQ_CUPOM'", false},
      {"50000 [FreeTDS][SQL Server]EXC_TES_CONFERIDA 2080013 not found", false},
      {"1 [Oracle][ODBC][Ora]ORA-00001: unique constraint (NORTICA.PK_FLUXO) violated", false},
      {"208 [FreeTDS][SQL Server]Invalid object name 'TAB_08X'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isOdbcConnectionLoss(QString::fromUtf8(c.text)), c.lost);
  }
}

}  // namespace
}  // namespace pulso::sql

namespace pulso::sql {
namespace {

// Deadlocks, lock timeouts, serialization failures and a busy resource count as update conflicts,
// including a text with no driver prefix at all. Key violations and raised user errors do not.
TEST(OdbcBackend, RecognisesAnUpdateConflictByTheDriversTexts) {
  struct Case {
    const char* text;
    bool conflict;
  };
  const Case cases[] = {
      {"1205 [FreeTDS][SQL Server]Transaction (Process ID 57) was deadlocked on lock resources with another "
       "process and has been chosen as the deadlock victim. Rerun the transaction.",
       true},
      {"1222 [Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Lock request time out period exceeded.",
       true},
      {"3960 [FreeTDS][SQL Server]Snapshot isolation transaction aborted due to update conflict.", true},
      {"60 [Oracle][ODBC][Ora]ORA-00060: deadlock detected while waiting for resource", true},
      {"8177 [Oracle][ODBC][Ora]ORA-08177: can't serialize access for this transaction", true},
      {"54 [Oracle][ODBC][Ora]ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired",
       true},
      {"7 ERROR: could not serialize access due to concurrent update", true},
      {"2627 [FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_TAB_SEQ_CUPOM'", false},
      {"50000 [FreeTDS][SQL Server]EXC_TES_CONFERIDA 2080013 not found", false},
      {"1 [Oracle][ODBC][Ora]ORA-00001: unique constraint (NORTICA.PK_FLUXO) violated", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isOdbcUpdateConflict(QString::fromUtf8(c.text)), c.conflict);
  }
}

}  // namespace
}  // namespace pulso::sql
