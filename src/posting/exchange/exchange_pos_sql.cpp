/*
 * Builds the POS statements that read the tenders of a coupon taking part in an exchange, for SQL
 * Server and Firebird POS databases. For any other kind, every builder returns an empty list.
 * TextoSelFincTroca and TextoCupomFinalizadoraTroca wrap one derived table in an outer select that
 * keeps one coupon's rows whose net amount is non-zero. tabelaDerivada makes that table from three
 * grouped selects built by selecao, whose column list and GROUP BY grow side by side. Firebird
 * filters by coupon inside every select, while SQL Server filters in the outer WHERE.
 */
#include "posting/exchange/exchange_pos_sql.h"

#include <iterator>

namespace pulso::posting {

namespace {

// Turns ASCII text into a QString.
QString L(const char* text) { return QString::fromLatin1(text); }

bool temForma(sql::DbKind k) { return k == sql::DbKind::SqlServer || k == sql::DbKind::Firebird; }

// For example, X becomes "convert(FLOAT,X)" on SQL Server and "CAST(X AS DOUBLE PRECISION)" on
// Firebird.
QString comoFloat(sql::DbKind k, const QString& expr) {
  return k == sql::DbKind::SqlServer ? QStringLiteral("convert(FLOAT,%1)").arg(expr)
                                     : QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(expr);
}

// Same split as comoFloat, but to a text type; only the Firebird form states a length, 20.
QString comoTexto(sql::DbKind k, const QString& expr) {
  return k == sql::DbKind::SqlServer ? QStringLiteral("convert(VARCHAR,%1)").arg(expr)
                                     : QStringLiteral("CAST(%1 AS VARCHAR(20))").arg(expr);
}

// A tender line and a taken-away amount describe the same tender when these columns are equal;
// a column the register left empty on both sides is equal too (a cash tender has no card or
// cheque data, and a plain equality would never match it, keeping the tender whole).
QString mesmoValor(sql::DbKind k, const QString& a, const QString& b) {
  // SQL Server gets the spelled-out form and Firebird gets IS NOT DISTINCT FROM; both treat two
  // nulls as equal.
  return k == sql::DbKind::SqlServer ? QStringLiteral("(%1 = %2 OR (%1 IS NULL AND %2 IS NULL))").arg(a, b)
                                     : QStringLiteral("%1 IS NOT DISTINCT FROM %2").arg(a, b);
}

// Ties an M04 line to its M00 row through six key columns, so B and C only read lines that have a
// matching M00 row.
const char* kM04JoinM00 =
    "ZAN_M04.M00AF = ZAN_M00.M00AF AND ZAN_M04.M00ZA = ZAN_M00.M00ZA AND ZAN_M04.M00AC = ZAN_M00.M00AC AND "
    "ZAN_M04.M00_CRO = ZAN_M00.M00_CRO AND ZAN_M04.M00AD = ZAN_M00.M00AD AND ZAN_M04.M00_TRN = "
    "ZAN_M00.M00_TRN";

// The POS columns of one table behind the columns of the list.
struct Colunas {
  const char* tabela;  // ZAN_M02 / ZAN_M04
  const char *registro, *finalizadora, *cpfCgc, *conta, *cheque, *cliente, *doc, *hora, *rede, *bandeira,
      *autor, *parcelas, *bin, *nsu, *estab, *transacao, *banco, *agencia, *cmc7, *dataDep, *funcao, *doc2,
      *operador, *supervisor, *sequencial, *plano, *nsuHost, *administradora, *bancoTef, *chequeTef;
  // What the taken-away amounts are matched by, besides the key and the tender code.
  const char *casaBi, *casaBn, *casaBbc, *casaAo, *casaAt;
};

// The initializers are positional: each string fills the next field in declaration order, and the
// last five are the casa* columns. A field added to Colunas shifts every later column in both
// tables.
const Colunas kM02{"ZAN_M02", "M02AB",  "M02AI", "M02BI",  "M02BZ",  "M02BL", "M02AM",  "M02AP", "M02AW",
                   "M02BP",   "M02AZB", "M02BA", "M02BBA", "M02BBC", "M02BN", "M02BR",  "M02BX", "M02BJ",
                   "M02BK",   "M02BO",  "M02AS", "M02AE",  "M02AT",  "M02AH", "M02AR",  "M02ZC", "M02BD",
                   "M02BM",   "M02CE",  "M02AP", "M02AU",  "M02BI",  "M02BN", "M02BBC", "M02AO", "M02AT"};
const Colunas kM04{"ZAN_M04", "M04AB",  "M04AI", "M04BI",  "M04BZ",  "M04BL", "M04AL",  "M04AP", "M04AG",
                   "M04BP",   "M04AZB", "M04BA", "M04BBA", "M04BBC", "M04BN", "M04BR",  "M04BX", "M04BJ",
                   "M04BK",   "M04BO",  "M04AR", "M04AE",  "M04AT",  "M04AH", "M04AQ",  "M04ZC", "M04BD",
                   "M04BM",   "M04CH",  "M04AO", "M04AT",  "M04BI",  "M04BN", "M04BBC", "M04AO", "M04AT"};

// A reads ZAN_M02 lines with their taken-away amounts joined one row at a time. B reads ZAN_M04
// lines of functions 1506 and 1509 with the taken-away amounts summed. C reads positive
// function-148 lines, with no taken-away amount.
enum class Selecao { A, B, C };

// The taken-away amounts: every function-148 line below zero, by the tender it takes from.
QString subSelectTroca(sql::DbKind k) {
  // M04AW and M04AE are grouped but not selected, so lines that agree on every selected column but
  // differ in M04AW give separate rows.
  QString s = QStringLiteral(
      "(SELECT ZAN_M04.M00AF AS DTA_TROCA, ZAN_M04.M00ZA AS COD_LOJA_TROCA, ZAN_M04.M00AC AS NUM_PDV_TROCA, "
      "ZAN_M04.M04AV AS NUM_CUPOM_TROCA, ZAN_M04.M04AI AS COD_FINALIZADORA_TROCA, ZAN_M04.M04BI AS "
      "BI_TROCA, ZAN_M04.M04BN AS BN_TROCA, ZAN_M04.M04BBC AS BBC_TROCA, ZAN_M04.M04AO AS AO_TROCA, "
      "ZAN_M04.M04AT AS AT_TROCA, SUM(%1) AS VAL_TROCA FROM ZAN_M04 WHERE ZAN_M04.M04AE = 148 AND "
      "ZAN_M04.M04AK < 0");
  s = s.arg(comoFloat(k, L("ZAN_M04.M04AK")));
  // On SQL Server the subselect groups the whole table, and the outer WHERE narrows the result
  // later.
  if (k == sql::DbKind::Firebird) {
    s += QStringLiteral(
        " AND ZAN_M04.M04AV = :NUM_CUPOM AND ZAN_M04.M00AC = :NUM_PDV AND ZAN_M04.M00ZA = :COD_LOJA");
  }
  s += QStringLiteral(
      " GROUP BY ZAN_M04.M00AF, ZAN_M04.M00ZA, ZAN_M04.M00AC, ZAN_M04.M04AV, ZAN_M04.M04AI, ZAN_M04.M04BI, "
      "ZAN_M04.M04BN, ZAN_M04.M04BBC, ZAN_M04.M04AO, ZAN_M04.M04AT, ZAN_M04.M04AW, ZAN_M04.M04AE) TAB_TROCA");
  return s;
}

void selecao(QStringList& s, sql::DbKind k, Selecao sel, const QString& aliasBin) {
  // Only A reads ZAN_M02; B and C read ZAN_M04.
  const Colunas& c = sel == Selecao::A ? kM02 : kM04;
  const QString t = L(c.tabela);
  auto col = [&t](const char* nome) { return t + u'.' + L(nome); };
  const bool fb = k == sql::DbKind::Firebird;

  QStringList cols;
  QStringList grupo;
  // simples puts the expression in both the list and the GROUP BY. convertida groups the raw
  // column on Firebird but the converted expression on SQL Server.
  auto simples = [&](const QString& expr, const QString& alias) {
    cols << expr + QStringLiteral(" AS ") + alias;
    grupo << expr;
  };
  auto convertida = [&](const char* nome, const QString& alias) {
    cols << comoTexto(k, col(nome)) + QStringLiteral(" AS ") + alias;
    grupo << (fb ? col(nome) : comoTexto(k, col(nome)));
  };

  simples(col("M00AF"), L("DATAPROC"));
  simples(col("M00ZA"), L("COD_LOJA"));
  simples(col("M00AC"), L("NUM_PDV"));
  // C reports its lines under the coupon number in M04AV, the column that TextoCupomOriginalTroca
  // returns as NUM_CUPOM_ORIGINAL.
  simples(sel == Selecao::C ? col("M04AV") : col("M00AD"), L("NUM_CUPOM"));
  simples(col(c.registro), L("NUM_REGISTRO"));
  simples(col(c.finalizadora), L("COD_FINALIZADORA"));
  const QString valor = sel == Selecao::A ? QStringLiteral("ZAN_M02.M02AK - ZAN_M02.M02AL") : col("M04AK");
  // The sum sits inside the cast, so the value column stays an aggregate and is kept out of the
  // GROUP BY.
  cols << comoFloat(k, QStringLiteral("sum(%1)").arg(valor)) + QStringLiteral(" AS VAL_RECEB_FIN");
  // On Firebird the zero is typed as double, matching the float value columns of the same position
  // in A and B.
  const QString zero = fb ? QStringLiteral("CAST(0 AS DOUBLE PRECISION)") : QStringLiteral("0");
  switch (sel) {
    case Selecao::A:
      // Because the left join brings in a single value, A groups by it. B sums every match, and C
      // has no taken-away amount.
      cols << QStringLiteral("coalesce(TAB_TROCA.VAL_TROCA,0) AS VAL_RECEBIDO_TROCA");
      grupo << QStringLiteral("TAB_TROCA.VAL_TROCA");
      break;
    case Selecao::B:
      cols << QStringLiteral("coalesce(sum(TAB_TROCA.VAL_TROCA),0) AS VAL_RECEBIDO_TROCA");
      break;
    case Selecao::C:
      cols << zero + QStringLiteral(" AS VAL_RECEBIDO_TROCA");
      break;
  }
  convertida(c.cpfCgc, L("NUM_CPFCGC_CHEQ"));
  convertida(c.conta, L("NUM_CONTA"));
  convertida(c.cheque, L("NUM_CHEQUE"));
  // This is a constant, so it is neither summed nor grouped.
  cols << QStringLiteral("0 AS VAL_TROCO");
  simples(col(c.cliente), L("COD_CLIENTE"));
  simples(col(c.doc), L("NUM_DOC"));
  simples(col(c.hora), L("HORA_MOV"));
  simples(col(c.rede), L("REDE_SITEF"));
  simples(col(c.bandeira), L("BAND_SITEF"));
  simples(col(c.autor), L("AUTOR_SITEF"));
  simples(col(c.parcelas), L("NUM_PARC_SITEF"));
  simples(col(c.bin), aliasBin);
  simples(col(c.nsu), L("NUM_AUT_SITEF"));
  simples(col(c.estab), L("COD_ESTAB_SITEF"));
  simples(col(c.transacao), L("COD_TRANS_SITEF"));
  simples(col(c.banco), L("NUM_BANCO"));
  simples(col(c.agencia), L("NUM_AGENCIA"));
  simples(col(c.cmc7), L("NUM_CMC7"));
  simples(col(c.dataDep), L("DATADEP"));
  if (sel == Selecao::C) {
    // C writes a fixed function number instead of reading the column.
    cols << QStringLiteral("1110 AS NUM_FUNCAO");
  } else {
    simples(col(c.funcao), L("NUM_FUNCAO"));
  }
  simples(col(c.doc2), L("NUM_DOC_2"));
  simples(col(c.operador), L("COD_OPERADOR"));
  simples(col(c.supervisor), L("COD_SUPERVISOR"));
  if (sel == Selecao::C) {
    simples(col(c.sequencial), L("SEQUENCIAL"));
  } else {
    // A and B sum the sequence column, while C groups by it.
    cols << QStringLiteral("sum(%1) AS SEQUENCIAL").arg(col(c.sequencial));
  }
  simples(col(c.plano), L("COD_PLANO"));
  simples(col(c.nsuHost), L("NUM_NSU_HOST"));
  simples(col(c.administradora), L("COD_ADMINISTRADORA_TEF"));
  simples(col(c.bancoTef), L("NUM_BANCO_TEF"));
  simples(col(c.chequeTef), L("NUM_CHEQUE_TEF"));

  s << QStringLiteral("SELECT ") + cols.join(QStringLiteral(", "));
  QString from = QStringLiteral("FROM ") + t;
  if (sel != Selecao::A) from += QStringLiteral(" INNER JOIN ZAN_M00 ON (") + L(kM04JoinM00) + u')';
  if (sel != Selecao::C) {
    // The left join keeps tender lines that have no taken-away amount, with a null value that the
    // coalesce turns into 0. For example, a tender of 100 matched by a -30 taken-away amount gives
    // VAL_RECEB_FIN 100 and VAL_RECEBIDO_TROCA -30, and the outer select reports 70.
    from += QStringLiteral(" LEFT JOIN ") + subSelectTroca(k) + QStringLiteral(" ON (") + t +
            QStringLiteral(".M00AF = TAB_TROCA.DTA_TROCA AND ") + t +
            QStringLiteral(".M00ZA = TAB_TROCA.COD_LOJA_TROCA AND ") + t +
            QStringLiteral(".M00AC = TAB_TROCA.NUM_PDV_TROCA AND ") + t +
            QStringLiteral(".M00AD = TAB_TROCA.NUM_CUPOM_TROCA AND ") + col(c.finalizadora) +
            QStringLiteral(" = TAB_TROCA.COD_FINALIZADORA_TROCA AND ") +
            mesmoValor(k, col(c.casaBi), QStringLiteral("TAB_TROCA.BI_TROCA")) + QStringLiteral(" AND ") +
            mesmoValor(k, col(c.casaBn), QStringLiteral("TAB_TROCA.BN_TROCA")) + QStringLiteral(" AND ") +
            mesmoValor(k, col(c.casaBbc), QStringLiteral("TAB_TROCA.BBC_TROCA")) + QStringLiteral(" AND ") +
            mesmoValor(k, col(c.casaAo), QStringLiteral("TAB_TROCA.AO_TROCA")) + QStringLiteral(" AND ") +
            mesmoValor(k, col(c.casaAt), QStringLiteral("TAB_TROCA.AT_TROCA")) + u')';
  }
  s << from;
  QStringList onde;
  switch (sel) {
    case Selecao::A:
      break;
    case Selecao::B:
      // A has no filter here; B keeps only functions 1506 and 1509.
      onde << QStringLiteral("(ZAN_M04.M04AE = 1506 OR ZAN_M04.M04AE = 1509)");
      break;
    case Selecao::C:
      // On SQL Server, C's lines are further limited to coupons holding a function-148 line whose
      // M04AV equals :NUM_CUPOM.
      onde << QStringLiteral("ZAN_M04.M04AE = 148 AND ZAN_M04.M04AK > 0");
      if (!fb) {
        onde << QStringLiteral(
            "ZAN_M04.M00AD IN (SELECT TROCAS.M00AD FROM ZAN_M04 TROCAS WHERE TROCAS.M04AE = 148 AND "
            "TROCAS.M04AV = :NUM_CUPOM)");
      }
      break;
  }
  // Firebird reads only the coupon's rows in each select instead of grouping whole tables; the
  // rows that come out are the same.
  if (fb) {
    // On Firebird the :NUM_CUPOM, :NUM_PDV and :COD_LOJA parameters appear in every select, and
    // all of them are bound by name.
    onde << (sel == Selecao::C ? col("M04AV") : col("M00AD")) + QStringLiteral(" = :NUM_CUPOM AND ") +
                col("M00AC") + QStringLiteral(" = :NUM_PDV AND ") + col("M00ZA") +
                QStringLiteral(" = :COD_LOJA");
  }
  if (!onde.isEmpty()) s << QStringLiteral("WHERE ") + onde.join(QStringLiteral(" AND "));
  // Every non-aggregated column has been added to grupo, so the statement stays valid on both
  // kinds.
  s << QStringLiteral("GROUP BY ") + grupo.join(QStringLiteral(", "));
}

// The derived table: the three selects, every row kept. Two tenders alike in every column (the
// same amount in the same tender, paid on the sale and again by an exchange) are two tenders;
// a plain UNION would keep one of them and lose the other's money.
void tabelaDerivada(QStringList& s, sql::DbKind k, const QString& aliasBin) {
  // All three selects add the same aliases in the same order, as UNION ALL needs. A column added
  // to selecao has to be added at the same place for every Selecao.
  selecao(s, k, Selecao::A, aliasBin);
  s << QStringLiteral("UNION ALL");
  selecao(s, k, Selecao::B, aliasBin);
  s << QStringLiteral("UNION ALL");
  selecao(s, k, Selecao::C, aliasBin);
}

// Rows whose amount and taken-away amount cancel out, for example 30 and -30, are dropped.
const char* kFiltroExterno =
    "WHERE NUM_CUPOM = :NUM_CUPOM AND NUM_PDV = :NUM_PDV AND COD_LOJA = :COD_LOJA AND DATAPROC = :DATAPROC "
    "AND VAL_RECEB_FIN + VAL_RECEBIDO_TROCA <> 0";

}  // namespace

// Given the exchange coupon, this returns one row for each distinct coupon number found in its
// function-148 lines.
QStringList TextoCupomOriginalTroca(sql::DbKind posKind) {
  if (!temForma(posKind)) return {};
  return {QStringLiteral(
      "SELECT Zan_M04.M00AF AS DATAPROC, ZAN_M04.M00ZA AS COD_LOJA, Zan_M04.M00AC AS NUM_PDV, ZAN_M04.M04AV "
      "AS NUM_CUPOM_ORIGINAL FROM ZAN_M04 WHERE Zan_M04.M00AF = :DATAPROC AND ZAN_M04.M00ZA = :COD_LOJA AND "
      "Zan_M04.M00AC = :NUM_PDV AND ZAN_M04.M00AD = :NUM_CUPOM_TROCA AND ZAN_M04.M04AE = 148 GROUP BY "
      "Zan_M04.M00AF, ZAN_M04.M00ZA, Zan_M04.M00AC, ZAN_M04.M04AV")};
}

QStringList TextoSelFincTroca(sql::DbKind posKind) {
  if (!temForma(posKind)) return {};
  // VAL_RECEB_FIN and VAL_RECEBIDO both carry the net amount, while VAL_TROCO is a constant 0.
  QStringList s{QStringLiteral(
      "SELECT DATAPROC, COD_LOJA, NUM_PDV, NUM_CUPOM, NUM_REGISTRO, COD_FINALIZADORA, VAL_RECEB_FIN + "
      "VAL_RECEBIDO_TROCA AS VAL_RECEB_FIN, COD_CLIENTE, NUM_DOC, HORA_MOV, REDE_SITEF, BAND_SITEF, "
      "AUTOR_SITEF, NUM_PARC_SITEF, NUM_BIM_SITEF, NUM_AUT_SITEF, COD_ESTAB_SITEF, COD_TRANS_SITEF, "
      "NUM_CPFCGC_CHEQ, NUM_BANCO, NUM_AGENCIA, NUM_CONTA, NUM_CHEQUE, NUM_CMC7, DATADEP, NUM_FUNCAO, 0 AS "
      "VAL_TROCO, VAL_RECEB_FIN + VAL_RECEBIDO_TROCA AS VAL_RECEBIDO, NUM_DOC_2, COD_OPERADOR, "
      "COD_SUPERVISOR, "
      "SEQUENCIAL, COD_PLANO, NUM_NSU_HOST, COD_ADMINISTRADORA_TEF, NUM_BANCO_TEF, NUM_CHEQUE_TEF FROM (")};
  tabelaDerivada(s, posKind, QStringLiteral("NUM_BIM_SITEF"));
  s << QStringLiteral(") AS FINCANCEIRO") << L(kFiltroExterno);
  return s;
}

QStringList TextoCupomFinalizadoraTroca(sql::DbKind posKind) {
  if (!temForma(posKind)) return {};
  // This column list is narrower than TextoSelFincTroca's and renames two columns, the
  // authorization number and the deposit date, to the names expected downstream.
  QStringList s{QStringLiteral(
      "SELECT DATAPROC, COD_LOJA, NUM_PDV, NUM_CUPOM, COD_FINALIZADORA, COD_CLIENTE, HORA_MOV, "
      "NUM_CPFCGC_CHEQ, NUM_FUNCAO, VAL_RECEB_FIN + VAL_RECEBIDO_TROCA AS VAL_RECEBIDO, COD_OPERADOR, "
      "SEQUENCIAL, NUM_CHEQUE, NUM_BANCO, NUM_CMC7, COD_SUPERVISOR, NUM_AUT_SITEF AS NUM_NSU_SITEF, "
      "NUM_BIN_SITEF, DATADEP AS DTA_VENCIMENTO_CHEQUE, NUM_BANCO_TEF, NUM_CHEQUE_TEF, 0 AS VAL_TROCO, "
      "VAL_RECEB_FIN + VAL_RECEBIDO_TROCA AS VAL_RECEB_FIN FROM (")};
  // Only the alias of the bin column differs from TextoSelFincTroca's derived table.
  tabelaDerivada(s, posKind, QStringLiteral("NUM_BIN_SITEF"));
  s << QStringLiteral(") AS FINCANCEIRO") << L(kFiltroExterno);
  return s;
}

}  // namespace pulso::posting
