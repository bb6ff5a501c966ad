// The coupon header, item and SAT document statements for SQL Server and Oracle POS
// databases, checked fragment by fragment for both Zanthus layouts and ERP kinds.
#include "pass/pos_sql_coupon.h"

#include <gtest/gtest.h>

#include "pos_sql_fragments.h"

namespace pulso::pass::test {
namespace {

constexpr sql::DbKind kSS = kPosSqlServer;
constexpr sql::DbKind kOra = kPosOracle;

// The head is "select TOP n" on a SQL Server POS and "select FIRST n" on Firebird, with no limit
// on Oracle or with ERP code 2. The exact match also fixes the capital "Select" that Oracle uses
// with ERP codes 0 and 3.
TEST(PosSqlCoupon, HeadCarriesTheBatchLimitUnlessTheErpIsSqlServer) {
  struct Case {
    sql::DbKind pos;
    int erp;
    const char* batch;
    const char* head;
    bool anyLimit;
    int limit;  // what a full batch is (couponBatchLimit); 0: every pending coupon is read
  };
  // An empty batch text falls back to 100, and so does a batch text that is not a number, which
  // never reaches the head line.
  const Case cases[] = {
      {kSS, 0, "100", "select TOP 100", true, 100},
      {kSS, 1, "100", "select TOP 100", true, 100},
      {kSS, 3, "100", "select TOP 100", true, 100},
      {kSS, 0, "", "select TOP 100", true, 100},  // first preparation, before the window sets the text
      {kSS, 0, "250", "select TOP 250", true, 250},
      {kSS, 2, "100", "select", false, 0},
      {kOra, 0, "100", "Select", false, 0},
      {kOra, 3, "100", "Select", false, 0},
      {kOra, 2, "100", "select", false, 0},
      {kPosFirebird, 0, "100", "select FIRST 100", true, 100},
      {kPosFirebird, 0, "", "select FIRST 100", true, 100},
      {kPosFirebird, 0, "x; drop table ZAN_M00", "select FIRST 100", true, 100},
      {kPosFirebird, 2, "100", "select", false, 0},
  };
  for (const Case& c : cases) {
    // Each failure is tagged with the POS kind, the ERP code and the batch text, so the case that
    // broke can be told apart from the rest of the table.
    SCOPED_TRACE(std::string(kindName(c.pos)) + ", ERP kind " + std::to_string(c.erp) + ", batch '" +
                 c.batch + "'");
    // The layout must change neither the head nor the reported limit.
    for (bool newLayout : {false, true}) {
      const QStringList s = buildZQryCupom(variant(c.pos, c.erp, newLayout, QString::fromLatin1(c.batch)));
      ASSERT_FALSE(s.isEmpty());
      // Trailing blanks are padding, so the head is compared without them.
      EXPECT_EQ(rightTrimmed(s.first()), QString::fromLatin1(c.head));
      if (!c.anyLimit) {
        // Lacks ignores case, so "top " or "first " in any capitalisation would also fail here.
        EXPECT_TRUE(Lacks(s, QStringLiteral("TOP ")));
        EXPECT_TRUE(Lacks(s, QStringLiteral("FIRST ")));
      }
      // The reported limit must match the number written into the head, and must be 0 wherever the
      // head has no limit.
      EXPECT_EQ(couponBatchLimit(variant(c.pos, c.erp, newLayout, QString::fromLatin1(c.batch))), c.limit);
    }
  }
}

TEST(PosSqlCoupon, TwoMinuteFilterOnlyWithSqlServerErp) {
  // Date arithmetic: a date text would be read by the login's date format and would lose the
  // day in the first two minutes after midnight.
  const QString twoMinutesSqlServer = QStringLiteral("DATA_CADASTRO  <  DATEADD(minute, -2, GETDATE())");
  struct Case {
    sql::DbKind pos;
    int erp;
    QStringList where;  // from "where" to "order by"
  };
  // SQL Server compares M00AF with GETDATE() and Oracle with CAST(SYSDATE AS DATE). On Oracle,
  // 2/1440 is two minutes, because a day has 1440 minutes and subtracting a number from a date
  // subtracts days.
  const Case cases[] = {
      {kSS, 0, {"where", "ZAN_M00.LV = :LV", "AND", "ZAN_M00.M00AF <= GETDATE()", "order by"}},
      {kSS, 3, {"where", "ZAN_M00.LV = :LV", "AND", "ZAN_M00.M00AF <= GETDATE()", "order by"}},
      {kSS,
       2,
       {"where", "ZAN_M00.LV = :LV", "AND", twoMinutesSqlServer, "AND", "ZAN_M00.M00AF <= GETDATE()",
        "order by"}},
      {kOra, 0, {"where", "ZAN_M00.LV = :LV", "AND", "ZAN_M00.M00AF <= CAST(SYSDATE AS DATE)", "order by"}},
      // The SQL Server expression does not parse on Oracle: the same cut-off in Oracle terms.
      {kOra,
       2,
       {"where", "ZAN_M00.LV = :LV", "AND", "DATA_CADASTRO  <  SYSDATE - 2/1440", "AND",
        "ZAN_M00.M00AF <= CAST(SYSDATE AS DATE)", "order by"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.pos)) + ", ERP kind " + std::to_string(c.erp));
    for (bool newLayout : {false, true}) {
      const QStringList s = buildZQryCupom(variant(c.pos, c.erp, newLayout));
      // The lines are joined with newlines, so the whole where clause must appear as consecutive
      // lines up to "order by".
      EXPECT_TRUE(HasFragment(s, c.where.join(u'\n')));
      if (c.erp != 2) {
        // Any ERP code other than 2 must carry no cut-off on DATA_CADASTRO.
        EXPECT_TRUE(Lacks(s, QStringLiteral("DATA_CADASTRO  <")));
      }
      if (c.pos == kOra) {
        // No Oracle statement, in either layout, may use the SQL Server clock function.
        EXPECT_TRUE(Lacks(s, QStringLiteral("GETDATE")));
      }
    }
  }
}

TEST(PosSqlCoupon, OldLayoutReadsHeadersAndCustomerOnly) {
  struct Case {
    sql::DbKind pos;
    QStringList columns;
  };
  const QStringList keys{"ZAN_M00.M00ZA as CodLoja,",    "ZAN_M00.M00AD as NroCupom,",
                         "ZAN_M00.M00AC as Pdv,",        "ZAN_M00.LV,",
                         "ZAN_M00.M00AE as Num_funcao,", "ZAN_M00.M00AF as DataProc,"};
  // The old layout fills these columns with constants under the same aliases the new layout reads
  // from the document tables.
  const QStringList empties{"'' VAL_PIS ,",   "'' VAL_COFINS ,", "'' seriesat,",
                            "'' CHAVE_NFE ,", "0 numnota ,",     "0 as  COD_CUPOM_CANCELADO_SAT"};
  // DES_HORA is hour and minute as four characters. On SQL Server, style 108 gives "hh:mi:ss",
  // char(2) keeps "hh" and chars 4 to 5 of char(6) give "mi", so 14:05:30 becomes "1405", the same
  // as Oracle's 'HH24MI'.
  const Case cases[] = {
      {kSS,
       QStringList{"0 as CodigoCliente,"} + keys +
           QStringList{"convert(char(2), data_cadastro, 108) +''+ substring((convert(char(6), data_cadastro, "
                       "108)),4,2) as DES_HORA,",
                       "convert (VARCHAR,ZAN_M01.M01AZ) AS COD_CLIENTE_ENV,"} +
           empties},
      {kOra, QStringList{"TO_NUMBER(0) AS CodigoCliente,"} + keys +
                 QStringList{"TO_CHAR(data_cadastro,'HH24MI') as DES_HORA,",
                             "TO_CHAR(ZAN_M01.M01AZ) AS COD_CLIENTE_ENV,"} +
                 empties},
  };
  // M01 joins M00 on date, store, register and coupon number, the four key columns of a coupon.
  const QStringList from{"FROM ZAN_M00 left JOIN Zan_M01 on (Zan_M00.M00AF = ZAN_M01.M00AF",
                         "and",
                         "Zan_M00.M00ZA = ZAN_M01.M00ZA",
                         "and",
                         "Zan_M00.M00AC = ZAN_M01.M00AC",
                         "and",
                         "Zan_M00.M00AD = ZAN_M01.M00AD)",
                         "where"};
  for (const Case& c : cases) {
    SCOPED_TRACE(kindName(c.pos));
    // The ERP code changes only the where clause, so both codes must produce the same columns and
    // joins.
    for (int erp : {0, 2}) {
      const QStringList s = buildZQryCupom(variant(c.pos, erp, false));
      // The columns follow the head line directly and the joins follow the columns.
      EXPECT_TRUE(
          HasFragment(s, rightTrimmed(s.first()) + u'\n' + c.columns.join(u'\n') + u'\n' + from.join(u'\n')));
      // Lacks ignores case, so the document tables must be absent in any spelling.
      for (const char* absent : {"zan_m45", "tab_nota_header", "tab_sat"}) {
        EXPECT_TRUE(Lacks(s, QString::fromLatin1(absent)));
      }
    }
  }
}

TEST(PosSqlCoupon, NewLayoutAddsDocumentColumnsAndJoins) {
  struct Case {
    sql::DbKind pos;
    int serial;
    QStringList columns;  // from VAL_PIS to COD_CUPOM_CANCELADO_SAT
    QString dateJoin;
  };
  // For function 147, the key, number and cancelled coupon come from zan_m45; otherwise they come
  // from tab_nota_header.
  const QStringList cancelled{"(case",
                              "  when ZAN_M00.M00AE = 147 then",
                              "  Zan_M45.m45xr",
                              "else",
                              "       tab_nota_header.id_nfe",
                              " end) as CHAVE_NFE,",
                              "Cast((case",
                              " when ZAN_M00.M00AE = 147 then",
                              "     zan_m45.M45XT",
                              " else",
                              "   tab_nota_header.numnota",
                              " end)as INTEGER) as numnota ,",
                              "zan_m45.M45BO as  COD_CUPOM_CANCELADO_SAT"};
  // Oracle reads '' as NULL: its test of an empty serial is IS NOT NULL.
  auto serie = [](const char* substr, int n) {
    const QString len = QString::number(n);
    const QString filled = QString::fromLatin1(substr) == QLatin1String("SUBSTR")
                               ? QStringLiteral("IS NOT NULL")
                               : QStringLiteral("<> ''");
    // The serial is read from position 23 of id_nfe with the configured length, for example
    // SUBSTRING(tab_nota_header.id_nfe,23,3) for length 3, and falls back to tab_sat.serie.
    return QStringList{
        "(case",
        QStringLiteral("  when %1(tab_nota_header.id_nfe,23,%2) %3 then").arg(substr, len, filled),
        QStringLiteral("    %1(tab_nota_header.id_nfe,23,%2)").arg(substr, len),
        "  else",
        "    tab_sat.serie",
        "  end) as seriesat,"};
  };
  const QStringList pisSS{"convert(VARCHAR,tab_nota_header.val_pis) AS VAL_PIS ,",
                          "convert(VARCHAR,tab_nota_header.val_cofins) AS VAL_COFINS ,"};
  const QStringList pisOra{"TO_CHAR(tab_nota_header.val_pis) AS VAL_PIS ,",
                           "TO_CHAR(tab_nota_header.val_cofins) AS VAL_COFINS ,"};
  // Style 103 renders dd/mm/yyyy, so the two sides compare by day and ignore the time. Oracle's
  // Trunc does the same.
  const QString ssDate =
      QStringLiteral("CONVERT(varchar,Zan_M45.M00AF,103)  = CONVERT(varchar,tab_nota_header.datacupom,103)");
  const QString oraDate = QStringLiteral("Trunc(Zan_M45.M00AF)  = Trunc(tab_nota_header.datacupom)");
  const Case cases[] = {
      {kSS, 9, pisSS + serie("SUBSTRING", 9) + cancelled, ssDate},
      {kSS, 3, pisSS + serie("SUBSTRING", 3) + cancelled, ssDate},
      {kOra, 9, pisOra + serie("SUBSTR", 9) + cancelled, oraDate},
      {kOra, 3, pisOra + serie("SUBSTR", 3) + cancelled, oraDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.pos)) + ", serial length " + std::to_string(c.serial));
    // The document columns and joins must not depend on the ERP code.
    for (int erp : {0, 2, 3}) {
      const QStringList s = buildZQryCupom(variant(c.pos, erp, true, QStringLiteral("100"), c.serial));
      // The first entry is the last line of the M01 join, so the zan_m45 join must follow it
      // directly. tab_nota_header hangs off zan_m45 by day, store, register, number and key, and
      // tab_sat is joined by register and store.
      const QStringList joins{
          "Zan_M00.M00AD = ZAN_M01.M00AD)",
          " left join zan_m45 on ( Zan_M00.M00AF  = Zan_M45.M00AF and Zan_M00.M00ZA  = Zan_M45.M00ZA and "
          "ZAN_M00.M00AC "
          "= Zan_M45.M00AC and zAN_M00.M00AD  = Zan_M45.M00AD )",
          " left join tab_nota_header on(",
          c.dateJoin,
          " and Zan_M45.M00ZA  = tab_nota_header.codloja and Zan_M45.M00AC = tab_nota_header.numpdv and "
          "Zan_M45.M45XD  =tab_nota_header.numnota and Zan_M45.M45XB  =tab_nota_header.id_nfe)",
          " left join tab_sat on( ZAN_M00.M00AC = tab_sat.num_pdv and Zan_M00.M00ZA = tab_sat.cod_loja)",
          "where"};
      // Two ordered fragments: the new columns between COD_CLIENTE_ENV and the FROM, then the
      // joins up to "where".
      EXPECT_TRUE(HasInOrder(s, {QStringLiteral("AS COD_CLIENTE_ENV,\n") + c.columns.join(u'\n') +
                                     QStringLiteral("\nFROM ZAN_M00 left JOIN Zan_M01"),
                                 joins.join(u'\n')}));
      // The empty placeholder of the old layout must be gone once the real column is read.
      EXPECT_TRUE(Lacks(s, QStringLiteral("'' VAL_PIS")));
    }
  }
}

TEST(PosSqlCoupon, OrderedByDateCouponStoreRegister) {
  for (sql::DbKind pos : {kSS, kOra}) {
    for (bool newLayout : {false, true}) {
      const QStringList s = buildZQryCupom(variant(pos, 0, newLayout));
      // The last five lines must be the order clause, so nothing may follow it. The order is date,
      // coupon, store, then register.
      EXPECT_EQ(
          joined(s.mid(s.size() - 5)),
          QStringLiteral("order by\nZAN_M00.M00AF ASC\n, ZAN_M00.M00AD\n, ZAN_M00.M00ZA\n, ZAN_M00.M00AC"));
    }
  }
}

TEST(PosSqlCoupon, ItemsReadM43OnlyInTheNewLayout) {
  struct Case {
    sql::DbKind pos;
    bool newLayout;
    bool m43;
    const char* tail;  // what follows the last inner select
  };
  // SQL Server needs an alias on a derived table, so the inner union closes with "AS TESTE"; on
  // Oracle it closes with no alias.
  const Case cases[] = {
      {kSS, false, false, "AND M00ZA = :CodLoja\n)\nAS TESTE"},
      {kSS, true, true, "AND M00ZA = :CodLoja\n)\nAS TESTE"},
      {kOra, false, false, "AND M00ZA = :CodLoja\n)"},
      {kOra, true, true, "AND M00ZA = :CodLoja\n)"},
  };
  const QString outer = QStringLiteral(
      "SELECT CODLOJA, DATAPROC, PDV, NROCUPOM, ITEM, VALORVENDA, VALORUNITARIO, QUANTIDADE, CODIGO, "
      "CODEANRETAG, "
      "HORAMINSEG, TRIBUTACA, DESSITUACAOTRIB, ICMS, CODVENDEDOR, VALDESCONTO, VALACRESCIMO, CODPEDIDO "
      "FROM(");
  // The four keys bind to parameters named after the aliases the header query returns.
  const QString where = QStringLiteral(
      "WHERE M00AD = :NroCupom\nAND M00AC = :Pdv\nAND M00AF = :DataProc\nAND M00ZA = :CodLoja");
  const QString joinM43 = QStringLiteral(
      "FROM\nZAN_M43 INNER JOIN tab_tributacao_pdv ON (ZAN_M43.M00ZA = tab_tributacao_pdv.cod_loja AND "
      "ZAN_M43.M43AJ = "
      "tab_tributacao_pdv.cod_tributacao_pdv)\n");
  const QString joinM03 = QStringLiteral(
      "FROM\nZAN_M03 INNER JOIN tab_tributacao_pdv ON (ZAN_M03.M00ZA = tab_tributacao_pdv.cod_loja AND "
      "ZAN_M03.M03AJ = "
      "tab_tributacao_pdv.cod_tributacao_pdv)\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.pos)) + (c.newLayout ? ", new layout" : ", old layout"));
    const QStringList s = buildZQryItens(variant(c.pos, 0, c.newLayout));
    // The outer select is compared as is, trailing blanks included.
    EXPECT_EQ(s.first(), outer);
    EXPECT_TRUE(joined(s).endsWith(QString::fromLatin1(c.tail)));
    if (c.m43) {
      // In the new layout the M43 select comes first, then UNION, then the M03 select, each with
      // the same where clause.
      EXPECT_TRUE(HasInOrder(s, {joinM43 + where, QStringLiteral("\nUNION\n"), joinM03 + where}));
    } else {
      EXPECT_TRUE(HasFragment(s, joinM03 + where));
      // Lacks ignores case, so no spelling of the M43 table may appear in the old layout.
      EXPECT_TRUE(Lacks(s, QStringLiteral("ZAN_M43")));
      EXPECT_TRUE(Lacks(s, QStringLiteral("UNION")));
    }
    if (c.pos == kOra) {
      EXPECT_TRUE(Lacks(s, QStringLiteral("TESTE")));
    }
  }
}

TEST(PosSqlCoupon, ItemColumnsPerKind) {
  // Aliases in their order; conversions of each kind.
  struct Case {
    sql::DbKind pos;
    const char* table;
    QStringList columns;
  };
  // HasInOrder takes the listed columns as an ordered subsequence, so each list checks only its
  // columns and their order. Gaps are allowed.
  const Case cases[] = {
      {kSS,
       "ZAN_M43",
       {"ZAN_M43.M00ZA as CodLoja,", "ZAN_M43.M00AF as DataProc,", "ZAN_M43.M00AC as Pdv,",
        "ZAN_M43.M00AD as NroCupom,", "ZAN_M43.M43CD as Item,", "ZAN_M43.M43AS as HoraMinSeg,",
        "ZAN_M43.M43AJ as Tributaca,", "TAB_TRIBUTACAO_PDV.cod_integracao as DesSituacaoTrib,",
        "ZAN_M43.M43AM as CodVendedor,", "coalesce(Zan_M43.M43BE,0) as CodPedido,",
        "convert(float,ZAN_M43.M43AP)  as ValorVenda,", "convert(float,ZAN_M43.M43DQ)  as ValorUnitario,",
        "convert(float,ZAN_M43.M43AO)  as Quantidade,", "convert(VARCHAR,ZAN_M43.M43AH) as Codigo,",
        "convert(VARCHAR,ZAN_M43.M43AH) as codEanRetag,",
        "convert(float,TAB_TRIBUTACAO_PDV.aliquota)  as ICMS,",
        "convert(float,ZAN_M43.M43AQ)  as ValDesconto,",
        "convert(float,ZAN_M43.M43DJ)  as ValAcrescimo\nFROM"}},
      {kSS,
       "ZAN_M03",
       {"ZAN_M03.M00ZA as CodLoja,", "ZAN_M03.M03CD as Item,", "coalesce(Zan_M03.M03BE,0) as CodPedido,",
        "convert(float,ZAN_M03.M03AP)  as ValorVenda,", "convert (VARCHAR,ZAN_M03.M03AH) as Codigo,",
        "convert(VARCHAR,ZAN_M03.M03AH) as codEanRetag,", "convert(float,ZAN_M03.M03AY)  as ICMS,",
        "convert(float,ZAN_M03.M03DJ)  as ValAcrescimo\nFROM"}},
      {kOra,
       "ZAN_M43",
       {"ZAN_M43.M43AM as CodVendedor,", "Cast(NVL(Zan_M43.M43BE,0) as INTEGER) as CodPedido,",
        "cast(ZAN_M43.M43AP as float)  as ValorVenda,", "cast(ZAN_M43.M43DQ as float)  as ValorUnitario,",
        "cast(ZAN_M43.M43AO as float)  as Quantidade,", "TO_CHAR(ZAN_M43.M43AH) as Codigo,",
        "TO_CHAR(ZAN_M43.M43AH) as codEanRetag,", "cast(TAB_TRIBUTACAO_PDV.aliquota as float)  as ICMS,",
        "cast(ZAN_M43.M43AQ as float)  as ValDesconto,",
        "cast(ZAN_M43.M43DJ as float)  as ValAcrescimo\nFROM"}},
      {kOra,
       "ZAN_M03",
       {"Cast(NVL(Zan_M03.M03BE,0) as INTEGER) as CodPedido,", "TO_CHAR(ZAN_M03.M03AH) as Codigo,",
        "cast(ZAN_M03.M03AY as float)  as ICMS,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.pos)) + ", " + c.table);
    // The new layout is used so that both inner selects exist.
    const QStringList all = buildZQryItens(variant(c.pos, 0, true));
    // The inner select over the table: from its first line to its FROM.
    const QString text = joined(all);
    // indexOf finds the first select over the table. The text from there on still holds later
    // lines, so the entry ending in "\nFROM" anchors where the column list must stop.
    const qsizetype start = text.indexOf(QStringLiteral("select %1.M00ZA").arg(QString::fromLatin1(c.table)));
    // A missing inner select ends the test here, since the index is used on the next line.
    ASSERT_GE(start, 0);
    const QStringList inner = text.mid(start).split(u'\n');
    EXPECT_TRUE(HasInOrder(inner, c.columns));
  }
}

// The SAT statement always reads nine serial characters and orders by date, register and coupon,
// whatever layout or serial length is configured.
TEST(PosSqlCoupon, SatDocumentsAlwaysTakeNineCharactersOfSerial) {
  struct Case {
    sql::DbKind pos;
    QStringList fragments;
  };
  const QString head = QStringLiteral(
      "select ZAN_M00.M00ZA as CodLoja , zAN_M00.M00AD as NroCupom , ZAN_M00.M00AC as Pdv , ZAN_M00.M00AF as "
      "DataProc");
  const QString tail = QStringLiteral(
      "where ZAN_M00.M00AF >= :pData\nand ((tab_nota_header.id_nfe <> '') or (tab_nota_header.id_nfe is not "
      "null))\n"
      "order by ZAN_M00.M00AF ,ZAN_M00.M00AC ,zAN_M00.M00AD");
  // Besides the conversions, the kinds differ in the empty-serial test, where Oracle uses IS NOT
  // NULL, and in the day comparison, where Oracle uses TRUNC instead of style 103.
  const Case cases[] = {
      {kSS,
       {head,
        ", convert(VARCHAR,tab_nota_header.val_pis) AS VAL_PIS , convert(VARCHAR,tab_nota_header.val_cofins) "
        "AS "
        "VAL_COFINS",
        ", tab_nota_header.id_nfe as CHAVE_NFE , tab_nota_header.numnota ,(case",
        "when SUBSTRING(tab_nota_header.id_nfe ,23,9) <> '' then SUBSTRING(tab_nota_header.id_nfe ,23,9)",
        "else tab_sat.serie end) as SERIESAT from Zan_M00\n left join zan_m45 on (",
        "CONVERT(varchar,Zan_M45.M00AF,103)  = CONVERT(varchar,tab_nota_header.datacupom,103)",
        " left join tab_sat on( ZAN_M00.M00AC = tab_sat.num_pdv and Zan_M00.M00ZA = tab_sat.cod_loja)\n" +
            tail}},
      {kOra,
       {head,
        ", TO_CHAR(tab_nota_header.val_pis) AS VAL_PIS , TO_CHAR(tab_nota_header.val_cofins) AS VAL_COFINS",
        ", tab_nota_header.id_nfe as CHAVE_NFE , tab_nota_header.numnota ,(case",
        "when SUBSTR(tab_nota_header.id_nfe ,23,9) IS NOT NULL then SUBSTR(tab_nota_header.id_nfe ,23,9)",
        "else tab_sat.serie end) as SERIESAT from Zan_M00\n left join zan_m45 on (",
        "TRUNC(Zan_M45.M00AF)  = TRUNC(tab_nota_header.datacupom)",
        " left join tab_sat on( ZAN_M00.M00AC = tab_sat.num_pdv and Zan_M00.M00ZA = tab_sat.cod_loja)\n" +
            tail}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindName(c.pos));
    // Neither the layout nor the NFC-e serial length changes it.
    for (bool newLayout : {false, true}) {
      // Serial lengths 9 and 3 must give the same text, with 9 characters.
      for (int serial : {9, 3}) {
        const QStringList s = buildZqrySAT(variant(c.pos, 0, newLayout, QStringLiteral("100"), serial));
        EXPECT_TRUE(HasInOrder(s, c.fragments));
        // The head line is compared exactly, trailing blanks included.
        EXPECT_EQ(s.first(), head);
      }
    }
  }
}

}  // namespace
}  // namespace pulso::pass::test
