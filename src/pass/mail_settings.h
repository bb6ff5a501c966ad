#pragma once

#include <QString>
#include <QStringList>

namespace pulso::pass {

// Where the daily critique is mailed from and to: section [Email] of NRT_PULSO_ZANTHUS.ini,
// read by the application and handed to the pass. The password arrives here in plain text
// and goes nowhere but to the mail server's login: never into a log line or an occurrence.
struct ConfiguracaoEmail {
  QString host{};
  int porta = 465;  // implicit TLS
  QString conta{};  // login and sender address (also the reply-to address)
  QString senha{};
  QString nomeExibicao{};
  QStringList destinatarios{};
  // A CA certificate file trusted besides the system's, for a private mail server.
  QString arquivoCA{};
  // Why the password could not be read (a file that cannot be opened, a text that is not
  // hexadecimal); reported in place of a plain "Senha".
  QString problemaSenha{};

  // The names of the settings that are missing or unusable; empty when mail can be sent.
  QStringList faltando() const {
    QStringList f;
    if (host.trimmed().isEmpty()) f << QStringLiteral("Host");
    if (porta <= 0 || porta > 65535) f << QStringLiteral("Porta");
    if (conta.trimmed().isEmpty()) f << QStringLiteral("Conta");
    if (senha.isEmpty()) f << (problemaSenha.isEmpty() ? QStringLiteral("Senha") : problemaSenha);
    if (destinatarios.isEmpty()) f << QStringLiteral("Destinatarios");
    return f;
  }
};

}  // namespace pulso::pass
