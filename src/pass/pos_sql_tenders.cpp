/*
 * Builds the tender (payment) queries of a coupon for a POS database, as lists of SQL lines worded
 * for the POS kind. pick chooses one of three kind-specific expressions. addColumn appends "expr
 * AS alias," lines and drops any expression left empty, and the GROUP BY lists drop empty entries
 * the same way. addSelFincM02 and addSelFincM04 emit grouped selects with the same aliases in the
 * same order, so buildQrySelFinc can wrap them, joined by UNION in the new layout, and filter to
 * one coupon. The coupon-tender queries split each coupon's received amount and change per tender,
 * moving change paid on separate lines onto the largest received line.
 */
#include "pass/pos_sql_tenders.h"

#include <iterator>

namespace pulso::pass {

namespace {

// Converts a Latin-1 C string to QString.
QString L(const char* text) { return QString::fromLatin1(text); }

// Kind-dependent expressions; an empty result (a POS kind without forms) drops the line.
QString pick(sql::DbKind posKind, const QString& sqlServer, const QString& oracle, const QString& firebird) {
  switch (posKind) {
    case kPosSqlServer:
      return sqlServer;
    case kPosOracle:
      return oracle;
    case kPosFirebird:
      return firebird;
    default:
      return {};
  }
}

// Renders an expression as text in the kind's syntax: asText(kPosOracle, "ZAN_M02.M02BI") gives
// TO_CHAR(ZAN_M02.M02BI).
QString asText(sql::DbKind k, const QString& expr) {
  return pick(k, QStringLiteral("convert(VARCHAR,%1)").arg(expr), QStringLiteral("TO_CHAR(%1)").arg(expr),
              QStringLiteral("CAST(%1 AS VARCHAR(20))").arg(expr));
}

// Renders an expression as a float: convert(FLOAT,...) on SQL Server, cast(... as float) on
// Oracle, and CAST(... AS DOUBLE PRECISION) on Firebird.
QString asFloat(sql::DbKind k, const QString& expr) {
  return pick(k, QStringLiteral("convert(FLOAT,%1)").arg(expr), QStringLiteral("cast(%1 as float)").arg(expr),
              QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(expr));
}

// Appends one select-list line: ZAN_M02.M00AF with DATAPROC gives "ZAN_M02.M00AF AS DATAPROC,".
// The trailing comma is left off only when last is set, because the FROM line follows the last
// column.
void addColumn(QStringList& s, const QString& expr, const QString& alias, bool last = false) {
  // An empty expression comes from pick for a kind without forms; skipping it avoids a bare "AS
  // alias" line.
  if (expr.isEmpty()) return;
  s << expr + QStringLiteral(" AS ") + alias + (last ? QString() : QStringLiteral(","));
}

// Firebird reads only the coupon's rows inside each grouped select instead of grouping the
// whole table and filtering afterwards; the rows that come out are the same.
QString firebirdCouponFilter(const QString& table, const QString& dateParam) {
  // Example: ZAN_M02 and dATAPROC give "ZAN_M02.M00AD = :NUM_CUPOM AND ... ZAN_M02.M00AF =
  // :dATAPROC", the same parameter names that the outer WHERE of buildQrySelFinc uses.
  return QStringLiteral(
             "%1.M00AD = :NUM_CUPOM AND %1.M00AC = :NUM_PDV AND %1.M00ZA = :COD_LOJA AND %1.M00AF = :%2")
      .arg(table, dateParam);
}

// Joins a ZAN_M04 line to its ZAN_M00 header on six keys: date, store, register, M00_CRO, coupon
// and M00_TRN. Used by addSelFincM04 and buildQrySelFinc2.
const char* kM04JoinM00 =
    "ZAN_M04.M00AF = ZAN_M00.M00AF AND ZAN_M04.M00ZA = ZAN_M00.M00ZA AND ZAN_M04.M00AC = ZAN_M00.M00AC AND "
    "ZAN_M04.M00_CRO = ZAN_M00.M00_CRO AND ZAN_M04.M00AD = ZAN_M00.M00AD AND ZAN_M04.M00_TRN = "
    "ZAN_M00.M00_TRN";

// Emits a grouped select of ZAN_M02 tender lines. Except on Firebird it covers every coupon, and
// the caller's outer WHERE picks one.
void addSelFincM02(QStringList& s, sql::DbKind k) {
  const bool fb = k == kPosFirebird;
  // SQL Server spells the store column with the dbo schema, and the same string goes into GROUP BY
  // so the grouped expression matches the selected one.
  const QString loja = k == kPosSqlServer ? L("dbo.Zan_M02.M00ZA") : L("ZAN_M02.M00ZA");
  auto c = [](const char* col) { return L("ZAN_M02.") + L(col); };
  s << L("SELECT");
  addColumn(s, c("M00AF"), L("DATAPROC"));
  addColumn(s, loja, L("COD_LOJA"));
  addColumn(s, c("M00AC"), L("NUM_PDV"));
  addColumn(s, c("M00AD"), L("NUM_CUPOM"));
  addColumn(s, c("M02AB"), L("NUM_REGISTRO"));
  addColumn(s, c("M02AI"), L("COD_FINALIZADORA"));
  // Per group, received minus change: M02AK 50 and M02AL 10 give VAL_RECEB_FIN 40.
  addColumn(s,
            pick(k, L("sum (convert(FLOAT,ZAN_M02.M02AK - ZAN_M02.M02AL))"),
                 L("cast(sum (ZAN_M02.M02AK - ZAN_M02.M02AL) as float)"),
                 L("CAST(sum (ZAN_M02.M02AK - ZAN_M02.M02AL) AS DOUBLE PRECISION)")),
            L("VAL_RECEB_FIN"));
  addColumn(s, asText(k, c("M02BI")), L("NUM_CPFCGC_CHEQ"));
  addColumn(s, asText(k, c("M02BZ")), L("NUM_CONTA"));
  addColumn(s, asText(k, c("M02BL")), L("NUM_CHEQUE"));
  addColumn(s, asFloat(k, c("M02AK")), L("VAL_RECEBIDO"));
  addColumn(s, asFloat(k, c("M02AL")), L("VAL_TROCO"));
  // Columns passed through unchanged. Their alias order must stay identical to addSelFincM04,
  // because UNION pairs columns by position.
  const char* plain[][2] = {{"M02AM", "COD_CLIENTE"},
                            {"M02AP", "NUM_DOC"},
                            {"M02AW", "HORA_MOV"},
                            {"M02BP", "REDE_SITEF"},
                            {"M02AZB", "BAND_SITEF"},
                            {"M02BA", "AUTOR_SITEF"},
                            {"M02BBA", "NUM_PARC_SITEF"},
                            {"M02BBC", "NUM_BIM_SITEF"},
                            {"M02BN", "NUM_AUT_SITEF"},
                            {"M02BR", "COD_ESTAB_SITEF"},
                            {"M02BX", "COD_TRANS_SITEF"},
                            {"M02BJ", "NUM_BANCO"},
                            {"M02BK", "NUM_AGENCIA"},
                            {"M02BO", "NUM_CMC7"},
                            {"M02AS", "DATADEP"},
                            {"M02AE", "NUM_FUNCAO"},
                            {"M02AT", "NUM_DOC_2"},
                            {"M02AH", "COD_OPERADOR"},
                            {"M02AR", "COD_SUPERVISOR"},
                            {"M02ZC", "SEQUENCIAL"},
                            {"M02BD", "COD_PLANO"},
                            {"M02BM", "NUM_NSU_HOST"},
                            {"M02CE", "COD_ADMINISTRADORA_TEF"},
                            {"M02AP", "NUM_BANCO_TEF"},
                            {"M02AU", "NUM_CHEQUE_TEF"}};
  const int n = int(std::size(plain));
  // Only the final pair gets no comma, so the FROM line can follow it.
  for (int i = 0; i < n; ++i) addColumn(s, c(plain[i][0]), L(plain[i][1]), i == n - 1);
  if (fb) {
    // Firebird filters to the coupon inside the select, before grouping.
    s << L("FROM ZAN_M02 WHERE ") + firebirdCouponFilter(L("ZAN_M02"), L("dATAPROC")) + L(" GROUP BY");
  } else {
    s << L("FROM ZAN_M02 GROUP BY");
  }
  // Every column that is not summed, in the select's own spelling (Firebird groups the plain
  // columns; its conversions of them follow).
  QStringList g{c("M02ZC"), c("M00AF"),  loja,        c("M00AC"), c("M00AD"), c("M02AB"),
                c("M02AI"), c("M02AM"),  c("M02AP"),  c("M02AW"), c("M02BP"), c("M02AZB"),
                c("M02BA"), c("M02BBA"), c("M02BBC"), c("M02BN"), c("M02BR"), c("M02BX")};
  // Non-Firebird kinds group by the converted expressions exactly as selected; Firebird groups the
  // raw columns.
  if (fb) {
    g << c("M02BI") << c("M02BZ") << c("M02BL") << c("M02AK") << c("M02AL");
  } else {
    g << asText(k, c("M02BI")) << asText(k, c("M02BZ")) << asText(k, c("M02BL")) << asFloat(k, c("M02AK"))
      << asFloat(k, c("M02AL"));
  }
  g << c("M02BJ") << c("M02BK") << c("M02BO") << c("M02AS") << c("M02AE") << c("M02AT") << c("M02AH")
    << c("M02AR") << c("M02ZC") << c("M02BD") << c("M02BM") << c("M02CE") << c("M02AP") << c("M02AU");
  // Drops entries that pick left empty, so the join puts no empty items between commas.
  g.removeAll(QString());
  s << g.join(QStringLiteral(", "));
}

// Same shape as addSelFincM02, over ZAN_M04 joined to ZAN_M00, and only for lines whose M04AE is
// 1506 or 1509.
void addSelFincM04(QStringList& s, sql::DbKind k) {
  const bool fb = k == kPosFirebird;
  auto c = [](const char* col) { return L("ZAN_M04.") + L(col); };
  s << L("SELECT");
  addColumn(s, c("M00AF"), L("DATAPROC"));
  addColumn(s, c("M00ZA"), L("COD_LOJA"));
  addColumn(s, c("M00AC"), L("NUM_PDV"));
  addColumn(s, c("M00AD"), L("NUM_CUPOM"));
  addColumn(s, c("M04AB"), L("NUM_REGISTRO"));
  addColumn(s, c("M04AI"), L("COD_FINALIZADORA"));
  // Here the sum is M04AK alone; no change is subtracted.
  addColumn(s,
            pick(k, L("sum (convert(FLOAT,ZAN_M04.M04AK))"), L("CAST(sum(ZAN_M04.M04AK) as float)"),
                 L("CAST(sum(ZAN_M04.M04AK) AS DOUBLE PRECISION)")),
            L("VAL_RECEB_FIN"));
  addColumn(s, asText(k, c("M04BI")), L("NUM_CPFCGC_CHEQ"));
  addColumn(s, asText(k, c("M04BZ")), L("NUM_CONTA"));
  addColumn(s, asText(k, c("M04BL")), L("NUM_CHEQUE"));
  addColumn(s, asFloat(k, c("M04AK")), L("VAL_RECEBIDO"));
  // SQL Server selects M04AW unconverted, while the other kinds convert it; M04AW is grouped raw
  // further down.
  addColumn(s, k == kPosSqlServer ? c("M04AW") : asFloat(k, c("M04AW")), L("VAL_TROCO"));
  const char* plain[][2] = {{"M04AL", "COD_CLIENTE"},
                            {"M04AP", "NUM_DOC"},
                            {"M04AG", "HORA_MOV"},
                            {"M04BP", "REDE_SITEF"},
                            {"M04AZB", "BAND_SITEF"},
                            {"M04BA", "AUTOR_SITEF"},
                            {"M04BBA", "NUM_PARC_SITEF"},
                            {"M04BBC", "NUM_BIM_SITEF"},
                            {"M04BN", "NUM_AUT_SITEF"},
                            {"M04BR", "COD_ESTAB_SITEF"},
                            {"M04BX", "COD_TRANS_SITEF"},
                            {"M04BJ", "NUM_BANCO"},
                            {"M04BK", "NUM_AGENCIA"},
                            {"M04BO", "NUM_CMC7"},
                            {"M04AR", "DATADEP"},
                            {"M04AE", "NUM_FUNCAO"},
                            {"M04AT", "NUM_DOC_2"},
                            {"M04AH", "COD_OPERADOR"},
                            {"M04AQ", "COD_SUPERVISOR"},
                            {"M04ZC", "SEQUENCIAL"},
                            {"M04BD", "COD_PLANO"},
                            {"M04BM", "NUM_NSU_HOST"},
                            {"M04CH", "COD_ADMINISTRADORA_TEF"},
                            {"M04AO", "NUM_BANCO_TEF"},
                            {"M04AT", "NUM_CHEQUE_TEF"}};
  const int n = int(std::size(plain));
  for (int i = 0; i < n; ++i) addColumn(s, c(plain[i][0]), L(plain[i][1]), i == n - 1);
  // The WHERE is always present, so the Firebird coupon filter is joined to it with AND.
  s << L("FROM ZAN_M04 INNER JOIN ZAN_M00 ON ( ") + L(kM04JoinM00) +
           L(") WHERE (ZAN_M04.M04AE = 1506 OR ZAN_M04.M04AE = 1509)");
  if (fb) s << L("AND ") + firebirdCouponFilter(L("ZAN_M04"), L("dATAPROC"));
  s << L("GROUP BY");
  // The plain keys come first, then the text and float fields: raw for Firebird, converted as
  // selected for the others.
  QStringList g{c("M00AF"), c("M00ZA"), c("M00AC"), c("M00AD"), c("M04AB"), c("M04AI")};
  if (fb) {
    g << c("M04BI") << c("M04BZ") << c("M04BL") << c("M04AK");
  } else {
    g << asText(k, c("M04BI")) << asText(k, c("M04BZ")) << asText(k, c("M04BL")) << asFloat(k, c("M04AK"));
  }
  g << c("M04AL") << c("M04AP") << c("M04AG") << c("M04BP") << c("M04AZB") << c("M04BA") << c("M04BBA")
    << c("M04BBC") << c("M04BN") << c("M04BR") << c("M04BX") << c("M04BJ") << c("M04BK") << c("M04BO")
    << c("M04AR") << c("M04AE") << c("M04AW") << c("M04AT") << c("M04AH") << c("M04AQ") << c("M04ZC")
    << c("M04BD") << c("M04BM") << c("M04CH") << c("M04AO") << c("M04AT");
  g.removeAll(QString());
  s << g.join(QStringLiteral(", "));
}

// Outer column list shared by the two coupon-tender queries. It ends with a comma because
// kind-dependent columns follow.
const char* kTenderOuterColumns =
    "SELECT DATAPROC, COD_LOJA, NUM_PDV, NUM_CUPOM, COD_FINALIZADORA, COD_CLIENTE, HORA_MOV, "
    "NUM_CPFCGC_CHEQ, "
    "NUM_FUNCAO, VAL_RECEBIDO, COD_OPERADOR, SEQUENCIAL, NUM_CHEQUE, NUM_BANCO, NUM_CMC7, COD_SUPERVISOR, "
    "NUM_NSU_SITEF, NUM_BIN_SITEF, DTA_VENCIMENTO_CHEQUE, NUM_BANCO_TEF, NUM_CHEQUE_TEF,";

}  // namespace

// Returns one coupon's tender lines: ZAN_M02 always, plus ZAN_M04 through UNION in the new layout.
// Outside Firebird the inner selects group every coupon, and the outer WHERE keeps the one named
// by NUM_CUPOM, NUM_PDV, COD_LOJA and dATAPROC.
QStringList buildQrySelFinc(const PosSqlVariant& v) {
  const sql::DbKind k = v.posKind;
  QStringList s;
  s << L(
      "SELECT DATAPROC, COD_LOJA, NUM_PDV, NUM_CUPOM, NUM_REGISTRO, COD_FINALIZADORA, VAL_RECEB_FIN, "
      "COD_CLIENTE, "
      "NUM_DOC, HORA_MOV, REDE_SITEF, BAND_SITEF, AUTOR_SITEF, NUM_PARC_SITEF, NUM_BIM_SITEF, NUM_AUT_SITEF, "
      "COD_ESTAB_SITEF,");
  // Only Oracle casts COD_TRANS_SITEF to INTEGER.
  addForm(s, k, L("COD_TRANS_SITEF,"), L("CAST(COD_TRANS_SITEF AS INTEGER) AS COD_TRANS_SITEF,"),
          L("COD_TRANS_SITEF,"));
  s << L(
      "NUM_CPFCGC_CHEQ, NUM_BANCO, NUM_AGENCIA, NUM_CONTA, NUM_CHEQUE, NUM_CMC7, DATADEP, NUM_FUNCAO, "
      "VAL_TROCO, "
      "VAL_RECEBIDO, NUM_DOC_2, COD_OPERADOR, COD_SUPERVISOR, SEQUENCIAL, COD_PLANO, NUM_NSU_HOST, "
      "COD_ADMINISTRADORA_TEF, NUM_BANCO_TEF, NUM_CHEQUE_TEF FROM(");
  addSelFincM02(s, k);
  // UNION also drops rows that are identical across both selects.
  if (v.newLayout) {
    s << L("UNION");
    addSelFincM04(s, k);
  }
  s << L(")");
  // SQL Server and Firebird name the derived table. Oracle rejects AS before a table alias, so it
  // gets none.
  if (k == kPosSqlServer || k == kPosFirebird) s << L(" AS FINCANCEIRO");
  s << L(
      "WHERE NUM_CUPOM = :NUM_CUPOM AND NUM_PDV = :NUM_PDV AND COD_LOJA = :COD_LOJA AND dATAPROC = "
      ":dATAPROC");
  return s;
}

// Returns one coupon's ZAN_M04 tender lines, matched through the ZAN_M00 header keys with
// :DataProc, with no UNION and no layout check.
QStringList buildQrySelFinc2(const PosSqlVariant& v) {
  const sql::DbKind k = v.posKind;
  QStringList s;
  s << L(
      "SELECT ZAN_M04.M00AF AS DATAPROC, ZAN_M04.M00ZA AS COD_LOJA, ZAN_M04.M00AC AS NUM_PDV, ZAN_M04.M00AD "
      "AS "
      "NUM_CUPOM, ZAN_M04.M04AB AS NUM_REGISTRO, ZAN_M04.M04AI AS COD_FINALIZADORA,");
  // Sums M04AK and converts the change and the two text fields per kind.
  addForm(s, k,
          L("sum (convert(FLOAT,ZAN_M04.M04AK)) AS VAL_RECEB_FIN, convert(FLOAT,ZAN_M04.M04AW) AS VAL_TROCO, "
            "convert "
            "(VARCHAR,ZAN_M04.M04BI) AS NUM_CPFCGC_CHEQ, convert (VARCHAR,ZAN_M04.M04BL) AS NUM_CHEQUE,"),
          L("CAST(sum(ZAN_M04.M04AK) AS FLOAT) AS VAL_RECEB_FIN, CAST(ZAN_M04.M04AW as FLOAT) AS VAL_TROCO, "
            "TO_CHAR(ZAN_M04.M04BI) AS NUM_CPFCGC_CHEQ, TO_CHAR(ZAN_M04.M04BL) AS NUM_CHEQUE,"),
          L("CAST(sum(ZAN_M04.M04AK) AS DOUBLE PRECISION) AS VAL_RECEB_FIN, CAST(ZAN_M04.M04AW AS DOUBLE "
            "PRECISION) "
            "AS VAL_TROCO, CAST(ZAN_M04.M04BI AS VARCHAR(20)) AS NUM_CPFCGC_CHEQ, CAST(ZAN_M04.M04BL AS "
            "VARCHAR(20)) "
            "AS NUM_CHEQUE,"));
  s << L(
      "ZAN_M04.M04AM AS SIT_RETORN, ZAN_M04.M04AP AS NUM_DOC, ZAN_M04.M04AG AS HORA_MOV, ZAN_M04.M04AZB AS "
      "BAND_SITEF, ZAN_M04.M04BA AS AUTOR_SITEF, ZAN_M04.M04BBA AS NUM_PARC_SITEF, Zan_M04.M04BBC AS "
      "NUM_BIM_SITEF, "
      "Zan_M04.M04BN AS NUM_AUT_SITEF, Zan_M04.M04BR AS COD_ESTAB_SITEF, Zan_M04.M04BX AS COD_TRANS_SITEF, "
      "ZAN_M04.M04BJ AS NUM_BANCO, ZAN_M04.M04BK AS NUM_AGENCIA, ZAN_M04.M04BO AS NUM_CMC7, ZAN_M04.M04AE AS "
      "NUM_FUNCAO, ZAN_M04.M04AH AS COD_OPERADOR, Zan_M04.M04AL AS COD_CLIENTE, Zan_M04.M04AR AS DATADEP, "
      "Zan_M04.M04AV AS NUM_CUPOM_ESTORNO, ZAN_M04.M04BM AS NUM_NSU_HOST, ZAN_M04.M04CE AS "
      "COD_ADMINISTRADORA_TEF, "
      "ZAN_M04.M04BP AS REDE_SITEF, ZAN_M04.M04AO AS NUM_BANCO_TEF, ZAN_M04.M04AT AS NUM_CHEQUE_TEF, "
      "ZAN_M04.M04ZC "
      "AS SEQUENCIAL FROM ZAN_M04 INNER JOIN ZAN_M00 ON (");
  s << L(" ") + L(kM04JoinM00);
  s << L(
      ") WHERE ZAN_M00.M00AD = :NUM_CUPOM AND ZAN_M00.M00AC = :NUM_PDV AND ZAN_M00.M00ZA = :COD_LOJA AND "
      "ZAN_M00.M00AF = :DataProc GROUP BY");
  // Every selected column that is not summed is grouped. M04AW is grouped raw even though it is
  // selected converted.
  QStringList g{L("ZAN_M04.M00AF"), L("ZAN_M04.M00ZA"), L("ZAN_M04.M00AC"), L("ZAN_M04.M00AD"),
                L("ZAN_M04.M04AB"), L("ZAN_M04.M04AI"), L("ZAN_M04.M04AW")};
  // Firebird groups the raw M04BI and M04BL while selecting them cast to VARCHAR(20).
  g << pick(k, L("convert (VARCHAR,ZAN_M04.M04BI)"), L("TO_CHAR(ZAN_M04.M04BI)"), L("ZAN_M04.M04BI"));
  g << pick(k, L("convert (VARCHAR,ZAN_M04.M04BL)"), L("TO_CHAR(ZAN_M04.M04BL)"), L("ZAN_M04.M04BL"));
  for (const char* col : {"M04AM", "M04AP", "M04AG", "M04AZB", "M04BA", "M04BBA", "M04BBC", "M04BN",
                          "M04BR", "M04BX", "M04BJ", "M04BK",  "M04BO", "M04AE",  "M04AH",  "M04AL",
                          "M04AR", "M04AV", "M04BM", "M04CE",  "M04BP", "M04AO",  "M04AT",  "M04ZC"}) {
    g << L("ZAN_M04.") + L(col);
  }
  // Drops entries that pick left empty.
  g.removeAll(QString());
  s << g.join(QStringLiteral(", "));
  return s;
}

// Returns the received amount and change per tender of one coupon, from its ZAN_M04 lines with
// M04AK above 0. Change paid out as negative lines (M04AW 0, M04AE other than 148) is summed in
// TB_TROCO and joined on the coupon keys.
QStringList buildQryCupomFinalizadorasNF(const PosSqlVariant& v) {
  const sql::DbKind k = v.posKind;
  QStringList s;
  s << L(kTenderOuterColumns);
  // When no change line matched, the row falls back to its own tender code.
  addForm(
      s, k,
      L("(case when COD_FINALIZADORA_TROCO is null then COD_FINALIZADORA else COD_FINALIZADORA_TROCO end "
        ")COD_FINALIZADORA_TROCO,"),
      L("CAST((case when COD_FINALIZADORA_TROCO is null then COD_FINALIZADORA else COD_FINALIZADORA_TROCO "
        "end) AS "
        "INTEGER) COD_FINALIZADORA_TROCO,"),
      L("(case when COD_FINALIZADORA_TROCO is null then COD_FINALIZADORA else COD_FINALIZADORA_TROCO end) AS "
        "COD_FINALIZADORA_TROCO,"));
  // NUM_SEQ 1 is the line with the largest M04AK, and only that line carries the separate change
  // on top of its own.
  addForm(s, k, L("(CASE WHEN NUM_SEQ = 1 THEN VAL_TROCO_FIN + VAL_TROCO ELSE VAL_TROCO END) AS VAL_TROCO,"),
          L("CAST((CASE WHEN NUM_SEQ = 1 THEN VAL_TROCO_FIN + VAL_TROCO ELSE VAL_TROCO END) AS FLOAT) AS "
            "VAL_TROCO,"),
          L("(CASE WHEN NUM_SEQ = 1 THEN VAL_TROCO_FIN + VAL_TROCO ELSE VAL_TROCO END) AS VAL_TROCO,"));
  // Worked case: lines of 100 and 30 plus one change line of -20 (M04AW 0). The 100 line gets
  // VAL_RECEBIDO_FIN 100-0-20 = 80 and NUM_SEQ 1, so VAL_RECEB_FIN is 80 and VAL_TROCO is 20. The
  // 30 line gets NUM_SEQ 2, so VAL_RECEB_FIN is 30-0 = 30 and VAL_TROCO is 0.
  addForm(
      s, k,
      L("(CASE WHEN NUM_SEQ = 1 THEN VAL_RECEBIDO_FIN ELSE VAL_RECEBIDO - VAL_TROCO END) AS VAL_RECEB_FIN,"),
      L("CAST((CASE WHEN NUM_SEQ = 1 THEN VAL_RECEBIDO_FIN ELSE VAL_RECEBIDO - VAL_TROCO END) AS FLOAT) AS "
        "VAL_RECEB_FIN,"),
      L("(CASE WHEN NUM_SEQ = 1 THEN VAL_RECEBIDO_FIN ELSE VAL_RECEBIDO - VAL_TROCO END) AS VAL_RECEB_FIN,"));
  // Unlike buildQryCupomFinalizadoras, this query also returns NUM_CUPOM_ESTORNO.
  s << L("NUM_CUPOM_ESTORNO FROM (");

  s << L("SELECT");
  s << L("ZAN_M04.M00AF AS DATAPROC,");
  // SQL Server qualifies the store column with the dbo schema.
  s << (k == kPosSqlServer ? L("dbo.Zan_M04.M00ZA AS COD_LOJA,") : L("Zan_M04.M00ZA AS COD_LOJA,"));
  s << L("ZAN_M04.M00AC AS NUM_PDV,") << L("ZAN_M04.M00AD AS NUM_CUPOM,")
    << L("ZAN_M04.M04AI AS COD_FINALIZADORA,") << L("ZAN_M04.M04AL AS COD_CLIENTE,")
    << L("ZAN_M04.M04AG AS HORA_MOV,") << L("ZAN_M04.M04AE AS NUM_FUNCAO,");
  // The kind decides the conversions; a null M04AW and a null joined change both count as 0.
  switch (k) {
    case kPosSqlServer:
      s << L("convert (VARCHAR,ZAN_M04.M04BI) AS NUM_CPFCGC_CHEQ,")
        << L("SUM(convert(FLOAT,ZAN_M04.M04AK-Coalesce(ZAN_M04.M04Aw,0)-coalesce(TB_TROCO.VAL_TROCO,0))) AS "
             "VAL_RECEBIDO_FIN,")
        << L("Coalesce(SUM(convert(FLOAT,ZAN_M04.M04AW)),0) as VAL_TROCO,")
        << L("SUM(coalesce(TB_TROCO.VAL_TROCO,0)) as VAL_TROCO_FIN,")
        << L("sum(convert(FLOAT,ZAN_M04.M04AK)) AS VAL_RECEBIDO,")
        << L("convert (VARCHAR,ZAN_M04.M04BL) AS NUM_CHEQUE,");
      break;
    case kPosOracle:
      s << L("TO_CHAR(ZAN_M04.M04BI) AS NUM_CPFCGC_CHEQ,")
        << L("CAST(SUM(ZAN_M04.M04AK - NVL(ZAN_M04.M04Aw,0)- NVL(TB_TROCO.VAL_TROCO,0)) as FLOAT) AS "
             "VAL_RECEBIDO_FIN,")
        << L("CAST(NVL(SUM(ZAN_M04.M04AW),0) as FLOAT) as VAL_TROCO,")
        << L("CAST(SUM(NVL(TB_TROCO.VAL_TROCO,0)) as FLOAT) as VAL_TROCO_FIN,")
        << L("CAST(sum(ZAN_M04.M04AK) as FLOAT) AS VAL_RECEBIDO,")
        << L("TO_CHAR(ZAN_M04.M04BL) AS NUM_CHEQUE,");
      break;
    case kPosFirebird:
      s << L("CAST(ZAN_M04.M04BI AS VARCHAR(20)) AS NUM_CPFCGC_CHEQ,")
        << L("SUM(CAST(ZAN_M04.M04AK-Coalesce(ZAN_M04.M04Aw,0)-coalesce(TB_TROCO.VAL_TROCO,0) AS DOUBLE "
             "PRECISION)) "
             "AS VAL_RECEBIDO_FIN,")
        << L("Coalesce(SUM(CAST(ZAN_M04.M04AW AS DOUBLE PRECISION)),0) as VAL_TROCO,")
        << L("SUM(coalesce(TB_TROCO.VAL_TROCO,0)) as VAL_TROCO_FIN,")
        << L("sum(CAST(ZAN_M04.M04AK AS DOUBLE PRECISION)) AS VAL_RECEBIDO,")
        << L("CAST(ZAN_M04.M04BL AS VARCHAR(20)) AS NUM_CHEQUE,");
      break;
    default:
      break;
  }
  // ROW_NUMBER has no partition. The WHERE limits the rows to one coupon, so numbering runs per
  // coupon, largest M04AK first.
  s << L("ZAN_M04.M04AH AS COD_OPERADOR,") << L("ZAN_M04.M04ZC AS SEQUENCIAL,")
    << L("ZAN_M04.M04BJ AS NUM_BANCO,") << L("ZAN_M04.M04BO AS NUM_CMC7,")
    << L("ZAN_M04.M04AQ AS COD_SUPERVISOR,") << L("Zan_M04.M04BN AS NUM_NSU_SITEF,")
    << L("Zan_M04.M04BBC AS NUM_BIN_SITEF,") << L("ZAN_M04.M04AR AS DTA_VENCIMENTO_CHEQUE,")
    << L("ZAN_M04.M04AO AS NUM_BANCO_TEF,") << L("ZAN_M04.M04AT AS NUM_CHEQUE_TEF,")
    << L("COD_FINALIZADORA_TROCO,") << L("ROW_NUMBER () over(order by ZAN_M04.M04AK desc) AS NUM_SEQ,")
    << L("Zan_M04.M04AV AS NUM_CUPOM_ESTORNO");

  // Change paid out in another tender: the coupon's negative lines.
  s << L("FROM ZAN_M04 LEFT JOIN (SELECT");
  // Negative amounts are summed through ABS, so a line of -20 becomes change of 20.
  addForm(s, k, L("sum(convert(FLOAT,ABS(ZAN_M04.M04AK))) AS VAL_TROCO,"),
          L("CAST(sum(ABS(ZAN_M04.M04AK)) as FLOAT) AS VAL_TROCO,"),
          L("sum(CAST(ABS(ZAN_M04.M04AK) AS DOUBLE PRECISION)) AS VAL_TROCO,"));
  s << L("Zan_M04.M04AI AS COD_FINALIZADORA_TROCO,") << L("Zan_M04.M00AF AS DTA_VENDA_TROCO,")
    << L("ZAN_M04.M00AC AS NUM_PDV_TROCO,") << L("ZAN_M04.M00AD AS NUM_CUPOM_TROCO,")
    << L("ZAN_M04.M00ZA AS COD_LOJA_TROCO");
  // Takes only lines with M04AK below 0, M04AW 0 and M04AE (NUM_FUNCAO) other than 148, grouped by
  // tender code and coupon keys.
  s << L(
      "from Zan_M04 where ZAN_M04.M00AD = :NUM_CUPOM AND ZAN_M04.M00AC = :NUM_PDV AND ZAN_M04.M00ZA = "
      ":COD_LOJA AND "
      "ZAN_M04.M00AF = :DataProc and ZAN_M04.M04AK < 0 AND ZAN_M04.M04AW = 0 AND ZAN_M04.M04AE <> 148 GROUP "
      "BY "
      "Zan_M04.M04AI, Zan_M04.M00AF, ZAN_M04.M00AC, ZAN_M04.M00AD, ZAN_M04.M00ZA");
  s << L(
      ") TB_TROCO ON (Zan_M04.M00AF = TB_TROCO.DTA_VENDA_TROCO AND Zan_M04.M00ZA = TB_TROCO.COD_LOJA_TROCO "
      "AND "
      "Zan_M04.M00AC = TB_TROCO.NUM_PDV_TROCO AND Zan_M04.M00AD = TB_TROCO.NUM_CUPOM_TROCO)");
  // Main rows are the positive lines only; negative lines reach the result only through TB_TROCO.
  s << L(
      "WHERE ZAN_M04.M00AD = :NUM_CUPOM AND ZAN_M04.M00AC = :NUM_PDV AND ZAN_M04.M00ZA = :COD_LOJA AND "
      "ZAN_M04.M00AF = :DataProc and ZAN_M04.M04AK > 0");
  // GROUP BY includes M04AK, so ROW_NUMBER ranks the grouped lines by their amount.
  s << L(
      "GROUP BY ZAN_M04.M00AF, ZAN_M04.M00ZA, ZAN_M04.M00AC, ZAN_M04.M00AD, ZAN_M04.M04AI, ZAN_M04.M04AL, "
      "ZAN_M04.M04AG, ZAN_M04.M04AE, ZAN_M04.M04BI, ZAN_M04.M04AH, ZAN_M04.M04ZC, ZAN_M04.M04BL, "
      "ZAN_M04.M04BJ, "
      "ZAN_M04.M04BO, ZAN_M04.M04AQ, Zan_M04.M04BN, Zan_M04.M04BBC, ZAN_M04.M04AR, ZAN_M04.M04AO, "
      "ZAN_M04.M04AT, "
      "COD_FINALIZADORA_TROCO, ZAN_M04.M04AK, Zan_M04.M04AV");
  s << L(")");
  // The alias is added only on SQL Server and Firebird, as in buildQrySelFinc.
  if (k == kPosSqlServer || k == kPosFirebird) s << L(" AS tb");
  return s;
}

// Same split over ZAN_M02: main rows are lines with M02AK above 0 and M02AE other than 147, and
// TB_TROCO sums the change-only lines (M02AL above 0, M02AK 0).
QStringList buildQryCupomFinalizadoras(const PosSqlVariant& v) {
  const sql::DbKind k = v.posKind;
  QStringList s;
  s << L(kTenderOuterColumns);
  // Falls back to the line's own tender when no change-only line exists.
  addForm(
      s, k,
      L("(case when COD_FINALIZADORA_TROCO is null then COD_FINALIZADORA else COD_FINALIZADORA_TROCO end "
        ")COD_FINALIZADORA_TROCO,"),
      L("CAST((case when COD_FINALIZADORA_TROCO is null then COD_FINALIZADORA else COD_FINALIZADORA_TROCO  "
        "end\t) "
        "as INTEGER) COD_FINALIZADORA_TROCO,"),
      L("(case when COD_FINALIZADORA_TROCO is null then COD_FINALIZADORA else COD_FINALIZADORA_TROCO end) AS "
        "COD_FINALIZADORA_TROCO,"));
  addForm(s, k, L("(CASE WHEN NUM_SEQ = 1 THEN VAL_TROCO_FIN + VAL_TROCO ELSE VAL_TROCO END) AS VAL_TROCO,"),
          L("CAST((CASE WHEN NUM_SEQ = 1 THEN VAL_TROCO_FIN + VAL_TROCO ELSE VAL_TROCO END) AS FLOAT) AS "
            "VAL_TROCO,"),
          L("(CASE WHEN NUM_SEQ = 1 THEN VAL_TROCO_FIN + VAL_TROCO ELSE VAL_TROCO END) AS VAL_TROCO,"));
  // No trailing comma, because this outer list ends here. Example: a line of 100 with change 10
  // and a change-only line of 5 give VAL_RECEBIDO_FIN 100-10-5 = 85 at NUM_SEQ 1, so VAL_RECEB_FIN
  // is 85 and VAL_TROCO is 10+5 = 15.
  addForm(
      s, k,
      L("(CASE WHEN NUM_SEQ = 1 THEN VAL_RECEBIDO_FIN ELSE VAL_RECEBIDO - VAL_TROCO END) AS VAL_RECEB_FIN"),
      L("CAST((CASE WHEN NUM_SEQ = 1 THEN VAL_RECEBIDO_FIN ELSE VAL_RECEBIDO - VAL_TROCO END) AS FLOAT) AS "
        "VAL_RECEB_FIN"),
      L("(CASE WHEN NUM_SEQ = 1 THEN VAL_RECEBIDO_FIN ELSE VAL_RECEBIDO - VAL_TROCO END) AS VAL_RECEB_FIN"));
  s << L("FROM (");

  s << L("SELECT");
  s << L("ZAN_M02.M00AF AS DATAPROC,");
  s << (k == kPosSqlServer ? L("dbo.Zan_M02.M00ZA AS COD_LOJA,") : L("Zan_M02.M00ZA AS COD_LOJA,"));
  s << L("ZAN_M02.M00AC AS NUM_PDV,") << L("ZAN_M02.M00AD AS NUM_CUPOM,")
    << L("ZAN_M02.M02AI AS COD_FINALIZADORA,") << L("ZAN_M02.M02AM AS COD_CLIENTE,")
    << L("ZAN_M02.M02AW AS HORA_MOV,") << L("ZAN_M02.M02AE AS NUM_FUNCAO,");
  // Received is the amount minus the line's own change minus the joined change-only sum, with each
  // null counted as 0.
  switch (k) {
    case kPosSqlServer:
      s << L("convert (VARCHAR,ZAN_M02.M02BI) AS NUM_CPFCGC_CHEQ,")
        << L("SUM(convert(FLOAT,ZAN_M02.M02AK-coalesce(ZAN_M02.M02AL,0)-coalesce(TB_TROCO.VAL_TROCO,0))) AS "
             "VAL_RECEBIDO_FIN,")
        << L("coalesce(SUM(convert(FLOAT,ZAN_M02.M02AL)),0) as VAL_TROCO,")
        << L("SUM(coalesce(TB_TROCO.VAL_TROCO,0)) as VAL_TROCO_FIN,")
        << L("sum(convert(FLOAT,ZAN_M02.M02AK)) AS VAL_RECEBIDO,")
        << L("convert (VARCHAR,ZAN_M02.M02BL) AS NUM_CHEQUE,");
      break;
    case kPosOracle:
      s << L("TO_CHAR(ZAN_M02.M02BI) AS NUM_CPFCGC_CHEQ,")
        << L("CAST(SUM(ZAN_M02.M02AK - NVL(ZAN_M02.M02AL,0) - NVL(TB_TROCO.VAL_TROCO,0)) as FLOAT) AS "
             "VAL_RECEBIDO_FIN,")
        << L("CAST(NVL(SUM(ZAN_M02.M02AL),0) as FLOAT) as VAL_TROCO,")
        << L("NVL(SUM(TB_TROCO.VAL_TROCO),0) as VAL_TROCO_FIN,")
        << L("CAST(sum(ZAN_M02.M02AK) as FLOAT) AS VAL_RECEBIDO,")
        << L("TO_CHAR(ZAN_M02.M02BL) AS NUM_CHEQUE,");
      break;
    case kPosFirebird:
      s << L("CAST(ZAN_M02.M02BI AS VARCHAR(20)) AS NUM_CPFCGC_CHEQ,")
        << L("SUM(CAST(ZAN_M02.M02AK-coalesce(ZAN_M02.M02AL,0)-coalesce(TB_TROCO.VAL_TROCO,0) AS DOUBLE "
             "PRECISION)) "
             "AS VAL_RECEBIDO_FIN,")
        << L("coalesce(SUM(CAST(ZAN_M02.M02AL AS DOUBLE PRECISION)),0) as VAL_TROCO,")
        << L("SUM(coalesce(TB_TROCO.VAL_TROCO,0)) as VAL_TROCO_FIN,")
        << L("sum(CAST(ZAN_M02.M02AK AS DOUBLE PRECISION)) AS VAL_RECEBIDO,")
        << L("CAST(ZAN_M02.M02BL AS VARCHAR(20)) AS NUM_CHEQUE,");
      break;
    default:
      break;
  }
  // NUM_SEQ ranks the coupon's lines by M02AK, largest first.
  s << L("ZAN_M02.M02AH AS COD_OPERADOR,") << L("ZAN_M02.M02ZC AS SEQUENCIAL,")
    << L("ZAN_M02.M02BJ AS NUM_BANCO,") << L("ZAN_M02.M02BO AS NUM_CMC7,")
    << L("ZAN_M02.M02AR AS COD_SUPERVISOR,") << L("Zan_M02.M02BN AS NUM_NSU_SITEF,")
    << L("Zan_M02.M02BBC AS NUM_BIN_SITEF,") << L("ZAN_M02.M02AS AS DTA_VENCIMENTO_CHEQUE,")
    << L("ZAN_M02.M02AP AS NUM_BANCO_TEF,") << L("ZAN_M02.M02AU AS NUM_CHEQUE_TEF,")
    << L("COD_FINALIZADORA_TROCO,") << L("ROW_NUMBER () over(order by ZAN_M02.M02AK desc) AS NUM_SEQ");

  // Change-only lines (change paid with nothing received on the line).
  s << L("FROM ZAN_M02 LEFT JOIN (SELECT");
  // Sums M02AL as it stands; no ABS is needed here because the filter keeps only M02AL above 0.
  addForm(s, k, L("sum(convert(FLOAT,ZAN_M02.M02AL)) AS VAL_TROCO,"),
          L("CAST(sum(ZAN_M02.M02AL) as FLOAT) AS VAL_TROCO,"),
          L("sum(CAST(ZAN_M02.M02AL AS DOUBLE PRECISION)) AS VAL_TROCO,"));
  s << L("Zan_M02.M02AI AS COD_FINALIZADORA_TROCO,") << L("Zan_M02.M00AF AS DTA_VENDA_TROCO,")
    << L("ZAN_M02.M00AC AS NUM_PDV_TROCO,") << L("ZAN_M02.M00AD AS NUM_CUPOM_TROCO,")
    << L("ZAN_M02.M00ZA AS COD_LOJA_TROCO");
  s << L(
      "from Zan_M02 where ZAN_M02.M00AD = :NUM_CUPOM AND ZAN_M02.M00AC = :NUM_PDV AND ZAN_M02.M00ZA = "
      ":COD_LOJA AND "
      "ZAN_M02.M00AF = :DataProc and ZAN_M02.M02AL > 0 AND ZAN_M02.M02AK = 0 GROUP BY Zan_M02.M02AI, "
      "Zan_M02.M00AF, ZAN_M02.M00AC, ZAN_M02.M00AD, ZAN_M02.M00ZA");
  s << L(
      ") TB_TROCO ON (Zan_M02.M00AF = TB_TROCO.DTA_VENDA_TROCO AND Zan_M02.M00ZA = TB_TROCO.COD_LOJA_TROCO "
      "AND "
      "Zan_M02.M00AC = TB_TROCO.NUM_PDV_TROCO AND Zan_M02.M00AD = TB_TROCO.NUM_CUPOM_TROCO)");
  // M02AK above 0 keeps change-only lines out of the main rows; they count only through TB_TROCO.
  s << L(
      "WHERE ZAN_M02.M00AD = :NUM_CUPOM AND ZAN_M02.M00AC = :NUM_PDV AND ZAN_M02.M00ZA = :COD_LOJA AND "
      "ZAN_M02.M00AF = :DataProc and ZAN_M02.M02AE <> 147 AND ZAN_M02.M02AK > 0");
  s << L(
      "GROUP BY ZAN_M02.M00AF, ZAN_M02.M00ZA, ZAN_M02.M00AC, ZAN_M02.M00AD, ZAN_M02.M02AI, ZAN_M02.M02AM, "
      "ZAN_M02.M02AW, ZAN_M02.M02AE, ZAN_M02.M02BI, ZAN_M02.M02AK, ZAN_M02.M02BL, ZAN_M02.M02AH, "
      "ZAN_M02.M02ZC, "
      "ZAN_M02.M02BJ, ZAN_M02.M02BO, ZAN_M02.M02AR, Zan_M02.M02BN, Zan_M02.M02BBC, ZAN_M02.M02AS, "
      "ZAN_M02.M02AP, "
      "ZAN_M02.M02AU, COD_FINALIZADORA_TROCO");
  // SQL Server and Firebird alias the derived table tb, while Oracle leaves it unnamed.
  if (k == kPosSqlServer) {
    s << L(") ") << L(" AS tb  ");
  } else {
    s << L(")");
    if (k == kPosFirebird) s << L(" AS tb");
  }
  return s;
}

}  // namespace pulso::pass
