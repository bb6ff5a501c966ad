// The tender statements for SQL Server and Oracle POS databases, checked fragment by fragment
// for both Zanthus layouts.
#include "pass/pos_sql_tenders.h"

#include <gtest/gtest.h>

#include "pos_sql_fragments.h"

namespace pulso::pass::test {
namespace {

// Checks the tender statements built by pos_sql_tenders for SQL Server and Oracle, calling each
// builder through variant with the kind and a layout flag. Each test pins exact prefixes and
// suffixes of the joined text, fragments that must appear in order, and names that must be absent.
// qualified builds the long GROUP BY lists by prefixing plain column names with their table. The
// flag adds a ZAN_M04 half to the SelFinc statement only. SelFinc2 is shown to be identical under
// both flags, and the two coupon statements are held to the same expectations under both.
constexpr sql::DbKind kSS = kPosSqlServer;
constexpr sql::DbKind kOra = kPosOracle;

// "ZAN_M02.M02ZC, ZAN_M02.M00AF, ..." from a list of the table's column names; anything else
// (a conversion, another spelling, a derived table's column) is taken as written.
QString qualified(const QString& table, const QStringList& columns) {
  QStringList out;
  for (const QString& c : columns) {
    // A plain column is two or more characters, 'M' then a digit, and no '('. So "M02ZC" becomes
    // "ZAN_M02.M02ZC", while "dbo.Zan_M02.M00ZA", "Zan_M04.M04BN", "COD_FINALIZADORA_TROCO" and
    // conversion expressions stay as written.
    const bool plainColumn = c.size() >= 2 && c.at(0) == u'M' && c.at(1).isDigit() && !c.contains(u'(');
    out << (plainColumn ? table + u'.' + c : c);
  }
  // Joined with ", " as the GROUP BY lists are written; an empty list gives an empty string.
  return out.join(QStringLiteral(", "));
}

// The outer select over the tender derived table is the same in both layouts. Oracle casts
// COD_TRANS_SITEF to INTEGER and closes the derived table with a bare ")", while SQL Server keeps
// the column as is and names the table FINCANCEIRO.
TEST(PosSqlTenders, SelFincOuterSelectPerKind) {
  const QString head = QStringLiteral(
      "SELECT DATAPROC, COD_LOJA, NUM_PDV, NUM_CUPOM, NUM_REGISTRO, COD_FINALIZADORA, VAL_RECEB_FIN, "
      "COD_CLIENTE, "
      "NUM_DOC, HORA_MOV, REDE_SITEF, BAND_SITEF, AUTOR_SITEF, NUM_PARC_SITEF, NUM_BIM_SITEF, NUM_AUT_SITEF, "
      "COD_ESTAB_SITEF,");
  const QString rest = QStringLiteral(
      "NUM_CPFCGC_CHEQ, NUM_BANCO, NUM_AGENCIA, NUM_CONTA, NUM_CHEQUE, NUM_CMC7, DATADEP, NUM_FUNCAO, "
      "VAL_TROCO, "
      "VAL_RECEBIDO, NUM_DOC_2, COD_OPERADOR, COD_SUPERVISOR, SEQUENCIAL, COD_PLANO, NUM_NSU_HOST, "
      "COD_ADMINISTRADORA_TEF, NUM_BANCO_TEF, NUM_CHEQUE_TEF FROM(");
  // The mixed-case dATAPROC is matched exactly, since the comparison is case-sensitive.
  const QString where = QStringLiteral(
      "WHERE NUM_CUPOM = :NUM_CUPOM AND NUM_PDV = :NUM_PDV AND COD_LOJA = :COD_LOJA AND dATAPROC = "
      ":dATAPROC");
  struct Case {
    sql::DbKind pos;
    bool newLayout;
    const char* transSitef;
    const char* close;
  };
  const Case cases[] = {
      {kSS, false, "COD_TRANS_SITEF,", ")\n AS FINCANCEIRO\n"},
      {kSS, true, "COD_TRANS_SITEF,", ")\n AS FINCANCEIRO\n"},
      {kOra, false, "CAST(COD_TRANS_SITEF AS INTEGER) AS COD_TRANS_SITEF,", ")\n"},
      {kOra, true, "CAST(COD_TRANS_SITEF AS INTEGER) AS COD_TRANS_SITEF,", ")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.pos)) + (c.newLayout ? ", new layout" : ", old layout"));
    const QStringList s = buildQrySelFinc(variant(c.pos, 0, c.newLayout));
    EXPECT_TRUE(
        joined(s).startsWith(head + u'\n' + QString::fromLatin1(c.transSitef) + u'\n' + rest + u'\n'));
    EXPECT_TRUE(joined(s).endsWith(QString::fromLatin1(c.close) + where));
    // ZAN_M04 (functions 1506/1509) joins the fiscal tenders in the new layout only.
    if (c.newLayout) {
      // The order matters: the fiscal half ends with its GROUP BY, then comes the UNION line, then
      // the ZAN_M04 half with its join.
      EXPECT_TRUE(HasInOrder(s, {QStringLiteral("FROM ZAN_M02 GROUP BY"), QStringLiteral("\nUNION\n"),
                                 QStringLiteral("FROM ZAN_M04 INNER JOIN ZAN_M00")}));
    } else {
      // In the old layout neither the table nor a UNION appears anywhere in the statement.
      EXPECT_TRUE(Lacks(s, QStringLiteral("ZAN_M04")));
      EXPECT_TRUE(Lacks(s, QStringLiteral("UNION")));
    }
  }
}

// Checks the ZAN_M02 half of SelFinc, which both layouts share, so each kind is checked with the
// flag off and on.
TEST(PosSqlTenders, SelFincFiscalTenderSelect) {
  struct Case {
    sql::DbKind pos;
    QStringList fragments;
    QString groupBy;
  };
  // Builds the expected GROUP BY: the key columns, then the kind's conversion expressions as
  // written in the select list, then the rest. M02ZC and M02AP appear twice and are expected
  // twice. SQL Server's store column "dbo.Zan_M02.M00ZA" passes through qualified unchanged, while
  // Oracle's "M00ZA" becomes "ZAN_M02.M00ZA".
  auto groupBy = [](const QString& loja, const QStringList& conversions) {
    return QStringLiteral("FROM ZAN_M02 GROUP BY\n") +
           qualified(QStringLiteral("ZAN_M02"),
                     QStringList{"M02ZC", "M00AF", loja, "M00AC", "M00AD", "M02AB", "M02AI", "M02AM", "M02AP",
                                 "M02AW", "M02BP", "M02AZB", "M02BA", "M02BBA", "M02BBC", "M02BN", "M02BR",
                                 "M02BX"} +
                         conversions +
                         QStringList{"M02BJ", "M02BK", "M02BO", "M02AS", "M02AE", "M02AT", "M02AH", "M02AR",
                                     "M02ZC", "M02BD", "M02BM", "M02CE", "M02AP", "M02AU"});
  };
  const Case cases[] = {
      {kSS,
       {"dbo.Zan_M02.M00ZA AS COD_LOJA,", "ZAN_M02.M02AB AS NUM_REGISTRO,",
        "ZAN_M02.M02AI AS COD_FINALIZADORA,",
        "sum (convert(FLOAT,ZAN_M02.M02AK - ZAN_M02.M02AL)) AS VAL_RECEB_FIN,",
        "convert(VARCHAR,ZAN_M02.M02BI) AS NUM_CPFCGC_CHEQ,", "convert(VARCHAR,ZAN_M02.M02BZ) AS NUM_CONTA,",
        "convert(VARCHAR,ZAN_M02.M02BL) AS NUM_CHEQUE,", "convert(FLOAT,ZAN_M02.M02AK) AS VAL_RECEBIDO,",
        "convert(FLOAT,ZAN_M02.M02AL) AS VAL_TROCO,", "ZAN_M02.M02AM AS COD_CLIENTE,",
        "ZAN_M02.M02AS AS DATADEP,", "ZAN_M02.M02AR AS COD_SUPERVISOR,",
        "ZAN_M02.M02CE AS COD_ADMINISTRADORA_TEF,", "ZAN_M02.M02AP AS NUM_BANCO_TEF,",
        "ZAN_M02.M02AU AS NUM_CHEQUE_TEF\nFROM ZAN_M02"},
       groupBy(QStringLiteral("dbo.Zan_M02.M00ZA"),
               {"convert(VARCHAR,ZAN_M02.M02BI)", "convert(VARCHAR,ZAN_M02.M02BZ)",
                "convert(VARCHAR,ZAN_M02.M02BL)", "convert(FLOAT,ZAN_M02.M02AK)",
                "convert(FLOAT,ZAN_M02.M02AL)"})},
      {kOra,
       {"ZAN_M02.M00ZA AS COD_LOJA,", "cast(sum (ZAN_M02.M02AK - ZAN_M02.M02AL) as float) AS VAL_RECEB_FIN,",
        "TO_CHAR(ZAN_M02.M02BI) AS NUM_CPFCGC_CHEQ,", "TO_CHAR(ZAN_M02.M02BZ) AS NUM_CONTA,",
        "TO_CHAR(ZAN_M02.M02BL) AS NUM_CHEQUE,", "cast(ZAN_M02.M02AK as float) AS VAL_RECEBIDO,",
        "cast(ZAN_M02.M02AL as float) AS VAL_TROCO,", "ZAN_M02.M02AU AS NUM_CHEQUE_TEF\nFROM ZAN_M02"},
       groupBy(QStringLiteral("M00ZA"),
               {"TO_CHAR(ZAN_M02.M02BI)", "TO_CHAR(ZAN_M02.M02BZ)", "TO_CHAR(ZAN_M02.M02BL)",
                "cast(ZAN_M02.M02AK as float)", "cast(ZAN_M02.M02AL as float)"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindName(c.pos));
    for (bool newLayout : {false, true}) {
      const QStringList s = buildQrySelFinc(variant(c.pos, 0, newLayout));
      EXPECT_TRUE(HasInOrder(s, c.fragments));
      // The trailing line break requires the list to end its line, so an extra column appended
      // after it would fail the check.
      EXPECT_TRUE(HasFragment(s, c.groupBy + u'\n'));
    }
  }
}

// Checks the ZAN_M04 half that follows the UNION. It joins ZAN_M00 on six key columns and keeps
// two function codes. It exists only in the new layout, so only that flag is built here.
TEST(PosSqlTenders, SelFincNonFiscalTenderSelect) {
  const QString join = QStringLiteral(
      "FROM ZAN_M04 INNER JOIN ZAN_M00 ON ( ZAN_M04.M00AF = ZAN_M00.M00AF AND ZAN_M04.M00ZA = ZAN_M00.M00ZA "
      "AND "
      "ZAN_M04.M00AC = ZAN_M00.M00AC AND ZAN_M04.M00_CRO = ZAN_M00.M00_CRO AND ZAN_M04.M00AD = ZAN_M00.M00AD "
      "AND "
      "ZAN_M04.M00_TRN = ZAN_M00.M00_TRN) WHERE (ZAN_M04.M04AE = 1506 OR ZAN_M04.M04AE = 1509)");
  struct Case {
    sql::DbKind pos;
    QStringList fragments;
    QStringList conversions;  // in the GROUP BY
  };
  const Case cases[] = {
      {kSS,
       {"UNION\nSELECT\nZAN_M04.M00AF AS DATAPROC,", "ZAN_M04.M00ZA AS COD_LOJA,",
        "sum (convert(FLOAT,ZAN_M04.M04AK)) AS VAL_RECEB_FIN,",
        "convert(VARCHAR,ZAN_M04.M04BI) AS NUM_CPFCGC_CHEQ,", "convert(FLOAT,ZAN_M04.M04AK) AS VAL_RECEBIDO,",
        "ZAN_M04.M04AW AS VAL_TROCO,", "ZAN_M04.M04AL AS COD_CLIENTE,", "ZAN_M04.M04AR AS DATADEP,",
        "ZAN_M04.M04AQ AS COD_SUPERVISOR,", "ZAN_M04.M04CH AS COD_ADMINISTRADORA_TEF,",
        "ZAN_M04.M04AO AS NUM_BANCO_TEF,", "ZAN_M04.M04AT AS NUM_CHEQUE_TEF\n" + join + "\nGROUP BY\n"},
       {"convert(VARCHAR,ZAN_M04.M04BI)", "convert(VARCHAR,ZAN_M04.M04BZ)", "convert(VARCHAR,ZAN_M04.M04BL)",
        "convert(FLOAT,ZAN_M04.M04AK)"}},
      {kOra,
       {"UNION\nSELECT\nZAN_M04.M00AF AS DATAPROC,", "CAST(sum(ZAN_M04.M04AK) as float) AS VAL_RECEB_FIN,",
        "TO_CHAR(ZAN_M04.M04BI) AS NUM_CPFCGC_CHEQ,", "cast(ZAN_M04.M04AK as float) AS VAL_RECEBIDO,",
        "cast(ZAN_M04.M04AW as float) AS VAL_TROCO,",
        "ZAN_M04.M04AT AS NUM_CHEQUE_TEF\n" + join + "\nGROUP BY\n"},
       {"TO_CHAR(ZAN_M04.M04BI)", "TO_CHAR(ZAN_M04.M04BZ)", "TO_CHAR(ZAN_M04.M04BL)",
        "cast(ZAN_M04.M04AK as float)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindName(c.pos));
    const QStringList s = buildQrySelFinc(variant(c.pos, 0, true));
    EXPECT_TRUE(HasInOrder(s, c.fragments));
    // This list also names M04AT twice. The expected fragment ends with a line holding ")", which
    // closes the derived table that SelFinc's outer select reads.
    const QString groupBy = qualified(
        QStringLiteral("ZAN_M04"),
        QStringList{"M00AF", "M00ZA", "M00AC", "M00AD", "M04AB", "M04AI"} + c.conversions +
            QStringList{"M04AL", "M04AP", "M04AG", "M04BP", "M04AZB", "M04BA", "M04BBA", "M04BBC", "M04BN",
                        "M04BR", "M04BX", "M04BJ", "M04BK", "M04BO",  "M04AR", "M04AE",  "M04AW",  "M04AT",
                        "M04AH", "M04AQ", "M04ZC", "M04BD", "M04BM",  "M04CH", "M04AO",  "M04AT"});
    EXPECT_TRUE(HasFragment(s, QStringLiteral("GROUP BY\n") + groupBy + QStringLiteral("\n)")));
  }
}

// SelFinc2 reads only ZAN_M04 joined to ZAN_M00 and filtered by the coupon keys, with no UNION.
// The layout flag has no effect on it, so one expected shape serves both flags.
TEST(PosSqlTenders, SelFinc2IsTheSameInBothLayouts) {
  const QString head = QStringLiteral(
      "SELECT ZAN_M04.M00AF AS DATAPROC, ZAN_M04.M00ZA AS COD_LOJA, ZAN_M04.M00AC AS NUM_PDV, ZAN_M04.M00AD "
      "AS "
      "NUM_CUPOM, ZAN_M04.M04AB AS NUM_REGISTRO, ZAN_M04.M04AI AS COD_FINALIZADORA,");
  const QString columns = QStringLiteral(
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
  const QString join = QStringLiteral(
      "ZAN_M04.M00AF = ZAN_M00.M00AF AND ZAN_M04.M00ZA = ZAN_M00.M00ZA AND ZAN_M04.M00AC = ZAN_M00.M00AC AND "
      "ZAN_M04.M00_CRO = ZAN_M00.M00_CRO AND ZAN_M04.M00AD = ZAN_M00.M00AD AND ZAN_M04.M00_TRN = "
      "ZAN_M00.M00_TRN");
  // The fragment opens with the ")" that closes the join condition and ends with "GROUP BY", so
  // the list on the next line is the grouping.
  const QString where = QStringLiteral(
      ") WHERE ZAN_M00.M00AD = :NUM_CUPOM AND ZAN_M00.M00AC = :NUM_PDV AND ZAN_M00.M00ZA = :COD_LOJA AND "
      "ZAN_M00.M00AF = :DataProc GROUP BY");
  struct Case {
    sql::DbKind pos;
    const char* values;
    QStringList conversions;
  };
  const Case cases[] = {
      {kSS,
       "sum (convert(FLOAT,ZAN_M04.M04AK)) AS VAL_RECEB_FIN, convert(FLOAT,ZAN_M04.M04AW) AS VAL_TROCO, "
       "convert "
       "(VARCHAR,ZAN_M04.M04BI) AS NUM_CPFCGC_CHEQ, convert (VARCHAR,ZAN_M04.M04BL) AS NUM_CHEQUE,",
       {"convert (VARCHAR,ZAN_M04.M04BI)", "convert (VARCHAR,ZAN_M04.M04BL)"}},
      {kOra,
       "CAST(sum(ZAN_M04.M04AK) AS FLOAT) AS VAL_RECEB_FIN, CAST(ZAN_M04.M04AW as FLOAT) AS VAL_TROCO, "
       "TO_CHAR(ZAN_M04.M04BI) AS NUM_CPFCGC_CHEQ, TO_CHAR(ZAN_M04.M04BL) AS NUM_CHEQUE,",
       {"TO_CHAR(ZAN_M04.M04BI)", "TO_CHAR(ZAN_M04.M04BL)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindName(c.pos));
    // Plain names here are qualified below, so "M00AF" becomes "ZAN_M04.M00AF", while the
    // conversions keep their written form, including the space in "convert (".
    const QStringList groupBy =
        QStringList{"M00AF", "M00ZA", "M00AC", "M00AD", "M04AB", "M04AI", "M04AW"} + c.conversions +
        QStringList{"M04AM", "M04AP", "M04AG", "M04AZB", "M04BA", "M04BBA", "M04BBC", "M04BN",
                    "M04BR", "M04BX", "M04BJ", "M04BK",  "M04BO", "M04AE",  "M04AH",  "M04AL",
                    "M04AR", "M04AV", "M04BM", "M04CE",  "M04BP", "M04AO",  "M04AT",  "M04ZC"};
    const QStringList oldLayout = buildQrySelFinc2(variant(c.pos, 0, false));
    // Comparing the whole line lists proves the two flags give the same statement line for line.
    EXPECT_EQ(oldLayout, buildQrySelFinc2(variant(c.pos, 0, true)));
    EXPECT_TRUE(HasInOrder(oldLayout, {head + u'\n' + QString::fromLatin1(c.values) + u'\n' + columns, join,
                                       where + u'\n' + qualified(QStringLiteral("ZAN_M04"), groupBy)}));
    // The GROUP BY list is the last text, so nothing such as an ORDER BY or alias may follow it.
    EXPECT_TRUE(joined(oldLayout).endsWith(qualified(QStringLiteral("ZAN_M04"), groupBy)));
  }
}

// The outer select list shared by both coupon tender statements. It ends with a comma because the
// kind's computed columns follow on the next lines.
const char* kOuterColumns =
    "SELECT DATAPROC, COD_LOJA, NUM_PDV, NUM_CUPOM, COD_FINALIZADORA, COD_CLIENTE, HORA_MOV, "
    "NUM_CPFCGC_CHEQ, "
    "NUM_FUNCAO, VAL_RECEBIDO, COD_OPERADOR, SEQUENCIAL, NUM_CHEQUE, NUM_BANCO, NUM_CMC7, COD_SUPERVISOR, "
    "NUM_NSU_SITEF, NUM_BIN_SITEF, DTA_VENCIMENTO_CHEQUE, NUM_BANCO_TEF, NUM_CHEQUE_TEF,";

// Per the expected SQL, change is folded into the largest tender. TB_TROCO sums the coupon's
// negative M04AK rows (with M04AW = 0 and function not 148) as ABS values. The main rows need
// M04AK > 0, and ROW_NUMBER by M04AK descending marks the largest as NUM_SEQ 1. For tenders 50 and
// 20 with a change row of -5 and M04AW null, row 50 gets VAL_RECEB_FIN 50-0-5 = 45 and VAL_TROCO
// 5+0 = 5, while row 20 gets 20-0 = 20.
TEST(PosSqlTenders, NonFiscalCouponTendersFoldTheChange) {
  const QStringList keys{"ZAN_M04.M00AC AS NUM_PDV,",          "ZAN_M04.M00AD AS NUM_CUPOM,",
                         "ZAN_M04.M04AI AS COD_FINALIZADORA,", "ZAN_M04.M04AL AS COD_CLIENTE,",
                         "ZAN_M04.M04AG AS HORA_MOV,",         "ZAN_M04.M04AE AS NUM_FUNCAO,"};
  const QStringList tail{
      "ZAN_M04.M04AH AS COD_OPERADOR,",    "ZAN_M04.M04ZC AS SEQUENCIAL,",
      "ZAN_M04.M04BJ AS NUM_BANCO,",       "ZAN_M04.M04BO AS NUM_CMC7,",
      "ZAN_M04.M04AQ AS COD_SUPERVISOR,",  "Zan_M04.M04BN AS NUM_NSU_SITEF,",
      "Zan_M04.M04BBC AS NUM_BIN_SITEF,",  "ZAN_M04.M04AR AS DTA_VENCIMENTO_CHEQUE,",
      "ZAN_M04.M04AO AS NUM_BANCO_TEF,",   "ZAN_M04.M04AT AS NUM_CHEQUE_TEF,",
      "COD_FINALIZADORA_TROCO,",           "ROW_NUMBER () over(order by ZAN_M04.M04AK desc) AS NUM_SEQ,",
      "Zan_M04.M04AV AS NUM_CUPOM_ESTORNO"};
  // The change subquery groups by tender, date, PDV, coupon and store. Its date, PDV, coupon and
  // store aliases are what TB_TROCO is joined on.
  const QString changeKeys = QStringLiteral(
      "Zan_M04.M04AI AS COD_FINALIZADORA_TROCO,\nZan_M04.M00AF AS DTA_VENDA_TROCO,\nZAN_M04.M00AC AS "
      "NUM_PDV_TROCO,\n"
      "ZAN_M04.M00AD AS NUM_CUPOM_TROCO,\nZAN_M04.M00ZA AS COD_LOJA_TROCO");
  const QString changeWhere = QStringLiteral(
      "from Zan_M04 where ZAN_M04.M00AD = :NUM_CUPOM AND ZAN_M04.M00AC = :NUM_PDV AND ZAN_M04.M00ZA = "
      ":COD_LOJA AND "
      "ZAN_M04.M00AF = :DataProc and ZAN_M04.M04AK < 0 AND ZAN_M04.M04AW = 0 AND ZAN_M04.M04AE <> 148 GROUP "
      "BY "
      "Zan_M04.M04AI, Zan_M04.M00AF, ZAN_M04.M00AC, ZAN_M04.M00AD, ZAN_M04.M00ZA");
  const QString changeJoin = QStringLiteral(
      ") TB_TROCO ON (Zan_M04.M00AF = TB_TROCO.DTA_VENDA_TROCO AND Zan_M04.M00ZA = TB_TROCO.COD_LOJA_TROCO "
      "AND "
      "Zan_M04.M00AC = TB_TROCO.NUM_PDV_TROCO AND Zan_M04.M00AD = TB_TROCO.NUM_CUPOM_TROCO)");
  const QString where = QStringLiteral(
      "ZAN_M04.M00AD = :NUM_CUPOM AND ZAN_M04.M00AC = :NUM_PDV AND ZAN_M04.M00ZA = :COD_LOJA AND "
      "ZAN_M04.M00AF = "
      ":DataProc and ZAN_M04.M04AK > 0");
  // The list mixes plain names with names already written as "Zan_M04.M04BN" and "Zan_M04.M04BBC",
  // which qualified leaves as they are.
  const QString groupBy = qualified(
      QStringLiteral("ZAN_M04"),
      {"M00AF", "M00ZA",         "M00AC",          "M00AD", "M04AI", "M04AL", "M04AG",
       "M04AE", "M04BI",         "M04AH",          "M04ZC", "M04BL", "M04BJ", "M04BO",
       "M04AQ", "Zan_M04.M04BN", "Zan_M04.M04BBC", "M04AR", "M04AO", "M04AT", "COD_FINALIZADORA_TROCO",
       "M04AK", "Zan_M04.M04AV"});
  struct Case {
    sql::DbKind pos;
    // The case-when and NUM_SEQ columns of the outer select, which Oracle wraps in CAST and SQL
    // Server leaves bare.
    QStringList computed;
    const char* loja;
    QStringList values;
    // The first line of the change subquery's select list, which sums the change amounts.
    const char* change;
    // How the statement closes: SQL Server puts ")" and " AS tb" on separate lines, Oracle only
    // ")".
    const char* close;
  };
  const Case cases[] = {
      {kSS,
       {"(case when COD_FINALIZADORA_TROCO is null then COD_FINALIZADORA else COD_FINALIZADORA_TROCO end "
        ")COD_FINALIZADORA_TROCO,",
        "(CASE WHEN NUM_SEQ = 1 THEN VAL_TROCO_FIN + VAL_TROCO ELSE VAL_TROCO END) AS VAL_TROCO,",
        "(CASE WHEN NUM_SEQ = 1 THEN VAL_RECEBIDO_FIN ELSE VAL_RECEBIDO - VAL_TROCO END) AS VAL_RECEB_FIN,"},
       "dbo.Zan_M04.M00ZA AS COD_LOJA,",
       {"convert (VARCHAR,ZAN_M04.M04BI) AS NUM_CPFCGC_CHEQ,",
        "SUM(convert(FLOAT,ZAN_M04.M04AK-Coalesce(ZAN_M04.M04Aw,0)-coalesce(TB_TROCO.VAL_TROCO,0))) AS "
        "VAL_RECEBIDO_FIN,",
        "Coalesce(SUM(convert(FLOAT,ZAN_M04.M04AW)),0) as VAL_TROCO,",
        "SUM(coalesce(TB_TROCO.VAL_TROCO,0)) as VAL_TROCO_FIN,",
        "sum(convert(FLOAT,ZAN_M04.M04AK)) AS VAL_RECEBIDO,",
        "convert (VARCHAR,ZAN_M04.M04BL) AS NUM_CHEQUE,"},
       "sum(convert(FLOAT,ABS(ZAN_M04.M04AK))) AS VAL_TROCO,",
       ")\n AS tb"},
      {kOra,
       {"CAST((case when COD_FINALIZADORA_TROCO is null then COD_FINALIZADORA else COD_FINALIZADORA_TROCO "
        "end) AS "
        "INTEGER) COD_FINALIZADORA_TROCO,",
        "CAST((CASE WHEN NUM_SEQ = 1 THEN VAL_TROCO_FIN + VAL_TROCO ELSE VAL_TROCO END) AS FLOAT) AS "
        "VAL_TROCO,",
        "CAST((CASE WHEN NUM_SEQ = 1 THEN VAL_RECEBIDO_FIN ELSE VAL_RECEBIDO - VAL_TROCO END) AS FLOAT) AS "
        "VAL_RECEB_FIN,"},
       "Zan_M04.M00ZA AS COD_LOJA,",
       {"TO_CHAR(ZAN_M04.M04BI) AS NUM_CPFCGC_CHEQ,",
        "CAST(SUM(ZAN_M04.M04AK - NVL(ZAN_M04.M04Aw,0)- NVL(TB_TROCO.VAL_TROCO,0)) as FLOAT) AS "
        "VAL_RECEBIDO_FIN,",
        "CAST(NVL(SUM(ZAN_M04.M04AW),0) as FLOAT) as VAL_TROCO,",
        "CAST(SUM(NVL(TB_TROCO.VAL_TROCO,0)) as FLOAT) as VAL_TROCO_FIN,",
        "CAST(sum(ZAN_M04.M04AK) as FLOAT) AS VAL_RECEBIDO,", "TO_CHAR(ZAN_M04.M04BL) AS NUM_CHEQUE,"},
       "CAST(sum(ABS(ZAN_M04.M04AK)) as FLOAT) AS VAL_TROCO,",
       ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindName(c.pos));
    for (bool newLayout : {false, true}) {
      const QStringList s = buildQryCupomFinalizadorasNF(variant(c.pos, 0, newLayout));
      const QString text = joined(s);
      // The text opens with the shared outer columns, the kind's computed columns and the estorno
      // column, then "FROM (" starts the grouped inner select.
      EXPECT_TRUE(text.startsWith(QString::fromLatin1(kOuterColumns) + u'\n' + c.computed.join(u'\n') +
                                  QStringLiteral("\nNUM_CUPOM_ESTORNO FROM (")));
      // Four fragments in order: the inner select list with the store column and the kind's
      // values, the change subquery through its join, the main row filter, and the GROUP BY list.
      EXPECT_TRUE(HasInOrder(
          s, {QStringLiteral("ZAN_M04.M00AF AS DATAPROC,\n") + QString::fromLatin1(c.loja) + u'\n' +
                  keys.join(u'\n') + u'\n' + c.values.join(u'\n') + u'\n' + tail.join(u'\n'),
              QStringLiteral("ZAN_M04 LEFT JOIN (SELECT\n") + QString::fromLatin1(c.change) + u'\n' +
                  changeKeys + u'\n' + changeWhere + u'\n' + changeJoin,
              where, QStringLiteral("\nGROUP BY ") + groupBy}));
      // The statement must end with the GROUP BY list followed by the kind's closing line or
      // lines.
      EXPECT_TRUE(text.endsWith(groupBy + u'\n' + QString::fromLatin1(c.close)));
    }
  }
}

// The same fold over ZAN_M02, with three differences. Change rows are those with M02AL > 0 and
// M02AK = 0, summed without ABS. The main rows exclude function 147. The outer select has no
// estorno column.
TEST(PosSqlTenders, FiscalCouponTendersFoldTheChange) {
  const QStringList keys{"ZAN_M02.M00AC AS NUM_PDV,",          "ZAN_M02.M00AD AS NUM_CUPOM,",
                         "ZAN_M02.M02AI AS COD_FINALIZADORA,", "ZAN_M02.M02AM AS COD_CLIENTE,",
                         "ZAN_M02.M02AW AS HORA_MOV,",         "ZAN_M02.M02AE AS NUM_FUNCAO,"};
  const QStringList tail{
      "ZAN_M02.M02AH AS COD_OPERADOR,",
      "ZAN_M02.M02ZC AS SEQUENCIAL,",
      "ZAN_M02.M02BJ AS NUM_BANCO,",
      "ZAN_M02.M02BO AS NUM_CMC7,",
      "ZAN_M02.M02AR AS COD_SUPERVISOR,",
      "Zan_M02.M02BN AS NUM_NSU_SITEF,",
      "Zan_M02.M02BBC AS NUM_BIN_SITEF,",
      "ZAN_M02.M02AS AS DTA_VENCIMENTO_CHEQUE,",
      "ZAN_M02.M02AP AS NUM_BANCO_TEF,",
      "ZAN_M02.M02AU AS NUM_CHEQUE_TEF,",
      "COD_FINALIZADORA_TROCO,",
      "ROW_NUMBER () over(order by ZAN_M02.M02AK desc) AS NUM_SEQ\nFROM ZAN_M02 LEFT JOIN (SELECT"};
  const QString changeKeys = QStringLiteral(
      "Zan_M02.M02AI AS COD_FINALIZADORA_TROCO,\nZan_M02.M00AF AS DTA_VENDA_TROCO,\nZAN_M02.M00AC AS "
      "NUM_PDV_TROCO,\n"
      "ZAN_M02.M00AD AS NUM_CUPOM_TROCO,\nZAN_M02.M00ZA AS COD_LOJA_TROCO");
  // Only the tail of the change filter is pinned. HasInOrder finds it between the change columns
  // and the TB_TROCO join, so the grouping list that follows it is not checked.
  const QString changeWhere =
      QStringLiteral("ZAN_M02.M00AF = :DataProc and ZAN_M02.M02AL > 0 AND ZAN_M02.M02AK = 0 GROUP BY");
  const QString where = QStringLiteral(
      "ZAN_M02.M00AD = :NUM_CUPOM AND ZAN_M02.M00AC = :NUM_PDV AND ZAN_M02.M00ZA = :COD_LOJA AND "
      "ZAN_M02.M00AF = "
      ":DataProc and ZAN_M02.M02AE <> 147 AND ZAN_M02.M02AK > 0");
  const QString groupBy = qualified(QStringLiteral("ZAN_M02"), {"M00AF",         "M00ZA",
                                                                "M00AC",         "M00AD",
                                                                "M02AI",         "M02AM",
                                                                "M02AW",         "M02AE",
                                                                "M02BI",         "M02AK",
                                                                "M02BL",         "M02AH",
                                                                "M02ZC",         "M02BJ",
                                                                "M02BO",         "M02AR",
                                                                "Zan_M02.M02BN", "Zan_M02.M02BBC",
                                                                "M02AS",         "M02AP",
                                                                "M02AU",         "COD_FINALIZADORA_TROCO"});
  struct Case {
    sql::DbKind pos;
    QStringList computed;
    const char* loja;
    QStringList values;
    const char* change;
    const char* close;
  };
  // The Oracle expected text is matched exactly, including the double space and the tab inside its
  // CASE line, and a VAL_TROCO_FIN line without CAST, unlike the ZAN_M04 statement.
  const Case cases[] = {
      {kSS,
       {"(case when COD_FINALIZADORA_TROCO is null then COD_FINALIZADORA else COD_FINALIZADORA_TROCO end "
        ")COD_FINALIZADORA_TROCO,",
        "(CASE WHEN NUM_SEQ = 1 THEN VAL_TROCO_FIN + VAL_TROCO ELSE VAL_TROCO END) AS VAL_TROCO,",
        "(CASE WHEN NUM_SEQ = 1 THEN VAL_RECEBIDO_FIN ELSE VAL_RECEBIDO - VAL_TROCO END) AS VAL_RECEB_FIN"},
       "dbo.Zan_M02.M00ZA AS COD_LOJA,",
       {"convert (VARCHAR,ZAN_M02.M02BI) AS NUM_CPFCGC_CHEQ,",
        "SUM(convert(FLOAT,ZAN_M02.M02AK-coalesce(ZAN_M02.M02AL,0)-coalesce(TB_TROCO.VAL_TROCO,0))) AS "
        "VAL_RECEBIDO_FIN,",
        "coalesce(SUM(convert(FLOAT,ZAN_M02.M02AL)),0) as VAL_TROCO,",
        "SUM(coalesce(TB_TROCO.VAL_TROCO,0)) as VAL_TROCO_FIN,",
        "sum(convert(FLOAT,ZAN_M02.M02AK)) AS VAL_RECEBIDO,",
        "convert (VARCHAR,ZAN_M02.M02BL) AS NUM_CHEQUE,"},
       "sum(convert(FLOAT,ZAN_M02.M02AL)) AS VAL_TROCO,",
       ")\n AS tb"},
      {kOra,
       {"CAST((case when COD_FINALIZADORA_TROCO is null then COD_FINALIZADORA else COD_FINALIZADORA_TROCO  "
        "end\t) as "
        "INTEGER) COD_FINALIZADORA_TROCO,",
        "CAST((CASE WHEN NUM_SEQ = 1 THEN VAL_TROCO_FIN + VAL_TROCO ELSE VAL_TROCO END) AS FLOAT) AS "
        "VAL_TROCO,",
        "CAST((CASE WHEN NUM_SEQ = 1 THEN VAL_RECEBIDO_FIN ELSE VAL_RECEBIDO - VAL_TROCO END) AS FLOAT) AS "
        "VAL_RECEB_FIN"},
       "Zan_M02.M00ZA AS COD_LOJA,",
       {"TO_CHAR(ZAN_M02.M02BI) AS NUM_CPFCGC_CHEQ,",
        "CAST(SUM(ZAN_M02.M02AK - NVL(ZAN_M02.M02AL,0) - NVL(TB_TROCO.VAL_TROCO,0)) as FLOAT) AS "
        "VAL_RECEBIDO_FIN,",
        "CAST(NVL(SUM(ZAN_M02.M02AL),0) as FLOAT) as VAL_TROCO,",
        "NVL(SUM(TB_TROCO.VAL_TROCO),0) as VAL_TROCO_FIN,",
        "CAST(sum(ZAN_M02.M02AK) as FLOAT) AS VAL_RECEBIDO,", "TO_CHAR(ZAN_M02.M02BL) AS NUM_CHEQUE,"},
       "CAST(sum(ZAN_M02.M02AL) as FLOAT) AS VAL_TROCO,",
       ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindName(c.pos));
    for (bool newLayout : {false, true}) {
      const QStringList s = buildQryCupomFinalizadoras(variant(c.pos, 0, newLayout));
      const QString text = joined(s);
      EXPECT_TRUE(text.startsWith(QString::fromLatin1(kOuterColumns) + u'\n' + c.computed.join(u'\n') +
                                  QStringLiteral("\nFROM (\n")));
      // No ESTORNO text may appear, unlike the ZAN_M04 statement, which ends its outer list with
      // NUM_CUPOM_ESTORNO.
      EXPECT_TRUE(Lacks(s, QStringLiteral("ESTORNO")));
      EXPECT_TRUE(HasInOrder(
          s, {QStringLiteral("ZAN_M02.M00AF AS DATAPROC,\n") + QString::fromLatin1(c.loja) + u'\n' +
                  keys.join(u'\n') + u'\n' + c.values.join(u'\n') + u'\n' + tail.join(u'\n'),
              QString::fromLatin1(c.change) + u'\n' + changeKeys, changeWhere,
              QStringLiteral(") TB_TROCO ON (Zan_M02.M00AF = TB_TROCO.DTA_VENDA_TROCO"), where,
              QStringLiteral("\nGROUP BY ") + groupBy}));
      EXPECT_TRUE(text.endsWith(groupBy + u'\n' + QString::fromLatin1(c.close)));
    }
  }
  // The SQL Server closing keeps its padding.
  const QStringList s = buildQryCupomFinalizadoras(variant(kSS));
  // Compares the raw last two lines, so their trailing spaces are checked as well as their text.
  EXPECT_EQ(s.mid(s.size() - 2), (QStringList{") ", " AS tb  "}));
}

}  // namespace
}  // namespace pulso::pass::test
