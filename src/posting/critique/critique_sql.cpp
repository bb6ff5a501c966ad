/*
 * Builds the statement texts of the daily critique. Only the register-difference summary depends
 * on the ERP kind: on Oracle the procedure's rows are read through TABLE() under a schema prefix.
 */
#include "posting/critique/critique_sql.h"

namespace pulso::posting {

QString sqlLojaCritica() {
  // Only stores of type 1 with a front-end integration kind set are analysed. The ascending code
  // order decides which store names the mail subject.
  return QStringLiteral(
      "SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.DES_FANTASIA FROM TAB_LOJA INNER JOIN TAB_PARAMETRO_LOJA ON "
      "(TAB_LOJA.COD_LOJA = TAB_PARAMETRO_LOJA.COD_LOJA) WHERE TAB_PARAMETRO_LOJA.TIPO_INTEGRA_FRENTE IS NOT "
      "NULL AND TAB_LOJA.TIPO_LOJA = 1 ORDER BY TAB_LOJA.COD_LOJA ASC");
}

QString sqlMarcaAnaliseCriticas() {
  return QStringLiteral(
      "SELECT COUNT(*) AS QTD_REG FROM TAB_LOG_ONLINE WHERE TAB_LOG_ONLINE.DTA_MR = :DTA_LOG AND "
      "TAB_LOG_ONLINE.COD_LOJA = :COD_LOJA AND TAB_LOG_ONLINE.NUM_TIPO_LOG = :NUM_TIPO_LOG");
}

// The range is strictly before :DTA_ATUAL and after :DTA_ATUAL minus 30, so today's partial sales
// are never analysed. The statement subtracts an integer from a date parameter.
QString sqlUltimoDiaVenda() {
  return QStringLiteral(
      "SELECT MAX(DTA_SAIDA) AS DTA_ULT_VDA FROM TAB_PRODUTO_PDV INNER JOIN TAB_PDV ON "
      "(TAB_PRODUTO_PDV.NUM_PDV = TAB_PDV.COD_PDVINT) WHERE TAB_PRODUTO_PDV.dta_saida < :DTA_ATUAL AND "
      "TAB_PRODUTO_PDV.dta_saida > :DTA_ATUAL - 30 AND TAB_PDV.TIPO_PDV = 0");
}

QString sqlLimpaConfCaixa() {
  // The parameter names match those bound in relatorioDaLoja.
  return QStringLiteral("DELETE FROM TMP_STP_REL_CONF_CAIXA WHERE COD_LOJA = :pLOJA AND DTA_MOV = :pDATA");
}

QString sqlRelTesVda() { return QStringLiteral("EXECUTE PROCEDURE STP_REL_TES_VDA(:pLOJA, :pDATA)"); }

QString sqlResumoVendas(sql::DbKind erpDbKind) {
  if (erpDbKind == sql::DbKind::Oracle) {
    return QStringLiteral(
        "SELECT OUT_DES_DIFERENCA, OUT_PDV FROM TABLE(CORVALENTE.STP_RESUMO_VENDAS(:pLOJA, :pDATA))");
  }
  // The other kinds select from the procedure directly.
  return QStringLiteral("SELECT OUT_DES_DIFERENCA, OUT_PDV FROM STP_RESUMO_VENDAS(:pLOJA, :pDATA)");
}

}  // namespace pulso::posting
