/*
 * Ensures TAB_LOG_VENDA in the ERP holds a row for the current coupon's store and sale day. It
 * counts the rows for that pair and, only when there are none, runs the shared insert query with
 * the text "PROCESSADO ON-LINE" in its own write scope. The numbered ModoDepuracao calls mark how
 * far a call got.
 */
#include "pass/sale_log.h"

#include "db/erp_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::pass {

void VerificaTabLogVenda(PassContext& ctx) {
  int loja = 0;
  QDateTime dataProc = QDateTime::currentDateTime();
  try {
    ctx.debug.ModoDepuracao(QStringLiteral("11-VerificaTabLogVenda"));
    const CouponKey& c = ctx.cupomAtual();
    loja = c.loja;
    dataProc = c.dataProc;

    sql::Query QryExisteLogVda = ctx.erp.query(QStringLiteral("QryExisteLogVda"));
    QryExisteLogVda.setSql(
        QStringLiteral("SELECT COUNT(*) AS NUM_REGISTRO FROM TAB_LOG_VENDA WHERE COD_LOJA = :COD_LOJA AND "
                       "DTA_VENDA = :DTA_VENDA"));
    QryExisteLogVda.setParam(QStringLiteral("COD_LOJA"), loja);
    // Only the date part is compared, so every coupon of the same day maps to one log row,
    // whatever its time.
    QryExisteLogVda.setParam(QStringLiteral("DTA_VENDA"), dataProc.date());
    ctx.debug.ModoDepuracao(QStringLiteral("12-VerificaTabLogVenda"));
    QryExisteLogVda.open();
    // A count of 1 or more ends here, so later coupons of the same day insert nothing.
    if (QryExisteLogVda.field(QStringLiteral("NUM_REGISTRO")).asInteger() != 0) return;

    ctx.debug.ModoDepuracao(QStringLiteral("13-VerificaTabLogVenda"));
    // Reuses the prepared insert of the query set. Each call sets all three parameters before
    // running it.
    sql::Query& insere = ctx.queries.SQLIBInsLogVda;
    insere.setParam(QStringLiteral("COD_LOJA"), loja);
    insere.setParam(QStringLiteral("DTA_VENDA"), dataProc.date());
    insere.setParam(QStringLiteral("DES_OBSERVACAO"), QStringLiteral("PROCESSADO ON-LINE"));
    sql::WriteScope escrita = ctx.erp.writeScope();
    ctx.debug.ModoDepuracao(QStringLiteral("14-VerificaTabLogVenda"));
    insere.execSql();
    ctx.debug.ModoDepuracao(QStringLiteral("15-VerificaTabLogVenda"));
    escrita.commit();
  } catch (const std::exception& e) {
    // When cupomAtual throws, loja is still 0 and the date is the current time.
    ctx.recorder.HandleError({.loja = loja,
                              .data = dataProc,
                              .titulo = QStringLiteral("VerificaTabLogVenda"),
                              .texto = QStringLiteral("Erro na execução da procedure VerificaTabLogVenda"),
                              .mensagem = errorText(e)});
  }
}

}  // namespace pulso::pass
