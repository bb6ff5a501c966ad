#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "pass/mail_settings.h"

namespace pulso::posting {

// How a mail went: the stage that failed decides the occurrence (no session, or a session
// that did not take the message).
struct ResultadoEnvio {
  enum class Falha { Nenhuma, Conexao, Envio };
  Falha falha = Falha::Nenhuma;
  QString erro;  // the transport's own text; never carries the password
  bool ok() const { return falha == Falha::Nenhuma; }
};

// The message as it goes on the wire: sender with its display name, reply-to the sender,
// the recipients, subject, date, plain UTF-8 text with CR LF line ends. Header values are
// stripped of line breaks so no text from a database can add a header.
QByteArray MontaMensagem(const pass::ConfiguracaoEmail& cfg, const QString& assunto, const QString& corpo,
                         const QDateTime& momento = QDateTime::currentDateTime());

// Sends through SMTP with implicit TLS (smtps://host:port) and login. The server's certificate
// and host name are verified against the system's certificate store and, when set, the extra
// CA file. Blocks until the server answered or a time limit passed.
ResultadoEnvio EnviaSmtps(const pass::ConfiguracaoEmail& cfg, const QString& assunto, const QString& corpo);

}  // namespace pulso::posting
