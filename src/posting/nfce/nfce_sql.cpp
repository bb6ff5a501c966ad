/*
  Statements of the NFC-e key reconciliation
  ------------------------------------------
  qryTodosNFCe: SQL Server and Firebird read "coalesce(serie_nfce,0)", Oracle "NVL".

  qrChaveDivergNFCE is SQL Server text, and its date window does not run elsewhere:
  - Oracle has no GETDATE() and its CAST(... AS DATE) keeps the time of day, so the window
    is TRUNC(tab_nota_header.dataemissao) BETWEEN TRUNC(:PDATAM) AND TRUNC(SYSDATE)
    (automatic: TRUNC(SYSDATE - 10)); the rest of the text is the same.
  - Firebird compares CAST(... AS DATE) with CURRENT_DATE (automatic: DATEADD(-10 DAY TO
    CURRENT_DATE)).
  On every kind the coupon row of ZAN_M00 is joined on the day as well: a coupon number the
  register uses again on another day must not lend its day to this document.

  qrChaveM45 asks for a key that is not empty: Oracle reads '' as NULL, so "<> ''" holds for
  no row there, and it reads TRIM(Zan_M45.M45XB) IS NOT NULL instead. The ERP statements read
  the same on every kind. qrChaveM45 is bounded by the same first day as the divergent
  documents (PDATAINI), and QryUpdateTab_seq_Cupom sets only the key and the note number: the
  serial number and PIS/COFINS the register row already holds are the coupon's own and stay.
*/
#include "posting/nfce/nfce_sql.h"

#include "pass/pos_sql_variant.h"

namespace pulso::posting {

namespace {

QString L(const char* text) { return QString::fromLatin1(text); }

}  // namespace

QStringList TextoQryTodosNFCe(sql::DbKind posKind) {
  QStringList s{L("select  cod_loja "), L("    ,    cod_pdv "), L("from   tab_pdv"),
                L("where   numero_nfce > 1")};
  pass::addForm(s, posKind, L("and    coalesce(serie_nfce,0) > 0"), L("and    NVL(serie_nfce,0) > 0"),
                L("and    coalesce(serie_nfce,0) > 0"));
  return s;
}

QStringList TextoQrChaveDivergNFCE(sql::DbKind posKind, bool pManutencao) {
  QStringList s{L("select tab_nota_header.id_nfe as chave"),
                L(", Zan_M45.M00AD as cupom"),
                L(", tab_nota_header.numpdv as PDV"),
                L(", tab_nota_header.codloja"),
                L(", zan_m00.m00af as dta_proc"),
                L(", tab_nota_header.numnota"),
                L("from tab_nota_header"),
                L(", Zan_M45"),
                L(", Zan_M00"),
                L("where"),
                L("Zan_M45.M00ZA =:pLOJA"),
                L("and"),
                L("Zan_M45.M00AC =:pPDV"),
                L("and"),
                L("Zan_M45.M00ZA  = tab_nota_header.codloja"),
                L("and"),
                L("Zan_M45.M00AC = tab_nota_header.numpdv"),
                L("and"),
                L("Zan_M45.M45XD  =tab_nota_header.numnota"),
                L("and"),
                L("Zan_M45.M00ZA  = Zan_M00.M00ZA"),
                L("and"),
                L("Zan_M45.M00AC  = Zan_M00.M00AC"),
                L("and"),
                L("Zan_M45.M00AD = zan_m00.M00AD"),
                L("and"),
                L("Zan_M45.M00AF = zan_m00.M00AF"),
                L("and"),
                L("Zan_M45.M45XB  <> tab_nota_header.id_nfe"),
                L("and")};
  if (pManutencao) {
    pass::addForm(
        s, posKind,
        L("CAST(tab_nota_header.dataemissao AS DATE) BETWEEN CAST(:PDATAM as date) AND "
          "CAST(GETDATE() as date) "),
        L("TRUNC(tab_nota_header.dataemissao) BETWEEN TRUNC(:PDATAM) AND TRUNC(SYSDATE) "),
        L("CAST(tab_nota_header.dataemissao AS DATE) BETWEEN CAST(:PDATAM AS DATE) AND CURRENT_DATE "));
  } else {
    pass::addForm(s, posKind,
                  L("CAST(tab_nota_header.dataemissao AS DATE) BETWEEN CAST((GETDATE() - 10) as date) AND "
                    "CAST(GETDATE() as date) "),
                  L("TRUNC(tab_nota_header.dataemissao) BETWEEN TRUNC(SYSDATE - 10) AND TRUNC(SYSDATE) "),
                  L("CAST(tab_nota_header.dataemissao AS DATE) BETWEEN DATEADD(-10 DAY TO CURRENT_DATE) AND "
                    "CURRENT_DATE "));
  }
  return s;
}

QStringList TextoQrChaveM45(sql::DbKind posKind) {
  const QString chaveNaoVazia =
      posKind == sql::DbKind::Oracle ? L("TRIM(Zan_M45.M45XB) IS NOT NULL") : L("Zan_M45.M45XB <> ''");
  return {
      L("select Zan_M45.M45XB  as CHAVE , Zan_M45.M45XD  as NOTA , Zan_M45.M00AD  AS CUPOM , Zan_M45.M00AF  "
        "as DATA from   Zan_M45 where  Zan_M45.M00ZA=:pLOJA and    Zan_M45.M00AC=:pPDV and    ") +
          chaveNaoVazia +
          L(" and    Zan_M45.M45XD NOT IN(select tab_nota_header.numnota from tab_nota_header where "
            "tab_nota_header.codloja =:pLOJA and tab_nota_header.numpdv  =:pPDV)"),
      L("and    Zan_M45.M00AF >= :PDATAINI")};
}

QStringList TextoQryCupomLido() {
  return {
      L("select LV from ZAN_M00 where M00ZA = :pLoja and M00AC = :pPdv and M00AD = :pCupom and M00AF = "
        ":pData")};
}

QStringList TextoQryVerificaSEQ_CUPOM() {
  return {
      L("select NUM_SEQ , coalesce(num_chave_cfe,'0') as NUM_CHAVE_CFE from   tab_seq_cupom where  "
        "cod_loja = :pCod_Loja and    dta_Seq  = :pDta_Seq and    num_pdv  = :pNum_pdv and    num_seq  = "
        ":pNum_seq")};
}

QStringList TextoQrUpdateChave() {
  return {
      L("update tab_seq_cupom set     NUM_CHAVE_CFE =:PNUM_CHAVE_CFE ,  NUM_CFE       =:PNUM_CFE ,  "
        "NUM_SERIE_SAT =:PNUM_SERIE_SAT where  cod_loja =:pCod_Loja and    dta_Seq  =:pDta_Seq and    "
        "num_pdv  =:pNum_pdv and    num_seq  =:pNum_seq")};
}

QStringList TextoQryUpdateTab_seq_Cupom() {
  return {
      L("update tab_seq_cupom set     NUM_CFE         =:PNUM_CFE , NUM_CHAVE_CFE    =:PNUM_CHAVE_CFE where  "
        "cod_loja =:pCod_Loja and    dta_Seq  =:pDta_Seq and    num_pdv  =:pNum_pdv and    num_seq  "
        "=:pNum_seq")};
}

}  // namespace pulso::posting
