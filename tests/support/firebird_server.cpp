#include "firebird_server.h"

#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <stdexcept>

namespace pulso::test {
namespace {

const QString kServerBinary = QStringLiteral("/usr/sbin/firebird");
const QString kIsql = QStringLiteral("/usr/bin/isql-fb");
const QString kEngineDir = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");

// Every setup failure becomes a std::runtime_error carrying the message, so a test using the
// server fails with the reason.
[[noreturn]] void failWith(const QString& message) { throw std::runtime_error(message.toStdString()); }

bool writeFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  // Succeeds only if the file opened and every byte was written; a short write counts as failure.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool portAccepts(int port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  // Allows 200 ms per attempt; start() polls this in a loop.
  return socket.waitForConnected(200);
}

}  // namespace

// QTemporaryDir replaces the XXXXXX with a unique suffix, and the folder and everything under it
// are removed when the object is destroyed.
FirebirdServer::FirebirdServer() : dir_(QDir::tempPath() + QStringLiteral("/pulso-fbserver-XXXXXX")) {}

FirebirdServer::~FirebirdServer() { stop(); }

int FirebirdServer::choosePort() {
  // Each test process starts from its own place in the range, so parallel tests rarely meet;
  // a port that is taken anyway is skipped.
  const auto pid = static_cast<int>(QCoreApplication::applicationPid());
  constexpr int kFirst = 32000;
  constexpr int kSpan = 2000;
  for (int attempt = 0; attempt < kSpan; ++attempt) {
    // Example: pid 1000 gives (7000 + 0) % 2000 = 1000, so the first try is port 33000, then
    // 33001, and so on, wrapping within 32000 to 33999. The probe stops listening when it goes out
    // of scope, leaving the port free for the server.
    const int port = kFirst + (pid * 7 + attempt) % kSpan;
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) return port;
  }
  // failWith never returns, so reaching this line after all 2000 ports means none was free.
  failWith(
      QStringLiteral("FirebirdServer: nenhuma porta livre entre %1 e %2").arg(kFirst).arg(kFirst + kSpan));
}

void FirebirdServer::prepareRoot() {
  // prepared_ is set only after every step succeeds, so a failed preparation is retried by the
  // next start().
  if (prepared_) return;
  if (!QFileInfo(kServerBinary).isExecutable()) {
    failWith(
        QStringLiteral("FirebirdServer: %1 não existe; instale firebird3.0-server com scripts/install-deps")
            .arg(kServerBinary));
  }
  if (!QFileInfo(kIsql).isExecutable()) {
    failWith(
        QStringLiteral("FirebirdServer: %1 não existe; instale firebird3.0-utils com scripts/install-deps")
            .arg(kIsql));
  }
  if (!dir_.isValid()) failWith(QStringLiteral("FirebirdServer: pasta temporária indisponível"));
  root_ = dir_.filePath(QStringLiteral("root"));
  lockDir_ = dir_.filePath(QStringLiteral("lock"));
  QDir().mkpath(root_);
  QDir().mkpath(lockDir_);
  QDir().mkpath(dataDir());
  for (const char* entry :
       {"plugins", "intl", "UDF", "lib", "firebird.msg", "plugins.conf", "fbtrace.conf"}) {
    const QString name = QString::fromLatin1(entry);
    // Link failures are ignored here; a missing engine file shows up later, when isql or the
    // server fails.
    QFile::link(kEngineDir + u'/' + name, root_ + u'/' + name);
  }
  // The port is chosen once with the root, so a restarted server reuses it and url() stays valid.
  port_ = choosePort();
  const QString security = root_ + QStringLiteral("/security3.fdb");
  const QByteArray conf = QStringLiteral(
                              "RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                              "SecurityDatabase = %2\nServerMode = Super\nAuthServer = Srp\n"
                              "UserManager = Srp\n")
                              .arg(port_)
                              .arg(security)
                              .toUtf8();
  if (!writeFile(root_ + QStringLiteral("/firebird.conf"), conf) ||
      !writeFile(root_ + QStringLiteral("/databases.conf"),
                 QStringLiteral("security.db = %1\n").arg(security).toUtf8())) {
    failWith(QStringLiteral("FirebirdServer: não foi possível escrever a configuração em %1").arg(root_));
  }

  QProcess isql;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FIREBIRD"), root_);
  env.insert(QStringLiteral("FIREBIRD_LOCK"), lockDir_);
  isql.setProcessEnvironment(env);
  isql.setProcessChannelMode(QProcess::MergedChannels);
  // isql runs against the root's configuration through FIREBIRD, before any server is started, and
  // creates the security database named in firebird.conf.
  isql.start(kIsql, {QStringLiteral("-q"), QStringLiteral("-user"), QString::fromLatin1(kUser)});
  if (!isql.waitForStarted(10000)) failWith(QStringLiteral("FirebirdServer: isql-fb não iniciou"));
  isql.write(
      QStringLiteral("create database '%1';\ncreate user %2 password '%3' using plugin Srp;\ncommit;\n")
          .arg(security, QString::fromLatin1(kUser), QString::fromLatin1(kPassword))
          .toUtf8());
  // Closing stdin sends isql end of input, so it runs the script and exits instead of waiting for
  // more.
  isql.closeWriteChannel();
  // A zero exit code alone is not trusted; the security file must also exist.
  if (!isql.waitForFinished(60000) || isql.exitCode() != 0 || !QFileInfo::exists(security)) {
    failWith(QStringLiteral("FirebirdServer: a base de segurança não foi criada: %1")
                 .arg(QString::fromLocal8Bit(isql.readAll())));
  }
  prepared_ = true;
}

void FirebirdServer::start() {
  prepareRoot();
  // A second start() while the server runs does nothing; after stop() or kill() it launches a new
  // process on the same root and port.
  if (running()) return;
  process_ = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FIREBIRD"), root_);
  env.insert(QStringLiteral("FIREBIRD_LOCK"), lockDir_);
  process_->setProcessEnvironment(env);
  process_->setStandardOutputFile(QProcess::nullDevice());
  // Server diagnostics go to server.err inside the temporary folder and are deleted with it.
  process_->setStandardErrorFile(dir_.filePath(QStringLiteral("server.err")));
  process_->start(kServerBinary, {});
  if (!process_->waitForStarted(10000)) {
    failWith(
        QStringLiteral("FirebirdServer: %1 não iniciou: %2").arg(kServerBinary, process_->errorString()));
  }
  QDeadlineTimer deadline(30000);
  // Polls every 50 ms for up to 30 s, failing at once if the server exits while starting.
  while (!portAccepts(port_)) {
    if (process_->state() == QProcess::NotRunning) {
      failWith(QStringLiteral("FirebirdServer: o servidor terminou ao iniciar (código %1)")
                   .arg(process_->exitCode()));
    }
    if (deadline.hasExpired()) {
      failWith(QStringLiteral("FirebirdServer: a porta %1 não aceitou conexões").arg(port_));
    }
    QThread::msleep(50);
  }
}

void FirebirdServer::freeze() {
  // A stopped process keeps its listening socket, so clients connect but get no answer.
  if (running()) ::kill(static_cast<pid_t>(process_->processId()), SIGSTOP);
}

void FirebirdServer::thaw() {
  if (running()) ::kill(static_cast<pid_t>(process_->processId()), SIGCONT);
}

void FirebirdServer::kill() {
  if (!process_) return;
  // Resumes the process first, so the wait below sees it end.
  thaw();
  process_->kill();
  process_->waitForFinished(10000);
  process_.reset();
}

void FirebirdServer::stop() {
  if (!process_) return;
  // A frozen server would leave SIGTERM pending, so it is resumed first; if it still has not ended
  // after 10 s it is killed.
  thaw();
  process_->terminate();
  if (!process_->waitForFinished(10000)) {
    process_->kill();
    process_->waitForFinished(10000);
  }
  process_.reset();
}

bool FirebirdServer::running() const { return process_ && process_->state() != QProcess::NotRunning; }

QString FirebirdServer::url(const QString& path) const {
  // Example: port 33000 and the relative path "a.fdb" give "localhost/33000:" followed by the
  // absolute path of a.fdb under the current directory.
  return QStringLiteral("localhost/%1:%2").arg(port_).arg(QFileInfo(path).absoluteFilePath());
}

QString FirebirdServer::dataDir() const { return dir_.filePath(QStringLiteral("data")); }

}  // namespace pulso::test
