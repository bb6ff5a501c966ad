// The summary map statements, checked text for text: the closings query in its SQL Server and
// Oracle forms, the insert of a map, and the fixed texts of the step.
#include "posting/summary/summary_sql.h"

#include <gtest/gtest.h>

#include "../pass/pos_sql_fragments.h"

namespace pulso::posting {
namespace {

using pass::test::HasInOrder;
using pass::test::joined;
using pass::test::Lacks;

// Builds a QStringList from Latin-1 literals so expected statement lines can be written as brace
// lists; an empty list gives an empty QStringList.
QStringList lines(std::initializer_list<const char*> texts) {
  QStringList l;
  for (const char* t : texts) l << QString::fromLatin1(t);
  return l;
}

// The six opening lines of each select in the closings query. Both the SQL Server and Oracle forms
// start each of their two selects with them.
const QStringList kCabecaMR =
    lines({"SELECT", "M00ZA as COD_LOJA,", "M00AF as DTA_LANCAMENTO,", "M00AC as NUM_PDV,",
           "M05AJ as NUM_CUP_INICIAL,", "M00AD as NUM_CUP_FINAL,"});

// The first select must match exactly as a prefix of the text. The second select is only checked
// for an ordered subset of its lines.
TEST(SummarySql, ClosingsQuerySqlServer) {
  // The first select ends with "union", so primeira.size() is also the index where the second
  // select begins in the produced lines.
  const QStringList primeira =
      kCabecaMR + lines({"M05AK as NUM_REDUCAO_Z,", "CONVERT(FLOAT,M05AM) as VAL_GT_INICIAL,",
                         "CONVERT(FLOAT,M05AN) as VAL_GT_FINAL,",
                         "(CONVERT(FLOAT,M05AN) - CONVERT(FLOAT,M05AM)) as VAL_VENDA_BRUTA,",
                         "CONVERT(FLOAT,M05AO) as VAL_CANCELAMTO,", "CONVERT(FLOAT,M05AP) as VAL_DESCONTOS,",
                         "CONVERT(FLOAT,M05AS) as VAL_SUBSTITUICAO,", "CONVERT(FLOAT,M05AT) as VAL_ISENTO,",
                         "CONVERT(FLOAT,M05AU) as VAL_NAO_TRIBUTADO,", "1 as TB,", "M05BE as NUM_CRO",
                         "from ZAN_M05", "where", "LV = :LV", "union"});
  const QStringList texto = TextoZQryMR(sql::DbKind::SqlServer);
  // mid(0, n) takes the first n lines. Comparing lists rather than joined text also fails when a
  // line break is in the wrong place, and on failure the whole statement is printed.
  EXPECT_TRUE(texto.mid(0, primeira.size()) == primeira) << joined(texto).toStdString();
  // The second select, on ZAN_M051, writes some conversions without the blank before "as".
  EXPECT_TRUE(
      HasInOrder(texto.mid(primeira.size()),
                 kCabecaMR + lines({"CONVERT(FLOAT,M05AM)as VAL_GT_INICIAL,", "2 as TB,", "M05BE as NUM_CRO",
                                    "from ZAN_M051", "where", "LV = :LV", "order by", "M00AF"})));
  // The query must end on the sort column M00AF itself, so nothing may follow the order by.
  EXPECT_EQ(texto.last(), QStringLiteral("M00AF"));
}

// The Oracle form is compared whole, as one joined text. It uses CAST where SQL Server uses
// CONVERT, and it sorts by the alias DTA_LANCAMENTO rather than by M00AF.
TEST(SummarySql, ClosingsQueryOracle) {
  // The same nine conversions appear in both selects, so they are written once and concatenated
  // into the expected text twice.
  const QStringList conversoes =
      lines({"CAST(M05AK as INTEGER) as NUM_REDUCAO_Z,", "CAST(M05AM as FLOAT) as VAL_GT_INICIAL,",
             "CAST(M05AN as FLOAT) as VAL_GT_FINAL,",
             "CAST(CAST(M05AN AS FLOAT) - CAST(M05AM AS FLOAT) AS FLOAT) as VAL_VENDA_BRUTA,",
             "CAST(M05AO AS FLOAT) as VAL_CANCELAMTO,", "CAST(M05AP AS FLOAT) as VAL_DESCONTOS,",
             "CAST(M05AS AS FLOAT) as VAL_SUBSTITUICAO,", "CAST(M05AT AS FLOAT) as VAL_ISENTO,",
             "CAST(M05AU AS FLOAT) as VAL_NAO_TRIBUTADO,"});
  // TB is 1 for rows from ZAN_M05 and 2 for rows from ZAN_M051, so each row of the union can be
  // traced to its table.
  const QStringList esperado =
      kCabecaMR + conversoes +
      lines({"CAST(1 AS INT) as TB,", "M05BE as NUM_CRO", "from ZAN_M05", "where", "LV = :LV", "union"}) +
      kCabecaMR + conversoes +
      lines({"CAST(2 as INT) as TB,", "M05BE as NUM_CRO", "from ZAN_M051", "where", "LV = :LV", "order by",
             "DTA_LANCAMENTO"});
  EXPECT_EQ(joined(TextoZQryMR(sql::DbKind::Oracle)), joined(esperado));
}

// The expected insert is derived from the column list itself. The VALUES part is the same names,
// each with a colon in front, so the two halves cannot drift apart.
TEST(SummarySql, MapInsertNamesTheTwentySevenColumnsInOrder) {
  const QString colunas = QStringLiteral(
      "NUM_CRO, COD_LOJA, DTA_LANCAMENTO, NUM_PDV, NUM_REDUCAO_Z, COD_MR, NUM_CUP_INICIAL, NUM_CUP_FINAL, "
      "VAL_GT_INICIAL, VAL_GT_FINAL, VAL_VENDA_BRUTA, VAL_DESCONTOS, VAL_CANCELAMTO, VAL_SUBSTITUICAO, "
      "VAL_ISENTO, "
      "VAL_NAO_TRIBUT, VAL_BC_ICMS_0, VAL_BC_ICMS_1, VAL_BC_ICMS_2, VAL_BC_ICMS_3, VAL_BC_ICMS_4, "
      "VAL_BC_ICMS_5, "
      "VAL_BC_ICMS_6, VAL_BC_ICMS_7, VAL_BC_ICMS_8, VAL_BC_ICMS_9, VAL_IMPOSTO");
  QString parametros = colunas;
  // Example: "NUM_CRO, COD_LOJA" becomes "NUM_CRO, :COD_LOJA" after replace and ":NUM_CRO,
  // :COD_LOJA" after prepend. The first name has no ", " before it, which is why prepend is
  // needed.
  parametros.replace(QStringLiteral(", "), QStringLiteral(", :")).prepend(u':');
  EXPECT_EQ(ColunasMapa().size(), 27);
  // In the joined statement the column list and the parameter list each sit on their own line in
  // parentheses, with VALUES on a line between them.
  EXPECT_EQ(joined(TextoInsertMR()), QStringLiteral("INSERT INTO TAB_MR\n(") + colunas +
                                         QStringLiteral(")\nVALUES\n(") + parametros + u')');
}

// Each case pairs the lines a producer returns with the one text they must join to. The comparison
// is exact, spacing and letter case included.
TEST(SummarySql, FixedTexts) {
  struct Caso {
    const char* nome;
    QStringList linhas;
    const char* texto;
  };
  // The argument picks the table: 1 gives ZAN_M05 and 2 gives ZAN_M051, matching the TB values the
  // closings query returns for those tables.
  const Caso casos[] = {
      {"ZQryUpdFrtRtgMR", TextoZQryUpdFrtRtgMR(1),
       "update ZAN_M05 set LV = 1 where M00AC = :pdv and M00AF = :dataproc and M00ZA = :codloja"},
      {"ZQryUpdFrtRtgMR_ZAN_M051", TextoZQryUpdFrtRtgMR(2),
       "update ZAN_M051 set LV = 1 where M00AC = :pdv and M00AF = :dataproc and M00ZA = :codloja"},
      {"ZQryQuantNlido", TextoZQryQuantNlido(),
       "select coalesce(COUNT(*),0) as QUANT from ZAN_M00 where ZAN_M00.M00AF =:PDATA and ZAN_M00.M00AC "
       "=:PPDV and "
       "ZAN_M00.M00ZA =:PLOJA AND ZAN_m00.lv = 0"},
      {"ZQryTodosMR", TextoZQryTodosMR(),
       "SELECT M00ZA AS COD_LOJA, M00AF AS DTA_LANCAMENTO, M00AC AS NUM_PDV FROM ZAN_M45 WHERE M00AF =:pDate "
       "and "
       "M00ZA =:pLoja and M00AC =:pPDV GROUP BY M00ZA, M00AF, M00AC ORDER BY M00AF"},
      {"BuscaCodBCMR", TextoBuscaCodBCMR(),
       "SELECT DISTINCT\n TAB_TRIBUTACAO.COD_BC_MR\nFROM\n TAB_TRIBUTACAO\nWHERE\nTAB_TRIBUTACAO.VAL_ICMS = "
       ":VAL_ICMS\nAND\nTAB_TRIBUTACAO.COD_BC_MR IS NOT NULL"},
      {"QryPdvTruncaArredonda", TextoQryPdvTruncaArredonda(),
       "select tipo_decimal from   tab_pdv where  cod_loja    = :PCOD_LOJA and     cod_Pdvint = :PCOD_PDV"},
      {"QryImpostoItens", TextoQryImpostoItens(),
       "SELECT CAST(coalesce(sum(round (val_deb_icms_fisc,2)),0)  as FLOAT) as VAL_IMPOSTO FROM "
       "tab_produto_pdv "
       "WHERE DTA_SAIDA = :PDATA and num_pdv = :PPDV and COD_LOJA =:PLOJA and tipo_ind_3_11 = 0"},
  };
  for (const Caso& c : casos) {
    // All cases share one EXPECT, so the trace names the case that failed.
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(joined(c.linhas), QString::fromUtf8(c.texto));
  }
}

// The slots of a closing: ten rate/base pairs from ZAN_M06, then the same from ZAN_M061, each
// filtered by register, day and store.
TEST(SummarySql, RateSlotsReadTenPairsFromBothTables) {
  // Both kinds must read the same ten pairs. Only the first and last pairs, the two tables and
  // their filters are checked, in order, rather than every line.
  for (const sql::DbKind kind : {sql::DbKind::SqlServer, sql::DbKind::Oracle}) {
    const QStringList texto = TextoZQryMRTrib(kind);
    EXPECT_TRUE(
        HasInOrder(texto, {QStringLiteral("CAST(M06AJ AS FLOAT) as ALIQUOTA_0"),
                           QStringLiteral("CAST(M06AK AS FLOAT) as VAL_BC_0"),
                           QStringLiteral("CAST(M06BB AS FLOAT) as ALIQUOTA_9"),
                           QStringLiteral("CAST(M06BC AS FLOAT) as VAL_BC_9"), QStringLiteral("from ZAN_M06"),
                           QStringLiteral("where M00AC = :pdv and M00AF = :dataproc and M00ZA = :codloja"),
                           QStringLiteral("union"), QStringLiteral("from ZAN_M061"),
                           QStringLiteral("where M00AC = :pdv and M00AF = :dataproc and M00ZA = :codloja")}));
  }
  // Firebird gets no float casts, so its text must not contain "AS FLOAT" anywhere.
  EXPECT_TRUE(Lacks(TextoZQryMRTrib(sql::DbKind::Firebird), QStringLiteral("AS FLOAT")));
}

}  // namespace
}  // namespace pulso::posting
