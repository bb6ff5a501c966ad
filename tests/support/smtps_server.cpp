/*
 * Runs an SMTPS server for mail tests as a Python child process and reads back what it received.
 * start() checks for python3 with aiosmtpd, makes a self-signed certificate with openssl, writes
 * the server script into the folder, starts it and reads the port it prints. The script stores
 * each message and each login outcome in the mail folder, and messages(), envelopes() and logins()
 * read them back from disk. headerOf() and bodyLinesOf() pick apart one raw message.
 */
#include "support/smtps_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pulso::test {

namespace {

// Python 3's own interpreter: another python3 on PATH may lack the Debian package.
const QString kPython = QStringLiteral("/usr/bin/python3");

// The script takes the mail folder, certificate, key, user and password as arguments. It listens
// on port 0 so the system picks a free port, prints that port as the first line of standard
// output, then waits forever. Messages are numbered msg001, msg002 and so on in arrival order, and
// login outcomes are appended to logins.txt.
const char* const kServerScript = R"PY(
import asyncio, os, ssl, sys
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

out_dir, cert, key, user, password = sys.argv[1:6]

class Handler:
    def __init__(self):
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(out_dir, "msg%03d" % self.count)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "|" + ",".join(envelope.rcpt_tos))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        return "250 OK"

def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user
          and auth_data.password.decode() == password)
    with open(os.path.join(out_dir, "logins.txt"), "a") as f:
        f.write(("ok" if ok else "refused") + "\n")
    return AuthResult(success=ok, handled=False, auth_data=auth_data)

async def main():
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(cert, key)
    handler = Handler()
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(handler, hostname="localhost", authenticator=authenticator,
                     auth_required=True, auth_require_tls=False),
        "127.0.0.1", 0, ssl=ctx)
    print(server.sockets[0].getsockname()[1], flush=True)
    await asyncio.Event().wait()

asyncio.run(main())
)PY";

// Runs a helper to its end with both channels merged. The result is false when the helper does not
// finish within 60 s (it is then killed), crashes or exits non-zero.
bool runs(const QString& program, const QStringList& args, QString* output = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  if (output) *output = QString::fromLocal8Bit(p.readAll());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Sorted by name: the zero padding keeps msg002 ahead of msg010, so name order is arrival order.
QStringList sortedFiles(const QString& dir, const QString& pattern) {
  return QDir(dir).entryList({pattern}, QDir::Files, QDir::Name);
}

}  // namespace

SmtpsTestServer::SmtpsTestServer(QString dir, QString user, QString password)
    : dir_(std::move(dir)), user_(std::move(user)), password_(std::move(password)) {
  // The mail folder must exist before the server writes its first file into it.
  QDir().mkpath(dir_ + QStringLiteral("/mail"));
}

SmtpsTestServer::~SmtpsTestServer() {
  // Killing the process is the only way the server ends, since the script waits forever.
  if (process_ && process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

QString SmtpsTestServer::certificate() const { return dir_ + QStringLiteral("/cert.pem"); }

bool SmtpsTestServer::start() {
  if (!QFileInfo(kPython).isExecutable() ||
      !runs(kPython, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")})) {
    skipReason = QStringLiteral("python3-aiosmtpd is not installed (scripts/install-deps installs it)");
    return false;
  }
  QString out;
  if (!runs(
          QStringLiteral("openssl"),
          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
           dir_ + QStringLiteral("/key.pem"), QStringLiteral("-out"), certificate(), QStringLiteral("-days"),
           QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")},
          &out)) {
    skipReason = QStringLiteral("openssl could not make a certificate: ") + out;
    return false;
  }
  QFile script(dir_ + QStringLiteral("/smtps_server.py"));
  if (!script.open(QIODevice::WriteOnly) || script.write(kServerScript) < 0) {
    error = script.errorString();
    return false;
  }
  script.close();
  process_ = std::make_unique<QProcess>();
  // Separate channels keep standard output for the port line alone; standard error is read only
  // for the error message.
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  process_->start(kPython, {script.fileName(), dir_ + QStringLiteral("/mail"), certificate(),
                            dir_ + QStringLiteral("/key.pem"), user_, password_});
  if (!process_->waitForStarted(10000)) {
    error = process_->errorString();
    return false;
  }
  // Reads until a whole line is there. Each wait is up to 20 s, so a server that never prints
  // fails instead of blocking.
  while (!process_->canReadLine()) {
    if (!process_->waitForReadyRead(20000)) {
      error = QStringLiteral("the SMTP server printed no port: ") +
              QString::fromLocal8Bit(process_->readAllStandardError());
      return false;
    }
  }
  bool ok = false;
  // A port of 0, or text that is not a number, counts as no port.
  port_ = QString::fromLatin1(process_->readLine()).trimmed().toInt(&ok);
  if (!ok || port_ <= 0) {
    error = QStringLiteral("the SMTP server printed no port");
    return false;
  }
  return true;
}

QList<QByteArray> SmtpsTestServer::messages() const {
  QList<QByteArray> all;
  const QString mail = dir_ + QStringLiteral("/mail");
  for (const QString& name : sortedFiles(mail, QStringLiteral("*.eml"))) {
    QFile f(mail + QLatin1Char('/') + name);
    if (f.open(QIODevice::ReadOnly)) all << f.readAll();
  }
  return all;
}

QStringList SmtpsTestServer::envelopes() const {
  QStringList all;
  const QString mail = dir_ + QStringLiteral("/mail");
  for (const QString& name : sortedFiles(mail, QStringLiteral("*.env"))) {
    QFile f(mail + QLatin1Char('/') + name);
    if (f.open(QIODevice::ReadOnly)) all << QString::fromUtf8(f.readAll());
  }
  return all;
}

QStringList SmtpsTestServer::logins() const {
  QFile f(dir_ + QStringLiteral("/mail/logins.txt"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Empty parts are skipped, so the trailing newline adds no entry. No file yet means no attempts.
  return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace {
QByteArray unixLines(QByteArray message) { return message.replace("\r\n", "\n"); }
}  // namespace

// Only the head is searched, up to the first blank line (the whole message if there is none).
// Folded lines are joined: "Subject: Hi\r\n there" gives "Hi there". After the first match, the
// next unindented line ends the search.
QString headerOf(const QByteArray& raw, const QString& name) {
  const QByteArray message = unixLines(raw);
  const QByteArray head = message.left(message.indexOf("\n\n"));
  const QList<QByteArray> lines = head.split('\n');
  QString value;
  bool in = false;
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    if (in && (line.startsWith(' ') || line.startsWith('\t'))) {
      value += QString::fromUtf8(line);
      continue;
    }
    if (in) break;
    const qsizetype colon = line.indexOf(':');
    // colon > 0 rejects a line that starts with a colon, and names are compared
    // case-insensitively.
    if (colon > 0 && QString::fromLatin1(line.left(colon)).compare(name, Qt::CaseInsensitive) == 0) {
      value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
      in = true;
    }
  }
  return value;
}

QStringList bodyLinesOf(const QByteArray& raw) {
  const QByteArray message = unixLines(raw);
  const qsizetype at = message.indexOf("\n\n");
  // Without a blank line there is no body, so the result is an empty list.
  if (at < 0) return {};
  QString body = QString::fromUtf8(message.mid(at + 2));
  // One final newline is dropped, so "a\nb\n" gives two lines and no trailing empty one.
  if (body.endsWith(QLatin1Char('\n'))) body.chop(1);
  return body.split(QLatin1Char('\n'));
}

}  // namespace pulso::test
