/*
  Statements of the summary map step
  ----------------------------------
  ZQryMR has a SQL Server, an Oracle and a Firebird form (POS kind 1, ours), all with the
  columns COD_LOJA, DTA_LANCAMENTO, NUM_PDV, NUM_CUP_INICIAL, NUM_CUP_FINAL, NUM_REDUCAO_Z,
  VAL_GT_INICIAL, VAL_GT_FINAL, VAL_VENDA_BRUTA, VAL_CANCELAMTO, VAL_DESCONTOS,
  VAL_SUBSTITUICAO, VAL_ISENTO, VAL_NAO_TRIBUTADO, TB, NUM_CRO. The Firebird form casts to
  DOUBLE PRECISION (Firebird's FLOAT is single precision and would spoil grand totals) and
  orders the union by its second column, DTA_LANCAMENTO (Firebird orders a union by position
  only).

  ZQryMRTrib is one text for SQL Server and Oracle (CAST(... AS FLOAT) reads the same on
  both); Firebird casts to DOUBLE PRECISION. The union of ZAN_M06 and ZAN_M061 is taken as
  it comes: only its first row is used.

  The other POS statements here (marking read, the unread-coupon count, the register's
  documents of a day) run unchanged on every kind.
*/
#include "posting/summary/summary_sql.h"

#include <QPair>

#include "pass/pos_sql_variant.h"

namespace pulso::posting {

namespace {

QString L(const char* text) { return QString::fromLatin1(text); }

// One select of ZQryMR over ZAN_M05 (tb 1) or ZAN_M051 (tb 2).
void addSelectMR(QStringList& s, sql::DbKind posKind, int tb) {
  s << L("SELECT") << L("M00ZA as COD_LOJA,") << L("M00AF as DTA_LANCAMENTO,") << L("M00AC as NUM_PDV,")
    << L("M05AJ as NUM_CUP_INICIAL,") << L("M00AD as NUM_CUP_FINAL,");
  switch (posKind) {
    case sql::DbKind::SqlServer: {
      // The second select has always been written without the blank before some "as".
      const QString gap = tb == 1 ? L(" ") : QString();
      s << L("M05AK as NUM_REDUCAO_Z,") << L("CONVERT(FLOAT,M05AM)") + gap + L("as VAL_GT_INICIAL,")
        << L("CONVERT(FLOAT,M05AN)") + gap + L("as VAL_GT_FINAL,")
        << L("(CONVERT(FLOAT,M05AN) - CONVERT(FLOAT,M05AM)) as VAL_VENDA_BRUTA,")
        << L("CONVERT(FLOAT,M05AO) as VAL_CANCELAMTO,") << L("CONVERT(FLOAT,M05AP) as VAL_DESCONTOS,")
        << L("CONVERT(FLOAT,M05AS) as VAL_SUBSTITUICAO,") << L("CONVERT(FLOAT,M05AT) as VAL_ISENTO,")
        << L("CONVERT(FLOAT,M05AU) as VAL_NAO_TRIBUTADO,") << QStringLiteral("%1 as TB,").arg(tb);
      break;
    }
    case sql::DbKind::Oracle:
      s << L("CAST(M05AK as INTEGER) as NUM_REDUCAO_Z,") << L("CAST(M05AM as FLOAT) as VAL_GT_INICIAL,")
        << L("CAST(M05AN as FLOAT) as VAL_GT_FINAL,")
        << L("CAST(CAST(M05AN AS FLOAT) - CAST(M05AM AS FLOAT) AS FLOAT) as VAL_VENDA_BRUTA,")
        << L("CAST(M05AO AS FLOAT) as VAL_CANCELAMTO,") << L("CAST(M05AP AS FLOAT) as VAL_DESCONTOS,")
        << L("CAST(M05AS AS FLOAT) as VAL_SUBSTITUICAO,") << L("CAST(M05AT AS FLOAT) as VAL_ISENTO,")
        << L("CAST(M05AU AS FLOAT) as VAL_NAO_TRIBUTADO,")
        << (tb == 1 ? L("CAST(1 AS INT) as TB,") : L("CAST(2 as INT) as TB,"));
      break;
    case sql::DbKind::Firebird:
      s << L("M05AK as NUM_REDUCAO_Z,") << L("CAST(M05AM AS DOUBLE PRECISION) as VAL_GT_INICIAL,")
        << L("CAST(M05AN AS DOUBLE PRECISION) as VAL_GT_FINAL,")
        << L("(CAST(M05AN AS DOUBLE PRECISION) - CAST(M05AM AS DOUBLE PRECISION)) as VAL_VENDA_BRUTA,")
        << L("CAST(M05AO AS DOUBLE PRECISION) as VAL_CANCELAMTO,")
        << L("CAST(M05AP AS DOUBLE PRECISION) as VAL_DESCONTOS,")
        << L("CAST(M05AS AS DOUBLE PRECISION) as VAL_SUBSTITUICAO,")
        << L("CAST(M05AT AS DOUBLE PRECISION) as VAL_ISENTO,")
        << L("CAST(M05AU AS DOUBLE PRECISION) as VAL_NAO_TRIBUTADO,") << QStringLiteral("%1 as TB,").arg(tb);
      break;
    case sql::DbKind::None:
      break;
  }
  s << L("M05BE as NUM_CRO") << (tb == 1 ? L("from ZAN_M05") : L("from ZAN_M051")) << L("where")
    << L("LV = :LV");
}

}  // namespace

QStringList ColunasMapa() {
  QStringList c{L("NUM_CRO"),        L("COD_LOJA"),         L("DTA_LANCAMENTO"),  L("NUM_PDV"),
                L("NUM_REDUCAO_Z"),  L("COD_MR"),           L("NUM_CUP_INICIAL"), L("NUM_CUP_FINAL"),
                L("VAL_GT_INICIAL"), L("VAL_GT_FINAL"),     L("VAL_VENDA_BRUTA"), L("VAL_DESCONTOS"),
                L("VAL_CANCELAMTO"), L("VAL_SUBSTITUICAO"), L("VAL_ISENTO"),      L("VAL_NAO_TRIBUT")};
  for (int n = 0; n < 10; ++n) c << QStringLiteral("VAL_BC_ICMS_%1").arg(n);
  c << L("VAL_IMPOSTO");
  return c;
}

QStringList TextoInsertMR() {
  const QStringList colunas = ColunasMapa();
  QStringList parametros;
  for (const QString& c : colunas) parametros << u':' + c;
  return {L("INSERT INTO TAB_MR"), u'(' + colunas.join(L(", ")) + u')', L("VALUES"),
          u'(' + parametros.join(L(", ")) + u')'};
}

QStringList TextoExisteMR() {
  return {
      L("SELECT COUNT(*) AS QUANT FROM TAB_MR WHERE COD_LOJA = :COD_LOJA AND DTA_LANCAMENTO = "
        ":DTA_LANCAMENTO AND NUM_PDV = :NUM_PDV")};
}

QStringList TextoZQryMR(sql::DbKind posKind) {
  QStringList s;
  addSelectMR(s, posKind, 1);
  s << L("union");
  addSelectMR(s, posKind, 2);
  s << L("order by");
  pass::addForm(s, posKind, L("M00AF"), L("DTA_LANCAMENTO"), L("2"));
  return s;
}

const QList<QPair<QString, QString>>& ParesSlotsM06() {
  static const QList<QPair<QString, QString>> pares{
      {L("M06AJ"), L("M06AK")}, {L("M06AL"), L("M06AM")}, {L("M06AN"), L("M06AO")}, {L("M06AP"), L("M06AQ")},
      {L("M06AR"), L("M06AS")}, {L("M06AT"), L("M06AU")}, {L("M06AV"), L("M06AW")}, {L("M06AX"), L("M06AY")},
      {L("M06AZ"), L("M06BA")}, {L("M06BB"), L("M06BC")}};
  return pares;
}

QStringList TextoZQryMRTrib(sql::DbKind posKind) {
  const QString tipo = posKind == sql::DbKind::Firebird ? L("DOUBLE PRECISION") : L("FLOAT");
  QStringList colunas;
  const auto& pares = ParesSlotsM06();
  for (int k = 0; k < pares.size(); ++k) {
    colunas << QStringLiteral("CAST(%1 AS %2) as ALIQUOTA_%3").arg(pares[k].first, tipo).arg(k)
            << QStringLiteral("CAST(%1 AS %2) as VAL_BC_%3").arg(pares[k].second, tipo).arg(k);
  }
  const QString lista = colunas.join(L(", "));
  const QString onde = L("where M00AC = :pdv and M00AF = :dataproc and M00ZA = :codloja");
  return {L("select ") + lista, L("from ZAN_M06"),  onde, L("union"),
          L("select ") + lista, L("from ZAN_M061"), onde};
}

QStringList TextoZQryUpdFrtRtgMR(int tb) {
  return {QStringLiteral("update %1 set LV = 1 where M00AC = :pdv and M00AF = :dataproc and M00ZA = :codloja")
              .arg(tb == 2 ? L("ZAN_M051") : L("ZAN_M05"))};
}

QStringList TextoZQryQuantNlido() {
  return {
      L("select coalesce(COUNT(*),0) as QUANT from ZAN_M00 where ZAN_M00.M00AF =:PDATA and ZAN_M00.M00AC "
        "=:PPDV and ZAN_M00.M00ZA =:PLOJA AND ZAN_m00.lv = 0")};
}

QStringList TextoZQryTodosMR() {
  return {
      L("SELECT M00ZA AS COD_LOJA, M00AF AS DTA_LANCAMENTO, M00AC AS NUM_PDV FROM ZAN_M45 WHERE M00AF "
        "=:pDate and M00ZA =:pLoja and M00AC =:pPDV GROUP BY M00ZA, M00AF, M00AC ORDER BY M00AF")};
}

QStringList TextoBuscaCodBCMR() {
  return {L("SELECT DISTINCT"),
          L(" TAB_TRIBUTACAO.COD_BC_MR "),
          L("FROM "),
          L(" TAB_TRIBUTACAO "),
          L("WHERE "),
          L("TAB_TRIBUTACAO.VAL_ICMS = :VAL_ICMS "),
          L("AND"),
          L("TAB_TRIBUTACAO.COD_BC_MR IS NOT NULL")};
}

QStringList TextoQryPdvTruncaArredonda() {
  return {
      L("select tipo_decimal from   tab_pdv where  cod_loja    = :PCOD_LOJA and     cod_Pdvint = "
        ":PCOD_PDV")};
}

QStringList TextoQryImpostoItens() {
  return {
      L("SELECT CAST(coalesce(sum(round (val_deb_icms_fisc,2)),0)  as FLOAT) as VAL_IMPOSTO FROM "
        "tab_produto_pdv WHERE DTA_SAIDA = :PDATA and num_pdv = :PPDV and COD_LOJA =:PLOJA and "
        "tipo_ind_3_11 = 0")};
}

}  // namespace pulso::posting
