/*
 * Builds the text of the POS coupon, item and SAT document queries as lists of lines, for the POS
 * kind, ERP kind and Zanthus layout a PosSqlVariant describes. Each builder appends fixed lines
 * and hands addForm the SQL Server, Oracle and Firebird spellings of each dialect-dependent line.
 * Shared helpers add the document joins, one item sub-select and the batch limit. couponBatchLimit
 * reports the row limit the coupon text applies, 0 for none. Nothing here executes SQL: :LV,
 * :pData and the item key parameters are bound by whoever opens the query.
 */
#include "pass/pos_sql_coupon.h"

namespace pulso::pass {

namespace {

// Converts the fixed SQL fragments from Latin-1; every literal handed to it here is plain ASCII.
QString L(const char* text) { return QString::fromLatin1(text); }

// The joins that bring in the SAT/NFC-e document of a coupon: its ZAN_M45 row, the note
// header of that document (same day, store, register, number and key) and the SAT device of
// the register. `oracleTrunc` is the Oracle date comparison as each statement spells it.
void addDocumentJoins(QStringList& s, sql::DbKind posKind, const char* oracleTrunc) {
  // These are left joins, so a coupon with no ZAN_M45 row, note header or SAT row still comes
  // back, with its document columns NULL.
  s << L(
      " left join zan_m45 on ( Zan_M00.M00AF  = Zan_M45.M00AF and Zan_M00.M00ZA  = Zan_M45.M00ZA and "
      "ZAN_M00.M00AC = Zan_M45.M00AC and zAN_M00.M00AD  = Zan_M45.M00AD )");
  s << L(" left join tab_nota_header on(");
  // The day is compared per dialect: style-103 text on SQL Server, the caller's Trunc text on
  // Oracle, a DATE cast on Firebird. In each case the time of day of either column does not break
  // the match.
  addForm(s, posKind,
          L("CONVERT(varchar,Zan_M45.M00AF,103)  = CONVERT(varchar,tab_nota_header.datacupom,103)"),
          L(oracleTrunc), L("CAST(Zan_M45.M00AF AS DATE)  = CAST(tab_nota_header.datacupom AS DATE)"));
  s << L(
      " and Zan_M45.M00ZA  = tab_nota_header.codloja and Zan_M45.M00AC = tab_nota_header.numpdv and "
      "Zan_M45.M45XD  =tab_nota_header.numnota and Zan_M45.M45XB  =tab_nota_header.id_nfe)");
  // The SAT row is matched by register and store; its serie is the fallback the seriesat case uses
  // when the key holds no serial.
  s << L(" left join tab_sat on( ZAN_M00.M00AC = tab_sat.num_pdv and Zan_M00.M00ZA = tab_sat.cod_loja)");
}

// Used for the SQL Server TOP text: an empty text becomes 100, and any other text goes in as it
// stands.
QString batchLimit(const QString& batchSize) {
  return batchSize.isEmpty() ? QStringLiteral("100") : batchSize;
}

// FIRST takes a number; a limit text that is not a positive number falls back to the
// service's default of 100.
QString firebirdBatchLimit(const QString& batchSize) {
  bool ok = false;
  const int n = batchSize.trimmed().toInt(&ok);
  // For example, " 50 " gives 50, while "0", "-5" or "abc" give 100.
  return QString::number(ok && n > 0 ? n : 100);
}

// One inner select of the item query over ZAN_M43 or ZAN_M03.
void addItemSelect(QStringList& s, const PosSqlVariant& v, bool m43) {
  // t names the table, x the column prefix, and mixed the table as spelled in the CodPedido line;
  // when m43 is false, every one of them refers to ZAN_M03.
  const QString t = m43 ? QStringLiteral("ZAN_M43") : QStringLiteral("ZAN_M03");
  const QString x = m43 ? QStringLiteral("M43") : QStringLiteral("M03");
  const QString mixed = m43 ? QStringLiteral("Zan_M43") : QStringLiteral("Zan_M03");
  // col("AP") gives ZAN_M43.M43AP when m43 is true and ZAN_M03.M03AP otherwise.
  auto col = [&](const QString& c) { return t + u'.' + x + c; };
  // asFloat and asText each append one column, trailing comma included, in each dialect's
  // spelling.
  auto asFloat = [&](const QString& expr, const QString& alias) {
    addForm(s, v.posKind, QStringLiteral("convert(float,%1)  as %2,").arg(expr, alias),
            QStringLiteral("cast(%1 as float)  as %2,").arg(expr, alias),
            QStringLiteral("cast(%1 as double precision)  as %2,").arg(expr, alias));
  };
  // spaced only adds a blank after convert in the SQL Server text; just the ZAN_M03 Codigo column
  // uses it.
  auto asText = [&](const QString& expr, const QString& alias, bool spaced) {
    addForm(s, v.posKind,
            (spaced ? QStringLiteral("convert (VARCHAR,%1) as %2,")
                    : QStringLiteral("convert(VARCHAR,%1) as %2,"))
                .arg(expr, alias),
            QStringLiteral("TO_CHAR(%1) as %2,").arg(expr, alias),
            QStringLiteral("cast(%1 as varchar(20)) as %2,").arg(expr, alias));
  };

  // These aliases match the named parameters in the WHERE below and the outer column list of
  // buildZQryItens.
  s << QStringLiteral("select %1.M00ZA as CodLoja,").arg(t);
  s << QStringLiteral("%1.M00AF as DataProc,").arg(t);
  s << QStringLiteral("%1.M00AC as Pdv,").arg(t);
  s << QStringLiteral("%1.M00AD as NroCupom,").arg(t);
  s << col(QStringLiteral("CD")) + QStringLiteral(" as Item,");
  s << col(QStringLiteral("AS")) + QStringLiteral(" as HoraMinSeg,");
  s << col(QStringLiteral("AJ")) + QStringLiteral(" as Tributaca,");
  s << QStringLiteral("TAB_TRIBUTACAO_PDV.cod_integracao as DesSituacaoTrib,");
  s << col(QStringLiteral("AM")) + QStringLiteral(" as CodVendedor,");
  // A missing order number reads as 0; Oracle's form also casts it to INTEGER.
  addForm(s, v.posKind, QStringLiteral("coalesce(%1.%2BE,0) as CodPedido,").arg(mixed, x),
          QStringLiteral("Cast(NVL(%1.%2BE,0) as INTEGER) as CodPedido,").arg(mixed, x),
          QStringLiteral("coalesce(%1.%2BE,0) as CodPedido,").arg(mixed, x));
  asFloat(col(QStringLiteral("AP")), QStringLiteral("ValorVenda"));
  asFloat(col(QStringLiteral("DQ")), QStringLiteral("ValorUnitario"));
  asFloat(col(QStringLiteral("AO")), QStringLiteral("Quantidade"));
  // Codigo and codEanRetag both come from the AH column, once under each name.
  asText(col(QStringLiteral("AH")), QStringLiteral("Codigo"), !m43);
  asText(col(QStringLiteral("AH")), QStringLiteral("codEanRetag"), false);
  // ICMS comes from tab_tributacao_pdv.aliquota for ZAN_M43 rows, but from the item's own M03AY
  // for ZAN_M03 rows.
  asFloat(m43 ? QStringLiteral("TAB_TRIBUTACAO_PDV.aliquota") : QStringLiteral("ZAN_M03.M03AY"),
          QStringLiteral("ICMS"));
  asFloat(col(QStringLiteral("AQ")), QStringLiteral("ValDesconto"));
  // The last column carries no comma.
  addForm(s, v.posKind, QStringLiteral("convert(float,%1)  as ValAcrescimo").arg(col(QStringLiteral("DJ"))),
          QStringLiteral("cast(%1 as float)  as ValAcrescimo").arg(col(QStringLiteral("DJ"))),
          QStringLiteral("cast(%1 as double precision)  as ValAcrescimo").arg(col(QStringLiteral("DJ"))));
  s << QStringLiteral("FROM");
  // Because this is an inner join, an item whose tax code has no tab_tributacao_pdv row for its
  // store is left out.
  s << QStringLiteral(
           "%1 INNER JOIN tab_tributacao_pdv ON (%1.M00ZA = tab_tributacao_pdv.cod_loja AND %1.%2AJ = "
           "tab_tributacao_pdv.cod_tributacao_pdv)")
           .arg(t, x);
  // The same four parameter names appear in both inner selects of the UNION.
  s << QStringLiteral("WHERE M00AD = :NroCupom");
  s << QStringLiteral("AND M00AC = :Pdv");
  s << QStringLiteral("AND M00AF = :DataProc");
  s << QStringLiteral("AND M00ZA = :CodLoja");
}

}  // namespace

QStringList buildZQryCupom(const PosSqlVariant& v) {
  QStringList s;
  const sql::DbKind k = v.posKind;

  // Head: ERP kind 2 reads every pending coupon.
  if (v.erpKind == kErpSqlServer) {
    s << L("select");
  } else {
    // Otherwise the limit depends on the dialect: TOP n on SQL Server, FIRST n on Firebird, and
    // none on Oracle, whose head is a bare Select.
    addForm(s, k, L("select TOP ") + batchLimit(v.batchSize), L("Select "),
            L("select FIRST ") + firebirdBatchLimit(v.batchSize));
  }
  // CodigoCliente is the constant 0 in every form.
  addForm(s, k, L("0 as CodigoCliente,"), L("TO_NUMBER(0) AS CodigoCliente,"), L("0 as CodigoCliente,"));
  s << L("ZAN_M00.M00ZA as CodLoja,") << L("ZAN_M00.M00AD as NroCupom,") << L("ZAN_M00.M00AC as Pdv,")
    << L("ZAN_M00.LV,") << L("ZAN_M00.M00AE as Num_funcao,") << L("ZAN_M00.M00AF as DataProc,");
  // DES_HORA is the registration time as HHMM, so 09:05:30 gives 0905. SQL Server joins two slices
  // of the style-108 text "09:05:30" (characters 1-2 and 4-5), Oracle formats HH24MI, and Firebird
  // pads hour and minute to two digits.
  addForm(
      s, k,
      L("convert(char(2), data_cadastro, 108) +''+ substring((convert(char(6), data_cadastro, 108)),4,2) as "
        "DES_HORA,"),
      L("TO_CHAR(data_cadastro,'HH24MI') as DES_HORA,"),
      L("LPAD(CAST(EXTRACT(HOUR FROM ZAN_M00.DATA_CADASTRO) AS VARCHAR(2)), 2, '0') || "
        "LPAD(CAST(EXTRACT(MINUTE FROM ZAN_M00.DATA_CADASTRO) AS VARCHAR(2)), 2, '0') as DES_HORA,"));
  // This column is NULL when the left join below finds no ZAN_M01 row.
  addForm(s, k, L("convert (VARCHAR,ZAN_M01.M01AZ) AS COD_CLIENTE_ENV,"),
          L("TO_CHAR(ZAN_M01.M01AZ) AS COD_CLIENTE_ENV,"),
          L("CAST(ZAN_M01.M01AZ AS VARCHAR(20)) AS COD_CLIENTE_ENV,"));

  // The old layout has no document joins, so its document columns are constants under the same
  // names.
  if (!v.newLayout) {
    if (k == kPosFirebird) {
      // Typed empty texts, so that the columns read as text like the other layouts' ones.
      s << L("CAST('' AS VARCHAR(20)) AS VAL_PIS ,") << L("CAST('' AS VARCHAR(20)) AS VAL_COFINS ,")
        << L("CAST('' AS VARCHAR(20)) AS seriesat,") << L("CAST('' AS VARCHAR(60)) AS CHAVE_NFE ,");
    } else {
      s << L("'' VAL_PIS ,") << L("'' VAL_COFINS ,") << L("'' seriesat,") << L("'' CHAVE_NFE ,");
    }
    // This is the last column, with no comma because FROM follows.
    s << L("0 numnota ,") << L("0 as  COD_CUPOM_CANCELADO_SAT");
  } else {
    addForm(s, k, L("convert(VARCHAR,tab_nota_header.val_pis) AS VAL_PIS ,"),
            L("TO_CHAR(tab_nota_header.val_pis) AS VAL_PIS ,"),
            L("CAST(tab_nota_header.val_pis AS VARCHAR(20)) AS VAL_PIS ,"));
    addForm(s, k, L("convert(VARCHAR,tab_nota_header.val_cofins) AS VAL_COFINS ,"),
            L("TO_CHAR(tab_nota_header.val_cofins) AS VAL_COFINS ,"),
            L("CAST(tab_nota_header.val_cofins AS VARCHAR(20)) AS VAL_COFINS ,"));
    // The serial is taken from id_nfe starting at character 23, serialLength characters long; when
    // that piece is empty (NULL on Oracle), tab_sat.serie is used instead.
    const QString n = QString::number(v.serialLength);
    s << L("(case");
    // Oracle reads '' as NULL, so "<> ''" is never true there: the serial would always come
    // from tab_sat. IS NOT NULL is what the comparison means on Oracle.
    addForm(s, k, L("  when SUBSTRING(tab_nota_header.id_nfe,23,") + n + L(") <> '' then"),
            L("  when SUBSTR(tab_nota_header.id_nfe,23,") + n + L(") IS NOT NULL then"),
            L("  when SUBSTRING(tab_nota_header.id_nfe FROM 23 FOR ") + n + L(") <> '' then"));
    addForm(s, k, L("    SUBSTRING(tab_nota_header.id_nfe,23,") + n + L(")"),
            L("    SUBSTR(tab_nota_header.id_nfe,23,") + n + L(")"),
            L("    SUBSTRING(tab_nota_header.id_nfe FROM 23 FOR ") + n + L(")"));
    s << L("  else") << L("    tab_sat.serie") << L("  end) as seriesat,");
    // A cancellation coupon (147) carries the key and number of the document it cancels.
    s << L("(case") << L("  when ZAN_M00.M00AE = 147 then") << L("  Zan_M45.m45xr") << L("else")
      << L("       tab_nota_header.id_nfe") << L(" end) as CHAVE_NFE,");
    // The result is cast to INTEGER, like the old layout's constant 0.
    s << L("Cast((case") << L(" when ZAN_M00.M00AE = 147 then") << L("     zan_m45.M45XT") << L(" else")
      << L("   tab_nota_header.numnota") << L(" end)as INTEGER) as numnota ,");
    s << L("zan_m45.M45BO as  COD_CUPOM_CANCELADO_SAT");
  }

  // The ZAN_M01 join matches on all four coupon key columns: date, store, register and number.
  s << L("FROM ZAN_M00 left JOIN Zan_M01 on (Zan_M00.M00AF = ZAN_M01.M00AF") << L("and")
    << L("Zan_M00.M00ZA = ZAN_M01.M00ZA") << L("and") << L("Zan_M00.M00AC = ZAN_M01.M00AC") << L("and")
    << L("Zan_M00.M00AD = ZAN_M01.M00AD)");
  // Only the new layout joins the document tables, because only its select list reads them.
  if (v.newLayout) addDocumentJoins(s, k, "Trunc(Zan_M45.M00AF)  = Trunc(tab_nota_header.datacupom)");

  // Only coupons whose LV equals the value bound to :LV are read.
  s << L("where") << L("ZAN_M00.LV = :LV");
  if (v.erpKind == kErpSqlServer) {
    // Coupons registered within the last two minutes may still be getting their details.
    s << L("AND");
    switch (k) {
      case kPosFirebird:
        s << L("ZAN_M00.DATA_CADASTRO < DATEADD(-2 MINUTE TO CURRENT_TIMESTAMP)");
        break;
      case kPosOracle:
        // The SQL Server expression does not parse on Oracle; the same cut-off in its terms.
        s << L("DATA_CADASTRO  <  SYSDATE - 2/1440");
        break;
      default:
        // Date arithmetic, not a date text: a text is read by the login's date format (day
        // first under a Portuguese login, failing from day 13 on) and loses the day in the
        // first two minutes after midnight.
        s << L("DATA_CADASTRO  <  DATEADD(minute, -2, GETDATE())");
        break;
    }
  }
  s << L("AND");
  // Coupons dated after the database server's current time are skipped, in each dialect's
  // spelling.
  addForm(s, k, L("ZAN_M00.M00AF <= GETDATE() "), L("ZAN_M00.M00AF <= CAST(SYSDATE AS DATE)"),
          L("ZAN_M00.M00AF <= CURRENT_TIMESTAMP"));
  // Oldest day first, so a limited batch takes the earliest pending coupons before later ones.
  s << L("order by") << L("ZAN_M00.M00AF ASC") << L(", ZAN_M00.M00AD") << L(", ZAN_M00.M00ZA")
    << L(", ZAN_M00.M00AC");
  return s;
}

// Returns the limit buildZQryCupom put in the text, with 0 meaning none: ERP kind 2, Oracle and
// any other POS kind have no limit.
int couponBatchLimit(const PosSqlVariant& v) {
  if (v.erpKind == kErpSqlServer) return 0;
  switch (v.posKind) {
    case kPosFirebird:
      // Firebird gets the same number FIRST received; "abc" gives 100.
      return firebirdBatchLimit(v.batchSize).toInt();
    // SQL Server gets the number TOP received; " 250 " gives 250, and an empty text gives 100.
    case kPosSqlServer:
      return batchLimit(v.batchSize).trimmed().toInt();  // a text TOP refuses reads nothing at all
    default:
      return 0;
  }
}

QStringList buildZQryItens(const PosSqlVariant& v) {
  QStringList s;
  // The outer select names the eighteen columns the inner selects alias. The names are unquoted,
  // so the difference in case does not matter.
  s << L(
      "SELECT CODLOJA, DATAPROC, PDV, NROCUPOM, ITEM, VALORVENDA, VALORUNITARIO, QUANTIDADE, CODIGO, "
      "CODEANRETAG, "
      "HORAMINSEG, TRIBUTACA, DESSITUACAOTRIB, ICMS, CODVENDEDOR, VALDESCONTO, VALACRESCIMO, CODPEDIDO "
      "FROM(");
  // The new layout reads ZAN_M43 items, then ZAN_M03 through UNION, which also drops duplicate
  // rows; the old layout reads ZAN_M03 alone.
  if (v.newLayout) {
    addItemSelect(s, v, true);
    s << L("UNION");
  }
  addItemSelect(s, v, false);
  s << L(")");
  // Only SQL Server and Firebird get the derived-table alias; other kinds, Oracle among them, get
  // none, since Oracle rejects AS before a table alias.
  if (v.posKind == kPosSqlServer || v.posKind == kPosFirebird) s << L("AS TESTE");
  return s;
}

// Lists every coupon from :pData on with its note-header columns. It always goes through the
// document joins and takes a fixed serial of 9 characters, whatever the variant's layout or
// serialLength.
QStringList buildZqrySAT(const PosSqlVariant& v) {
  QStringList s;
  const sql::DbKind k = v.posKind;
  s << L(
      "select ZAN_M00.M00ZA as CodLoja , zAN_M00.M00AD as NroCupom , ZAN_M00.M00AC as Pdv , ZAN_M00.M00AF as "
      "DataProc");
  addForm(
      s, k,
      L(", convert(VARCHAR,tab_nota_header.val_pis) AS VAL_PIS , convert(VARCHAR,tab_nota_header.val_cofins) "
        "AS "
        "VAL_COFINS"),
      L(", TO_CHAR(tab_nota_header.val_pis) AS VAL_PIS , TO_CHAR(tab_nota_header.val_cofins) AS VAL_COFINS"),
      L(", CAST(tab_nota_header.val_pis AS VARCHAR(20)) AS VAL_PIS , CAST(tab_nota_header.val_cofins AS "
        "VARCHAR(20)) AS VAL_COFINS"));
  s << L(", tab_nota_header.id_nfe as CHAVE_NFE , tab_nota_header.numnota ,(case");
  // Oracle tests IS NOT NULL here for the same reason as in buildZQryCupom.
  addForm(
      s, k,
      L("when SUBSTRING(tab_nota_header.id_nfe ,23,9) <> '' then SUBSTRING(tab_nota_header.id_nfe ,23,9)"),
      L("when SUBSTR(tab_nota_header.id_nfe ,23,9) IS NOT NULL then SUBSTR(tab_nota_header.id_nfe ,23,9)"),
      L("when SUBSTRING(tab_nota_header.id_nfe FROM 23 FOR 9) <> '' then SUBSTRING(tab_nota_header.id_nfe "
        "FROM 23 "
        "FOR 9)"));
  s << L("else tab_sat.serie end) as SERIESAT from Zan_M00");
  addDocumentJoins(s, k, "TRUNC(Zan_M45.M00AF)  = TRUNC(tab_nota_header.datacupom)");
  // Together the two id_nfe tests keep every row whose key is not NULL, an empty key included on
  // SQL Server and Firebird; on Oracle an empty key is already NULL.
  s << L("where ZAN_M00.M00AF >= :pData")
    << L("and ((tab_nota_header.id_nfe <> '') or (tab_nota_header.id_nfe is not null))")
    << L("order by ZAN_M00.M00AF ,ZAN_M00.M00AC ,zAN_M00.M00AD");
  return s;
}

}  // namespace pulso::pass
