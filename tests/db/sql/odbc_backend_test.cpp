// The ODBC road run for real: Qt's QODBC, unixODBC, the PostgreSQL ODBC driver and a private
// PostgreSQL server on loopback, reached through the same connection and backend the service
// uses for SQL Server and Oracle (kind SQL Server, with the driver named by the OdbcDriver
// setting). The dialect is PostgreSQL's, so this checks the layer — connecting, binding,
// fetching, transactions, lost sessions, conflicts, tracing — not the statement texts.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "db/erp_data_module.h"
#include "db/nconf.h"
#include "db/pos_data_module.h"
#include "log/connection_guard.h"
#include "log/statement_monitor.h"
#include "sql/connection.h"
#include "sql/db_error.h"
#include "sql/query.h"
#include "sql/variant_types.h"
#include "support/postgres_server.h"
#include "support/recording_operator_ui.h"
#include "support/scratch_database.h"

namespace pulso {
namespace {

using sql::Connection;
using sql::ConnectionParams;
using sql::DbError;
using sql::DbKind;
using test::PostgresServer;

const QString kPassword = QString::fromLatin1(PostgresServer::kPassword);

// One server for the whole group (a cluster takes a second to make); each test gets a
// database of its own on it.
class OdbcOnPostgres : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skipReason_ = PostgresServer::missingBinaries();
    if (!skipReason_.isEmpty()) return;
    server_ = new PostgresServer;
    try {
      server_->start();
    } catch (const std::exception& e) {
      startError_ = QString::fromUtf8(e.what());
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!skipReason_.isEmpty()) GTEST_SKIP() << skipReason_.toStdString();
    ASSERT_TRUE(startError_.isEmpty()) << startError_.toStdString();
    // A test that stopped the server and failed before starting it again leaves it down.
    ASSERT_NO_THROW(server_->start());
    static int counter = 0;
    database_ = QStringLiteral("pulso_%1").arg(++counter);
    ASSERT_NO_THROW(server_->createDatabase(database_));
  }

  static PostgresServer& server() { return *server_; }

  // The settings of an ERP connection of kind SQL Server, with the PostgreSQL driver named
  // where a site names FreeTDS or Microsoft's driver.
  ConnectionParams params() const {
    return {{QStringLiteral("OdbcDriver"), QString::fromLatin1(PostgresServer::kDriver)},
            {QStringLiteral("HostName"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("Port"), QString::number(server_->port())},
            {QStringLiteral("DataBase"), database_},
            {QStringLiteral("User_Name"), QString::fromLatin1(PostgresServer::kUser)},
            {QStringLiteral("Password"), kPassword},
            {QStringLiteral("LoginTimeout"), QStringLiteral("3")}};
  }

  // An open connection as the service holds one; throws when it cannot open.
  std::unique_ptr<Connection> connect(const QString& name = QStringLiteral("NRT_GST")) const {
    auto conn = std::make_unique<Connection>(name);
    conn->configure(DbKind::SqlServer, params());
    conn->open();
    return conn;
  }

  // Rows of a statement, as another session sees them (what was committed).
  QList<QVariantList> committed(const QString& sql) const {
    return connect(QStringLiteral("observer"))->execute(sql).rows;
  }

  const QString& database() const { return database_; }

 private:
  static inline PostgresServer* server_ = nullptr;
  static inline QString skipReason_;
  static inline QString startError_;
  QString database_;
};

// Runs a named-parameter statement for its effect.
qint64 run(sql::Query q, const QString& text, const QMap<QString, QVariant>& values = {}) {
  q.setSql(text);
  for (auto it = values.cbegin(); it != values.cend(); ++it) q.setParam(it.key(), it.value());
  return q.execSql();
}
qint64 run(Connection& conn, const QString& text, const QMap<QString, QVariant>& values = {}) {
  return run(sql::Query(&conn), text, values);
}

QList<int> ids(const QList<QVariantList>& rows) {
  QList<int> out;
  for (const QVariantList& row : rows) out.append(row.value(0).toInt());
  return out;
}

// --- connecting ---------------------------------------------------------------------------

TEST_F(OdbcOnPostgres, FailedConnectsAreBoundedAndSayWhyWithoutThePassword) {
  QTcpServer silent;  // the kernel accepts, nobody ever answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  struct Case {
    const char* label;
    ConnectionParams changes;
    const char* reason;  // the driver's words, which reach the operator through vErro
  };
  const Case cases[] = {
      {"wrong password", {{"Password", "Wrong-Pw-77"}}, "password authentication failed"},
      {"unknown database", {{"DataBase", "no_such_db"}}, "does not exist"},
      {"closed port", {{"Port", QString::number(closedPort)}}, "Connection refused"},
      {"silent listener", {{"Port", QString::number(silent.serverPort())}, {"LoginTimeout", "2"}}, "timeout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ConnectionParams p = params();
    for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it) p[it.key()] = it.value();
    Connection conn(QStringLiteral("NRT_GST"));
    conn.configure(DbKind::SqlServer, p);
    QElapsedTimer clock;
    clock.start();
    try {
      conn.open();
      ADD_FAILURE() << "opened";
    } catch (const DbError& e) {
      EXPECT_EQ(e.kind(), DbError::Kind::ConnectFailed);
      EXPECT_TRUE(
          e.message().startsWith(QStringLiteral("Could not connect to ODBC DRIVER={PostgreSQL Unicode};"
                                                "SERVER=127.0.0.1;PORT=")))
          << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.reason), Qt::CaseInsensitive))
          << e.message().toStdString();
      EXPECT_FALSE(e.message().contains(p.value(QStringLiteral("Password")))) << e.message().toStdString();
    }
    // The bound is the login timeout (plus the time a loaded machine needs), never a hang.
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_FALSE(conn.connected());
  }
}

// --- values ---------------------------------------------------------------------------------

// Whether a value read back is the one written, type family included: an integer stays an
// integer, an amount a number, a date a date, a text a text, NULL stays NULL.
::testing::AssertionResult sameValue(const QVariant& written, const QVariant& read) {
  const auto fail = [&] {
    return ::testing::AssertionFailure()
           << "wrote " << written.typeName() << " " << written.toString().left(60).toStdString() << ", read "
           << (read.isNull() ? "NULL " : "") << read.typeName() << " "
           << read.toString().left(60).toStdString();
  };
  if (written.isNull()) return read.isNull() ? ::testing::AssertionSuccess() : fail();
  if (read.isNull()) return fail();
  const int type = written.typeId();
  if (sql::isIntegerTypeId(type)) {
    return sql::isIntegerTypeId(read.typeId()) && read.toLongLong() == written.toLongLong()
               ? ::testing::AssertionSuccess()
               : fail();
  }
  if (sql::isFloatingTypeId(type)) {
    return sql::isFloatingTypeId(read.typeId()) && read.toDouble() == written.toDouble()
               ? ::testing::AssertionSuccess()
               : fail();
  }
  return read.typeId() == type && read == written ? ::testing::AssertionSuccess() : fail();
}

TEST_F(OdbcOnPostgres, EveryBoundValueTypeReadsBackIdentical) {
  const auto conn = connect();
  conn->execute(QStringLiteral(
      "CREATE TABLE V (ID INTEGER PRIMARY KEY, I INTEGER, B BIGINT, M NUMERIC(15,2), Q NUMERIC(15,3), "
      "F DOUBLE PRECISION, D DATE, TS TIMESTAMP, TM TIME, T VARCHAR(200), L TEXT)"));
  QString longText;
  for (int i = 0; longText.size() < 300000; ++i)
    longText += QStringLiteral("Açúcar nº %1 'à' \"vista\"; ").arg(i);
  struct Case {
    const char* label;
    const char* column;
    QVariant value;
  };
  const Case cases[] = {
      {"integer", "I", 2147483647},
      {"negative integer", "I", -40},
      {"integer NULL", "I", QVariant()},
      {"64-bit beyond a double's precision", "B", Q_INT64_C(9007199254740993)},
      {"64-bit negative", "B", Q_INT64_C(-9223372036854775807)},
      {"64-bit NULL", "B", QVariant()},
      {"money", "M", 1234567.89},
      {"money, one cent below zero", "M", -0.01},
      {"money NULL", "M", QVariant()},
      {"quantity with three places", "Q", 1.234},
      {"floating point", "F", 0.1 + 0.2},
      {"floating point, tiny", "F", 1e-300},
      {"floating point NULL", "F", QVariant()},
      {"date", "D", QDate(2024, 2, 29)},
      {"the ERP's empty date", "D", QDate(1899, 12, 30)},
      {"date NULL", "D", QVariant()},
      {"timestamp with milliseconds", "TS", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 123))},
      {"timestamp at midnight", "TS", QDateTime(QDate(2025, 1, 1), QTime(0, 0))},
      {"timestamp NULL", "TS", QVariant()},
      {"time of day", "TM", QTime(13, 45, 0)},
      {"time NULL", "TM", QVariant()},
      {"text with accents and quotes", "T", QStringLiteral("São João d'Ávila \"Ltda\" — çãõ ÀÉÎ")},
      {"text that looks like SQL", "T", QStringLiteral("x'); DELETE FROM V; -- :ID ?")},
      {"empty text is not NULL", "T", QString(QLatin1String(""))},
      {"text NULL", "T", QVariant()},
      {"long text", "L", longText},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ++id;
    const QString column = QString::fromLatin1(c.column);
    try {
      EXPECT_EQ(run(*conn, QStringLiteral("INSERT INTO V (ID, %1) VALUES (:ID, :VAL)").arg(column),
                    {{QStringLiteral("ID"), id}, {QStringLiteral("VAL"), c.value}}),
                1);
      sql::Query q(conn.get());
      q.setSql(QStringLiteral("SELECT %1 FROM V WHERE ID = :ID").arg(column));
      q.setParam(QStringLiteral("ID"), id);
      q.open();
      ASSERT_FALSE(q.isEmpty());
      EXPECT_TRUE(sameValue(c.value, q.field(column).value()));
      // The value also finds its own row when bound in a comparison. Not for floating point:
      // this driver sends a double as 17 digits of text, which PostgreSQL compares with an
      // exact column as an exact number (1234567.8899999999); SQL Server and Oracle compare a
      // floating parameter as floating point.
      if (!c.value.isNull() && !sql::isFloatingTypeId(c.value.typeId()) && column != QLatin1String("L")) {
        q.setSql(QStringLiteral("SELECT ID FROM V WHERE %1 = :VAL AND ID = :ID").arg(column));
        q.setParam(QStringLiteral("VAL"), c.value);
        q.open();
        EXPECT_EQ(q.records().recordCount(), 1);
      }
    } catch (const DbError& e) {
      ADD_FAILURE() << e.message().toStdString();
    }
  }
}

TEST_F(OdbcOnPostgres, ManyRowsAreFetchedCompletely) {
  const auto conn = connect();
  conn->execute(
      QStringLiteral("CREATE TABLE R (ID INTEGER PRIMARY KEY, TXT VARCHAR(40), VAL NUMERIC(15,2))"));
  conn->execute(
      QStringLiteral("INSERT INTO R SELECT G, 'linha ' || G || ' ção', G / 100.0 FROM "
                     "generate_series(1, 20000) G"));
  const sql::ResultData data =
      conn->execute(QStringLiteral("SELECT ID, TXT, VAL FROM R WHERE ID > ? ORDER BY ID"), {0});
  ASSERT_EQ(data.rows.size(), 20000);
  EXPECT_EQ(data.columns, (QStringList{QStringLiteral("id"), QStringLiteral("txt"), QStringLiteral("val")}));
  double sum = 0;
  for (int i = 0; i < data.rows.size(); ++i) {
    ASSERT_EQ(data.rows[i][0].toInt(), i + 1);
    sum += data.rows[i][2].toDouble();
  }
  EXPECT_EQ(data.rows.last()[1].toString(), QStringLiteral("linha 20000 ção"));
  EXPECT_NEAR(sum, 20000.0 * 20001.0 / 200.0, 1e-6);
  EXPECT_EQ(conn->execute(QStringLiteral("UPDATE R SET VAL = VAL + 1 WHERE ID > ?"), {10}).rowsAffected,
            19990);
  // No rows still name the columns.
  const sql::ResultData none = conn->execute(QStringLiteral("SELECT ID, TXT FROM R WHERE ID < ?"), {0});
  EXPECT_TRUE(none.hasResultSet);
  EXPECT_TRUE(none.rows.isEmpty());
  EXPECT_EQ(none.columns, (QStringList{QStringLiteral("id"), QStringLiteral("txt")}));
}

// --- the write discipline -------------------------------------------------------------------

TEST_F(OdbcOnPostgres, WriteDisciplineCommitsOrRollsBackExactlyWhatItBegan) {
  struct Case {
    const char* label;
    bool commit;
    bool failInside;
    QList<int> expected;  // committed ids; 1 was written before the step, on its own
  };
  const Case cases[] = {
      {"committed step", true, false, {1, 2, 3}},
      {"step given up", false, false, {1}},
      {"error inside the step", true, true, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto conn = connect();
    conn->execute(QStringLiteral("DROP TABLE IF EXISTS W"));
    conn->execute(QStringLiteral("CREATE TABLE W (ID INTEGER PRIMARY KEY)"));
    run(*conn, QStringLiteral("INSERT INTO W VALUES (:ID)"), {{QStringLiteral("ID"), 1}});
    try {
      sql::WriteScope scope(*conn);
      EXPECT_TRUE(scope.began());
      EXPECT_TRUE(conn->inTransaction());
      run(*conn, QStringLiteral("INSERT INTO W VALUES (:ID)"), {{QStringLiteral("ID"), 2}});
      run(*conn, QStringLiteral("INSERT INTO W VALUES (:ID)"), {{QStringLiteral("ID"), 3}});
      // Not visible to another session before the commit.
      EXPECT_EQ(ids(committed(QStringLiteral("SELECT ID FROM W ORDER BY ID"))), QList<int>{1});
      if (c.failInside) run(*conn, QStringLiteral("INSERT INTO W VALUES (:ID)"), {{QStringLiteral("ID"), 1}});
      if (c.commit) scope.commit();
    } catch (const DbError& e) {
      EXPECT_TRUE(c.failInside) << e.message().toStdString();
      EXPECT_EQ(e.kind(), DbError::Kind::Other);
    }
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(ids(committed(QStringLiteral("SELECT ID FROM W ORDER BY ID"))), c.expected);
    // The session goes on working, back in autocommit mode.
    run(*conn, QStringLiteral("INSERT INTO W VALUES (:ID)"), {{QStringLiteral("ID"), 10}});
    EXPECT_TRUE(ids(committed(QStringLiteral("SELECT ID FROM W ORDER BY ID"))).contains(10));
  }
}

// --- lost sessions and conflicts ------------------------------------------------------------

TEST_F(OdbcOnPostgres, AStoppedServerIsALostConnectionUntilItIsBack) {
  enum class Failing { Statement, Commit };
  struct Case {
    const char* label;
    bool crash;          // immediate shutdown instead of an administrator's fast one
    bool inTransaction;  // the session had a step open
    Failing failing;     // the call that meets the stopped server
  };
  const Case cases[] = {
      {"administrator stops the server between steps", false, false, Failing::Statement},
      {"server crashes inside a step", true, true, Failing::Statement},
      {"server crashes before the step commits", true, true, Failing::Commit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto conn = connect();
    conn->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS L (ID INTEGER)"));
    if (c.inTransaction) {
      conn->startTransaction();
      conn->execute(QStringLiteral("INSERT INTO L VALUES (?)"), {1});
    }
    if (c.crash) {
      server().kill();
    } else {
      server().stop();
    }
    try {
      if (c.failing == Failing::Commit) {
        conn->commit();
      } else {
        conn->execute(QStringLiteral("SELECT COUNT(*) FROM L WHERE ID > ?"), {0});
      }
      ADD_FAILURE() << "succeeded on a stopped server";
    } catch (const DbError& e) {
      EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.message().toStdString();
    }
    EXPECT_FALSE(conn->connected());
    EXPECT_FALSE(conn->inTransaction());
    // Opening again fails while the server is down, and works once it is back.
    EXPECT_THROW(conn->open(), DbError);
    server().start();
    ASSERT_NO_THROW(conn->open());
    EXPECT_TRUE(conn->connected());
    // Nothing of the interrupted step reached the database.
    EXPECT_EQ(conn->execute(QStringLiteral("SELECT COUNT(*) FROM L")).rows.value(0).value(0).toInt(), 0);
  }
}

// The reconnection rules as the service runs them: the ERP configured as kind 2 in NCONF.XML
// with the driver in the client library column. The service gives SQL Server no port of its
// own, so the server's port reaches the driver through the environment.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

TEST_F(OdbcOnPostgres, ConnectionTestAndReconnectionThroughTheDataModule) {
  const ScopedEnv port("PGPORT", QByteArray::number(server().port()));
  QTemporaryDir configDir;
  test::RecordingOperatorUi ui;
  const auto writeConf = [&](const QString& password) {
    const auto error =
        db::writeNConf(configDir.path(),
                       {{QStringLiteral("CAMPO_01"), QStringLiteral("127.0.0.1")},
                        {QStringLiteral("CAMPO_03"), QStringLiteral("2")},
                        {QStringLiteral("CAMPO_05"), database()},
                        {QStringLiteral("CAMPO_06"), QString::fromLatin1(PostgresServer::kDriver)},
                        {QStringLiteral("CAMPO_13"), QString::fromLatin1(PostgresServer::kUser)},
                        {QStringLiteral("CAMPO_14"), password},
                        {QStringLiteral("CAMPO_46"), QStringLiteral("2")}},
                       db::ScrambleKeys::kDefaultConfigKey);
    ASSERT_FALSE(error.has_value()) << error->toStdString();
  };
  const QString dir = configDir.path() + QLatin1Char('/');
  db::ErpDataModule erp(dir, db::ScrambleKeys::kDefaultConfigKey, ui);
  db::PosDataModule pos(dir, db::ScrambleKeys::kDefaultConfigKey, ui);

  // A wrong login: the attempt fails and keeps the driver's reason for the operator.
  writeConf(QStringLiteral("Wrong-Pw-77"));
  EXPECT_FALSE(erp.ConectaBD(0));
  EXPECT_TRUE(erp.vErro.contains(QStringLiteral("password authentication failed")))
      << erp.vErro.toStdString();
  EXPECT_FALSE(erp.vErro.contains(QStringLiteral("Wrong-Pw-77")));

  writeConf(kPassword);
  ASSERT_TRUE(erp.ConectaBD(0)) << erp.vErro.toStdString();
  log::ConnectionGuard guard(erp, pos, ui);
  guard.retryInterval = std::chrono::milliseconds(200);
  EXPECT_TRUE(guard.verificaConexaoBD(0));  // a healthy connection is dropped and reopened

  server().stop();
  sql::Query probe = erp.query();
  probe.setSql(QStringLiteral("SELECT 41 + 1"));
  EXPECT_THROW(probe.open(), DbError);
  EXPECT_FALSE(erp.connected());
  EXPECT_FALSE(guard.verificaConexaoBD(0));

  ui.statusLines.clear();
  std::thread restarter([] {
    QThread::msleep(1000);
    server().start();
  });
  guard.tentativaReconexaoBD(0);
  restarter.join();
  EXPECT_TRUE(erp.connected());
  ASSERT_NO_THROW(probe.open());
  EXPECT_EQ(probe.field(QStringLiteral("?column?")).asInteger(), 42);
  EXPECT_TRUE(
      ui.statusLines.contains(QStringLiteral("Tentando reconectar-se ao banco de dados do Nortica (1).")))
      << ui.statusLines.join(QLatin1Char('|')).toStdString();
  ASSERT_FALSE(ui.statusLines.isEmpty());
  EXPECT_TRUE(ui.statusLines.last().isEmpty());
  EXPECT_TRUE(guard.reconnecting);
  EXPECT_TRUE(ui.onlineSwitchEnabled);
}

// Two steps that update the same two rows in opposite orders: the server picks one as the
// deadlock victim and the backend says so as an update conflict. The victim's step is rolled
// back whole; done again on the same session, as the item posting retries, it goes through.
TEST_F(OdbcOnPostgres, ADeadlockIsAnUpdateConflictAndTheStepCanBeDoneAgain) {
  connect()->execute(QStringLiteral(
      "CREATE TABLE K (ID INTEGER PRIMARY KEY, VAL INTEGER); INSERT INTO K VALUES (1, 0), (2, 0)"));
  const auto step = [](Connection& conn, int first, int second, const std::function<void()>& between) {
    sql::WriteScope scope(conn);
    const QString update = QStringLiteral("UPDATE K SET VAL = VAL + 1 WHERE ID = :ID");
    run(conn, update, {{QStringLiteral("ID"), first}});
    between();
    run(conn, update, {{QStringLiteral("ID"), second}});
    scope.commit();
  };
  struct Outcome {
    std::optional<DbError> conflict;
    QString unexpected;
  };
  std::promise<void> firstRowLocked[2];
  std::promise<void> firstAttemptOver[2];
  // Each side runs on a thread of its own (a session belongs to the thread that opened it).
  const auto side = [&](int self, int other) {
    Outcome out;
    bool locked = false;
    bool over = false;
    // Never leaves the other side waiting, whatever happens here.
    const auto signalLocked = [&] {
      if (!locked) firstRowLocked[self - 1].set_value();
      locked = true;
    };
    const auto signalOver = [&] {
      signalLocked();
      if (!over) firstAttemptOver[self - 1].set_value();
      over = true;
    };
    try {
      const auto conn = connect(QStringLiteral("side%1").arg(self));
      try {
        step(*conn, self, other, [&] {
          signalLocked();
          firstRowLocked[other - 1].get_future().wait();
        });
        signalOver();
      } catch (const DbError& e) {
        out.conflict = e;
        signalOver();
        // Done again once the other step is over; at once, it could meet that step again.
        if (firstAttemptOver[other - 1].get_future().wait_for(std::chrono::seconds(30)) !=
            std::future_status::ready) {
          throw;
        }
        if (e.kind() == DbError::Kind::UpdateConflict) step(*conn, self, other, [] {});
      }
    } catch (const std::exception& e) {
      out.unexpected = QString::fromUtf8(e.what());
    }
    signalOver();
    return out;
  };
  auto one = std::async(std::launch::async, side, 1, 2);
  auto two = std::async(std::launch::async, side, 2, 1);
  const Outcome results[] = {one.get(), two.get()};
  int conflicts = 0;
  for (const Outcome& r : results) {
    EXPECT_TRUE(r.unexpected.isEmpty()) << r.unexpected.toStdString();
    if (!r.conflict) continue;
    ++conflicts;
    EXPECT_EQ(r.conflict->kind(), DbError::Kind::UpdateConflict) << r.conflict->message().toStdString();
    // The item posting's retry rule recognises a conflict by this word.
    EXPECT_TRUE(r.conflict->message().toUpper().contains(QStringLiteral("DEADLOCK")))
        << r.conflict->message().toStdString();
  }
  EXPECT_EQ(conflicts, 1);
  // Both steps, each counted once: the victim's first attempt left nothing behind.
  EXPECT_EQ(ids(committed(QStringLiteral("SELECT VAL FROM K ORDER BY ID"))), (QList<int>{2, 2}));
}

// --- tracing --------------------------------------------------------------------------------

// The database monitor shows an ODBC statement exactly as it shows the same statement on a
// Firebird connection: the text the engine got and the values bound to it.
TEST_F(OdbcOnPostgres, StatementMonitorSeesOdbcStatementsAsFirebirdOnes) {
  test::ScratchDatabase scratch;
  scratch.run(QStringLiteral("CREATE TABLE M (COD INTEGER, NOME VARCHAR(40), DTA DATE);"));
  connect()->execute(QStringLiteral("CREATE TABLE M (COD INTEGER, NOME VARCHAR(40), DTA DATE)"));
  test::RecordingOperatorUi ui;
  // Data modules opened through the service's own backend factory, with these settings.
  const auto traced = [&ui](DbKind kind, const ConnectionParams& settings) {
    db::ErpDataModule module(QString(), db::ScrambleKeys::kDefaultConfigKey, ui);
    module.connectThrough(
        [settings](DbKind k, const ConnectionParams&, const std::function<void(const QString&)>& log) {
          return Connection::defaultBackendFactory()(k, settings, log);
        },
        kind);
    log::StatementMonitor monitor;
    QStringList heard;
    monitor.setListener([&heard](const QStringList& entries) { heard = entries; });
    monitor.attach(module);
    run(module.query(), QStringLiteral("INSERT INTO M (COD, NOME, DTA) VALUES (:COD, :NOME, :DTA)"),
        {{QStringLiteral("COD"), 7},
         {QStringLiteral("NOME"), QStringLiteral("Conceição")},
         {QStringLiteral("DTA"), QDate(2024, 5, 1)}});
    sql::Query q = module.query();
    q.setSql(QStringLiteral("SELECT NOME FROM M WHERE COD = :COD AND NOME <> :COD_TXT"));
    q.setParam(QStringLiteral("COD"), 7);
    q.setParam(QStringLiteral("COD_TXT"), QVariant());
    q.open();
    q.setSql(QStringLiteral("SELECT NO_SUCH_COLUMN FROM M"));
    EXPECT_THROW(q.open(), DbError);
    monitor.detach();
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM M"));
    q.open();  // not traced any more
    EXPECT_EQ(heard, monitor.entries());
    QStringList withoutTime;
    for (const QString& entry : monitor.entries()) withoutTime << entry.mid(13);  // "hh:mm:ss.zzz "
    return withoutTime;
  };
  const QStringList odbcEntries = traced(DbKind::SqlServer, params());
  EXPECT_EQ(
      odbcEntries,
      (QStringList{QStringLiteral("INSERT INTO M (COD, NOME, DTA) VALUES (?, ?, ?)\n"
                                  "    Parâmetros: 7, Conceição, 01/05/2024"),
                   QStringLiteral("SELECT NOME FROM M WHERE COD = ? AND NOME <> ?\n    Parâmetros: 7, NULL"),
                   QStringLiteral("SELECT NO_SUCH_COLUMN FROM M")}));
  EXPECT_EQ(odbcEntries, traced(DbKind::Firebird, {{QStringLiteral("DataBase"), scratch.path()},
                                                   {QStringLiteral("User_Name"), QStringLiteral("SYSDBA")},
                                                   {QStringLiteral("Password"), QStringLiteral("x")}}));
}

}  // namespace
}  // namespace pulso
