/*
 * Adds one tender line's amount into the daily summed receivable that a synthetic entity keeps in
 * TAB_FLUXO. The partner is the store, or the cash customer when no store record exists. A line
 * already marked as summed stops here. Otherwise a COUNT under the day's key chooses between an
 * UPDATE, which adds the amount to VAL_PARCELA and VAL_TOTAL_NF, and an INSERT that opens the row
 * with a due date from the entity's payment condition. The line's mark and the write then run in
 * one transaction. The helpers tolerate missing columns and null texts and bind the same key to
 * both the count and the update.
 */
#include "posting/finance/synthetic_receivables.h"

#include <QDateTime>

#include "db/erp_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/financial_posting_context.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/finance/daily_receivable_marks.h"
#include "posting/finance/due_dates.h"
#include "sql/connection.h"
#include "sql/query.h"
#include "sql/record_set.h"

namespace pulso::posting {

namespace {

// The routine name written when a failure reaches the outer handler.
const QString kRotina = QStringLiteral("ProcessaFinSintetico");

// The key of the daily receivable, as the ERP identifies it.
const char* const kChaveDoDia =
    "WHERE COD_LOJA = :CODLOJA AND TIPO_CONTA = 1 AND TIPO_PARCEIRO = 3 AND COD_PARCEIRO = :CODPARC AND "
    "DTA_EMISSAO = :DTAEMISS AND COD_ENTIDADE = :CodEntidade";

// A record set without the column yields a default Field instead of a failing read. This covers a
// store or cash-customer set that lacks it.
sql::Field campo(const sql::RecordSet& rs, const QString& nome) {
  return rs.hasColumn(nome) ? rs.field(nome) : sql::Field();
}

// A null string becomes an empty one before binding, so text columns receive '' rather than a
// null.
QString texto(const sql::Field& f) {
  const QString t = f.asString();
  return t.isNull() ? QStringLiteral("") : t;
}

// Binds the four parameters of kChaveDoDia. The count and the update both use it, so they address
// the same row.
void chave(sql::Query& qry, int loja, int parceiro, const QDate& data, int entidade) {
  qry.setParam(QStringLiteral("CODLOJA"), loja);
  qry.setParam(QStringLiteral("CODPARC"), parceiro);
  qry.setParam(QStringLiteral("DTAEMISS"), data);
  qry.setParam(QStringLiteral("CodEntidade"), entidade);
}

}  // namespace

void ProcessaFinSintetico(pass::PassContext& ctx, pass::FinancialPostingContext& fin,
                          const sql::RecordSet& CliLojaFinanc) {
  // Set before the try, so the occurrence texts of any failure below carry it.
  fin.stepLabel = QStringLiteral("2 - INCLUINDO FINANCEIRO: ");
  try {
    db::ErpDataModule& erp = ctx.erp;
    const sql::RecordSet& linha = ctx.queries.CliSelFinc();
    const sql::RecordSet& entidade = ctx.queries.QryEntidade.records();
    const int loja = linha.field(QStringLiteral("COD_LOJA")).asInteger();
    const int pdv = linha.field(QStringLiteral("NUM_PDV")).asInteger();
    const int cupom = linha.field(QStringLiteral("NUM_CUPOM")).asInteger();
    const QDateTime dataProc = linha.field(QStringLiteral("DATAPROC")).asDateTime();
    const QDate dataVenda = dataProc.date();
    const double valRecebFin = linha.field(QStringLiteral("VAL_RECEB_FIN")).asFloat();

    // The store is the partner; without its record, the cash customer.
    const int lojaFinanc = campo(CliLojaFinanc, QStringLiteral("COD_LOJA")).asInteger();
    const int clienteAVista = campo(erp.CliCliAvista(), QStringLiteral("COD_PARCEIRO")).asInteger();
    // Only a kind of 2 or more stops without a partner. For example, with no store record, kind 1
    // and no cash customer, the partner is 0 and the posting goes on.
    if (lojaFinanc == 0 && fin.tenderKind >= 2 && clienteAVista == 0) return;
    const int parceiro = lojaFinanc != 0 ? lojaFinanc : clienteAVista;
    ctx.debug.ModoDepuracao(QStringLiteral("1 - ProcessaFinSintetico ") + QString::number(parceiro));

    // A line already in the day's sum (the coupon posted again after a run cut short, a
    // take-back that could not finish, a reprocessing) adds nothing.
    const MarcaSintetico marca{.loja = loja,
                               .data = dataVenda,
                               .pdv = pdv,
                               .cupom = cupom,
                               .sequencia = linha.field(QStringLiteral("SEQUENCIAL")).asInteger(),
                               .entidade = fin.entityCode,
                               .parceiro = parceiro,
                               .valor = valRecebFin};
    // The check uses the same mark that is written inside the transaction below. Returning here
    // happens before any query touches TAB_FLUXO.
    if (CupomNoSintetico(ctx, marca)) {
      ctx.debug.ModoDepuracao(
          QStringLiteral("1 - ProcessaFinSintetico: cupom já somado ao lançamento do dia"));
      return;
    }

    // COUNT always answers one row, even when nothing matches, so the field is read without an
    // emptiness check.
    sql::Query QryExisteLanc = erp.query(QStringLiteral("QryExisteLanc"));
    QryExisteLanc.setSql(QStringLiteral("SELECT COUNT(NUM_REGISTRO) AS NUM_REGISTRO FROM TAB_FLUXO ") +
                         QString::fromLatin1(kChaveDoDia));
    chave(QryExisteLanc, loja, parceiro, dataVenda, fin.entityCode);
    QryExisteLanc.open();
    const bool existe = QryExisteLanc.field(QStringLiteral("NUM_REGISTRO")).asInteger() > 0;

    // Choosing the query name by existence keeps the update and the insert as separate named
    // queries of the ERP module.
    sql::Query escrita =
        erp.query(existe ? QStringLiteral("QryAtualizaFluxo") : QStringLiteral("QryUptTabFluxo"));
    QString passo;
    if (existe) {
      ctx.debug.ModoDepuracao(QStringLiteral("3 - ProcessaFinSintetico QryAtualizaFluxo"));
      passo = QStringLiteral("4 - ProcessaFinSintetico : ");
      // Both the installment and the note total grow by the line's amount. The due date, the
      // partner data and VAL_TESOURARIA of the existing row stay as the opening line left them.
      escrita.setSql(
          QStringLiteral("UPDATE TAB_FLUXO SET VAL_PARCELA = VAL_PARCELA + :VALPAR, VAL_TOTAL_NF = "
                         "VAL_TOTAL_NF + :VALTOTAL ") +
          QString::fromLatin1(kChaveDoDia));
      escrita.setParam(QStringLiteral("VALPAR"), valRecebFin);
      escrita.setParam(QStringLiteral("VALTOTAL"), valRecebFin);
      chave(escrita, loja, parceiro, dataVenda, fin.entityCode);
    } else {
      ctx.debug.ModoDepuracao(QStringLiteral("2 - ProcessaFinSintetico QryUptTabFluxo"));
      passo = QStringLiteral("2 - ProcessaFinSintetico : ");
      // Computed only when the row is created. A date the condition cannot form throws here,
      // before the transaction, and lands in the outer handler with nothing written.
      const QDate vencimento =
          CalculaVencimento(erp, campo(entidade, QStringLiteral("NUM_CONDICAO")).asInteger(),
                            campo(entidade, QStringLiteral("COD_CONDICAO")).asInteger(),
                            campo(entidade, QStringLiteral("NUM_DIA_BASE")).asInteger(), dataVenda);
      // TIPO_CONTA 1 and TIPO_PARCEIRO 3 in the VALUES are the constants of kChaveDoDia, so the
      // new row is the one later counts and updates find. NUM_PARCELA and QTD_PARCELA are fixed at
      // 1, and FLG_LEITURA_VDA at 'S'.
      escrita.addLine(
          QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, "
                         "DES_PARCEIRO, NUM_CGC_CPF, "
                         "NUM_CGC_CPF_TITULAR, DES_TITULAR, COD_ENTIDADE, DTA_EMISSAO, DTA_ENTRADA, "
                         "NUM_PEDIDO, NUM_DOCTO, NUM_PDV, "
                         "NUM_CUPOM_FISCAL, NUM_CONDICAO, COD_CONDICAO, COD_CATEGORIA, COD_SUBCATEGORIA, "
                         "COD_BANCO_PGTO, DES_CC, "
                         "DTA_VENCIMENTO, VAL_PARCELA, VAL_TOTAL_NF, NUM_PARCELA, QTD_PARCELA, "
                         "FLG_LEITURA_VDA, VAL_TESOURARIA, COD_SUPERVISOR)"));
      escrita.addLine(QStringLiteral(
          "VALUES (:COD_LOJA, 1, 3, :COD_PARCEIRO, :DES_PARCEIRO, :NUM_CGC_CPF, :NUM_CGC_CPF_TITULAR, "
          ":DES_TITULAR, "
          ":COD_ENTIDADE, :DTA_EMISSAO, :DTA_ENTRADA, :NUM_PEDIDO, :NUM_DOCTO, :NUM_PDV, :NUM_CUPOM_FISCAL, "
          ":NUM_CONDICAO, :COD_CONDICAO, :COD_CATEGORIA, :COD_SUBCATEGORIA, :COD_BANCO_PGTO, :DES_CC, "
          ":DTA_VENCIMENTO, :VAL_PARCELA, :VAL_TOTAL_NF, 1, 1, 'S', :VAL_TESOURARIA, :COD_SUPERVISOR)"));
      auto p = [&escrita](const char* nome, const QVariant& valor) {
        escrita.setParam(QString::fromLatin1(nome), valor);
      };
      p("COD_LOJA", loja);
      p("COD_PARCEIRO", parceiro);
      // The store's name and CGC serve as both the partner and the holder.
      p("DES_PARCEIRO", texto(campo(CliLojaFinanc, QStringLiteral("DES_LOJA"))));
      p("NUM_CGC_CPF", texto(campo(CliLojaFinanc, QStringLiteral("NUM_CGC"))));
      p("NUM_CGC_CPF_TITULAR", texto(campo(CliLojaFinanc, QStringLiteral("NUM_CGC"))));
      p("DES_TITULAR", texto(campo(CliLojaFinanc, QStringLiteral("DES_LOJA"))));
      p("COD_ENTIDADE", fin.entityCode);
      p("DTA_EMISSAO", dataVenda);
      p("DTA_ENTRADA", dataVenda);
      // The opening line's coupon fills both the order and the fiscal coupon number. Later
      // additions do not change them.
      p("NUM_PEDIDO", cupom);
      p("NUM_DOCTO", texto(linha.field(QStringLiteral("NUM_CHEQUE"))));
      p("NUM_PDV", pdv);
      p("NUM_CUPOM_FISCAL", cupom);
      // Raw values pass through, nulls included, instead of being converted to numbers.
      p("NUM_CONDICAO", campo(entidade, QStringLiteral("NUM_CONDICAO")).value());
      p("COD_CONDICAO", campo(entidade, QStringLiteral("COD_CONDICAO")).value());
      p("COD_CATEGORIA", campo(entidade, QStringLiteral("COD_CATEGORIA")).value());
      p("COD_SUBCATEGORIA", campo(entidade, QStringLiteral("COD_SUBCATEGORIA")).value());
      p("COD_BANCO_PGTO", campo(entidade, QStringLiteral("COD_BANCO")).value());
      p("DES_CC", campo(entidade, QStringLiteral("DES_CC")).value());
      p("DTA_VENCIMENTO", vencimento);
      p("VAL_PARCELA", valRecebFin);
      // The day's first sale counts in the total like the ones added after it, so the total
      // is the day's and does not depend on which coupon opened the row.
      p("VAL_TOTAL_NF", valRecebFin);
      // Only the opening line's amount is set here, because the UPDATE does not add to
      // VAL_TESOURARIA.
      p("VAL_TESOURARIA", valRecebFin);
      p("COD_SUPERVISOR", linha.field(QStringLiteral("COD_SUPERVISOR")).value());
    }

    // A separate try, so a refused write is judged by its text, while any other failure goes to
    // the outer handler.
    try {
      // The mark and the addition are one: either both are in the ERP or neither is.
      sql::WriteScope transacao = erp.writeScope();
      // The mark goes in before the addition. A mark already present fails first, and the addition
      // never runs in that transaction.
      MarcaCupomNoSintetico(ctx, marca);
      escrita.execSql();
      transacao.commit();
    } catch (const std::exception& e) {
      const QString erro = pass::errorText(e);
      // Marked in the meantime: in the sum already.
      if (erro.contains(QLatin1String("PK_TAB_FLUXO_SINTETICO_CUPOM"))) return;
      // The ERP refusing a record that exists is expected. Anything else leaves the day's sum
      // short of this tender, so it is recorded: a checked day, and any other failure.
      if (!erro.contains(QLatin1String("EXISTE"))) {
        // The step number tells the paths apart: "4 -" for the update and "2 -" for the insert,
        // followed by the context's step label.
        ctx.recorder.HandleError(
            {.loja = loja,
             .data = dataProc,
             .pdv = pdv,
             .cupom = cupom,
             .titulo = QStringLiteral("ERRO AO INCLUIR FINANCEIRO ") + pass::errorClassName(e),
             .texto = passo + fin.stepLabel,
             .mensagem = erro});
      }
    }
  } catch (const std::exception& e) {
    // Catches failures from reading the line, from the lookups and from the due date. All of them
    // are recorded under the routine name and not passed on.
    ctx.recorder.falhaNaProcedure(kRotina, e);
  }
}

}  // namespace pulso::posting
