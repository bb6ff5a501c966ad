// The statements prepared with the POS ones that do not depend on the Zanthus layout, and the
// readers' statements, checked text for text.
#include "pass/pos_sql_statements.h"

#include <gtest/gtest.h>

#include "pos_sql_fragments.h"

namespace pulso::pass::test {
namespace {

// Checks the text of the POS statements in pos_sql_statements that are built without a layout
// flag: some take no database kind, some take one, and one also takes a PDV and a store number.
// Most cases join the builder's lines and compare the result with exact expected text, so spacing,
// case and line breaks all count. The per-kind cases show which SQL dialect each kind gets:
// CONVERT/coalesce for SQL Server, CAST/nvl for Oracle. Table-driven cases use SCOPED_TRACE so a
// failure names the statement or kind that broke.
constexpr sql::DbKind kSS = kPosSqlServer;
constexpr sql::DbKind kOra = kPosOracle;

// Each of these builders takes no kind, so each case has one expected text, and the case name is
// traced so a mismatch points at its builder.
TEST(PosSqlStatements, FixedTexts) {
  struct Case {
    const char* name;
    QStringList lines;
    const char* text;
  };
  // Adjacent string literals are concatenated by the compiler, so where a literal is split does
  // not matter. The runs of spaces, as in "from   tab_controle_versao", are part of the expected
  // text.
  const Case cases[] = {
      {"SQLIBInsLogVda", buildSQLIBInsLogVda(),
       "INSERT INTO TAB_LOG_VENDA (COD_LOJA, DTA_VENDA, DES_OBSERVACAO) VALUES (:COD_LOJA, :DTA_VENDA, "
       ":DES_OBSERVACAO)"},
      {"SQLTrocaCliente", buildSQLTrocaCliente(),
       "update tab_troca_item_dev set lv = 1 WHERE lv = 0 AND cod_loja = :cod_loja AND cod_troca = "
       ":cod_troca AND "
       "cod_troca_item_dev = :cod_troca_item_dev"},
      {"SQLTrocaClienteCanc", buildSQLTrocaClienteCanc(),
       "update tab_troca_item_dev set lv = 2 WHERE lv = 1 AND cod_loja = :cod_loja AND cod_troca = "
       ":cod_troca AND "
       "cod_troca_item_dev = :cod_troca_item_dev"},
      {"SQLInsTrocaCliente", buildSQLInsTrocaCliente(),
       "INSERT INTO TAB_AJUSTE_ESTOQUE (COD_PRODUTO, COD_LOJA, COD_AJUSTE, QTD_AJUSTE, NUM_DOCUMENTO, "
       "MOTIVO, "
       "DTA_AJUSTE ) VALUES (:COD_PRODUTO, :COD_LOJA, :COD_AJUSTE, :QTD_AJUSTE, :NUM_DOCUMENTO, :MOTIVO, "
       ":DTA_AJUSTE )"},
      {"QryVersaoZanthus", buildQryVersaoZanthus(), "select num_versao_atual from   tab_controle_versao"},
      {"QryVerificaNFx", buildQryVerificaNFx(),
       "select M01BV AS NUM_CPF from Zan_M01 where M00AF = :Data_Mov and M00ZA = :CodLoja and M00AD = "
       ":NroCupom and "
       "M00AC = :Pdv"},
      {"QryBuscaCorresBancario", buildQryBuscaCorresBancario(),
       "SELECT M00ZA AS COD_LOJA, M00AC AS NUM_PDV, M00AF AS DATA_VENDA, M00AD AS NUM_CUPOM_FISCAL, M42AE AS "
       "NUM_FUNCAO, M42AK AS COD_OPERADOR, M42AN AS VALOR_PARCELA, M42AJ AS HORA FROM ZAN_M42 WHERE LV = 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected literals are ASCII, so fromLatin1 gives the same characters, and the comparison
    // is exact, down to case.
    EXPECT_EQ(joined(c.lines), QString::fromLatin1(c.text));
  }
}

// Builds the expected VALUES list from the column list itself, so the placeholders cannot drift
// from the columns they fill.
TEST(PosSqlStatements, CouponTenderInsertNamesEveryColumnOnce) {
  const QString columns = QStringLiteral(
      "COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, COD_OPERADOR, COD_CLIENTE, NUM_CPF_CNPJ, "
      "VAL_RECEBIDO, "
      "VAL_TROCO, COD_TIPO, HORA_MOV, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_LIQUIDO, NUM_DOCTO, COD_BANCO, "
      "COD_BARRA, "
      "NUM_PARCELA, QTD_PARCELA, COD_SUPERVISOR, NUM_NSU_SITEF, NUM_BIN_TEF, DTA_VENCIMENTO_CHEQUE, "
      "COD_VENDEDOR, "
      "NUM_CPF_NFX");
  QStringList params;
  // Splitting on ", " yields bare names, each prefixed with a colon, so "COD_LOJA" becomes
  // ":COD_LOJA".
  for (const QString& c : columns.split(QStringLiteral(", "))) params << u':' + c;
  // ASSERT rather than EXPECT: if the column text were edited and the split miscounted, the text
  // comparison below would be meaningless, so the test stops here. 25 is the number of names in
  // the list above.
  ASSERT_EQ(params.size(), 25);
  // The expected statement is three lines: the INSERT with its column list, "VALUES", and the
  // parenthesised placeholders.
  EXPECT_EQ(joined(buildQryInsereCupomFin()), QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (") +
                                                  columns + QStringLiteral(")\nVALUES\n(") +
                                                  params.join(QStringLiteral(", ")) + u')');
}

// Only the key condition changes with the kind. Oracle compares DES_TECLA_2, while SQL Server and
// Firebird compare DES_TECLA, and all three bind the same :DES_TECLA parameter.
TEST(PosSqlStatements, TenderEntityKeyColumnFollowsThePosKind) {
  // The shared prefix runs through the joins up to WHERE. The statement is then that prefix, the
  // kind's key line and the store filter line.
  const QString kEntidade = QStringLiteral(
      "SELECT TAB_ENTIDADE.COD_ENTIDADE, TAB_ENTIDADE.DES_ENTIDADE, TAB_ENTIDADE.FLG_PGTO_BCO, "
      "TAB_ENTIDADE.FLG_FINANC_LIQ, TAB_ENTIDADE.NUM_TIPO, TAB_ENTIDADE_LOJA.COD_CONDICAO, "
      "TAB_ENTIDADE_LOJA.NUM_CONDICAO, TAB_ENTIDADE.COD_CATEGORIA, TAB_ENTIDADE.COD_SUBCATEGORIA, "
      "TAB_ENTIDADE.COD_CATEGORIA_RECEB, TAB_ENTIDADE.COD_SUBCATEGORIA_RECEB, TAB_CONDICAO.DES_DEFINICAO, "
      "TAB_ENTIDADE_LOJA.FLG_SINTETICO, TAB_ENTIDADE.VAL_DESCONTO, TAB_ENTIDADE_LOJA.COD_BANCO, "
      "TAB_ENTIDADE_LOJA.DES_CC, TAB_ENTIDADE.FLG_CALC_VENCTO, TAB_ENTIDADE.FLG_QUIT_AUT, "
      "TAB_ENTIDADE_LOJA.DES_TECLA, "
      "TAB_ENTIDADE.DES_BANDEIRA, TAB_FORNECEDOR.DES_REDE_TEF, TAB_ENTIDADE_LOJA.COD_LOJA, "
      "TAB_ENTIDADE_LOJA.PER_TAXA, "
      "TAB_ENTIDADE_BIN.COD_BIN, TAB_ENTIDADE_LOJA.COD_FORNECEDOR, TAB_ENTIDADE_LOJA.NUM_DIA_BASE FROM "
      "TAB_ENTIDADE "
      "INNER JOIN TAB_ENTIDADE_LOJA ON (TAB_ENTIDADE_LOJA.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE) LEFT "
      "JOIN "
      "TAB_CONDICAO ON (TAB_CONDICAO.COD_CONDICAO = TAB_ENTIDADE_LOJA.COD_CONDICAO) LEFT JOIN TAB_FORNECEDOR "
      "ON "
      "(TAB_FORNECEDOR.COD_FORNECEDOR = TAB_ENTIDADE_LOJA.COD_FORNECEDOR) LEFT JOIN TAB_ENTIDADE_BIN ON "
      "(TAB_ENTIDADE_BIN.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE) WHERE");
  struct Case {
    sql::DbKind pos;
    const char* key;
  };
  const Case cases[] = {
      {kSS, "TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA"},
      {kOra, "TAB_ENTIDADE_LOJA.DES_TECLA_2 = :DES_TECLA"},
      {kPosFirebird, "TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindName(c.pos));
    const QStringList s = buildQryEntidade(c.pos);
    EXPECT_EQ(joined(s), kEntidade + u'\n' + QString::fromLatin1(c.key) +
                             QStringLiteral("\nAND TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA"));
  }
}

// Both SAT statements differ by kind only in their aggregate lines. The summary adds three totals,
// and the items statement sums price minus discount plus M43DJ with a null default.
TEST(PosSqlStatements, SatSummaryAndTaxTotalsPerKind) {
  // The head ends in a comma and so does each totals line, so the three lines read as one select
  // list once joined.
  const QString mrHead = QStringLiteral(
      "SELECT M00ZA AS COD_LOJA, M00AF AS DTA_LANCAMENTO, M00AC AS NUM_PDV, 0 AS NUM_REDUCAO_Z, MIN(M00AD) "
      "AS "
      "NUM_CUP_INICIAL, MAX(M00AD) AS NUM_CUP_FINAL, 0 AS VAL_GT_INICIAL, 0 AS VAL_GT_FINAL,");
  const QString mrTail = QStringLiteral(
      "0 AS VAL_SUBISTITUICAO, 0 AS VAL_ISENTO, 0 AS VAL_NAO_TRIBUTADO FROM ZAN_M45 WHERE M00AF = :pData AND "
      "M00ZA = "
      ":pLoja AND M00AC = :pPDV GROUP BY M00ZA, M00AF, M00AC ORDER BY M00AF");
  const QString itemsTail = QStringLiteral(
      "FROM ZAN_M43 WHERE M00AF = :DTA_LANCAMENTO AND M00ZA = :COD_LOJA AND M00AC = :NUM_PDV GROUP BY M43AJ");
  struct Case {
    sql::DbKind pos;
    const char* totals;
    const char* sold;
  };
  const Case cases[] = {
      {kSS,
       "CONVERT(FLOAT,SUM(M45AK + M45AM + M45AP)) AS VAL_VENDA_BRUTA, CONVERT(FLOAT,SUM(M45AP)) AS "
       "VAL_CANCELAMENTO, "
       "CONVERT(FLOAT,SUM(M45AM)) AS VAL_DESCONTOS,",
       "CONVERT(FLOAT, SUM((M43AP - M43AQ) + coalesce(M43DJ,0))) AS TOTAL_VENDIDO"},
      {kOra,
       "CAST(SUM(M45AK + M45AM + M45AP) as FLOAT) AS VAL_VENDA_BRUTA, CAST(SUM(M45AP) AS FLOAT) AS "
       "VAL_CANCELAMENTO, "
       "CAST(SUM(M45AM) AS FLOAT) AS VAL_DESCONTOS,",
       "CAST(SUM((M43AP - M43AQ) + nvl(M43DJ,0)) as FLOAT) AS TOTAL_VENDIDO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindName(c.pos));
    // Expected layout: head, the kind's totals line, then the tail with FROM, WHERE, GROUP BY and
    // ORDER BY.
    EXPECT_EQ(joined(buildZQryMRSat(c.pos)), mrHead + u'\n' + QString::fromLatin1(c.totals) + u'\n' + mrTail);
    EXPECT_EQ(joined(buildZQryItensSAT(c.pos)), QStringLiteral("SELECT M43AJ AS COD_TRIBUTACAO,\n") +
                                                    QString::fromLatin1(c.sold) + u'\n' + itemsTail);
  }
  // A kind without a form of its own gets the nvl form, as any kind but SQL Server does.
  EXPECT_TRUE(HasFragment(buildZQryItensSAT(sql::DbKind::None), QStringLiteral("nvl(M43DJ,0)")));
}

// The returned lines are compared as a list. In these cases a store or PDV filter appears only for
// a positive value: 0 and -1 add neither. When both appear, the store line comes before the PDV
// line, and the kind's serie_nfce line comes last.
TEST(PosSqlStatements, NfceRegisterCountScope) {
  struct Case {
    sql::DbKind pos;
    int pdv;
    int loja;
    QStringList lines;
  };
  // Every case starts with these three lines; the spacing inside them is part of the expected
  // text.
  const QStringList head{"select coalesce(COUNT(*),0) as QUANT", "from   tab_pdv",
                         "where    numero_nfce > 1"};
  const QString ss = QStringLiteral("and    coalesce(serie_nfce,0) > 0");
  const QString ora = QStringLiteral("and    NVL(serie_nfce,0) > 0");
  const QString loja = QStringLiteral("and      cod_loja =:pCod_Loja");
  const QString pdv = QStringLiteral("and    cod_pdv  =:pPdv");
  // For example, {kOra, 3, 5} expects the three head lines, then the store line, the PDV line and
  // the NVL line: six lines in all. Firebird gets the coalesce form, the same as SQL Server.
  const Case cases[] = {
      {kSS, 0, 0, head + QStringList{ss}},
      {kOra, 0, 0, head + QStringList{ora}},
      {kSS, 0, 5, head + QStringList{loja, ss}},
      {kSS, 3, 0, head + QStringList{pdv, ss}},
      {kOra, 3, 5, head + QStringList{loja, pdv, ora}},
      {kSS, -1, -1, head + QStringList{ss}},
      {kPosFirebird, 3, 5, head + QStringList{loja, pdv, ss}},
      {sql::DbKind::None, 0, 0, head},  // a kind without forms adds neither
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.pos)) + ", pdv " + std::to_string(c.pdv) + ", store " +
                 std::to_string(c.loja));
    // Comparing lists rather than joined text also checks where each line break falls.
    EXPECT_EQ(buildQryVerificaNfce(c.pos, c.pdv, c.loja), c.lines);
  }
}

}  // namespace
}  // namespace pulso::pass::test
