// Tax code selection against a real ERP tax table: the item's letter and ICMS base by kind of
// taxation, the POS code padded and bound (never pasted into the statement), the preference for
// rows with a summary-map column and its fallback, the column each POS kind reads, and what a
// failed lookup leaves behind.
#include "posting/sales/tax_codes.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <string>

#include "db/pos_data_module.h"
#include "db/sales_fixture.h"
#include "posting/sales/item_posting.h"
#include "sql/record_set.h"

namespace pulso {
namespace {

using namespace std::chrono_literals;

class TaxCodesTest : public test::SalesFixture {
 protected:
  // One coupon whose only item totals 10,00 + 1,00 - 2,00 at a rate of 7%.
  void SetUp() override {
    SalesFixture::SetUp();
    if (HasFatalFailure()) return;
    tributacaoPdv(1);
    cupom(100);
    item(100, {.valor = 10.0, .icms = 7.0, .desconto = 2.0, .acrescimo = 1.0});
  }

  QList<int> codigos(sql::RecordSet& rows) {
    QList<int> lista;
    for (rows.first(); !rows.eof(); rows.next())
      lista << rows.field(QStringLiteral("COD_TRIBUTACAO")).asInteger();
    std::sort(lista.begin(), lista.end());
    return lista;
  }
};

TEST_F(TaxCodesTest, LetterAndBaseFollowTheKindOfTaxation) {
  struct Caso {
    const char* codigo;
    int tipo;  // -1: the ERP has no row for the code
    const char* letra;
    double base;
  };
  const Caso casos[] = {
      {"01", 1, "I", 0.0}, {"03", 3, "F", 0.0}, {"06", 6, "N", 0.0},  {"08", 8, "N", 0.0},
      {"10", 0, "T", 9.0}, {"12", 2, "T", 9.0}, {"09", -1, "T", 9.0},
  };
  int codigoErp = 0;
  for (const Caso& c : casos) {
    if (c.tipo >= 0) tributacaoErp(++codigoErp, QString::fromLatin1(c.codigo), c.tipo);
  }
  abreCupons();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    double icms = -1;
    double base = -1;
    QString letra = QStringLiteral("?");
    posting::AtribuiTributacao(ctx(), QString::fromLatin1(c.codigo), icms, base, letra);
    EXPECT_EQ(letra, QString::fromLatin1(c.letra));
    EXPECT_DOUBLE_EQ(base, c.base);
    EXPECT_DOUBLE_EQ(icms, 7.0);  // the rate the register sent, whatever the ERP's row says
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(TaxCodesTest, PosCodeIsPaddedAndBoundAsAValue) {
  tributacaoErp(7, QStringLiteral("07"), 1);
  tributacaoErp(8, QStringLiteral("08"), 3);
  abreCupons();
  struct Caso {
    const char* codigo;
    const char* letra;
    int linhas;
  };
  // A quote in a code read from the POS must neither break the statement nor widen it: pasted
  // between quotes, the first one would select every row of the table.
  const Caso casos[] = {{" 7", "I", 0}, {"7", "I", 0}, {"07", "I", 1}, {"'OR''='", "T", 0}, {"0'7", "T", 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    double icms = 0;
    double base = 0;
    QString letra;
    posting::AtribuiTributacao(ctx(), QString::fromLatin1(c.codigo), icms, base, letra);
    EXPECT_EQ(letra, QString::fromLatin1(c.letra));
    // SelecionaTributacao takes the code as it is given.
    sql::RecordSet selecionadas;
    EXPECT_EQ(posting::SelecionaTributacao(ctx(), QString::fromLatin1(c.codigo), selecionadas), c.linhas);
    EXPECT_EQ(selecionadas.recordCount(), c.linhas);
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(TaxCodesTest, RowsWithASummaryMapColumnComeFirstElseEveryRowOfTheCode) {
  tributacaoErp(10, QStringLiteral("01"), 0, 1);
  tributacaoErp(11, QStringLiteral("01"), 0, QVariant());
  tributacaoErp(20, QStringLiteral("02"), 0, QVariant());
  tributacaoErp(21, QStringLiteral("02"), 1, QVariant());
  tributacaoErp(30, QStringLiteral("03"), 0, 0);
  struct Caso {
    const char* codigo;
    QList<int> selecionadas;
  };
  const Caso casos[] = {
      {"01", {10}},      // the row without a summary-map column is left out
      {"02", {20, 21}},  // none has one: the second query takes them all
      {"03", {30}},      // 0 is a column like any other
      {"04", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    sql::RecordSet rows;
    EXPECT_EQ(posting::SelecionaTributacao(ctx(), QString::fromLatin1(c.codigo), rows),
              c.selecionadas.size());
    EXPECT_EQ(codigos(rows), c.selecionadas);
    EXPECT_TRUE(rows.hasColumn(QStringLiteral("COD_TRIBUTACAO_PDV")));
    EXPECT_TRUE(rows.hasColumn(QStringLiteral("VAL_REDUCAO_BASE_CALCULO")));
  }
}

TEST_F(TaxCodesTest, SqlServerPosReadsItsOwnColumnOtherKindsTheZanthusOne) {
  // The same ERP row carries code 05 for a SQL Server POS and 09 for the others.
  tributacaoErp(50, QStringLiteral("09"), 1, 1, QStringLiteral("05"));
  abreCupons();
  struct Caso {
    int tipoPos;
    const char* codigo;
    int linhas;
    const char* letra;
  };
  const Caso casos[] = {{2, "05", 1, "I"}, {2, "09", 0, "T"}, {3, "09", 1, "I"},
                        {3, "05", 0, "T"}, {1, "09", 1, "I"}, {1, "05", 0, "T"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.tipoPos) + " " + c.codigo);
    service->pos.posDbKind = sql::posKindFromCode(c.tipoPos);  // only the column choice depends on it here
    sql::RecordSet rows;
    EXPECT_EQ(posting::SelecionaTributacao(ctx(), QString::fromLatin1(c.codigo), rows), c.linhas);
    if (c.linhas > 0) {
      EXPECT_EQ(rows.field(QStringLiteral("COD_TRIBUTACAO_PDV")).asString(), QString::fromLatin1(c.codigo));
    }
    double icms = 0;
    double base = 0;
    QString letra;
    posting::AtribuiTributacao(ctx(), QString::fromLatin1(c.codigo), icms, base, letra);
    EXPECT_EQ(letra, QString::fromLatin1(c.letra));
  }
  service->pos.posDbKind = sql::DbKind::Firebird;
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(TaxCodesTest, FailedLookupKeepsWhatTheCallerHeld) {
  tributacaoErp(10, QStringLiteral("01"), 1);
  abreCupons();
  consultas().ZQryItens.close();  // the item's own values cannot be read

  double icms = 3.0;
  double base = 4.0;
  QString letra = QStringLiteral("F");
  posting::AtribuiTributacao(ctx(), QStringLiteral("01"), icms, base, letra);

  EXPECT_DOUBLE_EQ(icms, 3.0);
  EXPECT_DOUBLE_EQ(base, 4.0);
  EXPECT_EQ(letra, QStringLiteral("F"));
  const QList<QVariantMap> erros = ocorrencias(QStringLiteral("AtribuiTributacao"));
  ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(erros[0].value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("Erro na procedure AtribuiTributacao"));
  EXPECT_TRUE(erros[0].value(QStringLiteral("DES_EXCECAO")).toString().startsWith(QStringLiteral("Erro: ")));
  EXPECT_EQ(erros[0].value(QStringLiteral("NUM_TIPO")).toInt(), 2);
}

TEST_F(TaxCodesTest, ItemsArePostedWithTheValuesTheFailedLookupsLeft) {
  tributacaoPdv(2);
  tributacaoErp(10, QStringLiteral("01"), 1);
  tributacaoErp(20, QStringLiteral("02"), 0);
  // The ERP's tax table becomes a view that cannot give the kind of taxation of code 02:
  // every lookup of that code fails, the others answer.
  naErp(QStringLiteral(
      "CREATE TABLE TRIB_REAL (COD_TRIBUTACAO INTEGER, COD_TRIBUTACAO_PDV VARCHAR(10), "
      "COD_TRIB_ZANTHUS VARCHAR(10), TIPO_TRIBUTACAO SMALLINT, VAL_ICMS NUMERIC(9,2), COD_BC_MR "
      "SMALLINT, VAL_REDUCAO_BASE_CALCULO NUMERIC(9,4), COD_SIT_TRIBUTARIA VARCHAR(3))"));
  naErp(QStringLiteral(
      "INSERT INTO TRIB_REAL SELECT COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, COD_TRIB_ZANTHUS, "
      "TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR, VAL_REDUCAO_BASE_CALCULO, COD_SIT_TRIBUTARIA FROM "
      "TAB_TRIBUTACAO"));
  naErp(QStringLiteral("DROP TABLE TAB_TRIBUTACAO"));
  naErp(QStringLiteral(
      "CREATE VIEW TAB_TRIBUTACAO AS SELECT COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, COD_TRIB_ZANTHUS, "
      "CASE WHEN COD_TRIB_ZANTHUS = '02' THEN TIPO_TRIBUTACAO / 0 ELSE TIPO_TRIBUTACAO END AS "
      "TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR, VAL_REDUCAO_BASE_CALCULO, COD_SIT_TRIBUTARIA FROM "
      "TRIB_REAL"));
  // Coupon 100: item 1 (code 01, 7%) is looked up, item 2 (code 02, 12%) is not.
  item(100, {.seq = 2, .tributacao = 2, .valor = 5.0, .icms = 12.0});
  // Coupon 101: its first item is not looked up.
  cupom(101);
  item(101, {.seq = 1, .tributacao = 2, .valor = 5.0, .icms = 12.0});
  struct Caso {
    int cupom;
    int seq;
    const char* letra;
    double icms;
    int codigo;
  };
  const Caso casos[] = {
      {100, 1, "I", 7.0, 10},
      {100, 2, "I", 7.0, 0},  // the previous item's letter, rate and base
      {101, 1, "", 0.0, 0},   // nothing before it
  };
  abreCupons();
  for (int numero : {100, 101}) {
    ASSERT_TRUE(vaiParaCupom(numero));
    EXPECT_TRUE(posting::ProcessaItens(ctx(), {5, 0ms}));
  }

  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.cupom) + "/" + std::to_string(c.seq));
    const QList<QVariantMap> linhas = produtos(c.cupom);
    ASSERT_GE(linhas.size(), c.seq);
    const QVariantMap& linha = linhas.at(c.seq - 1);
    EXPECT_EQ(linha.value(QStringLiteral("DES_SITUACAO_TRIB")).toString(), QString::fromLatin1(c.letra));
    EXPECT_DOUBLE_EQ(linha.value(QStringLiteral("VAL_ICMS")).toDouble(), c.icms);
    EXPECT_DOUBLE_EQ(linha.value(QStringLiteral("VAL_BC_ICMS")).toDouble(), 0.0);
    EXPECT_EQ(linha.value(QStringLiteral("COD_TRIBUTACAO")).toInt(), c.codigo);
  }
  EXPECT_EQ(ocorrencias(QStringLiteral("AtribuiTributacao")).size(), 2) << resumoOcorrencias().toStdString();
  const QList<QVariantMap> selecao = ocorrencias(QStringLiteral("SelecionaTributacao"));
  ASSERT_EQ(selecao.size(), 2) << resumoOcorrencias().toStdString();
  EXPECT_EQ(selecao[0].value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("Erro na function SelecionaTributacao"));
  EXPECT_TRUE(
      selecao[0].value(QStringLiteral("DES_EXCECAO")).toString().startsWith(QStringLiteral("Erro: ")));
}

}  // namespace
}  // namespace pulso
