/*
 * Runs a throwaway PostgreSQL cluster for the ODBC tests. start() first points unixODBC at a
 * quieted copy of the driver registrations. prepareCluster() then runs once per object: it checks
 * the binaries and the driver, runs initdb in a temporary folder and appends loopback settings
 * with a chosen port. pg_ctl then starts the server. Every PostgreSQL program goes through
 * runTool(), which under root runs it as "nobody", the user the folder is handed to. running_
 * keeps start, stop and kill from repeating themselves.
 */
#include "postgres_server.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QVersionNumber>
#include <memory>
#include <stdexcept>

namespace pulso::test {
namespace {

const QString kPostgresRoot = QStringLiteral("/usr/lib/postgresql");
const QString kSystemOdbcinst = QStringLiteral("/etc/odbcinst.ini");
const QStringList kDriverCandidates{QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so"),
                                    QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc/psqlodbcw.so"),
                                    QStringLiteral("/usr/lib/odbc/psqlodbcw.so")};

[[noreturn]] void failWith(const QString& message) { throw std::runtime_error(message.toStdString()); }

// The bin folder of the newest installed PostgreSQL that has a server, or empty.
QString binDir() {
  QString best;
  QVersionNumber bestVersion;
  const QStringList versions = QDir(kPostgresRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : versions) {
    const QString bin = kPostgresRoot + u'/' + name + QStringLiteral("/bin");
    if (!QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() ||
        !QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable() ||
        !QFileInfo(bin + QStringLiteral("/psql")).isExecutable()) {
      continue;
    }
    // QVersionNumber compares numerically, so with complete folders "9.6" and "13", "13" wins. A
    // folder whose name is not a version parses to an empty number and is kept only when no
    // complete versioned folder exists.
    const QVersionNumber version = QVersionNumber::fromString(name);
    if (best.isEmpty() || version > bestVersion) {
      best = bin;
      bestVersion = version;
    }
  }
  return best;
}

// The library is the first of the known install paths that exists, or empty when none does;
// prepareCluster() refuses to go on when it is empty.
QString driverLibrary() {
  for (const QString& path : kDriverCandidates) {
    if (QFileInfo::exists(path)) return path;
  }
  return {};
}

// The whole text must be written; this is false when the file cannot be opened or the write comes
// up short. Truncate replaces the file and Append adds to its end.
bool writeFile(const QString& path, const QByteArray& text, QIODevice::OpenMode mode = QIODevice::Truncate) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | mode) && file.write(text) == text.size();
}

// Debian registers the driver with CommLog=1, which makes every process that connects leave a
// log file in /tmp. The test process reads a copy of the system's registrations with that
// switched off (and the driver registered, should the system file lack it). unixODBC reads
// ODBCSYSINI once per process, so the copy lives as long as the process.
void quietDriverRegistration() {
  // A function static that, once set, makes later calls return at once. An ODBCSYSINI the caller
  // set already is left alone.
  static std::unique_ptr<QTemporaryDir> registrations;
  if (registrations || qEnvironmentVariableIsSet("ODBCSYSINI")) return;
  auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pulso-odbcinst-XXXXXX"));
  if (!dir->isValid()) return;
  QString text;
  QFile system(kSystemOdbcinst);
  if (system.open(QIODevice::ReadOnly)) text = QString::fromUtf8(system.readAll());
  static const QRegularExpression commLog(
      QStringLiteral("^\\s*(CommLog|Debug)\\s*=.*$"),
      QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
  // The \1 keeps the key as it was written: "  commlog = 1" becomes "commlog=0".
  text.replace(commLog, QStringLiteral("\\1=0"));
  // A section for kDriver is added only when no "[PostgreSQL Unicode]" header is present, e.g.
  // when /etc/odbcinst.ini is missing or unreadable and text is empty.
  if (!text.contains(QLatin1Char('[') + QString::fromLatin1(PostgresServer::kDriver) + QLatin1Char(']'))) {
    text += QStringLiteral("\n[%1]\nDriver=%2\nCommLog=0\nDebug=0\n")
                .arg(QString::fromLatin1(PostgresServer::kDriver), driverLibrary());
  }
  // Any failure here leaves ODBCSYSINI unset, so the system file and its logging stay in use
  // instead of the test failing.
  if (!writeFile(dir->filePath(QStringLiteral("odbcinst.ini")), text.toUtf8())) return;
  qputenv("ODBCSYSINI", QFile::encodeName(dir->path()));
  registrations = std::move(dir);
}

}  // namespace

// The folder is made now; the cluster inside it is made only on the first start().
PostgresServer::PostgresServer() : dir_(QDir::tempPath() + QStringLiteral("/pulso-pgserver-XXXXXX")) {}

PostgresServer::~PostgresServer() {
  // stop() throws when pg_ctl fails, and an exception leaving a destructor would end the program.
  try {
    stop();
  } catch (const std::exception&) {
    // Nothing more can be done from a destructor; the folder goes anyway.
  }
}

QString PostgresServer::missingBinaries() {
  if (binDir().isEmpty()) {
    return QStringLiteral(
               "PostgreSQL (initdb, pg_ctl, psql) is not installed under %1; "
               "scripts/install-deps installs it (package postgresql)")
        .arg(kPostgresRoot);
  }
  return {};
}

int PostgresServer::choosePort() {
  // Each test process starts from its own place in the range, so parallel tests rarely meet;
  // a port that is taken anyway is skipped.
  const auto pid = static_cast<int>(QCoreApplication::applicationPid());
  constexpr int kFirst = 36000;
  constexpr int kSpan = 2000;
  for (int attempt = 0; attempt < kSpan; ++attempt) {
    // Example: pid 1000 gives 7000 % 2000 = 1000, so the probes begin at 37000 and go up, wrapping
    // to 36000 after 37999. Each port in the range is tried once.
    const int port = kFirst + (pid * 7 + attempt) % kSpan;
    QTcpServer probe;
    // The probe releases the port when it goes out of scope, so the server can bind it afterwards.
    if (probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) return port;
  }
  failWith(QStringLiteral("PostgresServer: no free port between %1 and %2").arg(kFirst).arg(kFirst + kSpan));
}

bool PostgresServer::runTool(const QString& program, const QStringList& args, QString* output,
                             int timeoutMs) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setWorkingDirectory(base_);
  // PGPASSWORD lets psql pass the cluster's password check without a prompt. LC_ALL fixes the
  // locale the tools run under.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PGPASSWORD"), QString::fromLatin1(kPassword));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  process.setProcessEnvironment(env);
  const QString path = binDir() + u'/' + program;
  // Under root the program is wrapped in runuser so it runs as "nobody", the user prepareCluster()
  // gave the folder to.
  if (::geteuid() == 0) {
    process.start(
        QStringLiteral("runuser"),
        QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), path} + args);
  } else {
    process.start(path, args);
  }
  // A tool that does not start within 10 s, or outlives timeoutMs, is killed and counts as failed.
  // Its output so far is still returned for the error message.
  const bool finished = process.waitForStarted(10000) && process.waitForFinished(timeoutMs);
  if (!finished) process.kill();
  const QString text = QString::fromLocal8Bit(process.readAll()).trimmed();
  if (output) *output = text;
  return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void PostgresServer::prepareCluster() {
  if (prepared_) return;
  // These checks run before anything is created, so a machine without PostgreSQL or its driver
  // fails with the package to install.
  const QString missing = missingBinaries();
  if (!missing.isEmpty()) failWith(QStringLiteral("PostgresServer: ") + missing);
  if (driverLibrary().isEmpty()) {
    failWith(
        QStringLiteral("PostgresServer: the PostgreSQL ODBC driver (psqlodbcw.so) is not installed; "
                       "scripts/install-deps installs it (package odbc-postgresql)"));
  }
  if (!dir_.isValid()) failWith(QStringLiteral("PostgresServer: no temporary folder"));
  // The server's user must own its folders; root hands them to "nobody".
  base_ = dir_.filePath(QStringLiteral("pg"));
  QDir().mkpath(base_);
  // The password reaches initdb through a file rather than the command line. The file is written
  // before the chown so "nobody" can read it, and it is removed once initdb is done.
  const QString passwordFile = base_ + QStringLiteral("/password");
  if (!writeFile(passwordFile, QByteArray(kPassword)))
    failWith(QStringLiteral("PostgresServer: cannot write"));
  if (::geteuid() == 0) {
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("nobody:"), dir_.path()});
    if (!chown.waitForFinished(10000) || chown.exitCode() != 0) {
      failWith(QStringLiteral("PostgresServer: cannot hand %1 to the user nobody").arg(dir_.path()));
    }
  }
  QString output;
  // scram-sha-256 makes every login, local socket included, give kPassword. --no-sync skips
  // flushing the new cluster to disk.
  if (!runTool(QStringLiteral("initdb"),
               {QStringLiteral("-D"), base_ + QStringLiteral("/data"), QStringLiteral("-U"),
                QString::fromLatin1(kUser), QStringLiteral("--pwfile=") + passwordFile,
                QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--encoding=UTF8"),
                QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync"),
                QStringLiteral("--no-instructions")},
               &output)) {
    failWith(QStringLiteral("PostgresServer: initdb failed: ") + output);
  }
  QFile::remove(passwordFile);
  // The port is chosen once per object. Starts after stop() or kill() reuse it because prepared_
  // stays true.
  port_ = choosePort();
  // Durability is not under test; a short deadlock timeout keeps the conflict cases quick.
  const QByteArray conf = QStringLiteral(
                              "\nlisten_addresses = '127.0.0.1'\nport = %1\n"
                              "unix_socket_directories = '%2'\nmax_connections = 20\n"
                              "shared_buffers = 16MB\nfsync = off\nsynchronous_commit = off\n"
                              "full_page_writes = off\ndeadlock_timeout = '100ms'\n")
                              .arg(port_)
                              .arg(base_)
                              .toUtf8();
  // The settings are appended after initdb's defaults, and in postgresql.conf the last setting of
  // a name wins. The socket goes into base_, a folder the server's user owns.
  if (!writeFile(base_ + QStringLiteral("/data/postgresql.conf"), conf, QIODevice::Append)) {
    failWith(QStringLiteral("PostgresServer: cannot write postgresql.conf"));
  }
  // prepared_ is set only at the end, so a throw above leaves the object unprepared.
  prepared_ = true;
}

void PostgresServer::start() {
  // Called on every start, before prepareCluster(), so ODBCSYSINI is in place before the test
  // opens its first ODBC session.
  quietDriverRegistration();
  prepareCluster();
  if (running_) return;
  QString output;
  // With -w -t 60, pg_ctl waits up to 60 s until the server accepts connections. The 90 s limit
  // given to runTool leaves pg_ctl time to report its own timeout.
  if (!runTool(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), base_ + QStringLiteral("/data"), QStringLiteral("-l"),
                base_ + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-t"),
                QStringLiteral("60"), QStringLiteral("start")},
               &output, 90000)) {
    QFile log(base_ + QStringLiteral("/server.log"));
    // The last 2000 bytes of the server log are added to the error, so the server's own messages
    // show up in the test failure.
    if (log.open(QIODevice::ReadOnly)) output += u'\n' + QString::fromUtf8(log.readAll().right(2000));
    failWith(
        QStringLiteral("PostgresServer: the server did not start on port %1: %2").arg(port_).arg(output));
  }
  running_ = true;
}

void PostgresServer::stop() {
  if (!running_) return;
  // running_ is cleared before pg_ctl runs, so when pg_ctl fails and this throws, the destructor
  // does not try again.
  running_ = false;
  QString output;
  if (!runTool(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), base_ + QStringLiteral("/data"), QStringLiteral("-m"),
                QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
               &output)) {
    failWith(QStringLiteral("PostgresServer: the server did not stop: ") + output);
  }
}

void PostgresServer::kill() {
  if (!running_) return;
  running_ = false;
  QString output;
  // Immediate mode ends the server without a checkpoint, so the next start() goes through crash
  // recovery.
  if (!runTool(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), base_ + QStringLiteral("/data"), QStringLiteral("-m"),
                QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
               &output)) {
    failWith(QStringLiteral("PostgresServer: the server did not stop: ") + output);
  }
}

void PostgresServer::createDatabase(const QString& name) {
  QString output;
  // -X skips any psqlrc, and ON_ERROR_STOP=1 turns an SQL error into a non-zero exit. The name is
  // double-quoted so its case is kept.
  if (!runTool(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                QStringLiteral("-p"), QString::number(port_), QStringLiteral("-U"),
                QString::fromLatin1(kUser), QStringLiteral("-d"), QStringLiteral("postgres"),
                QStringLiteral("-c"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name)},
               &output)) {
    failWith(QStringLiteral("PostgresServer: CREATE DATABASE %1 failed: %2").arg(name, output));
  }
}

}  // namespace pulso::test
