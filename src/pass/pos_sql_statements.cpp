/*
 * Builds the text of fixed ERP and POS statements as lists of lines, one element per line of SQL.
 * Statements whose wording differs by database kind take the kind and hand addForm three forms,
 * which every call here passes in SQL Server, Oracle, Firebird order. Parameters are named (:NAME)
 * and bound by the caller. buildQryVerificaNfce adds its store and register parameters only when
 * asked, so the caller must bind just those.
 */
#include "pass/pos_sql_statements.h"

namespace pulso::pass {

namespace {

// Converts a Latin-1 C string to QString for building statement lines.
QString L(const char* text) { return QString::fromLatin1(text); }

}  // namespace

QStringList buildSQLIBInsLogVda() {
  return {
      L("INSERT INTO TAB_LOG_VENDA (COD_LOJA, DTA_VENDA, DES_OBSERVACAO) VALUES (:COD_LOJA, :DTA_VENDA, "
        ":DES_OBSERVACAO)")};
}

QStringList buildSQLInsTrocaCliente() {
  return {L(
      "INSERT INTO TAB_AJUSTE_ESTOQUE (COD_PRODUTO, COD_LOJA, COD_AJUSTE, QTD_AJUSTE, NUM_DOCUMENTO, MOTIVO, "
      "DTA_AJUSTE ) VALUES (:COD_PRODUTO, :COD_LOJA, :COD_AJUSTE, :QTD_AJUSTE, :NUM_DOCUMENTO, :MOTIVO, "
      ":DTA_AJUSTE )")};
}

// Builds a three-line INSERT: the column list, VALUES, and the parenthesised parameter list.
QStringList buildQryInsereCupomFin() {
  // Column names are kept in one list, so the column list and the :NAME parameters come from the
  // same order and cannot drift apart: 25 columns, 25 parameters.
  const QStringList names{L("COD_LOJA"),
                          L("DTA_VENDA"),
                          L("NUM_CUPOM_FISCAL"),
                          L("NUM_PDV"),
                          L("COD_OPERADOR"),
                          L("COD_CLIENTE"),
                          L("NUM_CPF_CNPJ"),
                          L("VAL_RECEBIDO"),
                          L("VAL_TROCO"),
                          L("COD_TIPO"),
                          L("HORA_MOV"),
                          L("NUM_SEQ_FIN"),
                          L("COD_FINALIZADORA"),
                          L("VAL_LIQUIDO"),
                          L("NUM_DOCTO"),
                          L("COD_BANCO"),
                          L("COD_BARRA"),
                          L("NUM_PARCELA"),
                          L("QTD_PARCELA"),
                          L("COD_SUPERVISOR"),
                          L("NUM_NSU_SITEF"),
                          L("NUM_BIN_TEF"),
                          L("DTA_VENCIMENTO_CHEQUE"),
                          L("COD_VENDEDOR"),
                          L("NUM_CPF_NFX")};
  QStringList params;
  // Each name gets a colon prefix, so COD_LOJA becomes :COD_LOJA.
  for (const QString& n : names) params << u':' + n;
  return {L("INSERT INTO TAB_CUPOM_FINALIZADORA (") + names.join(L(", ")) + u')', L("VALUES"),
          u'(' + params.join(L(", ")) + u')'};
}

QStringList buildQryEntidade(sql::DbKind posKind) {
  QStringList s{
      L("SELECT TAB_ENTIDADE.COD_ENTIDADE, TAB_ENTIDADE.DES_ENTIDADE, TAB_ENTIDADE.FLG_PGTO_BCO, "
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
        "TAB_CONDICAO ON (TAB_CONDICAO.COD_CONDICAO = TAB_ENTIDADE_LOJA.COD_CONDICAO) LEFT JOIN "
        "TAB_FORNECEDOR ON "
        "(TAB_FORNECEDOR.COD_FORNECEDOR = TAB_ENTIDADE_LOJA.COD_FORNECEDOR) LEFT JOIN TAB_ENTIDADE_BIN ON "
        "(TAB_ENTIDADE_BIN.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE) WHERE")};
  // The key column depends on the POS kind (DES_TECLA_2 only for Oracle), but every form binds the
  // same :DES_TECLA parameter. The first line ends in WHERE, so this condition must come right
  // after it.
  addForm(s, posKind, L("TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA"),
          L("TAB_ENTIDADE_LOJA.DES_TECLA_2 = :DES_TECLA"), L("TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA"));
  // Restricts the match to one store's tender settings.
  s << L("AND TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA");
  return s;
}

// Marks one returned item: lv goes from 0 to 1 only for rows still at 0, so a second run updates
// nothing.
QStringList buildSQLTrocaCliente() {
  return {L(
      "update tab_troca_item_dev set lv = 1 WHERE lv = 0 AND cod_loja = :cod_loja AND cod_troca = :cod_troca "
      "AND cod_troca_item_dev = :cod_troca_item_dev")};
}

// Cancels the mark: lv goes from 1 to 2 only for rows at 1; a row never marked (lv 0) is left as
// it is.
QStringList buildSQLTrocaClienteCanc() {
  return {L(
      "update tab_troca_item_dev set lv = 2 WHERE lv = 1 AND cod_loja = :cod_loja AND cod_troca = :cod_troca "
      "AND cod_troca_item_dev = :cod_troca_item_dev")};
}

// One summary row per date, store and register from ZAN_M45. The first and last coupon numbers
// come from MIN and MAX of M00AD; the Z-reduction and grand-total columns are fixed zeros.
QStringList buildZQryMRSat(sql::DbKind posKind) {
  QStringList s{
      L("SELECT M00ZA AS COD_LOJA, M00AF AS DTA_LANCAMENTO, M00AC AS NUM_PDV, 0 AS NUM_REDUCAO_Z, "
        "MIN(M00AD) AS NUM_CUP_INICIAL, MAX(M00AD) AS NUM_CUP_FINAL, 0 AS VAL_GT_INICIAL, 0 AS "
        "VAL_GT_FINAL,")};
  // Gross sales add M45AK, M45AM and M45AP; for example 90, 5 and 5 give VAL_VENDA_BRUTA 100,
  // VAL_CANCELAMENTO 5 and VAL_DESCONTOS 5. Only the float conversion differs per kind.
  addForm(
      s, posKind,
      L("CONVERT(FLOAT,SUM(M45AK + M45AM + M45AP)) AS VAL_VENDA_BRUTA, CONVERT(FLOAT,SUM(M45AP)) AS "
        "VAL_CANCELAMENTO, CONVERT(FLOAT,SUM(M45AM)) AS VAL_DESCONTOS,"),
      L("CAST(SUM(M45AK + M45AM + M45AP) as FLOAT) AS VAL_VENDA_BRUTA, CAST(SUM(M45AP) AS FLOAT) AS "
        "VAL_CANCELAMENTO, CAST(SUM(M45AM) AS FLOAT) AS VAL_DESCONTOS,"),
      L("CAST(SUM(M45AK + M45AM + M45AP) AS DOUBLE PRECISION) AS VAL_VENDA_BRUTA, CAST(SUM(M45AP) AS DOUBLE "
        "PRECISION) AS VAL_CANCELAMENTO, CAST(SUM(M45AM) AS DOUBLE PRECISION) AS VAL_DESCONTOS,"));
  // GROUP BY lists exactly the three non-aggregated key columns, which the WHERE already fixes to
  // one value each.
  s << L(
      "0 AS VAL_SUBISTITUICAO, 0 AS VAL_ISENTO, 0 AS VAL_NAO_TRIBUTADO FROM ZAN_M45 WHERE M00AF = :pData AND "
      "M00ZA = :pLoja AND M00AC = :pPDV GROUP BY M00ZA, M00AF, M00AC ORDER BY M00AF");
  return s;
}

// Totals one register's items per tax code (M43AJ) for one date and store.
QStringList buildZQryItensSAT(sql::DbKind posKind) {
  QStringList s{L("SELECT M43AJ AS COD_TRIBUTACAO,")};
  // The net per line is M43AP minus M43AQ plus M43DJ, with a null M43DJ counted as 0: 50 - 5 +
  // null gives 45.
  if (posKind == kPosSqlServer) {
    s << L("CONVERT(FLOAT, SUM((M43AP - M43AQ) + coalesce(M43DJ,0))) AS TOTAL_VENDIDO");
  } else if (posKind == kPosFirebird) {
    s << L("CAST(SUM((M43AP - M43AQ) + coalesce(M43DJ,0)) AS DOUBLE PRECISION) AS TOTAL_VENDIDO");
  } else {
    // Any kind other than SQL Server and Firebird gets the nvl form.
    s << L("CAST(SUM((M43AP - M43AQ) + nvl(M43DJ,0)) as FLOAT) AS TOTAL_VENDIDO");
  }
  s << L(
      "FROM ZAN_M43 WHERE M00AF = :DTA_LANCAMENTO AND M00ZA = :COD_LOJA AND M00AC = :NUM_PDV GROUP BY M43AJ");
  return s;
}

// Reads the CPF on one coupon's ZAN_M01 row, keyed by date, store, coupon and register.
QStringList buildQryVerificaNFx() {
  return {
      L("select M01BV AS NUM_CPF from Zan_M01 where M00AF = :Data_Mov and M00ZA = :CodLoja and M00AD = "
        ":NroCupom "
        "and M00AC = :Pdv")};
}

// Returns every ZAN_M42 row still at LV 0, with no other filter.
QStringList buildQryBuscaCorresBancario() {
  return {L(
      "SELECT M00ZA AS COD_LOJA, M00AC AS NUM_PDV, M00AF AS DATA_VENDA, M00AD AS NUM_CUPOM_FISCAL, M42AE AS "
      "NUM_FUNCAO, M42AK AS COD_OPERADOR, M42AN AS VALOR_PARCELA, M42AJ AS HORA FROM ZAN_M42 WHERE LV = 0")};
}

QStringList buildQryVersaoZanthus() { return {L("select num_versao_atual from   tab_controle_versao")}; }

QStringList buildQryVerificaNfce(sql::DbKind posKind, int pPdv, int pLoja) {
  // Counts only registers whose numero_nfce is above 1. COUNT(*) already yields 0 when no row
  // matches.
  QStringList s{L("select coalesce(COUNT(*),0) as QUANT"), L("from   tab_pdv"),
                L("where    numero_nfce > 1")};
  // A value of 0 or below adds no filter. For example, pLoja 3 and pPdv 0 add only the store line,
  // so only :pCod_Loja is bound.
  if (pLoja >= 1) s << L("and      cod_loja =:pCod_Loja");
  if (pPdv >= 1) s << L("and    cod_pdv  =:pPdv");
  // A null series counts as 0 and so never passes the test.
  addForm(s, posKind, L("and    coalesce(serie_nfce,0) > 0"), L("and    NVL(serie_nfce,0) > 0"),
          L("and    coalesce(serie_nfce,0) > 0"));
  return s;
}

}  // namespace pulso::pass
