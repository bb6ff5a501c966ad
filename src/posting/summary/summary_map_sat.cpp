#include "posting/summary/summary_map_sat.h"

#include "common/numbers.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/sales/tax_codes.h"
#include "posting/summary/summary_sql.h"
#include "sql/query.h"
#include "sql/record_set.h"

namespace pulso::posting {

namespace {

// TIPO_TRIBUTACAO of the ERP's tax codes as the map sorts them.
bool tributado(int tipo) { return tipo == 0 || tipo == 2; }
bool naoTributado(int tipo) { return tipo == 4 || tipo == 5 || tipo == 6 || tipo == 8; }
constexpr int kIsento = 1;
constexpr int kSubstituicao = 3;

// Writes the map; a refusal or failure is rolled back and recorded, never passed on.
ResultadoMapa insere(pass::PassContext& ctx, const LinhaMapa& m, const QDateTime& pData,
                     bool registraFalhas) {
  try {
    GravaMapa(ctx, m);
    return ResultadoMapa::Gravado;
  } catch (const std::exception& e) {
    ctx.erp.discardTransaction();
    const QString mensagem = pass::errorText(e);
    const bool recusa = RecusaSemControleFiscal(mensagem);
    if (registraFalhas || recusa) {
      ctx.recorder.HandleError({.loja = m.COD_LOJA,
                                .data = pData,
                                .pdv = m.NUM_PDV,
                                .titulo = QStringLiteral("ExecutaFrtRtgMR_SAT"),
                                .texto = QStringLiteral("Erro na execução da procedure ExecutaFrtRtgMR_SAT"),
                                .mensagem = mensagem});
    }
    return recusa ? ResultadoMapa::SemControleFiscal : ResultadoMapa::Falhou;
  }
}

// The ICMS debit the ERP computed for the day's posted items (0 when it computed none). The
// sum comes back as the ERP's FLOAT, single precision on Firebird: it is a sum of amounts
// rounded to cents, so it is read back to cents.
double impostoDosItens(pass::PassContext& ctx, const QDate& dia, int pdv, int loja) {
  sql::Query QryImpostoItens = ctx.erp.query(QStringLiteral("QryImpostoItens"));
  QryImpostoItens.sql() = TextoQryImpostoItens();
  QryImpostoItens.setParam(QStringLiteral("PDATA"), dia);
  QryImpostoItens.setParam(QStringLiteral("PPDV"), pdv);
  QryImpostoItens.setParam(QStringLiteral("PLOJA"), loja);
  QryImpostoItens.open();
  return common::Arredonda(2, QryImpostoItens.field(QStringLiteral("VAL_IMPOSTO")).asFloat());
}

}  // namespace

ResultadoMapa ExecutaFrtRtgMR_SAT(pass::PassContext& ctx, const QDateTime& pData, int pPDV, int pLOJA,
                                  bool registraFalhas) {
  try {
    sql::Query ZQryTodosMR = ctx.pos.query(QStringLiteral("ZQryTodosMR"));
    ZQryTodosMR.sql() = TextoZQryTodosMR();
    ZQryTodosMR.setParam(QStringLiteral("pDate"), pData.date());
    ZQryTodosMR.setParam(QStringLiteral("pLoja"), pLOJA);
    ZQryTodosMR.setParam(QStringLiteral("pPDV"), pPDV);
    ZQryTodosMR.open();

    LinhaMapa m;
    if (ZQryTodosMR.isEmpty()) {
      // No document that day: the register's map is all zeros.
      m.COD_LOJA = pLOJA;
      m.DTA_LANCAMENTO = pData.date();
      m.NUM_PDV = pPDV;
      return insere(ctx, m, pData, registraFalhas);
    }

    sql::Query& ZQryMRSat = ctx.queries.ZQryMRSat;
    ZQryMRSat.setParam(QStringLiteral("pData"), ZQryTodosMR.field(QStringLiteral("DTA_LANCAMENTO")).value());
    ZQryMRSat.setParam(QStringLiteral("pLoja"), ZQryTodosMR.field(QStringLiteral("COD_LOJA")).value());
    ZQryMRSat.setParam(QStringLiteral("pPDV"), ZQryTodosMR.field(QStringLiteral("NUM_PDV")).value());
    ZQryMRSat.open();
    if (ZQryMRSat.isEmpty()) return ResultadoMapa::Gravado;  // nothing to write
    const QDateTime dia = ZQryMRSat.field(QStringLiteral("DTA_LANCAMENTO")).asDateTime();
    m.COD_LOJA = ZQryMRSat.field(QStringLiteral("COD_LOJA")).asInteger();
    m.DTA_LANCAMENTO = dia.date();
    m.NUM_PDV = ZQryMRSat.field(QStringLiteral("NUM_PDV")).asInteger();
    m.NUM_REDUCAO_Z = ZQryMRSat.field(QStringLiteral("NUM_REDUCAO_Z")).asInteger();
    m.NUM_CUP_INICIAL = ZQryMRSat.field(QStringLiteral("NUM_CUP_INICIAL")).asInteger();
    m.NUM_CUP_FINAL = ZQryMRSat.field(QStringLiteral("NUM_CUP_FINAL")).asInteger();
    m.VAL_GT_INICIAL = ZQryMRSat.field(QStringLiteral("VAL_GT_INICIAL")).asFloat();
    m.VAL_GT_FINAL = ZQryMRSat.field(QStringLiteral("VAL_GT_FINAL")).asFloat();
    m.VAL_VENDA_BRUTA = ZQryMRSat.field(QStringLiteral("VAL_VENDA_BRUTA")).asFloat();
    m.VAL_CANCELAMTO = ZQryMRSat.field(QStringLiteral("VAL_CANCELAMENTO")).asFloat();
    m.VAL_DESCONTOS = ZQryMRSat.field(QStringLiteral("VAL_DESCONTOS")).asFloat();

    sql::Query& ZQryItensSAT = ctx.queries.ZQryItensSAT;
    ZQryItensSAT.setParam(QStringLiteral("DTA_LANCAMENTO"),
                          ZQryMRSat.field(QStringLiteral("DTA_LANCAMENTO")).value());
    ZQryItensSAT.setParam(QStringLiteral("COD_LOJA"), m.COD_LOJA);
    ZQryItensSAT.setParam(QStringLiteral("NUM_PDV"), m.NUM_PDV);
    ZQryItensSAT.open();
    sql::RecordSet& CdsItensSAT = ZQryItensSAT.records();

    // Every code adds its own sales and its own tax: codes that share a map column, or that
    // are all exempt, substituted or not taxed, add up.
    double T = 0.0;
    bool temTributado = false;
    for (CdsItensSAT.first(); !CdsItensSAT.eof(); CdsItensSAT.next()) {
      QString codigo = CdsItensSAT.field(QStringLiteral("COD_TRIBUTACAO")).asString();
      if (codigo.size() == 1) codigo.prepend(QLatin1Char('0'));
      const double vendido = CdsItensSAT.field(QStringLiteral("TOTAL_VENDIDO")).asFloat();

      sql::RecordSet CDSTributacao;
      bool falhou = false;
      if (SelecionaTributacao(ctx, codigo, CDSTributacao, &falhou) == 0) {
        // An unreadable tax table would leave the code's sales out of the map: the closing
        // waits (the failure is recorded by the lookup).
        if (falhou) return ResultadoMapa::Falhou;
        ctx.recorder.HandleError({.loja = pLOJA,
                                  .data = pData,
                                  .pdv = pPDV,
                                  .titulo = QStringLiteral("Mapa - SAT/NFCe Tributação não Encontrada."),
                                  .texto = QStringLiteral("Cód Tributação PDV ") + codigo +
                                           QStringLiteral(" Não encontrado nortica."),
                                  .tipo = log::kAvisoPulso,
                                  .verificaConexao = false});
        continue;
      }
      const int tipo = CDSTributacao.field(QStringLiteral("TIPO_TRIBUTACAO")).asInteger();
      const sql::Field codBcMr = CDSTributacao.field(QStringLiteral("COD_BC_MR"));
      const double icms = CDSTributacao.field(QStringLiteral("VAL_ICMS")).asFloat();
      const double reducao = CDSTributacao.field(QStringLiteral("VAL_REDUCAO_BASE_CALCULO")).asFloat();

      if (tributado(tipo)) {
        temTributado = true;
        // A code without a column of its own (none, or one the map does not have) takes the
        // column of its effective rate.
        int coluna = codBcMr.isNull() ? -1 : codBcMr.asInteger();
        if (coluna < 0 || coluna > 9) {
          const double efetiva = reducao <= 0.0 ? icms : common::Arredonda(2, icms * (1.0 - reducao / 100.0));
          coluna = BuscaCodBCMR(ctx, efetiva, &falhou);
          if (falhou) return ResultadoMapa::Falhou;
        }
        if (coluna >= 0 && coluna <= 9) {
          m.VAL_BC_ICMS[static_cast<size_t>(coluna)] += vendido;
          T += common::Arredonda(2, common::Arredonda(3, icms) / 100.0 * vendido);
        }
      }
      if (tipo == kSubstituicao) m.VAL_SUBSTITUICAO += vendido;
      if (tipo == kIsento) m.VAL_ISENTO += vendido;
      if (naoTributado(tipo)) m.VAL_NAO_TRIBUT += vendido;
    }
    if (temTributado) {
      const double doErp = impostoDosItens(ctx, m.DTA_LANCAMENTO, m.NUM_PDV, m.COD_LOJA);
      m.VAL_IMPOSTO = doErp > 0.0 ? doErp : T;
    }
    return insere(ctx, m, pData, registraFalhas);
  } catch (const std::exception& e) {
    if (registraFalhas) ctx.recorder.falhaNaProcedure(QStringLiteral("ExecutaFrtRtgMR_SAT"), e);
    return ResultadoMapa::Falhou;
  }
}

}  // namespace pulso::posting
