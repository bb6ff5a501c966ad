#pragma once

// Real ERP and POS databases with a connected Service, unread coupons seeded in the POS
// database and the coupon cursor of the service's sale road over them: what item posting and
// the fiscal document register read when the pass calls them.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVariantMap>
#include <ostream>

#include "db/service_fixture.h"
#include "db/service_test_fixture.h"
#include "road/pass_assembly.h"

// Texts in failure messages as text, not as arrays of code units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace pulso::test {

// Compares the columns named in `esperado`: numbers to within rounding, an invalid QVariant as
// SQL null, anything else as text (which must not be null when `textoNaoNulo`).
inline void confereLinha(const QVariantMap& linha, const QVariantMap& esperado, bool textoNaoNulo = false) {
  for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    ASSERT_TRUE(linha.contains(it.key()));
    const QVariant& valor = linha.value(it.key());
    if (!it.value().isValid()) {
      EXPECT_TRUE(valor.isNull()) << valor.toString().toStdString();
    } else if (it.value().typeId() == QMetaType::Double) {
      EXPECT_NEAR(valor.toDouble(), it.value().toDouble(), 1e-9);
    } else {
      if (textoNaoNulo) {
        EXPECT_FALSE(valor.isNull());
      }
      EXPECT_EQ(valor.toString(), it.value().toString());
    }
  }
}

// One POS item row (ZAN_M03) as the register writes it.
struct ItemPdv {
  int seq = 1;
  QString hora = QStringLiteral("1432");
  int tributacao = 1;
  double valor = 10.0;
  double unitario = 0.0;
  double quantidade = 1.0;
  qint64 ean = 7891000100103;
  double icms = 18.0;
  double desconto = 0.0;
  double acrescimo = 0.0;
  int vendedor = 0;
};

class SalesFixture : public ServiceFixture {
 protected:
  static constexpr int kPdv = 2;
  static QDate dia() { return {2024, 3, 14}; }
  // When the register wrote its coupons: the coupons' DES_HORA is "0905".
  static QTime horaCadastro() { return {9, 5}; }

  void SetUp() override {
    ServiceFixture::SetUp();
    if (HasFatalFailure()) return;
    naErp(QStringLiteral(
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, TIPO_PDV) VALUES (?, ?, 'CAIXA', 0)"),
          {kStore, kPdv});
    connectService(*service);
    if (HasFatalFailure()) return;
    ctx().versaoExe = ServiceDatabases::exeVersion();
  }

  pass::PassContext& ctx() { return service->saleRoad.ctx; }
  sql::ResultData naErp(const QString& sql, const QVariantList& params = {}) {
    return erp->execute(sql, params);
  }
  sql::ResultData noPos(const QString& sql, const QVariantList& params = {}) {
    return pos->execute(sql, params);
  }
  pass::PosQuerySet& consultas() { return service->saleRoad.queries; }

  void cupom(int numero, int pdv = kPdv, int funcao = 1110) {
    noPos(QStringLiteral("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV, DATA_CADASTRO) "
                         "VALUES (?, ?, ?, ?, ?, 0, ?)"),
          {kStore, pdv, numero, QDateTime(dia(), QTime(0, 0)), funcao, QDateTime(dia(), horaCadastro())});
  }

  void item(int numeroCupom, const ItemPdv& i, int pdv = kPdv) {
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M03 (M00ZA, M00AF, M00AC, M00AD, M03CD, M03AS, M03AJ, M03AM, M03AP, "
              "M03DQ, M03AO, M03AH, M03AY, M03AQ, M03DJ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?, ?, ?)"),
          {kStore, QDateTime(dia(), QTime(0, 0)), pdv, numeroCupom, i.seq, i.hora, i.tributacao, i.vendedor,
           i.valor, i.unitario, i.quantidade, i.ean, i.icms, i.desconto, i.acrescimo});
  }

  // The POS's own tax table: an item is read only with its tax code there.
  void tributacaoPdv(int codigo, double aliquota = 18.0) {
    noPos(QStringLiteral(
              "INSERT INTO TAB_TRIBUTACAO_PDV (COD_LOJA, COD_TRIBUTACAO_PDV, COD_INTEGRACAO, ALIQUOTA) "
              "VALUES (?, ?, 'T', ?)"),
          {kStore, codigo, aliquota});
  }

  // An ERP tax code bound to a POS code. The POS database here is Firebird (kind 1), which
  // reads the Zanthus column; the SQL Server column gets `codPdvSqlServer`.
  void tributacaoErp(int codigo, const QString& codPdv, int tipo, const QVariant& codBcMr = 1,
                     const QString& codPdvSqlServer = QString()) {
    naErp(
        QStringLiteral(
            "INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, DES_TRIBUTACAO, COD_TRIB_ZANTHUS, "
            "COD_TRIBUTACAO_PDV, TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) VALUES (?, 'TRIB', ?, ?, ?, "
            "18, ?)"),
        {codigo, codPdv, codPdvSqlServer.isEmpty() ? QVariant() : QVariant(codPdvSqlServer), tipo, codBcMr});
  }

  // Opens the unread coupons as a pass does; the cursor stands on the first.
  void abreCupons() {
    consultas().SetSQL();
    service->saleRoad.cursor.abre(0);
    service->saleRoad.cursor.first();
  }

  // Moves the cursor (and with it the item record set) to a coupon.
  bool vaiParaCupom(int numero) {
    pass::CouponCursor& cursor = service->saleRoad.cursor;
    for (cursor.first(); !cursor.eof(); cursor.next()) {
      if (consultas().CliCupom().field(QStringLiteral("NroCupom")).asInteger() == numero) return true;
    }
    return false;
  }

  static QList<QVariantMap> mapas(const sql::ResultData& resultado) {
    QList<QVariantMap> linhas;
    for (const QVariantList& row : resultado.rows) {
      QVariantMap linha;
      for (int i = 0; i < resultado.columns.size(); ++i)
        linha.insert(resultado.columns.at(i).toUpper(), row.value(i));
      linhas.append(linha);
    }
    return linhas;
  }

  QList<QVariantMap> produtos(int numeroCupom) {
    return mapas(naErp(
        QStringLiteral("SELECT * FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = ? ORDER BY NUM_SEQ_ITEM"),
        {numeroCupom}));
  }

  // Occurrences in the order they were written, all or those with one title.
  QList<QVariantMap> ocorrencias(const QString& titulo = QString()) {
    const QList<QVariantMap> todas =
        mapas(naErp(QStringLiteral("SELECT * FROM TAB_OCORRENCIA_ONLINE ORDER BY RDB$DB_KEY")));
    if (titulo.isEmpty()) return todas;
    QList<QVariantMap> com;
    for (const QVariantMap& o : todas) {
      if (o.value(QStringLiteral("DES_TITULO")).toString() == titulo) com.append(o);
    }
    return com;
  }

  // "Title | text | message" of every occurrence, for failure output.
  QString resumoOcorrencias() {
    QString texto;
    for (const QVariantMap& o : ocorrencias()) {
      texto += o.value(QStringLiteral("DES_TITULO")).toString() + QStringLiteral(" | ") +
               o.value(QStringLiteral("DES_TEXTO")).toString() + QStringLiteral(" | ") +
               o.value(QStringLiteral("DES_EXCECAO")).toString() + QLatin1Char('\n');
    }
    return texto;
  }
};

}  // namespace pulso::test
