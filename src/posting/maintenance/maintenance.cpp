/*
 * Runs the off-line maintenance actions the operator chooses. One path marks a store's POS
 * movement up to a day as processed. The other path rewrites SAT/NFC-e register and cancellation
 * rows in the ERP from a day on, or starts the NFC-e key reconciliation. btnExeManClick chooses
 * the path. Each path runs its checks and asks for confirmation, writes a reprocessing-log entry,
 * does the work and reports through fim. ResultadoManutencao counts the rows read and the
 * failures. The coupon picker's two list functions read the POS alone and return an empty list
 * when they fail.
 */
#include "posting/maintenance/maintenance.h"

#include <QSet>

#include "common/dates.h"
#include "common/operator_ui.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/cancellation/coupon_cancellation.h"
#include "posting/maintenance/maintenance_sql.h"
#include "posting/nfce/nfce_keys.h"
#include "posting/nfce/nfce_sql.h"
#include "posting/reprocessing/reprocess_log.h"
#include "posting/sales/fiscal_register.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// This footer is appended to each of the four confirmation texts below, so every confirmation box
// ends with the same question.
const QString kRodapeConfirmacao = QStringLiteral(
    "\r\nDeseja realmente continuar essa operação?\r\n\r\nCaso tenha alguma duvida sobre esse processo "
    "solicite informações junto ao responsável ou a Corvalente.");
const QString kConfirmaMarcacao =
    QStringLiteral(
        "Ao continuar a operação todos os cupons anterior e referente a data informada serão marcados como "
        "Processados!") +
    kRodapeConfirmacao;
const QString kConfirmaSat =
    QStringLiteral(
        "Essa opção atualiza todos os cupons já emitidos como SAT para todas lojas no "
        "nortica da data selecionada até a data Atual.!") +
    kRodapeConfirmacao;
const QString kConfirmaCancelamento =
    QStringLiteral(
        "Essa opção atualiza as informações de CHAVE e CFE de todos os cupons "
        "cancelados como SAT/NFCE no nortica da data informada Até a data "
        "Atual.!") +
    kRodapeConfirmacao;
const QString kConfirmaChaveDivergente =
    QStringLiteral(
        "Essa opção atualiza as informações de chaves divergentes no zanthus "
        "de NFCE no nortica da data informada Até a data Atual.!") +
    kRodapeConfirmacao;
const QString kSucessoDocumento = QStringLiteral("Processo concluído com sucesso!");
// Shown when the context is online. Both paths refuse to run beside a live pass.
const QString kMovimentoOff = QStringLiteral("Botão Movimento deve estar OFF");
// From this day on the POS keeps the electronic documents the rewrite reads.
const QDate kInicioSat{2015, 10, 1};

// Midnight at the start of `dia`. Every date parameter sent to the POS queries goes through this.
QDateTime inicioDoDia(const QDate& dia) { return QDateTime(dia, QTime(0, 0)); }

// A POS amount text as a number ("." or "," as the decimal separator); an empty text is 0,
// as the pass registers a document without PIS/COFINS.
double valorDoTexto(const QString& texto) { return texto.trimmed().isEmpty() ? 0.0 : ValorDoTexto(texto); }

}  // namespace

// The switch has no default, so every enumerator must have a case here. The name also becomes the
// log description's kind.
QString NomeTipoManutencao(TipoManutencao tipo) {
  switch (tipo) {
    case TipoManutencao::MapaResumo:
      return QStringLiteral("Mapa-Resumo");
    case TipoManutencao::Produtos:
      return QStringLiteral("Produtos");
    case TipoManutencao::Financeiro:
      return QStringLiteral("Financeiro");
    case TipoManutencao::Total:
      return QStringLiteral("Total");
    case TipoManutencao::SatNfce:
      return QStringLiteral("SAT/NFCe");
    case TipoManutencao::CancelamentoSatNfce:
      return QStringLiteral("Cancelamento SAT/NFCe");
    case TipoManutencao::ChaveDivergenteNfce:
      return QStringLiteral("Chave Divergente Zanthus (NFCe)");
  }
  // Reached only for a value outside the enumerators, for example one cast from an int.
  return QStringLiteral("Nenhum");
}

// These three kinds take caminhoDocumentoFiscal. The other four take the marking path.
bool EhTipoDocumentoFiscal(TipoManutencao tipo) {
  return tipo == TipoManutencao::SatNfce || tipo == TipoManutencao::CancelamentoSatNfce ||
         tipo == TipoManutencao::ChaveDivergenteNfce;
}

// Keeps only references, so the context and the key reconciler must outlive this object.
Manutencao::Manutencao(pass::PassContext& ctx, ChaveNFCe& chaves) : ctx_(ctx), chaves_(chaves) {}

// When no kind is chosen, the request goes to the marking path, which reports the missing kind. So
// caminhoDocumentoFiscal only ever receives a set kind that is fiscal.
ResultadoManutencao Manutencao::btnExeManClick(const PedidoManutencao& pedido, const Confirmacao& confirma) {
  if (pedido.tipo && EhTipoDocumentoFiscal(*pedido.tipo)) return caminhoDocumentoFiscal(pedido, confirma);
  return caminhoMarcacao(pedido, confirma);
}

// An error box with an empty caption, used for the validation refusals.
void Manutencao::erro(const QString& texto) { ctx_.ui.messageBox(QString(), texto, OperatorUi::Icon::Error); }

// The falhas count is the only test of success. One failed step or row turns the whole run into
// the error box.
void Manutencao::fim(const ResultadoManutencao& r, const QString& caption, const QString& sucesso) {
  // Success is said only when nothing failed; failures are in the occurrence log.
  if (r.falhas == 0) {
    ctx_.ui.messageBox(caption, sucesso, OperatorUi::Icon::Information);
  } else {
    ctx_.ui.messageBox(caption, kConcluidoComErros, OperatorUi::Icon::Error);
  }
}

// The order is: connect, confirm, then validate. Any early return leaves executada false and
// marcacao true.
ResultadoManutencao Manutencao::caminhoMarcacao(const PedidoManutencao& pedido, const Confirmacao& confirma) {
  ResultadoManutencao r;
  r.marcacao = true;
  // If the POS is not connected, this tries to connect once. If that fails, the run stops
  // silently, with no box shown.
  if (!ctx_.pos.connected() && !ctx_.pos.ConectaBD()) return r;
  // A missing callback counts as a Cancel answer.
  if (!confirma || !confirma(kCaptionAtencao, kConfirmaMarcacao)) return r;
  if (ctx_.online) {
    erro(kMovimentoOff);
    return r;
  }
  if (!pedido.tipo) {
    erro(QStringLiteral("Tipo reprocessamento deve ser informado"));
    return r;
  }
  if (!pedido.dia.isValid()) {
    erro(QStringLiteral("Data deve ser informada"));
    return r;
  }
  if (pedido.loja <= 0) {
    erro(QStringLiteral("Loja deve ser informada"));
    return r;
  }
  // The day must lie strictly before hoje(). Tests can replace hoje to fix "today".
  if (pedido.dia >= hoje()) {
    erro(QStringLiteral("Data deve ser anterior a Data Atual"));
    return r;
  }
  // From here on, the run counts as executed even if every statement fails.
  r.executada = true;
  ctx_.ui.setStatusLine(QStringLiteral("Executando Manutenção"));
  const TipoManutencao tipo = *pedido.tipo;
  // The log entry is written before any marking, so it exists even when every marking fails.
  PR_InsereLogReproc(pedido.loja, tipo, pedido.dia);
  // Total runs all three markings. A failure in one does not stop the others. For example, if MR
  // fails under Total, CP and Fin still run and falhas ends at 1.
  const bool total = tipo == TipoManutencao::Total;
  if ((total || tipo == TipoManutencao::MapaResumo) && !MarcaProcessadoMR(pedido.loja, pedido.dia))
    ++r.falhas;
  if ((total || tipo == TipoManutencao::Produtos) && !MarcaProcessadoCP(pedido.loja, pedido.dia)) ++r.falhas;
  if ((total || tipo == TipoManutencao::Financeiro) && !MarcaProcessadoFin(pedido.loja, pedido.dia))
    ++r.falhas;
  fim(r, kCaptionElora, QStringLiteral("Processo Concluído com Sucesso."));
  ctx_.ui.setStatusLine(QString());
  return r;
}

// Marks the map-summary movement.
bool Manutencao::MarcaProcessadoMR(int loja, const QDate& dia) {
  return marca(QStringLiteral("MarcaProcessadoMR"), QStringLiteral("ZQryProcMR"), TextoZQryProcMR(),
               QStringLiteral("Marcando MR como Processado no BD Frente, movimentos anterior a: "), loja,
               dia);
}

// Marks the coupon movement.
bool Manutencao::MarcaProcessadoCP(int loja, const QDate& dia) {
  return marca(QStringLiteral("MarcaProcessadoCP"), QStringLiteral("ZQryProcCP"), TextoZQryProcCP(),
               QStringLiteral("Marcando Cupons como Processado no BD Frente, movimentos anterior a: "), loja,
               dia);
}

// Marks the financial movement through the return query text.
bool Manutencao::MarcaProcessadoFin(int loja, const QDate& dia) {
  return marca(
      QStringLiteral("MarcaProcessadoFin"), QStringLiteral("ZQryProcDevolucao"), TextoZQryProcDevolucao(),
      QStringLiteral("Marcando Financeiro como Processado no BD Frente, movimentos anterior a: "), loja, dia);
}

// Shared body of the three markings. It runs one parameterised statement on the POS, in its own
// write scope.
bool Manutencao::marca(const QString& rotina, const QString& consulta, const QString& texto,
                       const QString& status, int loja, const QDate& dia) {
  // The status line shows the chosen day, while the statement gets the next midnight.
  ctx_.ui.setStatusLine(status + common::formatShortDate(dia));
  try {
    sql::Query qry = ctx_.pos.query(consulta);
    qry.setSql(texto);
    // The bound is midnight at the start of the day after `dia`. So the whole chosen day, up to
    // 23:59, lies before it.
    qry.setParam(QStringLiteral("DataProc"), inicioDoDia(dia.addDays(1)));
    qry.setParam(QStringLiteral("CodLoja"), loja);
    // The scope is opened after the parameters are set, so only execSql runs inside the
    // transaction.
    sql::WriteScope escrita = ctx_.pos.writeScope();
    qry.execSql();
    escrita.commit();
    return true;
  } catch (const std::exception& e) {
    // Drops the open POS transaction, so the next marking starts clean. The routine name goes into
    // the recorded error.
    ctx_.pos.discardTransaction();
    ctx_.recorder.HandleError({.titulo = rotina,
                               .texto = QStringLiteral("Erro na execução da procedure ") + rotina,
                               .mensagem = pass::errorText(e)});
    return false;
  }
}

// The validations come before any confirmation. Each kind then asks for its own confirmation, and
// atualizaSatNfce asks only after its version and date checks.
ResultadoManutencao Manutencao::caminhoDocumentoFiscal(const PedidoManutencao& pedido,
                                                       const Confirmacao& confirma) {
  ResultadoManutencao r;
  // The rewrite writes the register rows the pass writes: never beside a running pass.
  if (ctx_.online) {
    erro(kMovimentoOff);
    return r;
  }
  // Here neither store nor kind is checked. The store in the request serves only the log entry.
  if (!pedido.dia.isValid()) {
    erro(QStringLiteral("Data deve ser informada"));
    return r;
  }
  // Dereferencing is safe only because btnExeManClick routes here just when tipo is set.
  switch (*pedido.tipo) {
    case TipoManutencao::SatNfce:
      atualizaSatNfce(pedido, confirma, r);
      break;
    case TipoManutencao::CancelamentoSatNfce:
      // If the operator cancels, the run returns with executada false and nothing logged.
      if (!confirma || !confirma(kCaptionAtencao, kConfirmaCancelamento)) return r;
      atualizaCancelamentoSatNfce(pedido, r);
      break;
    // Only ChaveDivergenteNfce reaches the default case.
    default:
      if (!confirma || !confirma(QStringLiteral("Pulso Zanthus"), kConfirmaChaveDivergente)) return r;
      r.executada = true;
      {
        // Failure is judged by whether the recorder's occurrence count changed during the
        // reconciliation call.
        const int antes = ctx_.recorder.occurrenceCount;
        chaves_.PR_AtualizaChaveNFCe(true, pedido.dia);
        if (ctx_.recorder.occurrenceCount != antes) ++r.falhas;
      }
      fim(r, QString(), kSucessoDocumento);
      break;
  }
  return r;
}

// Shows the rows read so far and the current row's coupon, register, moment and store.
void Manutencao::statusLinha(int lidos, int cupom, int pdv, const QDateTime& momento, int loja) {
  ctx_.ui.setStatusLine(
      QStringLiteral(" Quantidade Lido : ") + QString::number(lidos) + QStringLiteral(" Cupom Atual : ") +
      QString::number(cupom) + QStringLiteral(" PDV : ") + QString::number(pdv) + QStringLiteral(" DATA : ") +
      common::formatShortDateTime(momento) + QStringLiteral(" LOJA : ") + QString::number(loja));
}

// Rewrites the document number, series, key and PIS/COFINS of each registered coupon, from the
// chosen day on.
void Manutencao::atualizaSatNfce(const PedidoManutencao& pedido, const Confirmacao& confirma,
                                 ResultadoManutencao& r) {
  // Runs only when the POS version is at least kVersaoZanthusDocumentos. Otherwise a plain box is
  // shown and the run is not executed.
  if (ctx_.queries.RetornaVersaoZanthus() < kVersaoZanthusDocumentos) {
    ctx_.ui.messageBox(QString(), QStringLiteral("Versão do ZANTHUS não tem compatibilidade com SAT."),
                       OperatorUi::Icon::None);
    return;
  }
  // Days before kInicioSat are refused, because the POS holds no documents for them.
  if (pedido.dia < kInicioSat) {
    ctx_.ui.messageBox(QString(), QStringLiteral("Opção permitida apartir da data 01/10/2015 !"),
                       OperatorUi::Icon::None);
    return;
  }
  if (!confirma || !confirma(kCaptionAtencao, kConfirmaSat)) return;
  r.executada = true;
  // Logged before the list is read, so an empty list still leaves an entry.
  PR_InsereLogReproc(pedido.loja, TipoManutencao::SatNfce, pedido.dia);
  try {
    // The texts follow the POS's version and kind as they are now.
    ctx_.queries.SetSQL();
    sql::Query& ZqrySAT = ctx_.queries.ZqrySAT;
    // Closing first makes open() run again with the new pData, rather than keep an earlier result.
    ZqrySAT.close();
    ZqrySAT.setParam(QStringLiteral("pData"), inicioDoDia(pedido.dia));
    ZqrySAT.open();
    // When the list is empty, the run returns without calling fim, so no success box appears. The
    // empty-list box stands instead.
    if (ZqrySAT.isEmpty()) {
      ctx_.ui.messageBox(QString(), QStringLiteral("Não Existe nenhum cupom emitido como SAT."),
                         OperatorUi::Icon::None);
      return;
    }
    // Read once for the whole loop. It is the length that NumSerieDaChave takes from each key.
    const int tamanhoSerie = ctx_.queries.FN_SAT_NFCE_NumSerie();
    for (ZqrySAT.first(); !ZqrySAT.eof(); ZqrySAT.next()) {
      // Rows skipped as unregistered are still counted in lidos.
      ++r.lidos;
      const int loja = ZqrySAT.field(QStringLiteral("CodLoja")).asInteger();
      const int cupom = ZqrySAT.field(QStringLiteral("NroCupom")).asInteger();
      const int pdv = ZqrySAT.field(QStringLiteral("Pdv")).asInteger();
      const QDateTime momento = ZqrySAT.field(QStringLiteral("DataProc")).asDateTime();
      statusLinha(r.lidos, cupom, pdv, momento, loja);
      // This inner try keeps one row's failure from stopping the loop. Only the outer catch ends
      // the run.
      try {
        sql::Query verifica = ctx_.erp.query(QStringLiteral("QryVerificaSEQ_CUPOM"));
        verifica.sql() = TextoQryVerificaSEQ_CUPOM();
        verifica.setParam(QStringLiteral("pCod_Loja"), loja);
        verifica.setParam(QStringLiteral("pDta_Seq"), momento.date());
        verifica.setParam(QStringLiteral("pNum_pdv"), pdv);
        verifica.setParam(QStringLiteral("pNum_seq"), cupom);
        verifica.open();
        // Only coupons already in the ERP register are rewritten. No row is ever inserted here.
        if (verifica.isEmpty()) continue;  // not registered: nothing to rewrite

        const QString chave = ZqrySAT.field(QStringLiteral("CHAVE_NFE")).asString();
        // The series falls back in order: from the key, then the SERIESAT column, then
        // RetornaNumFabSat for the register.
        QString serie = NumSerieDaChave(chave, tamanhoSerie);
        if (serie.isEmpty()) serie = ZqrySAT.field(QStringLiteral("SERIESAT")).asString();
        if (serie.isEmpty()) serie = RetornaNumFabSat(ctx_, pdv, loja);
        sql::Query atualiza = ctx_.erp.query(QStringLiteral("QryUpdateTab_seq_Cupom"));
        atualiza.setSql(TextoQryUpdateTab_seq_CupomManutencao());
        atualiza.setParam(QStringLiteral("PNUM_CFE"), ZqrySAT.field(QStringLiteral("numnota")).asInteger());
        atualiza.setParam(QStringLiteral("PNUM_SERIE_SAT"), serie);
        atualiza.setParam(QStringLiteral("PNUM_CHAVE_CFE"), chave);
        // valorDoTexto turns an empty text into 0.0, so a document without PIS still gets a
        // number.
        atualiza.setParam(QStringLiteral("PVAL_PIS_SAT"),
                          valorDoTexto(ZqrySAT.field(QStringLiteral("VAL_PIS")).asString()));
        atualiza.setParam(QStringLiteral("PVAL_COFINS_SAT"),
                          valorDoTexto(ZqrySAT.field(QStringLiteral("VAL_COFINS")).asString()));
        atualiza.setParam(QStringLiteral("pCod_Loja"), loja);
        atualiza.setParam(QStringLiteral("pDta_Seq"), momento.date());
        atualiza.setParam(QStringLiteral("pNum_pdv"), pdv);
        atualiza.setParam(QStringLiteral("pNum_seq"), cupom);
        // The ERP transaction covers only the update statement.
        sql::WriteScope escrita = ctx_.erp.writeScope();
        atualiza.execSql();
        escrita.commit();
      } catch (const std::exception& e) {
        // Drops the failed row's transaction, so the next row's write scope starts fresh.
        ctx_.erp.discardTransaction();
        ++r.falhas;
        ctx_.recorder.HandleError({.titulo = QStringLiteral("Manutenção"),
                                   .texto = QStringLiteral("Erro na manutenção - SAT"),
                                   .mensagem = pass::errorText(e)});
      }
    }
  } catch (const std::exception& e) {
    // The list itself could not be read.
    ++r.falhas;
    // A failure reading the list counts as one failure, however many rows were left.
    ctx_.recorder.HandleError({.titulo = QStringLiteral("Manutenção"),
                               .texto = QStringLiteral("Erro na manutenção - SAT"),
                               .mensagem = pass::errorText(e)});
  }
  fim(r, QString(), kSucessoDocumento);
}

// Replaces the ERP cancellation record of each coupon cancelled on the POS from the day on. It
// runs without a confirmation box, because caminhoDocumentoFiscal asks first.
void Manutencao::atualizaCancelamentoSatNfce(const PedidoManutencao& pedido, ResultadoManutencao& r) {
  r.executada = true;
  PR_InsereLogReproc(pedido.loja, TipoManutencao::CancelamentoSatNfce, pedido.dia);
  // Shared failure handler. It drops the ERP transaction, counts the failure and records the row's
  // keys. An invalid moment is recorded as the current time.
  const auto falhou = [&](const std::exception& e, int loja, int pdv, int cupom, const QDateTime& momento) {
    ctx_.erp.discardTransaction();
    ++r.falhas;
    ctx_.recorder.HandleError({.loja = loja,
                               .data = momento.isValid() ? momento : QDateTime::currentDateTime(),
                               .pdv = pdv,
                               .cupom = cupom,
                               .titulo = QStringLiteral("Manutenção"),
                               .texto = QStringLiteral("Erro na manutenção - Cancelamento SAT"),
                               .mensagem = pass::errorText(e)});
  };
  try {
    // The list comes from the POS. Each row is then checked and written in the ERP.
    sql::Query documentos = ctx_.pos.query(QStringLiteral("QryCancSatNfce"));
    documentos.setSql(TextoQryCancSatNfce());
    documentos.setParam(QStringLiteral("pData"), inicioDoDia(pedido.dia));
    documentos.open();
    // This returns early as well, so neither the status line is cleared nor fim is called.
    if (documentos.isEmpty()) {
      ctx_.ui.messageBox(QString(), QStringLiteral("Nenhum Registro de cancelamento encontrado!"),
                         OperatorUi::Icon::None);
      return;
    }
    for (documentos.first(); !documentos.eof(); documentos.next()) {
      ++r.lidos;
      const int loja = documentos.field(QStringLiteral("LOJA")).asInteger();
      const int pdv = documentos.field(QStringLiteral("PDV")).asInteger();
      const int cupom = documentos.field(QStringLiteral("CUPOM")).asInteger();
      const QDateTime momento = documentos.field(QStringLiteral("DTA_CUPOM")).asDateTime();
      statusLinha(r.lidos, cupom, pdv, momento, loja);
      try {
        const int nota = documentos.field(QStringLiteral("NUM_NOTA")).asInteger();
        const QString chave = documentos.field(QStringLiteral("NUM_CHAVE")).asString();
        sql::Query conta = ctx_.erp.query(QStringLiteral("QryCanceladoComDocumento"));
        conta.setSql(TextoQryCanceladoComDocumento());
        conta.setParam(QStringLiteral("pLoja"), loja);
        conta.setParam(QStringLiteral("pData"), momento.date());
        conta.setParam(QStringLiteral("pPdv"), pdv);
        conta.setParam(QStringLiteral("pCoo"), cupom);
        conta.setParam(QStringLiteral("pNumCfe"), nota);
        conta.setParam(QStringLiteral("pChave"), chave);
        conta.open();
        // When a record with this note and key already exists, the row is left as it is. Only
        // missing or different records are replaced.
        if (conta.field(QStringLiteral("QUANT")).asInteger() >= 1) continue;

        // The record is replaced whole or not at all.
        sql::WriteScope escrita = ctx_.erp.writeScope();
        // The delete text depends on the ERP database kind. The insert text does not.
        sql::Query apaga = ctx_.erp.query(QStringLiteral("QryDeletaCancelado"));
        apaga.setSql(TextoDeletaCancelado(ctx_.erp.erpDbKind));
        apaga.setParam(QStringLiteral("pLoja"), loja);
        apaga.setParam(QStringLiteral("pData"), momento.date());
        apaga.setParam(QStringLiteral("pPdv"), pdv);
        apaga.setParam(QStringLiteral("pCoo"), cupom);
        // The delete matches on store, day, register and coupon only. So any older record of the
        // coupon goes, whatever its note or key.
        apaga.execSql();
        sql::Query insere = ctx_.erp.query(QStringLiteral("QryInsereCancelado"));
        insere.setSql(TextoInsereCancelado());
        insere.setParam(QStringLiteral("COD_LOJA"), loja);
        insere.setParam(QStringLiteral("DTA_SEQ"), momento.date());
        insere.setParam(QStringLiteral("NUM_PDV"), pdv);
        insere.setParam(QStringLiteral("NUM_SEQ"), cupom);
        insere.setParam(QStringLiteral("NUM_CHAVE_CFE"), chave);
        insere.setParam(QStringLiteral("NUM_CFE"), nota);
        insere.execSql();
        escrita.commit();
      } catch (const std::exception& e) {
        falhou(e, loja, pdv, cupom, momento);
      }
    }
  } catch (const std::exception& e) {
    // A failure before the loop is recorded with zero store, register and coupon.
    falhou(e, 0, 0, 0, QDateTime());
  }
  ctx_.ui.setStatusLine(QString());
  fim(r, QString(), kSucessoDocumento);
}

// Writes the entry under the Manutenção tab, with a description built from the day and the kind's
// box name. It passes an empty text and a zero where that routine takes other values.
void Manutencao::PR_InsereLogReproc(int loja, TipoManutencao tipo, const QDate& dia) {
  posting::PR_InsereLogReproc(
      ctx_, QString(), 0, loja,
      {AbaProcessos::Manutencao, descricaoLogManutencao(dia, NomeTipoManutencao(tipo))});
}

// ---- the coupon picker's lists

QList<int> BuscaPDVs(pass::PassContext& ctx, int loja, const QDate& dia) {
  // Both date bounds are the same midnight, so the query covers only the chosen day.
  QList<int> pdvs;
  try {
    sql::Query qry = ctx.pos.query(QStringLiteral("QryBuscaPDVs"));
    qry.setSql(TextoQryBuscaPDVs());
    qry.setParam(QStringLiteral("DTA_SAIDA"), inicioDoDia(dia));
    qry.setParam(QStringLiteral("DTA_SAIDA_ATE"), inicioDoDia(dia));
    qry.setParam(QStringLiteral("COD_LOJA"), loja);
    qry.open();
    for (; !qry.eof(); qry.next()) pdvs.append(qry.field(QStringLiteral("NUM_PDV")).asInteger());
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.titulo = QStringLiteral("Reprocesso por cupom"),
                              .texto = QStringLiteral("Erro ao buscar os PDVs"),
                              .mensagem = QStringLiteral("Erro: ") + pass::errorText(e)});
    // On failure the list is cleared, so the caller never receives a partial list.
    pdvs.clear();
  }
  return pdvs;
}

QList<pass::CouponKey> BuscaCuponsRep(pass::PassContext& ctx, int loja, int pdv, const QDate& dia) {
  QList<pass::CouponKey> cupons;
  try {
    sql::Query qry = ctx.pos.query(QStringLiteral("QryCuponsRep"));
    qry.setSql(TextoQryCuponsRep());
    qry.setParam(QStringLiteral("COD_LOJA"), loja);
    qry.setParam(QStringLiteral("NUM_PDV"), pdv);
    qry.setParam(QStringLiteral("DATAPROC"), inicioDoDia(dia));
    qry.open();
    // The joins to the document tables can repeat a coupon; the list holds each once.
    QSet<QString> vistos;
    for (; !qry.eof(); qry.next()) {
      pass::CouponKey k{.loja = qry.field(QStringLiteral("COD_LOJA")).asInteger(),
                        .pdv = qry.field(QStringLiteral("NUM_PDV")).asInteger(),
                        .cupom = qry.field(QStringLiteral("NUM_CUPOM")).asInteger(),
                        .dataProc = qry.field(QStringLiteral("DATAPROC")).asDateTime()};
      // The key joins store, register, coupon and the moment in milliseconds. For example, store
      // 3, register 12 and coupon 4051 give "3/12/4051/" followed by the milliseconds. Two rows
      // differing only in moment are kept as separate coupons.
      const QString chave = QStringLiteral("%1/%2/%3/%4")
                                .arg(k.loja)
                                .arg(k.pdv)
                                .arg(k.cupom)
                                .arg(k.dataProc.toMSecsSinceEpoch());
      if (vistos.contains(chave)) continue;
      vistos.insert(chave);
      cupons.append(k);
    }
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.titulo = QStringLiteral("Reprocesso por cupom"),
                              .texto = QStringLiteral("Erro ao buscar os cupons"),
                              .mensagem = QStringLiteral("Erro: ") + pass::errorText(e)});
    // On failure the partial list is discarded, the same rule as BuscaPDVs.
    cupons.clear();
  }
  return cupons;
}

}  // namespace pulso::posting
