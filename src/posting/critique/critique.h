#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

#include "pass/mail_settings.h"
#include "posting/critique/smtp_mail.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The daily sales critique: once a day, after a complete pass, every store's summary maps
// are compared with its posted items by register (the ERP's own procedures do the sums), the
// result becomes a plain-text report, and the report is mailed to the maker's support when
// the operator allowed it. A marker in the operational log keeps it to once a day, mailed or
// not, so a refused login is not tried again before the next day.
class AnaliseCriticas {
 public:
  explicit AnaliseCriticas(pass::PassContext& ctx);

  // The pass's follow-up.
  void envioAnaliseCriticas();
  // The report of a day for every store analysed; mailed when `envia` (and mailing is on).
  // Returns the text, empty when building it failed.
  QString RelatorioCritica(bool envia, const QDate& dia);
  // Mails the text when mailing is on, recording how it went.
  void EnviaEmail(const QString& assunto, const QString& corpo);
  // "Testar envio".
  void TesteEnvio();

  // The separator line of the report.
  static QString separador() { return QString(119, QLatin1Char('-')); }

  // "Encaminhar analise de críticas a Corvalente?"; unset: off.
  std::function<bool()> enviarEmail;
  // Read each time a mail goes out, so an edited settings file counts at once; unset: none.
  std::function<pass::ConfiguracaoEmail()> configuracao;
  // The transport; tests may put another in.
  std::function<ResultadoEnvio(const pass::ConfiguracaoEmail&, const QString&, const QString&)> transporte =
      EnviaSmtps;
  // The clock of "today" and of the report's first line.
  std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

 private:
  QString relatorioDaLoja(int loja, const QDate& dia);

  pass::PassContext& ctx_;
};

}  // namespace pulso::posting
