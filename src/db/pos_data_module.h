#pragma once

#include <QString>
#include <atomic>

#include "db/data_module.h"
#include "db/nconf.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso {
class OperatorUi;
}

namespace pulso::db {

// The POS data module: the POS connection and the POS-side store lists.
class PosDataModule : public DataModule {
 public:
  PosDataModule(QString configDir, quint16 configKey, OperatorUi& ui);

  // Connects the POS database. Shows the configuration file's boxes and throws
  // common::ApplicationExit when the file is missing or unreadable. On failure vErroFrente
  // holds the message.
  bool ConectaBD();

  static sql::ConnectionParams settingsForKind(sql::DbKind kind, const NConfStore& conf);

  QString vErroFrente;
  std::atomic<bool> BD_KWConnected{false};
  std::atomic<sql::DbKind> posDbKind{sql::DbKind::None};

  // CliVerifCGC: active POS stores; CliMonoLoja: every POS store. Both carry the computed
  // column DESCRICAO.
  sql::Query QryVerifCGC{query(QStringLiteral("QryVerifCGC"))};
  sql::Query QryMonoLoja{query(QStringLiteral("QryMonoLoja"))};
  sql::RecordSet& CliVerifCGC() { return QryVerifCGC.records(); }
  sql::RecordSet& CliMonoLoja() { return QryMonoLoja.records(); }
  void AbreCliVerifCGC();
  void AbreCliMonoLoja();

 private:
  QString configDir_;
  quint16 configKey_;
  OperatorUi& ui_;
};

}  // namespace pulso::db
