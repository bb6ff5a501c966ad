// The statements of the maintenance and of the coupon picker: one text for every POS kind,
// word for word the operator-facing system's own.
#include "posting/maintenance/maintenance_sql.h"

#include <gtest/gtest.h>

#include "posting/cancellation/coupon_cancellation.h"
#include "posting/maintenance/maintenance.h"

namespace pulso::posting {
namespace {

// The expected text is the quoted statement with each "<=" replaced by "<", so every other
// character must still match the quoted one.
TEST(MaintenanceSql, MarkingStatementsTakeTheWholeChosenDay) {
  // The marking compares with the day after the chosen one at 00:00 instead of "<=" the chosen
  // day at 00:00, which left out rows written during the chosen day.
  const struct {
    // The text the function under test returns.
    QString texto;
    // The quoted statement before the mend.
    const char* original;
  } cases[] = {
      {TextoZQryProcMR(), "UPDATE ZAN_M05 SET LV = 1 WHERE M00AF <= :DataProc AND M00ZA = :CodLoja"},
      {TextoZQryProcCP(), "UPDATE ZAN_M00 SET LV = 1 WHERE M00AF <= :DataProc AND M00ZA = :CodLoja"},
      {TextoZQryProcDevolucao(),
       "UPDATE tab_troca_item_dev SET LV = 1 WHERE DATA_CADASTRO<= :DataProc AND COD_LOJA= :CodLoja"},
  };
  for (const auto& c : cases) {
    // replace() changes the temporary built from the literal; each quoted text holds exactly one
    // "<=".
    EXPECT_EQ(c.texto, QString::fromLatin1(c.original).replace(QStringLiteral("<="), QStringLiteral("<")));
  }
}

// These texts have no mend, so each must equal the quoted statement exactly. Only the cancellation
// delete depends on the kind.
TEST(MaintenanceSql, FiscalDocumentStatementsAreTheQuotedOnes) {
  const struct {
    QString texto;
    const char* esperado;
  } cases[] = {
      {TextoQryCancSatNfce(),
       "select zan_m45.m00za as LOJA , zan_m45.m00ac as PDV , zan_m45.m00ad as CUPOM , zan_m45.m00af as "
       "DTA_CUPOM , Zan_M45.M45XD as NUM_NOTA , Zan_M45.M45XB as NUM_CHAVE from zan_m45 where M45ZZA03 = 9 "
       "and "
       "M45ZZA08 = 1 and M00AF >=:pData"},
      {TextoQryUpdateTab_seq_CupomManutencao(),
       "update tab_seq_cupom set NUM_CFE =:PNUM_CFE , NUM_SERIE_SAT =:PNUM_SERIE_SAT , NUM_CHAVE_CFE "
       "=:PNUM_CHAVE_CFE , VAL_PIS_SAT =:PVAL_PIS_SAT , VAL_COFINS_SAT =:PVAL_COFINS_SAT where cod_loja "
       "=:pCod_Loja and dta_Seq =:pDta_Seq and num_pdv =:pNum_pdv and num_seq =:pNum_seq"},
      {TextoQryCanceladoComDocumento(),
       "select Coalesce(count(*),0) as QUANT from tab_cupom_cancelado s where s.cod_loja =:pLoja and "
       "s.dta_seq =:pData and s.num_pdv =:pPdv and s.num_seq =:pCoo and s.num_cfe =:pNumCfe and "
       "s.num_chave_cfe =:pChave"},
      {TextoDeletaCancelado(sql::DbKind::Firebird),
       "delete from tab_cupom_cancelado s where s.cod_loja =:pLoja and s.dta_seq =:pData and s.num_pdv "
       "=:pPdv "
       "and s.num_seq =:pCoo"},
      {TextoDeletaCancelado(sql::DbKind::Oracle),
       "delete from tab_cupom_cancelado s where s.cod_loja =:pLoja and s.dta_seq =:pData and s.num_pdv "
       "=:pPdv and s.num_seq =:pCoo"},
      // SQL Server names the alias of the deleted table before FROM.
      {TextoDeletaCancelado(sql::DbKind::SqlServer),
       "delete s from tab_cupom_cancelado s where s.cod_loja =:pLoja and s.dta_seq =:pData and s.num_pdv "
       "=:pPdv and s.num_seq =:pCoo"},
      {TextoInsereCancelado(),
       "INSERT INTO TAB_CUPOM_CANCELADO ( COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_ESTORNO, NUM_CHAVE_CFE, "
       "NUM_CFE, TIPO_CUPOM) VALUES ( :COD_LOJA, :DTA_SEQ, :NUM_PDV, :NUM_SEQ, 'S' , :NUM_CHAVE_CFE, "
       ":NUM_CFE, "
       "0)"},
  };
  // The expected literals are ASCII, so a Latin-1 conversion gives the same text as a UTF-8 one.
  for (const auto& c : cases) EXPECT_EQ(c.texto, QString::fromLatin1(c.esperado));
}

// The picker's POS list and coupon list; neither text takes a kind, so one text serves every POS
// kind.
TEST(MaintenanceSql, PickerListsAreTheQuotedOnes) {
  EXPECT_EQ(TextoQryBuscaPDVs(),
            QStringLiteral("select M00AC as NUM_PDV from ZAN_M00 where M00AF BETWEEN :DTA_SAIDA AND "
                           ":DTA_SAIDA_ATE and M00ZA = :COD_LOJA GROUP by M00AC ORDER by M00AC ASC"));
  // The coupon list joins the note header on its coupon date cast to VARCHAR(103) on both sides,
  // so both dates compare as text in the same form.
  EXPECT_EQ(
      TextoQryCuponsRep(),
      QStringLiteral(
          "SELECT ZAN_M00.M00ZA AS COD_LOJA, ZAN_M00.M00AD AS NUM_CUPOM, ZAN_M00.M00AC AS NUM_PDV, "
          "ZAN_M00.M00AF AS DATAPROC FROM ZAN_M00 LEFT JOIN ZAN_M01 ON (ZAN_M00.M00AF = ZAN_M01.M00AF AND "
          "ZAN_M00.M00ZA = ZAN_M01.M00ZA AND ZAN_M00.M00AC = ZAN_M01.M00AC AND ZAN_M00.M00AD = "
          "ZAN_M01.M00AD) "
          "LEFT JOIN ZAN_M45 ON (ZAN_M00.M00AF = ZAN_M45.M00AF AND ZAN_M00.M00ZA = ZAN_M45.M00ZA AND "
          "ZAN_M00.M00AC = ZAN_M45.M00AC AND ZAN_M00.M00AD = ZAN_M45.M00AD) LEFT JOIN TAB_NOTA_HEADER ON "
          "(CAST(ZAN_M45.M00AF AS VARCHAR(103)) = CAST(TAB_NOTA_HEADER.DATACUPOM AS VARCHAR(103)) AND "
          "ZAN_M45.M00ZA = TAB_NOTA_HEADER.CODLOJA AND ZAN_M45.M00AC = TAB_NOTA_HEADER.NUMPDV AND "
          "ZAN_M45.M45XD "
          "=TAB_NOTA_HEADER.NUMNOTA AND ZAN_M45.M45XB =TAB_NOTA_HEADER.ID_NFE) LEFT JOIN TAB_SAT ON "
          "(ZAN_M00.M00AC = TAB_SAT.NUM_PDV AND ZAN_M00.M00ZA = TAB_SAT.COD_LOJA) WHERE ZAN_M00.M00ZA = "
          ":COD_LOJA AND ZAN_M00.M00AC = :NUM_PDV AND ZAN_M00.M00AF = :DATAPROC ORDER BY ZAN_M00.M00AD ASC"));
}

// Every kind's caption and whether it is a fiscal-document kind; the four marking kinds are not
// fiscal and the three SAT/NFC-e kinds are.
TEST(MaintenanceSql, KindCaptionsAndWays) {
  const struct {
    TipoManutencao tipo;
    const char* nome;
    bool documentoFiscal;
  } cases[] = {
      {TipoManutencao::MapaResumo, "Mapa-Resumo", false},
      {TipoManutencao::Produtos, "Produtos", false},
      {TipoManutencao::Financeiro, "Financeiro", false},
      {TipoManutencao::Total, "Total", false},
      {TipoManutencao::SatNfce, "SAT/NFCe", true},
      {TipoManutencao::CancelamentoSatNfce, "Cancelamento SAT/NFCe", true},
      {TipoManutencao::ChaveDivergenteNfce, "Chave Divergente Zanthus (NFCe)", true},
  };
  for (const auto& c : cases) {
    // fromUtf8 is needed here because captions may carry accented letters, unlike the ASCII
    // statement texts.
    EXPECT_EQ(NomeTipoManutencao(c.tipo), QString::fromUtf8(c.nome));
    // The caption is streamed into the message so that a failing case names its kind.
    EXPECT_EQ(EhTipoDocumentoFiscal(c.tipo), c.documentoFiscal) << c.nome;
  }
}

}  // namespace
}  // namespace pulso::posting
