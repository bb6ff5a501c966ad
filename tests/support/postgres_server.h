#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace pulso::test {

// A private PostgreSQL cluster on loopback, reached through unixODBC and the PostgreSQL ODBC
// driver: it stands in for the SQL Server and Oracle servers this machine cannot run, so the
// ODBC road (driver manager, driver, network session) is exercised for real. The cluster
// lives in a temporary folder, listens on 127.0.0.1 at a free port, and has one login
// (kUser/kPassword, checked by password). initdb and the server refuse to run as root, so
// under root they run as "nobody".
//
// Needs the PostgreSQL server binaries (package postgresql) and the ODBC driver (package
// odbc-postgresql), both in scripts/install-deps.
class PostgresServer {
 public:
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  static constexpr const char* kUser = "pulso";
  static constexpr const char* kPassword = "Pg-Segredo-42";
  // The name the driver is registered under in odbcinst.ini.
  static constexpr const char* kDriver = "PostgreSQL Unicode";

  // Why the tests cannot have a server (the binaries are not installed), or empty.
  static QString missingBinaries();

  // Creates the cluster on first use, starts the server and waits until it accepts sessions.
  // Throws std::runtime_error with the reason on failure.
  void start();
  // Fast shutdown: the server ends every session and stops, as an administrator would.
  void stop();
  // Immediate shutdown, as a crash would end it.
  void kill();
  bool running() const { return running_; }

  int port() const { return port_; }
  // Creates a database owned by kUser (through psql, not through the code under test).
  void createDatabase(const QString& name);

 private:
  void prepareCluster();
  // Runs a PostgreSQL program as the cluster's owner; its output on failure.
  bool runTool(const QString& program, const QStringList& args, QString* output, int timeoutMs = 60000);
  static int choosePort();

  QTemporaryDir dir_;
  QString base_;  // owned by the server's user
  int port_ = 0;
  bool prepared_ = false;
  bool running_ = false;
};

}  // namespace pulso::test
