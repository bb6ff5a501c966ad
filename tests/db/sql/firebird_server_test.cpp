#include "support/firebird_server.h"

#include <gtest/gtest.h>

#include "sql/db_error.h"
#include "sql/firebird_backend.h"

using pulso::sql::DbError;
using pulso::test::FirebirdServer;

namespace {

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
  pulso::sql::createFirebirdDatabase(settings);

  auto backend = pulso::sql::makeFirebirdBackend(settings);
  backend->open();
  backend->execute("CREATE TABLE T (ID INTEGER)", {});
  backend->execute("INSERT INTO T VALUES (?)", {1});
  EXPECT_EQ(backend->describe(), "Firebird " + settings.database);

  server.kill();
  try {
    backend->execute("SELECT COUNT(*) FROM T", {});
    FAIL() << "a statement on a dead server succeeded";
  } catch (const DbError& e) {
    EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.message().toStdString();
    EXPECT_FALSE(e.message().contains(settings.password));
  }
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
  const auto rows = again->execute("SELECT ID FROM T", {}).rows;
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0], QVariant(1));
  // The lost backend opens again as well.
  backend->open();
  EXPECT_TRUE(backend->isOpen());
  EXPECT_EQ(backend->execute("SELECT COUNT(*) FROM T", {}).rows[0][0].toInt(), 1);
}

}  // namespace
