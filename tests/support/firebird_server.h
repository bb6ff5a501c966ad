#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace pulso::test {

// A private Firebird server on loopback for tests that need a network session: its own root
// (symlinks to the installed engine), its own security database with SYSDBA/"masterkey", its
// own lock folder and a free port. FIREBIRD and FIREBIRD_LOCK are set for the server process
// only; the test process keeps using the embedded engine for its other files.
//
// Needs /usr/sbin/firebird (package firebird3.0-server, in scripts/install-deps); start()
// throws with a clear message when it is missing.
class FirebirdServer {
 public:
  FirebirdServer();
  ~FirebirdServer();
  FirebirdServer(const FirebirdServer&) = delete;
  FirebirdServer& operator=(const FirebirdServer&) = delete;

  static constexpr const char* kUser = "SYSDBA";
  static constexpr const char* kPassword = "masterkey";

  // Prepares the root on first use, starts the server and waits until the port accepts
  // connections. Throws std::runtime_error on failure.
  void start();
  // SIGKILL, as a crash or a power cut would end it.
  void kill();
  // Starts again on the same port (after kill() or stop()).
  void restart() { start(); }
  // Orderly stop (SIGTERM, then SIGKILL if it lingers).
  void stop();
  bool running() const;
  // SIGSTOP / SIGCONT: a server that stops answering while its sockets stay open (the
  // kernel still accepts connections on its port).
  void freeze();
  void thaw();

  int port() const { return port_; }
  // "localhost/<port>:<path>" for a database file reached through this server.
  QString url(const QString& path) const;
  // A folder the server may create its databases in.
  QString dataDir() const;

 private:
  void prepareRoot();
  static int choosePort();

  QTemporaryDir dir_;
  QString root_;
  QString lockDir_;
  int port_ = 0;
  bool prepared_ = false;
  std::unique_ptr<QProcess> process_;
};

}  // namespace pulso::test
