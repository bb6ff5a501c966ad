#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariant>
#include <memory>

#include "app/service.h"
#include "db/nconf.h"
#include "support/recording_operator_ui.h"
#include "support/reference_databases.h"

namespace pulso::test {

// A Service over the reference databases with one store on both sides, not started: tests
// seed what their case needs through open sessions and call the service's steps one by one.
// The sales, finance and tender fixtures build on it.
class ServiceFixture : public ::testing::Test {
 protected:
  static constexpr int kStore = 7;
  static constexpr quint16 kKey = ReferenceDatabases::kKey;

  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    // A table of cases that starts over (TearDown, SetUp) gets fresh databases each time.
    if (setUpBefore_) dbs.renew();
    setUpBefore_ = true;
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

  QString dir() const { return dbs.configDir(); }

  void writeConf(const QString& erpDatabase, const QString& posDatabase,
                 const QString& erpHost = QStringLiteral("localhost")) {
    dbs.writeConf(erpDatabase, posDatabase, erpHost);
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

  ReferenceDatabases dbs;
  const TempDir& tmp = dbs.dir;
  const QString& erpPath = dbs.erpPath;
  const QString& posPath = dbs.posPath;
  // Open sessions the test seeds and reads through.
  std::unique_ptr<sql::Backend> erp;
  std::unique_ptr<sql::Backend> pos;
  RecordingOperatorUi ui;
  std::unique_ptr<app::Service> service;

 private:
  bool setUpBefore_ = false;
};

}  // namespace pulso::test
