// The exchange's POS statements: the SQL Server texts carry the quoted forms word for word;
// an Oracle POS has none (it takes the ordinary tender path).
#include "posting/exchange/exchange_pos_sql.h"

#include <gtest/gtest.h>

namespace pulso::posting {
namespace {

// Joins the statement lines with LF, so a whole text compares as one string and fragments can be
// found even where they cross a line boundary.
QString junto(const QStringList& linhas) { return linhas.join(u'\n'); }

// The original-coupon lookup is compared whole. The two tender texts are checked by shape: their
// first line, the closing alias line, the filter line, and fragments counted in the joined text.
TEST(ExchangePosSql, SqlServerTextsCarryTheQuotedForms) {
  const sql::DbKind ss = sql::DbKind::SqlServer;
  EXPECT_EQ(
      junto(TextoCupomOriginalTroca(ss)),
      QStringLiteral(
          "SELECT Zan_M04.M00AF AS DATAPROC, ZAN_M04.M00ZA AS COD_LOJA, Zan_M04.M00AC AS NUM_PDV, "
          "ZAN_M04.M04AV AS NUM_CUPOM_ORIGINAL FROM ZAN_M04 WHERE Zan_M04.M00AF = :DATAPROC AND "
          "ZAN_M04.M00ZA = :COD_LOJA AND Zan_M04.M00AC = :NUM_PDV AND ZAN_M04.M00AD = :NUM_CUPOM_TROCA AND "
          "ZAN_M04.M04AE = 148 GROUP BY Zan_M04.M00AF, ZAN_M04.M00ZA, Zan_M04.M00AC, ZAN_M04.M04AV"));

  // This is the last line of both tender texts. It keeps only rows where VAL_RECEB_FIN +
  // VAL_RECEBIDO_TROCA is not zero.
  const QString filtro = QStringLiteral(
      "WHERE NUM_CUPOM = :NUM_CUPOM AND NUM_PDV = :NUM_PDV AND COD_LOJA = :COD_LOJA AND DATAPROC = :DATAPROC "
      "AND "
      "VAL_RECEB_FIN + VAL_RECEBIDO_TROCA <> 0");
  // bin is the alias spelling each text uses for its BIN column, "AS NUM_BIM_SITEF" in one and "AS
  // NUM_BIN_SITEF" in the other. The opening line lists the column without "AS", so only the
  // selects count toward the three occurrences.
  struct Caso {
    QStringList linhas;
    QString abertura;
    const char* bin;
  };
  const Caso casos[] = {
      {TextoSelFincTroca(ss),
       QStringLiteral(
           "SELECT DATAPROC, COD_LOJA, NUM_PDV, NUM_CUPOM, NUM_REGISTRO, COD_FINALIZADORA, VAL_RECEB_FIN + "
           "VAL_RECEBIDO_TROCA AS VAL_RECEB_FIN, COD_CLIENTE, NUM_DOC, HORA_MOV, REDE_SITEF, BAND_SITEF, "
           "AUTOR_SITEF, NUM_PARC_SITEF, NUM_BIM_SITEF, NUM_AUT_SITEF, COD_ESTAB_SITEF, COD_TRANS_SITEF, "
           "NUM_CPFCGC_CHEQ, NUM_BANCO, NUM_AGENCIA, NUM_CONTA, NUM_CHEQUE, NUM_CMC7, DATADEP, NUM_FUNCAO, 0 "
           "AS "
           "VAL_TROCO, VAL_RECEB_FIN + VAL_RECEBIDO_TROCA AS VAL_RECEBIDO, NUM_DOC_2, COD_OPERADOR, "
           "COD_SUPERVISOR, SEQUENCIAL, COD_PLANO, NUM_NSU_HOST, COD_ADMINISTRADORA_TEF, NUM_BANCO_TEF, "
           "NUM_CHEQUE_TEF FROM ("),
       "AS NUM_BIM_SITEF"},
      {TextoCupomFinalizadoraTroca(ss),
       QStringLiteral(
           "SELECT DATAPROC, COD_LOJA, NUM_PDV, NUM_CUPOM, COD_FINALIZADORA, COD_CLIENTE, HORA_MOV, "
           "NUM_CPFCGC_CHEQ, NUM_FUNCAO, VAL_RECEB_FIN + VAL_RECEBIDO_TROCA AS VAL_RECEBIDO, COD_OPERADOR, "
           "SEQUENCIAL, NUM_CHEQUE, NUM_BANCO, NUM_CMC7, COD_SUPERVISOR, NUM_AUT_SITEF AS NUM_NSU_SITEF, "
           "NUM_BIN_SITEF, DATADEP AS DTA_VENCIMENTO_CHEQUE, NUM_BANCO_TEF, NUM_CHEQUE_TEF, 0 AS VAL_TROCO, "
           "VAL_RECEB_FIN + VAL_RECEBIDO_TROCA AS VAL_RECEB_FIN FROM ("),
       "AS NUM_BIN_SITEF"},
  };
  for (const Caso& c : casos) {
    // A text needs at least four lines: opening, body, closing alias and filter. ASSERT_GE ends
    // this test before size() - 2 is indexed on a shorter list.
    ASSERT_GE(c.linhas.size(), 4);
    EXPECT_EQ(c.linhas.first(), c.abertura);
    EXPECT_EQ(c.linhas[c.linhas.size() - 2], QStringLiteral(") AS FINCANCEIRO"));
    EXPECT_EQ(c.linhas.last(), filtro);
    const QString texto = junto(c.linhas);
    // Three selects, every row kept.
    EXPECT_EQ(c.linhas.count(QStringLiteral("UNION ALL")), 2);
    // Exactly two joins on the TAB_TROCA subquery are expected, one in each of selects A and B.
    EXPECT_EQ(texto.count(QStringLiteral(") TAB_TROCA ON (")), 2)
        << "selects A and B take the taken-away amounts";
    EXPECT_EQ(texto.count(QLatin1String(c.bin)), 3);
    // Both texts must contain every fragment. These include code 148 with negative and with
    // positive M04AK, codes 1506 or 1509, the fixed NUM_FUNCAO 1110 and VAL_TROCO 0, and the SQL
    // Server convert(FLOAT, ...) sums.
    for (const char* f :
         {"FROM ZAN_M02 LEFT JOIN (SELECT", "ZAN_M04.M04AE = 148 AND ZAN_M04.M04AK < 0",
          "(ZAN_M04.M04AE = 1506 OR ZAN_M04.M04AE = 1509)", "ZAN_M04.M04AE = 148 AND ZAN_M04.M04AK > 0",
          "TROCAS.M04AV = :NUM_CUPOM", "ZAN_M04.M04AV AS NUM_CUPOM", "1110 AS NUM_FUNCAO", "0 AS VAL_TROCO",
          "convert(FLOAT,sum(ZAN_M02.M02AK - ZAN_M02.M02AL)) AS VAL_RECEB_FIN",
          "convert(FLOAT,sum(ZAN_M04.M04AK)) AS VAL_RECEB_FIN"}) {
      EXPECT_TRUE(texto.contains(QLatin1String(f))) << f;
    }
  }
}

// For an Oracle POS all three functions return empty lists, and the first test's ASSERT_GE shows
// the SQL Server forms are never empty.
TEST(ExchangePosSql, OracleHasNoForm) {
  EXPECT_TRUE(TextoCupomOriginalTroca(sql::DbKind::Oracle).isEmpty());
  EXPECT_TRUE(TextoSelFincTroca(sql::DbKind::Oracle).isEmpty());
  EXPECT_TRUE(TextoCupomFinalizadoraTroca(sql::DbKind::Oracle).isEmpty());
}

}  // namespace
}  // namespace pulso::posting
