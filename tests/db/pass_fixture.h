#pragma once

// A started Service over real ERP and POS databases with one store (code 1 on both sides),
// its registers and a POS tax code, and small writers for coupons, items and tender lines,
// for tests that run the integration pass and its gates.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <chrono>

#include "app/service.h"
#include "common/dates.h"
#include "db/nconf.h"
#include "db/service_test_fixture.h"
#include "support/recording_operator_ui.h"

namespace pulso::test {

class PassFixture : public ::testing::Test {
 protected:
  static constexpr int kLoja = 1;
  static constexpr int kPdv = 1;
  static constexpr int kVenda = 1110;

  void SetUp() override {
    dbs.addStore(kLoja, QStringLiteral("11222333000181"), QStringLiteral("LOJA UM"));
    dbs.erp(QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA) VALUES (?)"), {kLoja});
    registraPdv(kPdv);
    dbs.erp(
        QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, COD_TRIB_ZANTHUS, "
                       "TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) VALUES (1, '01', '01', 0, 18, 1)"));
    dbs.pos(QStringLiteral(
                "INSERT INTO TAB_TRIBUTACAO_PDV (COD_LOJA, COD_TRIBUTACAO_PDV, COD_INTEGRACAO, ALIQUOTA) "
                "VALUES (?, 1, 'T18', 18)"),
            {kLoja});
    // Today's day is open unless a test says otherwise.
    abreDia(QDateTime(QDate::currentDate(), QTime(6, 0)));

    service.versaoExe = [] { return ServiceDatabases::exeVersion(); };
    ASSERT_TRUE(service.start()) << ui.boxTexts().join(QLatin1Char('|')).toStdString();
    ui.boxes.clear();
    // Tries of a failing coupon follow each other at once here.
    service.saleRoad.pass.pausaEntreTentativas = std::chrono::milliseconds(0);
    service.online = true;
  }

  void passa() { service.runPass(); }

  void registraPdv(int pdv) {
    dbs.erp(QStringLiteral(
                "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, TIPO_PDV) VALUES (?, ?, 'CAIXA', 0)"),
            {kLoja, pdv});
  }

  // TAB_LOJA keeps the store's dates as scrambled short date-time texts.
  void gravaDataLoja(const QString& coluna, const QDateTime& momento) {
    const QString texto =
        db::ScrambleText(common::formatShortDateTime(momento), service.saleRoad.ctx.dateKey);
    dbs.erp(QStringLiteral("UPDATE TAB_LOJA SET %1 = ? WHERE COD_LOJA = ?").arg(coluna), {texto, kLoja});
  }
  void abreDia(const QDateTime& momento) { gravaDataLoja(QStringLiteral("DTA_ABRE_DIA"), momento); }

  // A coupon header as the register leaves it: unread.
  void cupom(int numero, const QDateTime& dataProc, int funcao = kVenda, int pdv = kPdv,
             int loja = kLoja) const {
    dbs.pos(QStringLiteral("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV, DATA_CADASTRO) "
                           "VALUES (?, ?, ?, ?, ?, 0, ?)"),
            {loja, pdv, numero, dataProc, funcao, dataProc});
  }
  void item(int numero, const QDateTime& dataProc, int seq, double valor, int pdv = kPdv) const {
    dbs.pos(QStringLiteral(
                "INSERT INTO ZAN_M03 (M00ZA, M00AC, M00AD, M00AF, M03CD, M03AS, M03AJ, M03AP, M03DQ, "
                "M03AO, M03AH, M03AY) VALUES (?, ?, ?, ?, ?, '083000', 1, ?, ?, 1, 7891000100103, 18)"),
            {kLoja, pdv, numero, dataProc, seq, valor, valor});
  }
  // A fiscal tender line with its sequence number (M02ZC).
  void pagamento(int numero, const QDateTime& dataProc, int seq, int pdv = kPdv) const {
    dbs.pos(QStringLiteral("INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02AI, M02AK, M02AE, M02ZC) "
                           "VALUES (?, ?, ?, ?, 1, 10, 1110, ?)"),
            {kLoja, pdv, numero, dataProc, seq});
  }
  // A non-fiscal line of the coupon's tenders (function 1506) with its sequence number (M04ZC).
  void linhaNaoFiscal(int numero, const QDateTime& dataProc, int seq, int pdv = kPdv) const {
    dbs.pos(
        QStringLiteral(
            "INSERT INTO ZAN_M04 (M00ZA, M00AC, M00AD, M00AF, M04AE, M04ZC) VALUES (?, ?, ?, ?, 1506, ?)"),
        {kLoja, pdv, numero, dataProc, seq});
  }

  int lv(int numero, int pdv = kPdv, int loja = kLoja) const {
    return dbs
        .pos(QStringLiteral("SELECT LV FROM ZAN_M00 WHERE M00ZA = ? AND M00AC = ? AND M00AD = ?"),
             {loja, pdv, numero})
        .rows.value(0)
        .value(0, -1)
        .toInt();
  }
  int conta(const QString& sql, const QVariantList& params = {}) const {
    return dbs.erp(sql, params).rows.value(0).value(0).toInt();
  }
  int itensNoErp(int numero) const {
    return conta(
        QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = ? AND NUM_CUPOM_FISCAL = ?"),
        {kLoja, numero});
  }
  int registrosSeqCupom(int numero) const {
    return conta(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE COD_LOJA = ? AND NUM_SEQ = ?"),
                 {kLoja, numero});
  }
  // Occurrences by title, with kind, coupon, text and message.
  struct Ocorrencia {
    int tipo;
    int loja;
    int pdv;
    int cupom;
    QDate dataCupom;
    QString texto;
    QString mensagem;
  };
  QList<Ocorrencia> ocorrencias(const QString& titulo) const {
    QList<Ocorrencia> lista;
    for (const QVariantList& r :
         dbs.erp(QStringLiteral(
                     "SELECT NUM_TIPO, COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, DTA_CUPOM, DES_TEXTO, "
                     "DES_EXCECAO FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = ? ORDER BY DTA_OCORRENCIA"),
                 {titulo})
             .rows) {
      lista.append({r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt(), r[4].toDate(), r[5].toString(),
                    r[6].toString()});
    }
    return lista;
  }
  // Every occurrence as "kind|title|text|message", to show what a failing case recorded.
  QStringList todasOcorrencias() const {
    QStringList lista;
    for (const QVariantList& r :
         dbs.erp(QStringLiteral(
                     "SELECT NUM_TIPO, DES_TITULO, DES_TEXTO, DES_EXCECAO FROM TAB_OCORRENCIA_ONLINE "
                     "ORDER BY DTA_OCORRENCIA"))
             .rows) {
      lista << r[0].toString() + u'|' + r[1].toString() + u'|' + r[2].toString() + u'|' + r[3].toString();
    }
    return lista;
  }
  int errosPulso() const {
    return conta(QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE NUM_TIPO = 2"));
  }

  static QDateTime dia(int diasAtras) {
    return QDateTime(QDate::currentDate().addDays(-diasAtras), QTime(0, 0));
  }

  ServiceDatabases dbs;
  RecordingOperatorUi ui;
  app::Service service{dbs.configDir(), ServiceDatabases::kKey, ui};
};

}  // namespace pulso::test
