/*
 * Applies a tender-exchange coupon to the original coupon it changes. ProcessaTrocaCupom reads the
 * exchange coupon from CliCupom and finds its original in the POS database. It waits while the ERP
 * has not registered the original, and refuses when validacoesTrocaFinalizadora finds the
 * register's treasury already conferred or a settled receivable that is not an exchange's.
 * Otherwise it reads the original's tender lists from the POS, then, inside one write scope,
 * deletes the sale's financial records and rewrites them through processaCupomFinalizadoraTroca
 * and ProcessaFinTroca. Every TrocaNaoProcessada discards the transaction, reports its occurrence
 * and is rethrown, and warnings are reported only after the commit.
 */
#include "posting/exchange/tender_exchange.h"

#include <QSet>

#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/exchange/exchange_pos_sql.h"
#include "posting/finance/coupon_tender_records.h"
#include "posting/finance/daily_receivable_marks.h"
#include "posting/finance/financial_dispatch.h"
#include "posting/finance/tender_values.h"
#include "posting/sales/fiscal_register.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// COD_TIPO of the sale rows that are deleted and of the tender rows that are rewritten.
constexpr int kVenda = 1110;
constexpr int kTrocoTesouraria = 7;

// Title of the validation error and of the refusal; kTrocaNaoProcessada is the message of the
// waiting, refusal and failure occurrences.
const QString kTituloValidacoes = QStringLiteral("Validações Troca de Finalizadora");
const QString kTrocaNaoProcessada = QStringLiteral("Troca não processada");

// The receivables a sale writes for its tenders (account receipts of the same coupon number
// are of types 500 to 509 and stay), and the treasury movements of its tenders: the main rows
// and the change kept in the treasury (95). Change paid out (99) and receipts stay.
const char* kFluxoDaVenda =
    "TAB_FLUXO.TIPO_CONTA = 1 AND TAB_FLUXO.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND TAB_FLUXO.NUM_PDV = "
    ":NUM_PDV AND TAB_FLUXO.DTA_EMISSAO = :DTA_EMISSAO AND TAB_FLUXO.COD_LOJA = :COD_LOJA AND "
    "TAB_FLUXO.FLG_LEITURA_VDA = 'S' AND TAB_FLUXO.TIPO_PARCEIRO <> 4 AND COALESCE(TAB_FLUXO.COD_TIPO, 0) "
    "NOT BETWEEN 500 AND 509";

// Sets only the parameters the statement declares, so one helper serves statements with different
// parameter sets. Both DTA_EMISSAO and DTA_ENTRADA take the date part of the original's processing
// date.
void bindOriginal(sql::Query& q, const CupomOriginal& o) {
  const QStringList nomes = q.paramNames();
  const auto set = [&](const char* nome, const QVariant& v) {
    if (nomes.contains(QLatin1String(nome))) q.setParam(QString::fromLatin1(nome), v);
  };
  set("NUM_CUPOM_FISCAL", o.cupom);
  set("NUM_PDV", o.pdv);
  set("DTA_EMISSAO", o.dataProc.date());
  set("DTA_ENTRADA", o.dataProc.date());
  set("COD_LOJA", o.loja);
}

// Every error asks for a connection check; a warning does not.
log::Occurrence ocorrencia(const CupomOriginal& o, const QString& titulo, const QString& texto,
                           const QString& mensagem, int tipo = log::kErroPulso) {
  return {.loja = o.loja,
          .data = o.dataProc,
          .pdv = o.pdv,
          .cupom = o.cupom,
          .titulo = titulo,
          .texto = texto,
          .mensagem = mensagem,
          .tipo = tipo,
          .verificaConexao = tipo != log::kAvisoPulso};
}

// Binds all four parameters that the texts from exchange_pos_sql.h declare, using the original
// coupon's day, store, register and number.
sql::RecordSet abreLista(pass::PassContext& ctx, const QString& nome, const QStringList& texto,
                         const CupomOriginal& o) {
  sql::Query q = ctx.pos.query(nome);
  for (const QString& linha : texto) q.addLine(linha);
  q.setParam(QStringLiteral("DATAPROC"), o.dataProc);
  q.setParam(QStringLiteral("COD_LOJA"), o.loja);
  q.setParam(QStringLiteral("NUM_PDV"), o.pdv);
  q.setParam(QStringLiteral("NUM_CUPOM"), o.cupom);
  q.open();
  return q.records();
}

// Exchange coupons found waiting for their original, warned once per run each.
QSet<QString>& aguardandoAvisados() {
  static thread_local QSet<QString> avisados;
  return avisados;
}

}  // namespace

// For example, (123, 4) gives "...CUPOM FISCAL: 123 ECF: 4". The text holds "REFERENTE A TROCA DE
// FINALIZADORA", which the validation query excludes, so receivables written by an exchange never
// block a later exchange.
QString ObservacaoTroca(int cupom, int pdv) {
  return QStringLiteral("TÍTULO REFERENTE A TROCA DE FINALIZADORA DO CUPOM FISCAL: ") +
         QString::number(cupom) + QStringLiteral(" ECF: ") + QString::number(pdv);
}

// Returns true when the exchange must be refused: the register's treasury has a status of 1 or
// more for the day, or a TAB_FLUXO row marked settled, or any TAB_FLUXO_REFERENCIA row, exists for
// the original coupon without an exchange's observation.
bool validacoesTrocaFinalizadora(pass::PassContext& ctx, const CupomOriginal& original) {
  try {
    sql::Query conf = ctx.erp.query(QStringLiteral("QryVerificaConfTes"));
    conf.setSql(QStringLiteral(
        "select Count(*) as QUANT from tab_tesouraria_status where cod_loja = :PLoja and num_pdv = :PPdv and "
        "dta_mov =:PData and tipo_status >= 1"));
    conf.setParam(QStringLiteral("PLoja"), original.loja);
    conf.setParam(QStringLiteral("PPdv"), original.pdv);
    conf.setParam(QStringLiteral("PData"), original.dataProc.date());
    conf.open();
    if (conf.field(QStringLiteral("QUANT")).asInteger() >= 1) return true;

    // A receivable written without an observation (every sale receivable) is no exchange's.
    sql::Query QryValidacaoTrocaFin = ctx.erp.query(QStringLiteral("QryValidacaoTrocaFin"));
    QryValidacaoTrocaFin.setSql(QStringLiteral(
        "SELECT COUNT(*) AS QTD_REG FROM (SELECT TAB_FLUXO.DTA_ENTRADA, TAB_FLUXO.COD_LOJA, "
        "TAB_FLUXO.NUM_PDV, "
        "TAB_FLUXO.NUM_CUPOM_FISCAL FROM TAB_FLUXO WHERE TAB_FLUXO.FLG_QUITADO = 'S' AND "
        "UPPER(COALESCE(TAB_FLUXO.DES_OBSERVACAO, '')) NOT LIKE '%REFERENTE A TROCA DE FINALIZADORA%' UNION "
        "ALL "
        "SELECT TAB_FLUXO_REFERENCIA.DTA_ENTRADA, TAB_FLUXO_REFERENCIA.COD_LOJA, "
        "TAB_FLUXO_REFERENCIA.NUM_PDV, "
        "TAB_FLUXO_REFERENCIA.NUM_CUPOM_FISCAL FROM TAB_FLUXO_REFERENCIA WHERE "
        "UPPER(COALESCE(TAB_FLUXO_REFERENCIA.DES_OBSERVACAO, '')) NOT LIKE '%REFERENTE A TROCA DE "
        "FINALIZADORA%') APURACAO WHERE DTA_ENTRADA = :DTA_ENTRADA AND COD_LOJA = :COD_LOJA AND NUM_PDV = "
        ":NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL"));
    bindOriginal(QryValidacaoTrocaFin, original);
    QryValidacaoTrocaFin.open();
    return QryValidacaoTrocaFin.field(QStringLiteral("QTD_REG")).asInteger() > 0;
  } catch (const std::exception& e) {
    // A check that could not be made is no refusal: the exchange is tried again.
    throw TrocaNaoProcessada(pass::errorText(e),
                             ocorrencia(original, kTituloValidacoes,
                                        QStringLiteral("Erro na execução das vaidações da "
                                                       "troca de finalizadora"),
                                        kTrocaNaoProcessada));
  }
}

// Takes the coupon out of the synthetic marks first, and then deletes, in order, the 1110 and 95
// treasury movements, the 1110 coupon tenders, and the sale's receivables that have not been
// settled, sent to a bordero, conferred or invoiced. Returns false when any row matching the
// sale's receivable filter, or any synthetic mark, remains.
bool deletaFinanceiroAnteriorTroca(pass::PassContext& ctx, const CupomOriginal& original) {
  try {
    RetiraCupomDoSintetico(ctx, original.dataProc.date(), original.loja, original.pdv, original.cupom);
    // The sale filter is narrowed by ForaDoSintetico, and the leftover count below uses this same
    // filter.
    const QString fluxo = QString::fromLatin1(kFluxoDaVenda) + ForaDoSintetico();
    const QString deletes[] = {
        QStringLiteral(
            "DELETE FROM TAB_CAIXA_MOV_TEMP WHERE NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND COD_CAIXA = "
            ":NUM_PDV AND DTA_MOV = :DTA_EMISSAO AND COD_LOJA = :COD_LOJA AND COD_TIPO IN (1110, 95)"),
        QStringLiteral(
            "DELETE FROM TAB_CUPOM_FINALIZADORA WHERE NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND NUM_PDV = "
            ":NUM_PDV AND DTA_VENDA = :DTA_EMISSAO AND COD_LOJA = :COD_LOJA AND COD_TIPO = 1110"),
        QStringLiteral("DELETE FROM TAB_FLUXO WHERE ") + fluxo +
            QStringLiteral(
                " AND TAB_FLUXO.FLG_QUITADO = 'N' AND TAB_FLUXO.NUM_BORDERO = 0 AND "
                "TAB_FLUXO.FLG_CONFERIDO_TES = "
                "'N' AND TAB_FLUXO.NUM_NF = 0 AND TAB_FLUXO.FLG_ELETRONICO = 'N' AND TAB_FLUXO.COD_MOTIVO IS "
                "NULL "
                "AND NOT EXISTS(SELECT * FROM TAB_FLUXO FLX_PARC_QUITADA WHERE FLX_PARC_QUITADA.DTA_ENTRADA "
                "= "
                ":DTA_EMISSAO AND FLX_PARC_QUITADA.COD_LOJA = :COD_LOJA AND FLX_PARC_QUITADA.NUM_PDV = "
                ":NUM_PDV "
                "AND FLX_PARC_QUITADA.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND FLX_PARC_QUITADA.QTD_PARCELA "
                "> 1 "
                "AND FLX_PARC_QUITADA.FLG_QUITADO = 'S') AND NOT EXISTS(SELECT * FROM TAB_FLUXO_REFERENCIA "
                "FLX_PARC_QUITADA_REF WHERE FLX_PARC_QUITADA_REF.DTA_ENTRADA = :DTA_EMISSAO AND "
                "FLX_PARC_QUITADA_REF.COD_LOJA = :COD_LOJA AND FLX_PARC_QUITADA_REF.NUM_PDV = :NUM_PDV AND "
                "FLX_PARC_QUITADA_REF.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND "
                "FLX_PARC_QUITADA_REF.QTD_PARCELA > "
                "1 AND FLX_PARC_QUITADA_REF.FLG_QUITADO = 'S')")};
    // Each statement gets its own query, bound through bindOriginal, so it receives only the
    // parameters it names.
    for (const QString& texto : deletes) {
      sql::Query q = ctx.erp.query();
      q.setSql(texto);
      bindOriginal(q, original);
      q.execSql();
    }
    // What the delete had to keep would be written a second time by the rewrite.
    sql::Query restos = ctx.erp.query(QStringLiteral("QryRestoFinanceiroTroca"));
    restos.setSql(QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_FLUXO WHERE ") + fluxo);
    bindOriginal(restos, original);
    restos.open();
    sql::Query marcas = ctx.erp.query(QStringLiteral("QryRestoSinteticoTroca"));
    marcas.setSql(QStringLiteral(
        "SELECT COUNT(*) AS QTD FROM TAB_FLUXO_SINTETICO_CUPOM WHERE COD_LOJA = :COD_LOJA AND DTA_EMISSAO = "
        ":DTA_EMISSAO AND NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL"));
    bindOriginal(marcas, original);
    marcas.open();
    return restos.field(QStringLiteral("QTD")).asInteger() == 0 &&
           marcas.field(QStringLiteral("QTD")).asInteger() == 0;
  } catch (const std::exception& e) {
    throw TrocaNaoProcessada(
        pass::errorText(e),
        ocorrencia(original, QStringLiteral("Limpeza Financeiro Anterior - Troca Finalizadora"),
                   QStringLiteral("Erro na limpeza do financeiro anterior do banco de dados"),
                   kTrocaNaoProcessada));
  }
}

// Writes one TAB_CUPOM_FINALIZADORA row per line that has a non-zero VAL_RECEBIDO, through the
// shared QryInsereCupomFin.
void processaCupomFinalizadoraTroca(pass::PassContext& ctx, pass::FinancialPostingContext& fin,
                                    sql::RecordSet& linhas) {
  if (linhas.isEmpty()) return;
  ctx.debug.ModoDepuracao(QStringLiteral("Inicio Cupom Finalizadora Troca"));
  DefineEtapa(ctx, fin, QStringLiteral("PROCESSANDO CUPOM FINALIZADORA!"));
  // The tender kind is looked up with the exchange coupon's store from CliCupom, not with each
  // line's COD_LOJA.
  const int lojaCupom = ctx.queries.CliCupom().field(QStringLiteral("CodLoja")).asInteger();
  for (linhas.first(); !linhas.eof(); linhas.next()) {
    try {
      if (linhas.field(QStringLiteral("VAL_RECEBIDO")).asFloat() == 0) continue;
      ctx.debug.ModoDepuracao(QStringLiteral("2 - Cupom Finalizadora Troca"));
      fin.tenderKey = ChaveFinalizadora(linhas.field(QStringLiteral("COD_FINALIZADORA")).asInt64());
      fin.tenderKind = RetornaTipoFin(ctx, fin.tenderKey, lojaCupom);
      const QString codCliente = linhas.field(QStringLiteral("COD_CLIENTE")).asString();
      const sql::RecordSet& nfx = ctx.queries.CliVerificaNFx();
      RegistroCupomFin r;
      r.numCupomFiscal = linhas.field(QStringLiteral("NUM_CUPOM")).value();
      r.codCliente = CodClienteFiscal(codCliente);
      r.cpfCnpj = CpfCnpjFiscal(codCliente);
      r.codTipo = kVenda;
      r.vendedor = VendedorDoCupom(ctx);
      // Empty when CliVerificaNFx has no row.
      r.cpfNfx = nfx.isEmpty() ? QString() : nfx.field(QStringLiteral("NUM_CPF")).asString();
      sql::Query& qry = ctx.queries.QryInsereCupomFin;
      // The list has no change tender: a tender's own kind decides whether change stays in it.
      BindRegistroCupomFin(ctx, qry, linhas, fin.tenderKind, fin.tenderKind, r);
      ctx.debug.ModoDepuracao(QStringLiteral("18 - Cupom Finalizadora Troca"));
      qry.execSql();
      ctx.debug.ModoDepuracao(QStringLiteral("19 - Cupom Finalizadora Troca"));
    } catch (const std::exception& e) {
      const QString erro = pass::errorText(e);
      ctx.debug.ModoDepuracao(QStringLiteral("20 - Cupom Finalizadora Troca, ERRO :") + erro);
      std::optional<log::Occurrence> o;
      // An error whose text names TAB_CUPOM_FINALIZADORA is thrown with no occurrence attached.
      if (!erro.contains(QLatin1String("TAB_CUPOM_FINALIZADORA"))) {
        o = log::Occurrence{
            .loja = linhas.field(QStringLiteral("COD_LOJA")).asInteger(),
            .data = linhas.field(QStringLiteral("DATAPROC")).asDateTime(),
            .pdv = linhas.field(QStringLiteral("NUM_PDV")).asInteger(),
            .cupom = linhas.field(QStringLiteral("NUM_CUPOM")).asInteger(),
            .titulo = QStringLiteral("ERRO AO INCLUIR TAB_CUPOM_FINALIZADORA (Troca de finalizadora) ") +
                      pass::errorClassName(e),
            .texto = fin.stepLabel,
            .mensagem = erro};
      }
      // The original's records were deleted in this transaction: all of it goes back.
      throw TrocaNaoProcessada(erro, o);
    }
  }
}

// Returns nothing when the POS kind has no form of the statement or when no row matches; otherwise
// it uses the first row's day, store, register and NUM_CUPOM_ORIGINAL.
std::optional<CupomOriginal> CupomOriginalDaTroca(pass::PassContext& ctx, const CupomOriginal& troca) {
  const QStringList texto = TextoCupomOriginalTroca(ctx.pos.posDbKind);
  if (texto.isEmpty()) return std::nullopt;
  sql::Query QryCupomOriginalTroca = ctx.pos.query(QStringLiteral("QryCupomOriginalTroca"));
  for (const QString& linha : texto) QryCupomOriginalTroca.addLine(linha);
  QryCupomOriginalTroca.setParam(QStringLiteral("DATAPROC"), troca.dataProc);
  QryCupomOriginalTroca.setParam(QStringLiteral("COD_LOJA"), troca.loja);
  QryCupomOriginalTroca.setParam(QStringLiteral("NUM_PDV"), troca.pdv);
  QryCupomOriginalTroca.setParam(QStringLiteral("NUM_CUPOM_TROCA"), troca.cupom);
  QryCupomOriginalTroca.open();
  if (QryCupomOriginalTroca.isEmpty()) return std::nullopt;
  return CupomOriginal{QryCupomOriginalTroca.field(QStringLiteral("DATAPROC")).asDateTime(),
                       QryCupomOriginalTroca.field(QStringLiteral("COD_LOJA")).asInteger(),
                       QryCupomOriginalTroca.field(QStringLiteral("NUM_PDV")).asInteger(),
                       QryCupomOriginalTroca.field(QStringLiteral("NUM_CUPOM_ORIGINAL")).asInteger()};
}

ResultadoTroca ProcessaTrocaCupom(pass::PassContext& ctx) {
  const sql::RecordSet& c = ctx.queries.CliCupom();
  const CupomOriginal troca{
      c.field(QStringLiteral("DataProc")).asDateTime(), c.field(QStringLiteral("CodLoja")).asInteger(),
      c.field(QStringLiteral("Pdv")).asInteger(), c.field(QStringLiteral("NroCupom")).asInteger()};
  pass::FinancialPostingContext& fin = ctx.financial;
  try {
    // Both texts are built before the original is looked up; each is empty for a POS kind that has
    // no form.
    const sql::DbKind posKind = ctx.pos.posDbKind;
    // alimentaSQLFinanceiroTroca, alimentaSQLCupomFinalizadoraTroca
    const QStringList textoSelFinc = TextoSelFincTroca(posKind);
    const QStringList textoCupomFin = TextoCupomFinalizadoraTroca(posKind);

    const std::optional<CupomOriginal> lido = CupomOriginalDaTroca(ctx, troca);
    if (!lido) return ResultadoTroca::SemOriginal;
    const CupomOriginal original = *lido;

    // Applied before the original is posted, the exchange would be overwritten by the
    // original's own tenders when it comes: it waits for it, unread.
    if (!CupomRegistrado(ctx, original.loja, original.pdv, original.cupom, original.dataProc.date())) {
      // Key store/register/coupon/ISO date of the exchange coupon, e.g. "1/3/4521/2024-05-02" for
      // store 1, register 3, coupon 4521.
      const QString chave = QStringLiteral("%1/%2/%3/%4")
                                .arg(troca.loja)
                                .arg(troca.pdv)
                                .arg(troca.cupom)
                                .arg(troca.dataProc.date().toString(Qt::ISODate));
      if (!aguardandoAvisados().contains(chave)) {
        aguardandoAvisados().insert(chave);
        ctx.recorder.HandleError(
            {.loja = troca.loja,
             .data = troca.dataProc,
             .pdv = troca.pdv,
             .cupom = troca.cupom,
             .titulo = QStringLiteral("Troca de Finalizadora"),
             .texto = QStringLiteral("Troca de finalizadora aguardando o cupom original ") +
                      QString::number(original.cupom) +
                      QStringLiteral(" no ERP; será lida novamente na próxima leitura."),
             .mensagem = kTrocaNaoProcessada,
             .tipo = log::kAvisoPulso,
             .verificaConexao = false});
      }
      return ResultadoTroca::AguardaOriginal;
    }

    // Reported as a warning, not as an error; the exchange is not tried again.
    const auto recusa = [&] {
      ctx.recorder.HandleError(
          ocorrencia(original, kTituloValidacoes,
                     QStringLiteral("Troca de finalizadora não processada: Conferencia de "
                                    "tesouraria efetuada ou financeiro original quitado."),
                     kTrocaNaoProcessada, log::kAvisoPulso));
      return ResultadoTroca::Recusada;
    };
    if (validacoesTrocaFinalizadora(ctx, original)) return recusa();

    // Both lists are read from the POS before the write scope opens.
    sql::RecordSet CliCupomFinalizadoraTroca =
        abreLista(ctx, QStringLiteral("QryCupomFinalizadoraTroca"), textoCupomFin, original);
    sql::RecordSet CliSelFincTroca =
        abreLista(ctx, QStringLiteral("QrySelFincTroca"), textoSelFinc, original);

    // The deletion and the rewrite stand or fall together: a rewrite that fails leaves the
    // original's records as they were, and the exchange is tried again.
    PreparaFinTroca(ctx, CliSelFincTroca);
    QList<log::Occurrence> avisos;
    {
      sql::WriteScope escrita = ctx.erp.writeScope();
      // A deletion that leaves rows behind is rolled back, and the exchange is refused instead of
      // being rewritten over them.
      if (!deletaFinanceiroAnteriorTroca(ctx, original)) {
        ctx.erp.discardTransaction();
        return recusa();
      }
      processaCupomFinalizadoraTroca(ctx, fin, CliCupomFinalizadoraTroca);
      ProcessaFinTroca(ctx, fin, CliSelFincTroca, avisos);
      escrita.commit();
    }
    // Warnings are reported only for an exchange that was committed.
    for (const log::Occurrence& o : avisos) ctx.recorder.HandleError(o);
    return ResultadoTroca::Aplicada;
  } catch (const TrocaNaoProcessada& e) {
    // The transaction is discarded even when the throw came from outside the write scope.
    ctx.erp.discardTransaction();
    if (e.ocorrencia) ctx.recorder.HandleError(*e.ocorrencia);
    throw;
  } catch (const std::exception& e) {
    ctx.erp.discardTransaction();
    ctx.recorder.HandleError(
        {.loja = troca.loja,
         .data = troca.dataProc,
         .pdv = troca.pdv,
         .cupom = troca.cupom,
         .titulo = QStringLiteral("Troca de Finalizadora - Erro"),
         .texto = QStringLiteral("Erro no processo de troca de finalizadora"),
         .mensagem = QStringLiteral("Troca não processada. Erro: ") + pass::errorText(e)});
    // Already reported above, so it is rethrown without an occurrence, which keeps it from being
    // reported twice.
    throw TrocaNaoProcessada(pass::errorText(e));
  }
}

}  // namespace pulso::posting
