/*
 * Classifies and routes each tender line of the current sale coupon. ProcessaFinanceiro walks
 * CliSelFinc and, for each line, builds the tender key and asks RetornaTipoFin for its kind. It
 * then reopens the shared QryEntidade on that key and store and copies the entity into the
 * FinancialPostingContext that every later step reads. Kinds that make a receivable go to
 * ProcessaFinSintetico, together with the store's TAB_LOJA row, or to ProcessaFinAnalitico, chosen
 * by the entity's synthetic flag. The treasury follows whenever an entity was found. Both lookups
 * record their own failures and answer 0.
 */
#include "posting/finance/financial_dispatch.h"

#include <QDateTime>

#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/financial_posting_context.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/finance/analytic_receivables.h"
#include "posting/finance/synthetic_receivables.h"
#include "posting/finance/tender_values.h"
#include "posting/finance/treasury.h"
#include "sql/query.h"
#include "sql/record_set.h"

namespace pulso::posting {

namespace {

// Kinds that never become receivables on the sale road: cash, and the treasury-only kinds.
bool geraRecebivel(int tipo) { return tipo != 0 && tipo != 5 && tipo != 7; }

}  // namespace

// Reads NUM_TIPO from the row the query opens on. A key linked to entities of several distinct
// kinds in the store gives several rows, and only that first one is used.
int RetornaTipoFin(pass::PassContext& ctx, const QString& ZFinaliz, int ZLoja) {
  sql::QueryPtr SQLQry;
  try {
    ctx.erp.CriaSQLQry(SQLQry);
    // The ERP keeps one tender-key column per POS database kind.
    const QString coluna = ctx.pos.posDbKind == sql::DbKind::Oracle ? QStringLiteral("DES_TECLA_2")
                                                                    : QStringLiteral("DES_TECLA");
    SQLQry->addLine(QStringLiteral("SELECT DISTINCT TAB_ENTIDADE.NUM_TIPO FROM TAB_ENTIDADE"));
    SQLQry->addLine(
        QStringLiteral("INNER JOIN TAB_ENTIDADE_LOJA ON (TAB_ENTIDADE.cod_entidade = "
                       "TAB_ENTIDADE_LOJA.COD_ENTIDADE)"));
    SQLQry->addLine(QStringLiteral("WHERE TAB_ENTIDADE_LOJA.") + coluna + QStringLiteral(" = :DES_TECLA"));
    SQLQry->addLine(QStringLiteral("AND TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA"));
    SQLQry->setParam(QStringLiteral("DES_TECLA"), ZFinaliz);
    SQLQry->setParam(QStringLiteral("COD_LOJA"), ZLoja);
    SQLQry->open();
    // No linked entity answers 0, the same value as the cash kind, so an unlinked key never makes
    // a receivable on the sale road.
    const int tipo = SQLQry->isEmpty() ? 0 : SQLQry->field(QStringLiteral("NUM_TIPO")).asInteger();
    // The query is released on the normal path and again in the handler, so a failing open does
    // not leave it held.
    sql::LimpaSQLQry(SQLQry);
    return tipo;
  } catch (const std::exception& e) {
    sql::LimpaSQLQry(SQLQry);
    // The failure is recorded under the function's name. The 0 that follows makes the caller treat
    // the line as cash.
    ctx.recorder.falhaNaFunction(QStringLiteral("RetornaTipoFin"), e);
    return 0;
  }
}

// The store is taken from the current row of CliSelFinc, not from a parameter, so callers must
// have that record set on the line being posted. Only entities flagged FLG_SINTETICO = 'S'
// qualify.
int RetonaFinSintetica(pass::PassContext& ctx, const QString& ZFinaliz) {
  sql::QueryPtr SQLQry;
  try {
    const int loja = ctx.queries.CliSelFinc().field(QStringLiteral("COD_LOJA")).asInteger();
    ctx.erp.CriaSQLQry(SQLQry);
    SQLQry->addLine(QStringLiteral("SELECT TAB_ENTIDADE_LOJA.COD_ENTIDADE FROM TAB_ENTIDADE_LOJA"));
    SQLQry->addLine(
        QStringLiteral("INNER JOIN TAB_ENTIDADE ON (TAB_ENTIDADE.COD_ENTIDADE = "
                       "TAB_ENTIDADE_LOJA.COD_ENTIDADE)"));
    SQLQry->addLine(QStringLiteral("WHERE TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA"));
    SQLQry->addLine(QStringLiteral("AND TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA"));
    SQLQry->addLine(QStringLiteral("AND TAB_ENTIDADE_LOJA.FLG_SINTETICO = 'S'"));
    SQLQry->setParam(QStringLiteral("DES_TECLA"), ZFinaliz);
    SQLQry->setParam(QStringLiteral("COD_LOJA"), loja);
    SQLQry->open();
    const int entidade = SQLQry->isEmpty() ? 0 : SQLQry->field(QStringLiteral("COD_ENTIDADE")).asInteger();
    sql::LimpaSQLQry(SQLQry);
    return entidade;
  } catch (const std::exception& e) {
    sql::LimpaSQLQry(SQLQry);
    ctx.recorder.falhaNaFunction(QStringLiteral("RetonaFinSintetica"), e);
    return 0;
  }
}

void ProcessaFinanceiro(pass::PassContext& ctx, pass::FinancialPostingContext& fin) {
  try {
    ctx.debug.ModoDepuracao(QStringLiteral("1 - ProcessaFinanceiro"));
    sql::RecordSet& linhas = ctx.queries.CliSelFinc();
    sql::Query& QryEntidade = ctx.queries.QryEntidade;
    const sql::RecordSet& CliEntidade = QryEntidade.records();
    sql::Query QryLojaFinanc = ctx.erp.query(QStringLiteral("QryLojaFinanc"));
    QryLojaFinanc.setSql(
        QStringLiteral("SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.DES_LOJA, TAB_LOJA.NUM_CGC FROM TAB_LOJA WHERE "
                       "TAB_LOJA.COD_LOJA = "
                       ":CodLoja"));

    // Each pass of the loop overwrites every field of `fin` except stepLabel and treasurySource.
    // The steps called below read `fin` and the shared queries, so the key, the kind, the entity
    // and the store must be set in this order before posting.
    for (linhas.first(); !linhas.eof(); linhas.next()) {
      const int loja = linhas.field(QStringLiteral("COD_LOJA")).asInteger();
      // The two-character padding turns code 5 into "05", the form compared against the ERP's
      // tender-key columns.
      fin.tenderKey = ChaveFinalizadora(linhas.field(QStringLiteral("COD_FINALIZADORA")).asInt64());
      // The tender lines are the coupon's own, so their store is the coupon's.
      fin.tenderKind = RetornaTipoFin(ctx, fin.tenderKey, loja);
      const QString tipoTexto = QString::number(fin.tenderKind);
      ctx.debug.ModoDepuracao(QStringLiteral("2 - ProcessaFinanceiro TipoFinCupom ") + tipoTexto);

      // QryEntidade belongs to ctx.queries. Closing and reopening it with this line's parameters
      // repositions CliEntidade, which the receivable and treasury steps read directly.
      QryEntidade.close();
      QryEntidade.setParam(QStringLiteral("DES_TECLA"), fin.tenderKey);
      QryEntidade.setParam(QStringLiteral("COD_LOJA"), loja);
      ctx.debug.ModoDepuracao(QStringLiteral("3 - ProcessaFinanceiro TipoFinCupom ") + tipoTexto);
      QryEntidade.open();
      // A key without an entity is only a warning, with no connection check. The line still goes
      // through the steps below.
      if (CliEntidade.isEmpty()) {
        const QString texto = QStringLiteral(" TECLA PDV ") + fin.tenderKey +
                              QStringLiteral(" NAO VINCULADA A NENHUMA ENTIDADE  ");
        ctx.recorder.HandleError({.loja = loja,
                                  .data = linhas.field(QStringLiteral("DATAPROC")).asDateTime(),
                                  .pdv = linhas.field(QStringLiteral("NUM_PDV")).asInteger(),
                                  .cupom = linhas.field(QStringLiteral("NUM_CUPOM")).asInteger(),
                                  .titulo = texto,
                                  .texto = texto,
                                  .tipo = log::kAvisoPulso,
                                  .verificaConexao = false});
      }
      ctx.debug.ModoDepuracao(QStringLiteral("4 - ProcessaFinanceiro TipoFinCupom ") + tipoTexto);

      fin.entityName = CliEntidade.field(QStringLiteral("DES_ENTIDADE")).asString();
      fin.entityCode = CliEntidade.field(QStringLiteral("COD_ENTIDADE")).asInteger();
      fin.syntheticFlag = CliEntidade.field(QStringLiteral("FLG_SINTETICO")).asString();

      // Reopened for each line because the store can change between lines. Its records become the
      // partner of the synthetic receivable.
      QryLojaFinanc.close();
      QryLojaFinanc.setParam(QStringLiteral("CodLoja"), loja);
      QryLojaFinanc.open();

      ctx.debug.ModoDepuracao(QStringLiteral("5 - ProcessaFinanceiro TipoFinCupom ") + tipoTexto +
                              QStringLiteral(" FlgMovSint ") + fin.syntheticFlag);
      // Kinds 0, 5 and 7 skip the receivable but still reach the treasury below.
      if (geraRecebivel(fin.tenderKind)) {
        if (fin.syntheticFlag == QLatin1String("S")) {
          ProcessaFinSintetico(ctx, fin, QryLojaFinanc.records());
        } else {
          ProcessaFinAnalitico(ctx, fin);
        }
      }

      // Source 1 makes ProcessaTesouraria read the line from CliSelFinc instead of the non-fiscal
      // CliSelFinc2.
      fin.treasurySource = 1;
      ctx.debug.ModoDepuracao(QStringLiteral("ProcessaTesouraria X") + QString::number(fin.treasurySource) +
                              QStringLiteral(" DMClient.CliEntidadeCOD_ENTIDADE.AsInteger ") +
                              QString::number(fin.entityCode));
      // A zero entity code, as when the key is linked to nothing, posts no treasury movement.
      if (CliEntidade.field(QStringLiteral("COD_ENTIDADE")).asInteger() != 0) ProcessaTesouraria(ctx, fin);
    }
  } catch (const std::exception& e) {
    // The handler sits outside the loop, so one failing line ends the coupon's remaining tender
    // lines as well.
    ctx.recorder.falhaNaProcedure(QStringLiteral("processaFinanceiro"), e);
  }
}

}  // namespace pulso::posting
