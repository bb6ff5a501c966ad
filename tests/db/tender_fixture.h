#pragma once

// The sales fixture with the store's tender entities and operator, writers of fiscal (ZAN_M02)
// and non-fiscal (ZAN_M04) tender lines, and the record sets positioned on a coupon and one of
// its lines, as the treasury, the account receipts and the coupon-tender records see them.
#include <gtest/gtest.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVariantMap>
#include <cmath>

#include "db/sales_fixture.h"
#include "pass/financial_posting_context.h"
#include "pass/pos_query_set.h"
#include "posting/finance/financial_dispatch.h"

namespace pulso::test {

// One tender line as the register writes it (ZAN_M02 for fiscal lines, ZAN_M04 otherwise).
struct TenderPdv {
  int seq = 1;
  int finalizadora = 1;
  int funcao = 1110;
  double valor = 0;  // M02AK / M04AK
  double troco = 0;  // M02AL / M04AW
  int hora = 1432;
  QVariant operador = 31;
  QVariant cliente;  // M02AM / M04AL
  QVariant cmc7;
  int banco = 0;
  QVariant cheque;  // BIGINT on the register
  QVariant bancoTef;
  QVariant chequeTef;
  QVariant dataDep;  // deposit / good-for date
  QVariant bin;
  QVariant nsu;
  QVariant estorno;   // M04AV
  QVariantMap extra;  // any other column, by its POS name
};

class TenderFixture : public SalesFixture {
 protected:
  // Entities of the store, by tender key.
  static constexpr int kDinheiro = 10;    // key 01, kind 0
  static constexpr int kCartao = 11;      // key 03, kind 1
  static constexpr int kCheque = 12;      // key 04, kind 2
  static constexpr int kTesouraria = 15;  // key 05, kind 5
  static constexpr int kValeTroco = 17;   // key 07, kind 7
  static constexpr int kOperador = 31;

  void SetUp() override {
    SalesFixture::SetUp();
    if (HasFatalFailure()) return;
    naErp(QStringLiteral("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (?, 'OPERADOR')"),
          {kOperador});
    entidade(kDinheiro, QStringLiteral("DINHEIRO"), 0, QStringLiteral("01"));
    entidade(kCartao, QStringLiteral("CARTAO"), 1, QStringLiteral("03"));
    entidade(kCheque, QStringLiteral("CHEQUE"), 2, QStringLiteral("04"));
    entidade(kTesouraria, QStringLiteral("TESOURARIA"), 5, QStringLiteral("05"));
    entidade(kValeTroco, QStringLiteral("VALE TROCO"), 7, QStringLiteral("07"));
  }

  // An entity of the store: condition 30 days (code 2), categories 5/6 and receipt
  // categories 7/8, bank account 341 / "1234-5".
  void entidade(int codigo, const QString& nome, int tipo, const QString& tecla,
                const QString& sintetico = QStringLiteral("N")) {
    naErp(QStringLiteral(
              "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
              "COD_SUBCATEGORIA, COD_CATEGORIA_RECEB, COD_SUBCATEGORIA_RECEB) VALUES (?, ?, ?, 5, 6, 7, 8)"),
          {codigo, nome, tipo});
    naErp(QStringLiteral(
              "INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, NUM_CONDICAO, "
              "COD_CONDICAO, NUM_DIA_BASE, FLG_SINTETICO, COD_BANCO, DES_CC) VALUES (?, ?, ?, 30, 2, 0, ?, "
              "341, '1234-5')"),
          {codigo, kStore, tecla, sintetico});
  }

  static QDateTime dataProc() { return QDateTime(dia(), QTime(0, 0)); }

  void fiscal(int cupomNumero, const TenderPdv& t, int pdv = kPdv) {
    QVariantMap c{{QStringLiteral("M02AE"), t.funcao},       {QStringLiteral("M02AH"), t.operador},
                  {QStringLiteral("M02AI"), t.finalizadora}, {QStringLiteral("M02AK"), t.valor},
                  {QStringLiteral("M02AL"), t.troco},        {QStringLiteral("M02AM"), t.cliente},
                  {QStringLiteral("M02AP"), t.bancoTef},     {QStringLiteral("M02AU"), t.chequeTef},
                  {QStringLiteral("M02AW"), t.hora},         {QStringLiteral("M02AS"), t.dataDep},
                  {QStringLiteral("M02BBC"), t.bin},         {QStringLiteral("M02BN"), t.nsu},
                  {QStringLiteral("M02BJ"), t.banco},        {QStringLiteral("M02BL"), t.cheque},
                  {QStringLiteral("M02BO"), t.cmc7},         {QStringLiteral("M02ZC"), t.seq}};
    for (auto it = t.extra.cbegin(); it != t.extra.cend(); ++it) c.insert(it.key(), it.value());
    linhaPos(QStringLiteral("ZAN_M02"), cupomNumero, pdv, c);
  }

  void naoFiscal(int cupomNumero, const TenderPdv& t, int pdv = kPdv) {
    QVariantMap c{{QStringLiteral("M04AE"), t.funcao},       {QStringLiteral("M04AH"), t.operador},
                  {QStringLiteral("M04AI"), t.finalizadora}, {QStringLiteral("M04AK"), t.valor},
                  {QStringLiteral("M04AW"), t.troco},        {QStringLiteral("M04AL"), t.cliente},
                  {QStringLiteral("M04AO"), t.bancoTef},     {QStringLiteral("M04AT"), t.chequeTef},
                  {QStringLiteral("M04AG"), t.hora},         {QStringLiteral("M04AR"), t.dataDep},
                  {QStringLiteral("M04BBC"), t.bin},         {QStringLiteral("M04BN"), t.nsu},
                  {QStringLiteral("M04BJ"), t.banco},        {QStringLiteral("M04BL"), t.cheque},
                  {QStringLiteral("M04BO"), t.cmc7},         {QStringLiteral("M04ZC"), t.seq},
                  {QStringLiteral("M04AV"), t.estorno}};
    for (auto it = t.extra.cbegin(); it != t.extra.cend(); ++it) c.insert(it.key(), it.value());
    linhaPos(QStringLiteral("ZAN_M04"), cupomNumero, pdv, c);
  }

  void linhaPos(const QString& tabela, int cupomNumero, int pdv, const QVariantMap& colunas) {
    QStringList nomes{QStringLiteral("M00ZA"), QStringLiteral("M00AC"), QStringLiteral("M00AD"),
                      QStringLiteral("M00AF")};
    QVariantList valores{kStore, pdv, cupomNumero, dataProc()};
    for (auto it = colunas.cbegin(); it != colunas.cend(); ++it) {
      nomes << it.key();
      valores << it.value();
    }
    QStringList marcas;
    for (int i = 0; i < nomes.size(); ++i) marcas << QStringLiteral("?");
    noPos(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, nomes.join(u','), marcas.join(u',')),
          valores);
  }

  // The cursor on the coupon, its detail record sets open, as the pass leaves them.
  void abreCupom(int numero) {
    abreCupons();
    ASSERT_TRUE(vaiParaCupom(numero)) << numero;
  }

  // A record set moved to the line with the given POS sequence.
  static bool vaiParaLinha(sql::RecordSet& linhas, int seq) {
    for (linhas.first(); !linhas.eof(); linhas.next()) {
      if (linhas.field(QStringLiteral("SEQUENCIAL")).asInteger() == seq) return true;
    }
    return false;
  }

  // CliEntidade for a tender code of the store, and the posting context's tender, as the
  // financial dispatch sets them before the treasury.
  void abreEntidade(int finalizadora) {
    fin.tenderKey = QStringLiteral("%1").arg(finalizadora, 2, 10, QLatin1Char('0'));
    sql::Query& qry = consultas().QryEntidade;
    qry.close();
    qry.setParam(QStringLiteral("DES_TECLA"), fin.tenderKey);
    qry.setParam(QStringLiteral("COD_LOJA"), kStore);
    qry.open();
    fin.tenderKind = posting::RetornaTipoFin(ctx(), fin.tenderKey, kStore);
    fin.entityCode =
        qry.records().isEmpty() ? 0 : qry.records().field(QStringLiteral("COD_ENTIDADE")).asInteger();
  }

  // Expected values of a row, compared by the type of the expectation.
  static void confere(const QVariantMap& linha, const QVariantMap& esperado,
                      const QString& caso = QString()) {
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
      const QVariant atual = linha.value(it.key());
      const QVariant& e = it.value();
      const std::string onde = (caso + QStringLiteral(" / ") + it.key()).toStdString();
      if (e.isNull()) {
        EXPECT_TRUE(atual.isNull()) << onde << " = " << atual.toString().toStdString();
      } else if (e.typeId() == QMetaType::Double) {
        EXPECT_NEAR(atual.toDouble(), e.toDouble(), 0.00001) << onde;
      } else if (e.typeId() == QMetaType::QDate) {
        EXPECT_EQ(atual.toDate(), e.toDate()) << onde;
      } else if (e.typeId() == QMetaType::QTime) {
        EXPECT_EQ(atual.toTime(), e.toTime()) << onde;
      } else if (e.typeId() == QMetaType::QString) {
        EXPECT_FALSE(atual.isNull()) << onde;
        EXPECT_EQ(atual.toString(), e.toString()) << onde;
      } else {
        EXPECT_FALSE(atual.isNull()) << onde;
        EXPECT_EQ(atual.toLongLong(), e.toLongLong()) << onde;
      }
    }
  }

  int lvDoCupom(int numero) {
    return noPos(QStringLiteral("SELECT LV FROM ZAN_M00 WHERE M00ZA = ? AND M00AD = ?"), {kStore, numero})
        .rows.value(0)
        .value(0, -1)
        .toInt();
  }

  pass::FinancialPostingContext fin;
};

}  // namespace pulso::test
