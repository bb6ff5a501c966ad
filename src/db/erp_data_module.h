#pragma once

#include <QString>
#include <atomic>

#include "db/data_module.h"
#include "db/nconf.h"
#include "sql/connection.h"
#include "sql/query.h"
#include "sql/record_set.h"

namespace pulso {
class OperatorUi;
}

namespace pulso::db {

// Business defaults that the ERP connection reads from NCONF.XML on every attempt.
struct BusinessDefaults {
  QString CodTrocaNconf;  // stock-adjustment code of customer exchanges; empty = returns not posted
  qint16 StatusCli = 1;
  double CrPadrao = 300.0;
  int CodStPdv = 1;
};

// The ERP data module: the single ERP connection with its settings, the start-up caches and
// the ERP-side store lists.
// The ERP store with a CNPJ (digits only, parameter NUM_CGC): what BuscaLojaNortica reads.
QString TextoVerifCGCNortica();

class ErpDataModule : public DataModule {
 public:
  ErpDataModule(QString configDir, quint16 configKey, OperatorUi& ui);

  // Connects the ERP database; the service always passes 0. Shows the configuration
  // file's boxes and throws common::ApplicationExit when the file is missing or unreadable,
  // common::SilentAbort after the withdrawn-library warning. Returns whether the connection
  // is up; on failure vErro holds the message.
  bool ConectaBD(int Tipo);

  // The name/value settings the configuration gives each kind (exposed for tests).
  static sql::ConnectionParams settingsForKind(sql::DbKind kind, const NConfStore& conf);

  QString vErro;
  // Set before ConectaBD: the session cannot write (the sales-analysis companion only looks).
  bool somenteLeitura = false;
  BusinessDefaults defaults;
  std::atomic<sql::DbKind> erpDbKind{sql::DbKind::Firebird};
  QString erpUserName;
  QString erpPassword;

  // Start-up caches (MTabTribut, MTabBanco, MTabEntid).
  sql::RecordSet taxCodeCache;
  sql::RecordSet bankCache;
  sql::RecordSet entityCache;
  void CarregaCaches();

  // Store lists kept open for the whole run.
  sql::Query QryLoja{query(QStringLiteral("QryLoja"))};                        // CliLoja
  sql::Query QryVerifCGCNortica{query(QStringLiteral("QryVerifCGCNortica"))};  // CliVerifCGCNortica
  sql::Query QryCliAvista{query(QStringLiteral("QryCliAvista"))};              // CliCliAvista
  sql::RecordSet& CliLoja() { return QryLoja.records(); }
  sql::RecordSet& CliVerifCGCNortica() { return QryVerifCGCNortica.records(); }
  sql::RecordSet& CliCliAvista() { return QryCliAvista.records(); }

  void AbreCliLoja();
  // Looks up the ERP store with the given CNPJ (non-digits removed by the caller).
  void BuscaLojaNortica(const QString& cnpjDigits);
  void AbreCliCliAvista(int codCliente);
  // COD_PARCEIRO of the company parameters: the cash-sale customer; 0 when none.
  int RetornaCliAVista();

  const QString& configDir() const { return configDir_; }
  quint16 configKey() const { return configKey_; }

 private:
  QString configDir_;
  quint16 configKey_;
  OperatorUi& ui_;
  bool defaultsReported_ = false;
};

}  // namespace pulso::db
