#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace pulso::test {

// A real SMTP server with implicit TLS and login on loopback (Python's aiosmtpd), with its
// own self-signed certificate for 127.0.0.1/localhost. Every message it accepts is kept as a
// file; every login attempt is counted. Stopped when the object goes.
class SmtpsTestServer {
 public:
  SmtpsTestServer(QString dir, QString user, QString password);
  ~SmtpsTestServer();

  // Starts the server; false with `skipReason` when this machine lacks what it needs (the
  // aiosmtpd package, openssl), or with `error` when it would not start.
  bool start();
  QString skipReason;
  QString error;

  int port() const { return port_; }
  QString certificate() const;  // the server's certificate, to trust as an extra CA

  // The messages received, oldest first, as they came over the wire.
  QList<QByteArray> messages() const;
  // Sender and recipients of each message's envelope, "from|to1,to2".
  QStringList envelopes() const;
  // "ok" or "refused" per login attempt.
  QStringList logins() const;

 private:
  QString dir_;
  QString user_;
  QString password_;
  int port_ = 0;
  std::unique_ptr<QProcess> process_;
};

// The header value of a message ("" when absent); the first match, unfolded.
QString headerOf(const QByteArray& message, const QString& name);
// The body's lines (after the blank line that ends the headers).
QStringList bodyLinesOf(const QByteArray& message);

}  // namespace pulso::test
