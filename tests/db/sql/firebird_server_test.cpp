/*
 * Drives the Firebird backend against a real server process that the test starts, kills, freezes,
 * thaws and restarts, and checks how each failure surfaces as a DbError kind. Each test starts its
 * own FirebirdServer, creates a database file in the server's data directory, opens a backend with
 * makeFirebirdBackend, and then disturbs the server between statements. Error messages are checked
 * for the host and port, and for never carrying the password. Wall-clock bounds are measured with
 * QElapsedTimer and kept well above the configured timeouts, so a slow machine does not fail them.
 */
#include "support/firebird_server.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "sql/db_error.h"
#include "sql/firebird_backend.h"
#include "support/silent_listener.h"

using pulso::sql::DbError;
using pulso::test::FirebirdServer;

namespace {

// Builds settings for a file on the given server with the server's fixed credentials and client
// library; connect and session timeouts keep their defaults unless a test sets them.
pulso::sql::FirebirdSettings serverSettings(const FirebirdServer& server, const QString& file) {
  pulso::sql::FirebirdSettings settings;
  settings.database = server.url(file);
  settings.user = QString::fromLatin1(FirebirdServer::kUser);
  settings.password = QString::fromLatin1(FirebirdServer::kPassword);
  settings.clientLibrary = QStringLiteral("libfbclient.so.2");
  settings.lockTimeoutSeconds = 5;
  return settings;
}

TEST(FirebirdServer, LostServerIsReportedAndANewSessionWorksAfterRestart) {
  FirebirdServer server;
  server.start();
  const QString file = server.dataDir() + QStringLiteral("/erp.fdb");
  const auto settings = serverSettings(server, file);
  // Creates the file that the backend opens next; the table and row are then made through the
  // backend itself.
  pulso::sql::createFirebirdDatabase(settings);

  auto backend = pulso::sql::makeFirebirdBackend(settings);
  backend->open();
  backend->execute("CREATE TABLE T (ID INTEGER)", {});
  backend->execute("INSERT INTO T VALUES (?)", {1});
  EXPECT_EQ(backend->describe(), "Firebird " + settings.database);

  // Kills the server abruptly between statements, so the next execute is the first call that meets
  // a dead server.
  server.kill();
  try {
    backend->execute("SELECT COUNT(*) FROM T", {});
    FAIL() << "a statement on a dead server succeeded";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.message().toStdString();
    // Whatever the failure, the message must not contain the password.
    EXPECT_FALSE(e.message().contains(settings.password));
  }
  // After a lost connection the backend counts itself closed and outside any transaction, so the
  // same object can be opened again further down.
  EXPECT_FALSE(backend->isOpen());
  EXPECT_FALSE(backend->inTransaction());

  // While the server is down a new session fails at once as a failed connect.
  auto whileDown = pulso::sql::makeFirebirdBackend(settings);
  try {
    whileDown->open();
    FAIL() << "connected to a dead server";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectFailed) << e.message().toStdString();
    EXPECT_FALSE(e.message().contains(settings.password));
  }

  server.restart();
  auto again = pulso::sql::makeFirebirdBackend(settings);
  again->open();
  // The row inserted before the kill is still there after the restart, so that INSERT was already
  // committed when the server died.
  const auto rows = again->execute("SELECT ID FROM T", {}).rows;
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0], QVariant(1));
  // The lost backend opens again as well.
  backend->open();
  EXPECT_TRUE(backend->isOpen());
  EXPECT_EQ(backend->execute("SELECT COUNT(*) FROM T", {}).rows[0][0].toInt(), 1);
}

using pulso::test::SilentListener;

// SilentListener accepts the TCP connection but never answers. With a 2 s connect timeout, the
// test allows 10 s so that a loaded machine still passes.
TEST(FirebirdServer, ConnectingToAServerThatNeverAnswersEndsWithinTheBoundNamingHostAndPort) {
  SilentListener listener;
  pulso::sql::FirebirdSettings settings;
  // The port goes between the host and the colon, as host/port:path.
  settings.database = QStringLiteral("localhost/%1:/srv/erp.fdb").arg(listener.port());
  settings.user = QStringLiteral("SYSDBA");
  settings.password = QStringLiteral("segredo");
  settings.connectTimeoutSeconds = 2;
  auto backend = pulso::sql::makeFirebirdBackend(settings);
  QElapsedTimer clock;
  clock.start();
  try {
    backend->open();
    FAIL() << "connected to a silent listener";
  } catch (const DbError& e) {
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectFailed);
    const std::string text = e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("localhost"))) << text;
    EXPECT_TRUE(e.message().contains(QStringLiteral("porta %1").arg(listener.port()))) << text;
    EXPECT_TRUE(e.message().contains(QStringLiteral("não respondeu"))) << text;
    // The message must report the wait, taken from connectTimeoutSeconds (2).
    EXPECT_TRUE(e.message().contains(QStringLiteral("esperou 2"))) << text;
    EXPECT_FALSE(e.message().contains(settings.password)) << text;
  }
}

// freeze leaves the server's socket open but unanswered; the 4 s session timeout must end the
// waiting statement as ConnectionLost instead of letting it hang.
TEST(FirebirdServer, AFrozenServerEndsTheWaitingStatementAsALostConnectionWithinTheBound) {
  FirebirdServer server;
  server.start();
  const QString file = server.dataDir() + QStringLiteral("/erp.fdb");
  auto settings = serverSettings(server, file);
  settings.connectTimeoutSeconds = 2;
  settings.sessionTimeoutSeconds = 4;
  pulso::sql::createFirebirdDatabase(settings);

  auto backend = pulso::sql::makeFirebirdBackend(settings);
  backend->open();
  backend->execute("CREATE TABLE T (ID INTEGER)", {});
  backend->execute("INSERT INTO T VALUES (?)", {1});

  server.freeze();
  QElapsedTimer clock;
  clock.start();
  try {
    backend->execute("SELECT COUNT(*) FROM T", {});
    FAIL() << "a statement on a frozen server succeeded";
  } catch (const DbError& e) {
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("parou de responder"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("porta %1").arg(server.port())))
        << e.message().toStdString();
  }
  // As with a killed server, the backend is left closed.
  EXPECT_FALSE(backend->isOpen());

  // Reconnecting while it stays frozen is bounded by the connect timeout, and once it answers
  // again the session comes back.
  clock.restart();
  // While the server stays frozen, open fails within the connect timeout (2 s), not the session
  // timeout.
  EXPECT_THROW(backend->open(), DbError);
  EXPECT_LT(clock.elapsed(), 10000);
  server.thaw();
  backend->open();
  EXPECT_EQ(backend->execute("SELECT COUNT(*) FROM T", {}).rows[0][0].toInt(), 1);
}

// The session timeout here is 2 s, yet a statement that runs longer completes, because the server
// keeps answering while it works.
TEST(FirebirdServer, AStatementSlowerThanTheBoundGoesOnWhileTheServerAnswers) {
  FirebirdServer server;
  server.start();
  const QString file = server.dataDir() + QStringLiteral("/erp.fdb");
  auto settings = serverSettings(server, file);
  settings.connectTimeoutSeconds = 2;
  settings.sessionTimeoutSeconds = 2;
  pulso::sql::createFirebirdDatabase(settings);

  auto backend = pulso::sql::makeFirebirdBackend(settings);
  backend->open();
  // Several seconds of work on the server: longer than the bound, answered in the end.
  const auto rows =
      backend->execute("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C", {}).rows;
  EXPECT_GT(rows[0][0].toLongLong(), 0);
  EXPECT_TRUE(backend->isOpen());
}

}  // namespace
