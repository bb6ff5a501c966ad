// The statements of cancellations and returns that differ by database kind, against the texts
// the ERP and POS databases of each kind take.
#include <gtest/gtest.h>

#include "posting/cancellation/correspondent_cancellation.h"
#include "posting/cancellation/coupon_cancellation.h"
#include "posting/returns/returns.h"

namespace pulso::posting {
namespace {

// The test fixes each kind's one-row limit for the two correspondent lookups. Firebird writes
// "first 1" and SQL Server writes "top 1" right after select. Oracle wraps the whole ordered
// select and applies rownum = 1 outside it.
TEST(CancellationTexts, CorrespondentLookUpsTakeOneRowTheLatestFirst) {
  // This tail is shared by the register-movement lookup on every kind. It filters by store,
  // register, day, operator and amount, and keeps movements at or before :Hora_Canc. It orders
  // them newest first, with cod_mov breaking ties within one hour, so the single row kept is the
  // latest.
  const QString caixaOnde = QStringLiteral(
      " from tab_caixa_mov_temp where Cod_loja = :Cod_loja and Cod_Caixa = :Cod_Caixa and Dta_Mov = :Dta_Mov "
      "and "
      "Cod_Operador = :Cod_Operador and Valor_Mov = :Valor_Mov and Cod_tipo in (500,501,502,503,504,505) and "
      "Hra_mov <= :Hora_Canc order by Hra_mov desc, cod_mov desc");
  // The tender lookup has the same shape in upper case with its own parameter names. Its order
  // adds NUM_CUPOM_FISCAL and NUM_SEQ_FIN, so rows of one hour still sort in a fixed order before
  // the limit takes one.
  const QString finOnde = QStringLiteral(
      " FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = :COD_LJ AND NUM_PDV = :CAIXA AND DTA_VENDA = :DATA AND "
      "COD_OPERADOR = :OPERADOR AND VAL_LIQUIDO = :VALOR AND COD_TIPO IN (500,501,502,503,504,505) AND "
      "HORA_MOV <= "
      ":HORA ORDER BY HORA_MOV DESC, NUM_CUPOM_FISCAL DESC, NUM_SEQ_FIN DESC");
  // This column list goes between each kind's limit prefix and the shared tail.
  const QString fin =
      QStringLiteral("COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, NUM_SEQ_FIN, COD_FINALIZADORA");
  // Each case pairs one database kind with its expected register text and tender text.
  struct Case {
    sql::DbKind kind;
    QString caixa;
    QString finalizadora;
  };
  // Firebird and SQL Server differ only in the word after select. Oracle's texts also gain the
  // opening "select * from (" and the closing parenthesis.
  const Case cases[] = {
      {sql::DbKind::Firebird, QStringLiteral("select first 1 cod_mov") + caixaOnde,
       QStringLiteral("select first 1 ") + fin + finOnde},
      {sql::DbKind::SqlServer, QStringLiteral("select top 1 cod_mov") + caixaOnde,
       QStringLiteral("select top 1 ") + fin + finOnde},
      // rownum is given before the order: the ordered rows are limited outside.
      {sql::DbKind::Oracle,
       QStringLiteral("select * from (select cod_mov") + caixaOnde + QStringLiteral(") where rownum = 1"),
       QStringLiteral("select * from (select ") + fin + finOnde + QStringLiteral(") where rownum = 1")},
  };
  for (const Case& c : cases) {
    // The kind is printed as an integer, so a failed comparison shows which of the three cases
    // broke.
    SCOPED_TRACE(int(c.kind));
    // Both functions take only the kind. The match is exact, so an extra space or a change of case
    // fails it.
    EXPECT_EQ(TextoBuscaCaixaCorresBancario(c.kind), c.caixa);
    EXPECT_EQ(TextoBuscaFinalizadoraCorresBancario(c.kind), c.finalizadora);
  }
}

// The scan text is checked only at its two ends. The start is the select of store, PDV, coupon,
// date, NUM_NOTA and NUM_CHAVE from zan_m45 with its three filters. The end is the close of the
// exists subquery on zan_m00.lv = 1.
TEST(CancellationTexts, NfceScanReadsCancelledDocumentsOfReadSalesOnly) {
  EXPECT_TRUE(
      TextoNfceCancelado().startsWith(QStringLiteral("select zan_m45.m00za as LOJA , zan_m45.m00ac as PDV , "
                                                     "zan_m45.m00ad as CUPOM , zan_m45.m00af as DTA_CUPOM , "
                                                     "Zan_M45.M45XD as NUM_NOTA , Zan_M45.M45XB as NUM_CHAVE "
                                                     "from zan_m45 where M45ZZA03 = 9 and M45ZZA08 = 1 and "
                                                     "LV = 0 and exists(")));
  EXPECT_TRUE(TextoNfceCancelado().endsWith(QStringLiteral("and zan_m00.lv = 1)")));
  // The update repeats the scan's three filters and adds the four keys of one document. It sets lv
  // = 1 only on that document's rows still at LV = 0, so a later scan, which asks for LV = 0, no
  // longer returns them.
  EXPECT_EQ(
      TextoUpdateNfceCancelado(),
      QStringLiteral("update zan_m45 set lv = 1 where M45ZZA03 = 9 and M45ZZA08 = 1 and LV = 0 and m00za "
                     "=:pLoja and m00ac =:pPDV and m00ad =:pCUPOM and m00af =:pDATA"));
}

}  // namespace
}  // namespace pulso::posting

namespace pulso::posting {
namespace {

// SQL Server and Oracle differ only in how QUANTIDADE becomes a float: convert(FLOAT, ...) against
// CAST(... AS FLOAT). The rest of each text is identical.
TEST(ReturnsTexts, QuantityByPosKind) {
  EXPECT_EQ(
      TextoTrocaCliente(sql::DbKind::SqlServer),
      QStringLiteral("SELECT COD_MERCADORIA ,NUMNOTA ,COD_LOJA ,convert (FLOAT,QUANTIDADE) as QUANTIDADE "
                     ",DATA_CADASTRO ,COD_TROCA_ITEM_DEV ,COD_TROCA FROM tab_troca_item_dev WHERE LV = 0 AND "
                     "COD_LOJA =:COD_LOJA"));
  EXPECT_EQ(
      TextoTrocaCliente(sql::DbKind::Oracle),
      QStringLiteral("SELECT COD_MERCADORIA ,NUMNOTA ,COD_LOJA ,CAST(QUANTIDADE AS FLOAT) as QUANTIDADE "
                     ",DATA_CADASTRO ,COD_TROCA_ITEM_DEV ,COD_TROCA FROM tab_troca_item_dev WHERE LV = 0 AND "
                     "COD_LOJA =:COD_LOJA"));
  // This tail is shared by the cancelled-returns text. It joins tab_troca_item_dev to
  // tab_troca_vale on store, return code and registration date. It keeps items already read (LV =
  // 1) whose flg_status_vale is 'C', for one store from :PDATA on.
  const QString resto = QStringLiteral(
      " , tab_troca_item_dev.DATA_CADASTRO , tab_troca_item_dev.COD_TROCA_ITEM_DEV , "
      "tab_troca_item_dev.COD_TROCA "
      "FROM tab_troca_item_dev , tab_troca_vale WHERE tab_troca_item_dev.cod_loja = tab_troca_vale.cod_loja "
      "and "
      "tab_troca_item_dev.cod_troca = tab_troca_vale.cod_troca and tab_troca_item_dev.data_cadastro = "
      "tab_troca_vale.data_cadastro and tab_troca_item_dev.LV = 1 and tab_troca_vale.flg_status_vale = 'C' "
      "and "
      "tab_troca_item_dev.cod_loja =:COD_LOJA and tab_troca_item_dev.data_cadastro >=:PDATA");
  // The qualified head comes first and the tail last. The cast sits between them, so only that
  // middle piece differs by kind.
  const QString inicio = QStringLiteral(
      "SELECT tab_troca_item_dev.COD_MERCADORIA , tab_troca_item_dev.NUMNOTA , tab_troca_item_dev.COD_LOJA");
  EXPECT_EQ(
      TextoTrocaClienteCanc(sql::DbKind::SqlServer),
      inicio + QStringLiteral(" , convert (FLOAT,tab_troca_item_dev.QUANTIDADE) as QUANTIDADE") + resto);
  // Oracle writes "as" in lower case inside this cast, unlike the unqualified text above. The
  // comparison is case exact, so both spellings are pinned.
  EXPECT_EQ(TextoTrocaClienteCanc(sql::DbKind::Oracle),
            inicio + QStringLiteral(" , CAST(tab_troca_item_dev.QUANTIDADE as FLOAT) as QUANTIDADE") + resto);
}

}  // namespace
}  // namespace pulso::posting
