/*
 * Reverses sale postings in the ERP, either for one coupon or for a whole register-day. The Texto*
 * builders write stored-procedure calls, with date literals shaped per database kind: Oracle gets
 * day-first text in several variants, the others get month-day-year. cancelamentoVendaCOO removes
 * a coupon's stock, items and register row, then optionally its money through
 * cancelamentoFinanceiroCOO and retiraFinanceiroDoCupom. CancelamentoVenda runs the day
 * procedures. Each writing path opens a write scope, commits at its end and discards the
 * transaction on any exception. Coupon paths record failures through the recorder, while the day
 * path reports them through its log callback.
 */
#include "posting/cancellation/sale_reversal.h"

#include <QDateTime>
#include <stdexcept>

#include "common/dates.h"
#include "db/erp_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/coupon_gates.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "posting/finance/daily_receivable_marks.h"
#include "posting/sales/report_text.h"
#include "sql/connection.h"
#include "sql/dialect.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// Wraps text in single quotes to form a SQL literal; every caller here passes only digits and
// separators.
QString quoted(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }
QString n(int value) { return QString::number(value); }
// Zero-pads to two digits, so 7 becomes "07"; a value of 100 or more keeps all its digits.
QString two(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
// Month-day-year without padding: what the Firebird and SQL Server procedures read.
QString mdy(const QDate& d) {
  // Month 3, day 5 gives "3-5-" followed by the four-digit year, with no zero padding.
  return n(d.month()) + QLatin1Char('-') + n(d.day()) + QLatin1Char('-') + n(d.year());
}

// A register number for the day reversal: the text the operator's choice gave, accepted only as
// a non-negative whole number, and written back as that number.
int registerNumber(const QString& PDV) {
  // Surrounding spaces are dropped, so " 12 " gives 12; text such as "12a" or "-1" throws, and
  // CancelamentoVenda's catch turns that into a log line and a false result.
  bool ok = false;
  const int value = PDV.trimmed().toInt(&ok);
  if (!ok || value < 0) {
    throw std::invalid_argument((QStringLiteral("PDV inválido: ") + PDV).toStdString());
  }
  return value;
}

// Replaces the query's text, adapts it to the ERP dialect and executes it; a failure propagates to
// the caller's catch, which undoes the transaction.
void runAdapted(sql::Query& qry, const QStringList& lines, sql::DbKind erpDbKind) {
  qry.sql() = lines;
  sql::AdaptaSQLQry(qry, erpDbKind);
  qry.execSql();
}

}  // namespace

// On Oracle both day and month are padded: day 5, month 3 gives '05/03/' plus the year. Other
// kinds get the unpadded month-day-year form.
QString LiteralDataCancTotalCoo(const QDate& data, sql::DbKind erpDbKind) {
  if (erpIsOracle(erpDbKind)) {
    return quoted(two(data.day()) + QLatin1Char('/') + two(data.month()) + QLatin1Char('/') + n(data.year()));
  }
  return quoted(mdy(data));
}

// Oracle form with an unpadded day and a padded month: day 5, month 3 gives '5/03/' plus the year.
QString LiteralDataCancTotal(const QDate& data, sql::DbKind erpDbKind) {
  if (erpIsOracle(erpDbKind)) {
    return quoted(n(data.day()) + QLatin1Char('/') + two(data.month()) + QLatin1Char('/') + n(data.year()));
  }
  return quoted(mdy(data));
}

// Oracle form with neither part padded: day 5, month 3 gives '5/3/' plus the year.
QString LiteralDataCancTemp(const QDate& data, sql::DbKind erpDbKind) {
  if (erpIsOracle(erpDbKind)) {
    return quoted(n(data.day()) + QLatin1Char('/') + n(data.month()) + QLatin1Char('/') + n(data.year()));
  }
  return quoted(mdy(data));
}

// Oracle form with dashes and no padding: day 5, month 3 gives '5-3-' plus the year.
QString LiteralDataCancela(const QDate& data, sql::DbKind erpDbKind) {
  if (erpIsOracle(erpDbKind)) {
    return quoted(n(data.day()) + QLatin1Char('-') + n(data.month()) + QLatin1Char('-') + n(data.year()));
  }
  return quoted(mdy(data));
}

// The period is the padded month followed by the year, so month 3 gives '03' and then the year; it
// is the same on every database kind.
QString LiteralPeriodo(const QDate& data) { return quoted(two(data.month()) + n(data.year())); }

QStringList TextoEstornoEstoqueCoo(const QDate& data, int loja, int pdv, int cupom, sql::DbKind erpDbKind) {
  QStringList lines;
  // The date literal is month-first, so SQL Server is told to read it that way before the
  // procedure call. The arguments are store, date, period, register and coupon.
  if (erpIsSqlServer(erpDbKind)) lines << QStringLiteral("SET DATEFORMAT mdy");
  lines << QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( ") << n(loja) + QLatin1Char(',')
        << LiteralDataCancTotalCoo(data, erpDbKind) + QLatin1Char(',')
        << LiteralPeriodo(data) + QLatin1Char(',') + n(pdv) + QLatin1Char(',') + n(cupom) + QLatin1Char(')');
  return lines;
}

QStringList TextoCancTotal(const QDate& data, int loja, int pdv, sql::DbKind erpDbKind) {
  return {QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL( "), n(loja), QStringLiteral(","),
          LiteralDataCancTotal(data, erpDbKind) + QLatin1Char(','),
          LiteralPeriodo(data) + QLatin1Char(',') + n(pdv) + QLatin1Char(')')};
}

QStringList TextoCancTemp(const QDate& data, int loja, int pdv, sql::DbKind erpDbKind) {
  return {QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TEMP( "), n(loja), QStringLiteral(","),
          LiteralDataCancTemp(data, erpDbKind) + QLatin1Char(',') + n(pdv) + QLatin1Char(')')};
}

QStringList TextoCancela(const QDate& data, int loja, int pdv, sql::DbKind erpDbKind) {
  if (erpIsSqlServer(erpDbKind)) {
    // SQL Server calls the procedure with EXEC and no parentheses; every other kind uses EXECUTE
    // PROCEDURE with a closing parenthesis.
    return {QStringLiteral("EXEC STP_LEITURA_VDA_CANCELA "), n(loja), QStringLiteral(","),
            LiteralDataCancela(data, erpDbKind) + QLatin1Char(',') + n(pdv)};
  }
  return {QStringLiteral("EXECUTE PROCEDURE STP_LEITURA_VDA_CANCELA( "), n(loja), QStringLiteral(","),
          LiteralDataCancela(data, erpDbKind) + QLatin1Char(',') + n(pdv) + QLatin1Char(')')};
}

QStringList TextoDeletaFinanceiro(const QDate& data, int loja, int pdv, sql::DbKind erpDbKind) {
  if (erpIsOracle(erpDbKind)) {
    // Oracle runs the call inside a BEGIN/END block. CancelamentoVenda executes these lines as
    // built, without dialect adaptation.
    return {QStringLiteral("BEGIN"),
            QStringLiteral("STP_DELETA_FINANCEIRO( "),
            n(loja),
            QStringLiteral(","),
            LiteralDataCancTemp(data, erpDbKind) + QLatin1Char(',') + n(pdv) + QStringLiteral(");"),
            QStringLiteral("END;")};
  }
  return {QStringLiteral("EXECUTE PROCEDURE STP_DELETA_FINANCEIRO( "), n(loja), QStringLiteral(","),
          LiteralDataCancTemp(data, erpDbKind) + QLatin1Char(',') + n(pdv) + QLatin1Char(')')};
}

// Returns false only when the stock, item or register-row step fails. The money step runs
// afterwards in its own transaction: its failure is recorded there, and the result stays true.
bool cancelamentoVendaCOO(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPDV, int pCupom,
                          bool pDeletaFinanceiro) {
  db::ErpDataModule& erp = ctx.erp;
  try {
    const sql::DbKind kind = ctx.erp.erpDbKind;
    // The stock reversal goes in the same transaction as the deletion of the items and of the
    // register row: alone, it would leave a coupon whose stock is reversed while its register
    // row still says it is posted, which no later pass would post again.
    sql::WriteScope scope = erp.writeScope();
    ctx.debug.ModoDepuracao(QStringLiteral("cancelamentoVendaCOO - Estorna o Estoque"));
    sql::Query QryDeletaCupCancel = erp.query(QStringLiteral("QryDeletaCupCancel"));
    // Runs the stock-reversal procedure for this one coupon, using the date, period, register and
    // coupon number.
    runAdapted(QryDeletaCupCancel, TextoEstornoEstoqueCoo(pData, pLoja, pPDV, pCupom, kind), kind);

    ctx.debug.ModoDepuracao(
        QStringLiteral("cancelamentoVendaCOO - Deleta o Cupom Fiscal da TAB_PRODUTO_PDV"));
    sql::Query itens = erp.query();
    itens.setSql(QStringLiteral(
        "delete from tab_produto_pdv where num_cupom_fiscal = :num_cupom_fiscal and num_pdv = :num_pdv and "
        "dta_saida = :dta_saida and cod_loja = :cod_loja"));
    itens.setParam(QStringLiteral("num_cupom_fiscal"), pCupom);
    itens.setParam(QStringLiteral("num_pdv"), pPDV);
    itens.setParam(QStringLiteral("dta_saida"), pData);
    itens.setParam(QStringLiteral("cod_loja"), pLoja);
    // Removes the coupon's item rows by coupon number, register, sale date and store.
    itens.execSql();

    ctx.debug.ModoDepuracao(QStringLiteral("cancelamentoVendaCOO - Deleta o Cupom Fiscal da TAB_SEQ_CUPOM"));
    // Removes the coupon's register row, keyed by the same four values under different parameter
    // names.
    sql::Query QryDeletaTabSeqCUpom = erp.query(QStringLiteral("QryDeletaTabSeqCUpom"));
    QryDeletaTabSeqCUpom.setSql(QStringLiteral(
        "delete from tab_seq_cupom where num_seq =:PNumCupom and num_pdv =:pPDv and cod_loja =:PCod_loja and "
        "dta_seq =:pData"));
    QryDeletaTabSeqCUpom.setParam(QStringLiteral("PNumCupom"), pCupom);
    QryDeletaTabSeqCUpom.setParam(QStringLiteral("pPDv"), pPDV);
    QryDeletaTabSeqCUpom.setParam(QStringLiteral("PCod_loja"), pLoja);
    QryDeletaTabSeqCUpom.setParam(QStringLiteral("pData"), pData);
    QryDeletaTabSeqCUpom.execSql();
    // Commits all three steps together; any throw before this point reaches the catch, so none of
    // them persists.
    scope.commit();
  } catch (const std::exception& e) {
    erp.discardTransaction();
    const QString message = pass::errorText(e);
    ctx.debug.ModoDepuracao(QStringLiteral("cancelamentoVendaCOO - Erro: ") + message);
    // The failure is recorded at midnight of the sale day, keyed by store, register and coupon.
    ctx.recorder.HandleError({.loja = pLoja,
                              .data = QDateTime(pData, QTime(0, 0)),
                              .pdv = pPDV,
                              .cupom = pCupom,
                              .titulo = QStringLiteral("cancelamentoVendaCOO"),
                              .texto = QStringLiteral("Erro na procedure cancelamentoVendaCOO"),
                              .mensagem = message});
    return false;
  }
  ctx.debug.ModoDepuracao(QStringLiteral("cancelamentoVendaCOO - Deleta financeiro"));
  // With pDeletaFinanceiro false the coupon's receivables, header, treasury movement and tender
  // records all stay.
  if (pDeletaFinanceiro) cancelamentoFinanceiroCOO(ctx, pData, pLoja, pPDV, pCupom);
  return true;
}

void cancelamentoFinanceiroCOO(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPDV, int pCupom) {
  db::ErpDataModule& erp = ctx.erp;
  try {
    ctx.debug.ModoDepuracao(QStringLiteral(
        "cancelamentoFinanceiroCOO - Deleta o financeiro somente se a tesouraria não estiver conferida."));
    // A checked treasury leaves the money as it is. A failing check also returns true, so a read
    // error keeps the money instead of deleting it.
    if (verificaTesourariaConferida(ctx, pLoja, pPDV, pData)) return;

    sql::WriteScope scope = erp.writeScope();
    // All money deletions of the coupon commit or fail as one unit.
    retiraFinanceiroDoCupom(ctx, pData, pLoja, pPDV, pCupom);
    scope.commit();
  } catch (const std::exception& e) {
    erp.discardTransaction();
    const QString message = pass::errorText(e);
    ctx.debug.ModoDepuracao(QStringLiteral("cancelamentoFinanceiroCOO - Erro ") + message);
    ctx.recorder.HandleError({.loja = pLoja,
                              .data = QDateTime(pData, QTime(0, 0)),
                              .pdv = pPDV,
                              .cupom = pCupom,
                              .titulo = QStringLiteral("cancelamentoFinanceiroCOO"),
                              .texto = QStringLiteral("Erro na procedure cancelamentoFinanceiroCOO"),
                              .mensagem = message});
  }
}

// Opens no transaction and catches nothing, so the caller must hold a write scope and handle the
// throw. Steps run in table order: receivables, header, treasury movement, tender records.
void retiraFinanceiroDoCupom(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPDV, int pCupom) {
  db::ErpDataModule& erp = ctx.erp;
  struct Step {
    const char* trace;
    const char* sql;
    // A daily synthetic receivable carries the number of the coupon that opened it, and
    // holds the other coupons' money: it is no coupon's own row.
    bool foraDoSintetico = false;
  };
  static const Step steps[] = {
      {"cancelamentoFinanceiroCOO - Deleta TAB_FLUXO",
       "DELETE FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND NUM_PDV = :NUM_PDV AND "
       "DTA_ENTRADA = :DTA_SAIDA AND COD_LOJA = :COD_LOJA AND FLG_LEITURA_VDA = 'S' AND FLG_QUITADO = "
       "'N' AND TIPO_PARCEIRO IN (0,3) AND TIPO_CONTA = 1 AND NUM_BORDERO = 0 AND FLG_CONFERIDO_TES = "
       "'N' AND NUM_NF = 0 AND FLG_ELETRONICO = 'N' AND COD_MOTIVO IS NULL AND NOT EXISTS(SELECT * FROM "
       "TAB_FLUXO FLX_PARC_QUITADA WHERE FLX_PARC_QUITADA.DTA_ENTRADA = :DTA_SAIDA AND "
       "FLX_PARC_QUITADA.COD_LOJA = :COD_LOJA AND FLX_PARC_QUITADA.NUM_PDV = :NUM_PDV AND "
       "FLX_PARC_QUITADA.NUM_CUPOM_FISCAL = TAB_FLUXO.NUM_CUPOM_FISCAL AND FLX_PARC_QUITADA.QTD_PARCELA "
       "> 1 AND FLX_PARC_QUITADA.FLG_QUITADO = 'S') AND NOT EXISTS(SELECT * FROM TAB_FLUXO_REFERENCIA "
       "FLX_PARC_QUITADA_REF WHERE FLX_PARC_QUITADA_REF.DTA_ENTRADA = :DTA_SAIDA AND "
       "FLX_PARC_QUITADA_REF.COD_LOJA = :COD_LOJA AND FLX_PARC_QUITADA_REF.NUM_PDV = :NUM_PDV AND "
       "FLX_PARC_QUITADA_REF.NUM_CUPOM_FISCAL = TAB_FLUXO.NUM_CUPOM_FISCAL AND "
       "FLX_PARC_QUITADA_REF.QTD_PARCELA > 1 AND FLX_PARC_QUITADA_REF.FLG_QUITADO = 'S')",
       true},
      // After the receivables: the ERP writes the header with the first receivable of the coupon
      // key, so a receivable that stays (a settled instalment, or the daily sum the coupon
      // opened, which still holds other coupons' money) keeps its header, as posting the coupon
      // again would not write it anew.
      {"cancelamentoFinanceiroCOO - Delete TAB_CUPOM_PDV",
       "DELETE FROM TAB_CUPOM_PDV WHERE TAB_CUPOM_PDV.COD_LOJA = :COD_LOJA AND TAB_CUPOM_PDV.DTA_VENDA = "
       ":DTA_VENDA AND TAB_CUPOM_PDV.NUM_PDV = :NUM_PDV AND TAB_CUPOM_PDV.NUM_CUPOM_FISCAL = "
       ":NUM_CUPOM_FISCAL AND NOT EXISTS(SELECT * FROM TAB_FLUXO FLX_CUPOM WHERE FLX_CUPOM.COD_LOJA = "
       "TAB_CUPOM_PDV.COD_LOJA AND FLX_CUPOM.DTA_ENTRADA = TAB_CUPOM_PDV.DTA_VENDA AND FLX_CUPOM.NUM_PDV = "
       "TAB_CUPOM_PDV.NUM_PDV AND FLX_CUPOM.NUM_CUPOM_FISCAL = TAB_CUPOM_PDV.NUM_CUPOM_FISCAL)"},
      {"cancelamentoFinanceiroCOO - Deleta TAB_CAIXA_MOV_TEMP",
       "delete from tab_caixa_mov_temp where num_cupom_fiscal = :num_cupom_fiscal and cod_caixa = "
       ":num_pdv and dta_mov = :dta_saida and cod_loja = :cod_loja"},
      {"cancelamentoFinanceiroCOO - Deleta TAB_CUPOM_FINALIZADORA",
       "delete from tab_cupom_finalizadora where num_cupom_fiscal = :num_cupom_fiscal and num_pdv = "
       ":num_pdv and dta_venda = :dta_saida and cod_loja = :cod_loja"},
  };

  for (const Step& step : steps) {
    // Only the receivables step has this flag: the coupon's share of the daily sums is taken out
    // first, and ForaDoSintetico() is appended to that step's delete.
    if (step.foraDoSintetico) {
      // The coupon's share of the daily sums comes out by its marks, in this transaction.
      ctx.debug.ModoDepuracao(QStringLiteral("cancelamentoFinanceiroCOO - Retira do lançamento sintético"));
      RetiraCupomDoSintetico(ctx, pData, pLoja, pPDV, pCupom);
    }
    ctx.debug.ModoDepuracao(QString::fromUtf8(step.trace));
    sql::Query qry = erp.query();
    qry.setSql(QString::fromLatin1(step.sql) + (step.foraDoSintetico ? ForaDoSintetico() : QString()));
    // Binds only the parameter names the statement contains, so one list of values serves all four
    // steps. The receivables step reads the date as DTA_SAIDA and the header step reads it as
    // DTA_VENDA; both receive pData.
    const QStringList names = qry.paramNames();
    const auto set = [&](const char* name, const QVariant& value) {
      if (names.contains(QLatin1String(name))) qry.setParam(QString::fromLatin1(name), value);
    };
    set("COD_LOJA", pLoja);
    set("NUM_PDV", pPDV);
    set("NUM_CUPOM_FISCAL", pCupom);
    set("DTA_VENDA", pData);
    set("DTA_SAIDA", pData);
    qry.execSql();
  }
}

// Counts status rows of the store, day and register whose TIPO_STATUS is not 0; any such row means
// the treasury is checked.
bool verificaTesourariaConferida(pass::PassContext& ctx, int pLoja, int pPdv, const QDate& pData) {
  try {
    sql::Query qry = ctx.erp.query();
    qry.setSql(QStringLiteral(
        "SELECT COUNT(*) AS REG FROM TAB_TESOURARIA_STATUS WHERE TAB_TESOURARIA_STATUS.COD_LOJA = :COD_LOJA "
        "AND TAB_TESOURARIA_STATUS.DTA_MOV = :DTA_MOV AND TAB_TESOURARIA_STATUS.NUM_PDV = :NUM_PDV AND "
        "TAB_TESOURARIA_STATUS.TIPO_STATUS <> 0 "));
    qry.setParam(QStringLiteral("COD_LOJA"), pLoja);
    qry.setParam(QStringLiteral("DTA_MOV"), pData);
    qry.setParam(QStringLiteral("NUM_PDV"), pPdv);
    qry.open();
    return qry.field(QStringLiteral("REG")).asInteger() != 0;
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.loja = pLoja,
                              .data = QDateTime(pData, QTime(0, 0)),
                              .pdv = pPdv,
                              .titulo = QStringLiteral("Verificação de tesouraria conferida"),
                              .texto = QStringLiteral("Erro na verificação de tesouraria conferida"),
                              .mensagem = QStringLiteral("Erro: ") + pass::errorText(e)});
    // A failed check counts as checked, which keeps callers from deleting money they could not
    // verify.
    return true;
  }
}

bool CancelamentoVenda(pass::PassContext& ctx, const QString& PDV, bool& pError, const QDate& pData,
                       int pCodLoja, const DayReversalInputs& inputs) {
  // pError is set on entry; the bool result is what tells success from failure here.
  pError = true;
  const QString dia = common::formatShortDate(pData);
  const auto logLine = [&](const QString& line) {
    if (inputs.logLine) inputs.logLine(line);
  };
  // Only warns when a sale log date is given and falls before the store's last inventory; the
  // reversal still runs.
  if (inputs.dtaVendaLog.isValid() &&
      QDateTime(inputs.dtaVendaLog, QTime(0, 0)) < pass::DataUltimaInventario(ctx, pCodLoja)) {
    logLine(
        QStringLiteral("Data: ") + dia + QStringLiteral(" PDV: ") + PDV +
        QStringLiteral(", Existem itens que foram inventariados depois desta data. A Exclusão da Venda irá "
                       "ESTORNAR o estoque desses itens!"));
  }

  db::ErpDataModule& erp = ctx.erp;
  try {
    const int pdv = registerNumber(PDV);
    const sql::DbKind kind = ctx.erp.erpDbKind;
    // Every procedure below shares this transaction: a failure in any one undoes them all.
    sql::WriteScope scope = erp.writeScope();
    // The same query object runs CANC_TOTAL and then CANC_TEMP; clearing the text between the two
    // calls leaves the second statement alone.
    sql::Query stmt1 = erp.query(QStringLiteral("QryCancTotal"));
    runAdapted(stmt1, TextoCancTotal(pData, pCodLoja, pdv, kind), kind);
    stmt1.clearSql();
    runAdapted(stmt1, TextoCancTemp(pData, pCodLoja, pdv, kind), kind);
    sql::Query stmt3 = erp.query(QStringLiteral("QryCancela"));
    runAdapted(stmt3, TextoCancela(pData, pCodLoja, pdv, kind), kind);
    // The daily sums hold the money of every register, so their share for this register-day comes
    // out by marks before the financial procedure deletes the rest.
    if (inputs.Flg_DeletaFinanc) {
      // The day's shares of the daily sums come out by their marks first: a daily row holds
      // the money of every register.
      RetiraDiaDoSintetico(ctx, pData, pCodLoja, pdv);
      sql::Query stmt4 = erp.query(QStringLiteral("QryDeletaFinanceiro"));
      const QStringList lines = TextoDeletaFinanceiro(pData, pCodLoja, pdv, kind);
      // On Oracle the BEGIN/END block runs exactly as built, without passing through AdaptaSQLQry.
      if (erpIsOracle(kind)) {
        stmt4.sql() = lines;
        stmt4.execSql();
      } else {
        runAdapted(stmt4, lines, kind);
      }
    }
    scope.commit();
  } catch (const std::exception& e) {
    erp.discardTransaction();
    // Failures reach the caller only through this log line and the false result; nothing is
    // written to the recorder.
    logLine(QStringLiteral("Data: ") + dia + QStringLiteral("PDV: ") + PDV +
            QStringLiteral(", Erro no cancelamento de venda no retaguarda: ") + pass::errorText(e));
    return false;
  }
  return true;
}

}  // namespace pulso::posting
