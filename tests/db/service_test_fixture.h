#pragma once

// Real ERP and POS databases with an NCONF.XML pointing at them, for tests of the service as
// a whole (start-up, registry, cycle, log viewer, window).
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QVariant>
#include <memory>

#include "app/service.h"
#include "common/operator_ui.h"
#include "db/nconf.h"
#include "sql/backend.h"
#include "support/reference_databases.h"

namespace pulso::test {

// The reference databases as the started-service tests use them: NCONF.XML names the client
// library, and tests write through a session per statement while the service holds its own.
class ServiceDatabases : public ReferenceDatabases {
 public:
  // The version the databases carry and the service under test reports.
  static QString exeVersion() { return QStringLiteral("3.1.20.5"); }

  ServiceDatabases() : ReferenceDatabases(QStringLiteral("libfbclient.so.2")) {}

  // One store known to both databases by the same CNPJ, under the same code.
  void addStore(int codLoja, const QString& cnpj, const QString& nome) const {
    erp(QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC, DES_LOJA, DES_FANTASIA, NUM_VER_BD_R) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {codLoja, cnpj, nome, nome, QStringLiteral("3.1.20")});
    pos(QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC, DES_LOJA, DES_FANTASIA, FLG_ATIVO) "
                       "VALUES (?, ?, ?, ?, 'S')"),
        {codLoja, cnpj, nome, nome});
  }
  // The DES_LOG of the operational log lines, oldest first.
  QStringList logLines() const {
    QStringList lines;
    for (const QVariantList& row :
         erp(QStringLiteral("SELECT DES_LOG FROM TAB_LOG_ONLINE ORDER BY DTA_LOG, DES_LOG")).rows) {
      lines << row.value(0).toString();
    }
    return lines;
  }
};

// Connects a service to the databases and opens the POS store list (whose rows look up
// their ERP stores), as start-up does, without the other start-up steps.
inline void connectService(app::Service& service) {
  ASSERT_TRUE(service.erp.ConectaBD(0)) << service.erp.vErro.toStdString();
  ASSERT_TRUE(service.pos.ConectaBD()) << service.pos.vErroFrente.toStdString();
  service.pos.AbreCliVerifCGC();
}

}  // namespace pulso::test
