/*
  Statements of the maintenance and of the coupon picker
  ------------------------------------------------------
  Every text here reads the same on every database kind (Firebird, SQL Server, Oracle), but
  the delete of a cancellation record: SQL Server refuses an alias after "delete from <table>".

  The marking statements compare the movement date with "<" and are given the day after the
  chosen one at 00:00: the day chosen is marked in full whatever time its rows carry (the
  return records carry the moment they were written).
*/
#include "posting/maintenance/maintenance_sql.h"

namespace pulso::posting {

QString TextoZQryProcMR() {
  return QStringLiteral("UPDATE ZAN_M05 SET LV = 1 WHERE M00AF < :DataProc AND M00ZA = :CodLoja");
}

QString TextoZQryProcCP() {
  return QStringLiteral("UPDATE ZAN_M00 SET LV = 1 WHERE M00AF < :DataProc AND M00ZA = :CodLoja");
}

QString TextoZQryProcDevolucao() {
  return QStringLiteral(
      "UPDATE tab_troca_item_dev SET LV = 1 WHERE DATA_CADASTRO< :DataProc AND COD_LOJA= :CodLoja");
}

QString TextoQryCancSatNfce() {
  return QStringLiteral(
      "select zan_m45.m00za as LOJA , zan_m45.m00ac as PDV , zan_m45.m00ad as CUPOM , zan_m45.m00af as "
      "DTA_CUPOM , Zan_M45.M45XD as NUM_NOTA , Zan_M45.M45XB as NUM_CHAVE from zan_m45 where M45ZZA03 = 9 "
      "and "
      "M45ZZA08 = 1 and M00AF >=:pData");
}

QString TextoQryUpdateTab_seq_CupomManutencao() {
  return QStringLiteral(
      "update tab_seq_cupom set NUM_CFE =:PNUM_CFE , NUM_SERIE_SAT =:PNUM_SERIE_SAT , NUM_CHAVE_CFE "
      "=:PNUM_CHAVE_CFE , VAL_PIS_SAT =:PVAL_PIS_SAT , VAL_COFINS_SAT =:PVAL_COFINS_SAT where cod_loja "
      "=:pCod_Loja and dta_Seq =:pDta_Seq and num_pdv =:pNum_pdv and num_seq =:pNum_seq");
}

QString TextoQryCanceladoComDocumento() {
  return QStringLiteral(
      "select Coalesce(count(*),0) as QUANT from tab_cupom_cancelado s where s.cod_loja =:pLoja and "
      "s.dta_seq =:pData and s.num_pdv =:pPdv and s.num_seq =:pCoo and s.num_cfe =:pNumCfe and "
      "s.num_chave_cfe =:pChave");
}

QString TextoDeletaCancelado(sql::DbKind erpKind) {
  const QString condicao = QStringLiteral(
      "tab_cupom_cancelado s where s.cod_loja =:pLoja and s.dta_seq =:pData and s.num_pdv =:pPdv and "
      "s.num_seq =:pCoo");
  if (erpKind == sql::DbKind::SqlServer) return QStringLiteral("delete s from ") + condicao;
  return QStringLiteral("delete from ") + condicao;
}

QString TextoQryBuscaPDVs() {
  return QStringLiteral(
      "select M00AC as NUM_PDV from ZAN_M00 where M00AF BETWEEN :DTA_SAIDA AND :DTA_SAIDA_ATE and M00ZA = "
      ":COD_LOJA GROUP by M00AC ORDER by M00AC ASC");
}

QString TextoQryCuponsRep() {
  return QStringLiteral(
      "SELECT ZAN_M00.M00ZA AS COD_LOJA, ZAN_M00.M00AD AS NUM_CUPOM, ZAN_M00.M00AC AS NUM_PDV, ZAN_M00.M00AF "
      "AS "
      "DATAPROC FROM ZAN_M00 LEFT JOIN ZAN_M01 ON (ZAN_M00.M00AF = ZAN_M01.M00AF AND ZAN_M00.M00ZA = "
      "ZAN_M01.M00ZA AND ZAN_M00.M00AC = ZAN_M01.M00AC AND ZAN_M00.M00AD = ZAN_M01.M00AD) LEFT JOIN ZAN_M45 "
      "ON "
      "(ZAN_M00.M00AF = ZAN_M45.M00AF AND ZAN_M00.M00ZA = ZAN_M45.M00ZA AND ZAN_M00.M00AC = ZAN_M45.M00AC "
      "AND "
      "ZAN_M00.M00AD = ZAN_M45.M00AD) LEFT JOIN TAB_NOTA_HEADER ON (CAST(ZAN_M45.M00AF AS VARCHAR(103)) = "
      "CAST(TAB_NOTA_HEADER.DATACUPOM AS VARCHAR(103)) AND ZAN_M45.M00ZA = TAB_NOTA_HEADER.CODLOJA AND "
      "ZAN_M45.M00AC = TAB_NOTA_HEADER.NUMPDV AND ZAN_M45.M45XD =TAB_NOTA_HEADER.NUMNOTA AND ZAN_M45.M45XB "
      "=TAB_NOTA_HEADER.ID_NFE) LEFT JOIN TAB_SAT ON (ZAN_M00.M00AC = TAB_SAT.NUM_PDV AND ZAN_M00.M00ZA = "
      "TAB_SAT.COD_LOJA) WHERE ZAN_M00.M00ZA = :COD_LOJA AND ZAN_M00.M00AC = :NUM_PDV AND ZAN_M00.M00AF = "
      ":DATAPROC ORDER BY ZAN_M00.M00AD ASC");
}

}  // namespace pulso::posting
