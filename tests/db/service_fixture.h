#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariant>
#include <memory>

#include "app/service.h"
#include "db/nconf.h"
#include "support/recording_operator_ui.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"
#include "support/test_nconf.h"

namespace pulso::test {

// A Service over fresh reference databases with one store on both sides, configured by a
// real NCONF.XML. Tests seed what their case needs and call the service's steps.
class ServiceFixture : public ::testing::Test {
 protected:
  static constexpr int kStore = 7;
  static constexpr quint16 kKey = db::ScrambleKeys::kDefaultConfigKey;

  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    erpPath = TestDatabases::freshErp(tmp.path());
    posPath = TestDatabases::freshPos(tmp.path());
    writeConf(erpPath, posPath);
    erp = openEmbedded(erpPath);
    pos = openEmbedded(posPath);
    seedStore();
    service = makeService();
  }

  std::unique_ptr<app::Service> makeService() {
    auto s = std::make_unique<app::Service>(dir(), kKey, ui);
    s->versaoExe = [] { return QStringLiteral("3.1.20.5"); };
    return s;
  }

  void TearDown() override {
    service.reset();
    erp.reset();
    pos.reset();
  }

  QString dir() const { return tmp.path() + QLatin1Char('/'); }

  void writeConf(const QString& erpDatabase, const QString& posDatabase,
                 const QString& erpHost = QStringLiteral("localhost")) {
    const auto error = writeTestNConf(tmp.path(), erpDatabase, posDatabase, kKey, erpHost);
    ASSERT_FALSE(error.has_value()) << error->toStdString();
  }

  void seedStore(const QString& versaoBd = QStringLiteral("3.1.20")) {
    erp->execute(
        QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC, DES_LOJA, DES_FANTASIA, NUM_VER_BD_R, "
                       "FLG_DESATIVADA) VALUES (?, '12345678000195', 'LOJA CENTRO', 'CENTRO', ?, 'N')"),
        {kStore, versaoBd});
    erp->execute(QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA) VALUES (?)"), {kStore});
    pos->execute(QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC, DES_LOJA, DES_FANTASIA, FLG_ATIVO) "
                                "VALUES (3, '12.345.678/0001-95', 'LOJA CENTRO', 'CENTRO', 'S')"),
                 {});
  }

  void seedCashCustomer() {
    erp->execute(QStringLiteral("INSERT INTO TAB_PARAMETRO_EMPRESA (COD_PARCEIRO) VALUES (900)"), {});
    erp->execute(
        QStringLiteral(
            "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (900, 'A VISTA', '')"),
        {});
  }

  QList<QVariantList> erpRows(const QString& sql, const QVariantList& params = {}) {
    return erp->execute(sql, params).rows;
  }

  TempDir tmp;
  QString erpPath;
  QString posPath;
  std::unique_ptr<sql::Backend> erp;
  std::unique_ptr<sql::Backend> pos;
  RecordingOperatorUi ui;
  std::unique_ptr<app::Service> service;
};

}  // namespace pulso::test
