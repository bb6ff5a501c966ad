/*
 * Turns the POS's unread daily closings into ERP summary maps (TAB_MR rows), one closing at a
 * time. ExecutaFrtRtgMR opens the closing list and hands each row to processaFechamento. That step
 * marks a closing read when validaCadastroPDV rejects its register; when VerificaSAT and
 * VerificaNFCE both return true it builds the map from the closing's own totals and rate slots
 * (mapaImpressora); otherwise it builds the map from the day's documents through
 * ExecutaFrtRtgMR_SAT (mapaSatNfce). The rate-to-column cache is emptied at the start of each
 * pass. The set of closings already reported lives as long as the object, so a repeated failure is
 * recorded once.
 */
#include "posting/summary/summary_map.h"

#include <array>
#include <optional>

#include "common/operator_ui.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "pass/coupon_gates.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/sales/fiscal_register.h"
#include "posting/summary/summary_map_sat.h"
#include "posting/summary/summary_sql.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// One rate and taxable base pair of a closing, read from the columns ALIQUOTA_k and VAL_BC_k for k
// from 0 to 9.
struct Slot {
  double aliquota = 0.0;
  double base = 0.0;
};

// However the step ends, it leaves no closing list, no progress and no open transaction.
class FimDoPasso {
 public:
  FimDoPasso(pass::PassContext& ctx, sql::Query& CliMR) : ctx_(ctx), CliMR_(CliMR) {}
  // Runs on every way out of ExecutaFrtRtgMR, including the early returns and the exceptions the
  // step swallows, so the UI is reset and neither database keeps a half-done transaction.
  ~FimDoPasso() {
    CliMR_.close();
    ctx_.ui.setStatusLine(QString());
    ctx_.ui.setProgress(0, 0);
    ctx_.erp.discardTransaction();
    ctx_.pos.discardTransaction();
  }
  // Not copyable, so the cleanup can run only once.
  FimDoPasso(const FimDoPasso&) = delete;
  FimDoPasso& operator=(const FimDoPasso&) = delete;

 private:
  pass::PassContext& ctx_;
  sql::Query& CliMR_;
};

// The occurrence text is the error class name, then " Mensagem: ", then the error text.
QString classeEMensagem(const std::exception& e) {
  return pass::errorClassName(e) + QStringLiteral(" Mensagem: ") + pass::errorText(e);
}

}  // namespace

// Identifies a closing for registraUmaVez, for example "3|12|<ISO date-time>|2" for store 3, PDV
// 12, tb 2. The time is part of the key, and tb keeps apart two closings that differ only in tb.
QString MapaResumo::Fechamento::chave() const {
  return QStringLiteral("%1|%2|%3|%4").arg(loja).arg(pdv).arg(dia.toString(Qt::ISODate)).arg(tb);
}

// Holds only a reference to the context, which must outlive the object.
MapaResumo::MapaResumo(pass::PassContext& ctx) : ctx_(ctx) {}

void MapaResumo::ExecutaFrtRtgMR() {
  pass::PassContext& ctx = ctx_;
  log::DebugTrace& trace = ctx.debug;
  sql::Query ZQryMR = ctx.pos.query(QStringLiteral("ZQryMR"));
  // Declared after ZQryMR, so it is destroyed first and still closes a live query.
  FimDoPasso fim(ctx, ZQryMR);
  try {
    trace.ModoDepuracao(QStringLiteral("3 - Mapa TipoProc "));
    // MontaInsertMR: each map is written through SQLIBInsMR (GravaMapa).
    trace.ModoDepuracao(QStringLiteral("4 - Mapa TipoProc "));
    ZQryMR.sql() = TextoZQryMR(ctx.pos.posDbKind);
    trace.ModoDepuracao(QStringLiteral("5 - Mapa TipoProc SQL") + ZQryMR.text());
    ZQryMR.setParam(QStringLiteral("LV"), 0);
    // Emptied on every pass, so a change to TAB_TRIBUTACAO between passes is seen on the next one.
    colunasDaAliquota_.clear();
    try {
      // A failed open gets an occurrence of its own and is rethrown, so the outer catch records it
      // again and ends the pass.
      ZQryMR.open();
    } catch (const std::exception& e) {
      trace.ModoDepuracao(QStringLiteral("12 - Mapa TipoProc erro") + pass::errorText(e));
      ctx.recorder.HandleError({.titulo = QStringLiteral("ExecutaFrtRtgMR"),
                                .texto = QStringLiteral("Erro na abertura do dataset CliMR"),
                                .mensagem = QStringLiteral("Erro: ") + pass::errorText(e)});
      throw;
    }
    sql::RecordSet& CliMR = ZQryMR.records();
    const int total = CliMR.recordCount();
    ctx.ui.setProgress(0, total);
    CliMR.first();
    trace.ModoDepuracao(QStringLiteral("13 - Mapa TipoProc recordcount ") + QString::number(total));
    for (; !CliMR.eof(); CliMR.next()) {
      // When the automatic-closing callback is set and returns true, the pass stops and the
      // remaining closings wait.
      if (ctx.executaFechamentoAutomatico && ctx.executaFechamentoAutomatico()) return;
      // Encerrar comes only from mapaImpressora after the ERP refuses a map for lack of fiscal
      // control.
      if (processaFechamento(CliMR, total) == Seguir::Encerrar) return;
      trace.ModoDepuracao(QStringLiteral("27 - Mapa TipoProc "));
    }
  } catch (const std::exception& e) {
    // Anything thrown here ends the pass, including a rethrow from a failed slot read; fim still
    // does the cleanup.
    ctx.recorder.falhaNaProcedure(QStringLiteral("ExecutaFrtRtgMR"), e);
  }
}

MapaResumo::Seguir MapaResumo::processaFechamento(const sql::RecordSet& CliMR, int total) {
  pass::PassContext& ctx = ctx_;
  Fechamento f;
  f.loja = CliMR.field(QStringLiteral("COD_LOJA")).asInteger();
  f.pdv = CliMR.field(QStringLiteral("NUM_PDV")).asInteger();
  f.dia = CliMR.field(QStringLiteral("DTA_LANCAMENTO")).asDateTime();
  f.tb = CliMR.field(QStringLiteral("TB")).asInteger();

  // A rejected register is marked read without a map, so its closing does not come back. If that
  // marking throws, the whole pass ends.
  if (!pass::validaCadastroPDV(ctx, f.dia.date(), f.loja, f.pdv)) {
    marcaLido(f);
    return Seguir::Proximo;
  }
  ctx.debug.ModoDepuracao(QStringLiteral("14 - Mapa TipoProc Client CRO") +
                          CliMR.field(QStringLiteral("NUM_CRO")).asString());
  if (VerificaSAT(ctx, f.pdv, f.loja) && ctx.queries.VerificaNFCE(f.pdv, f.loja))
    return mapaImpressora(CliMR, f, total);
  return mapaSatNfce(f);
}

MapaResumo::Seguir MapaResumo::mapaImpressora(const sql::RecordSet& CliMR, const Fechamento& f, int total) {
  pass::PassContext& ctx = ctx_;
  log::DebugTrace& trace = ctx.debug;
  trace.ModoDepuracao(QStringLiteral("15 - Mapa TipoProc "));
  // Moves the status line and the progress bar to this closing's position out of total.
  const int posicao = CliMR.recNo() + 1;
  ctx.ui.setStatusLine(common::ZerosInteiro(posicao, 3) + QLatin1Char('/') + common::ZerosInteiro(total, 3) +
                       QStringLiteral(". Incluindo Mapa Resumo. ECF: ") + QString::number(f.pdv) +
                       QStringLiteral("..."));
  ctx.ui.setProgress(posicao, total);
  trace.ModoDepuracao(QStringLiteral("16 - Mapa TipoProc "));
  trace.ModoDepuracao(QStringLiteral("17 - Mapa TipoProc "));

  // A map that is already in the ERP is kept, and the closing is only marked read.
  if (ExisteMapa(ctx, f.loja, f.dia.date(), f.pdv)) {
    mapaExistente(f);
    return Seguir::Proximo;
  }

  // The rate and base slots of the closing (CliMRTrib): the first row of ZAN_M06/ZAN_M061.
  std::array<Slot, 10> slots{};
  // Stays false when ZQryMRTrib returns no row. The map is then written with all ten bases and its
  // tax at zero.
  bool temSlots = false;
  try {
    sql::Query ZQryMRTrib = ctx.pos.query(QStringLiteral("ZQryMRTrib"));
    ZQryMRTrib.sql() = TextoZQryMRTrib(ctx.pos.posDbKind);
    ZQryMRTrib.setParam(QStringLiteral("dataproc"), f.dia);
    ZQryMRTrib.setParam(QStringLiteral("Pdv"), QString::number(f.pdv));
    ZQryMRTrib.setParam(QStringLiteral("codloja"), f.loja);
    ZQryMRTrib.open();
    temSlots = !ZQryMRTrib.isEmpty();
    // Only the first row of ZQryMRTrib is read.
    for (size_t k = 0; temSlots && k < slots.size(); ++k) {
      slots[k].aliquota = ZQryMRTrib.field(QStringLiteral("ALIQUOTA_%1").arg(k)).asFloat();
      slots[k].base = ZQryMRTrib.field(QStringLiteral("VAL_BC_%1").arg(k)).asFloat();
    }
  } catch (const std::exception& e) {
    // Recorded under the name CliMRAfterScroll, then rethrown. The pass ends, and this closing and
    // the ones after it stay unread.
    ctx.recorder.falhaNaProcedure(QStringLiteral("CliMRAfterScroll"), e);
    throw;
  }

  // COD_MR is left at 0.
  LinhaMapa m;
  m.COD_LOJA = f.loja;
  m.DTA_LANCAMENTO = f.dia.date();
  m.NUM_PDV = f.pdv;
  m.NUM_REDUCAO_Z = CliMR.field(QStringLiteral("NUM_REDUCAO_Z")).asInteger();
  m.NUM_CUP_INICIAL = CliMR.field(QStringLiteral("NUM_CUP_INICIAL")).asInteger();
  m.NUM_CUP_FINAL = CliMR.field(QStringLiteral("NUM_CUP_FINAL")).asInteger();
  m.VAL_GT_INICIAL = CliMR.field(QStringLiteral("VAL_GT_INICIAL")).asFloat();
  m.VAL_GT_FINAL = CliMR.field(QStringLiteral("VAL_GT_FINAL")).asFloat();
  m.VAL_VENDA_BRUTA = CliMR.field(QStringLiteral("VAL_VENDA_BRUTA")).asFloat();
  m.VAL_DESCONTOS = CliMR.field(QStringLiteral("VAL_DESCONTOS")).asFloat();
  m.VAL_CANCELAMTO = CliMR.field(QStringLiteral("VAL_CANCELAMTO")).asFloat();
  m.VAL_SUBSTITUICAO = CliMR.field(QStringLiteral("VAL_SUBSTITUICAO")).asFloat();
  m.VAL_ISENTO = CliMR.field(QStringLiteral("VAL_ISENTO")).asFloat();
  m.VAL_NAO_TRIBUT = CliMR.field(QStringLiteral("VAL_NAO_TRIBUTADO")).asFloat();
  trace.ModoDepuracao(QStringLiteral("18 - Mapa TipoProc "));
  trace.ModoDepuracao(QStringLiteral("19 - Mapa TipoProc "));

  // Each slot's base goes to the map column of its rate; slots whose rates share a column add
  // up there, and every mapped slot adds its own tax. A lookup that failed (recorded) leaves
  // the closing for the next pass rather than writing a map without that slot.
  double imposto = 0.0;
  std::optional<int> modo;  // the register's rounding, read once per closing
  for (size_t k = 0; temSlots && k < slots.size(); ++k) {
    trace.ModoDepuracao(QStringLiteral("20 - Mapa TipoProc ") + QString::number(k));
    bool falhou = false;
    // One lookup per rate and step: the ten slots of a closing repeat rates (empty slots all
    // read 0), and so do the closings of one pass.
    int coluna = colunasDaAliquota_.value(slots[k].aliquota, kSemConsulta);
    if (coluna == kSemConsulta) {
      coluna = BuscaCodBCMR(ctx, slots[k].aliquota, &falhou);
      if (falhou) return Seguir::Proximo;
      colunasDaAliquota_.insert(slots[k].aliquota, coluna);
    }
    // A rate with no map column drops that slot's base and tax from the map without any record.
    if (coluna < 0) continue;
    if (coluna > 9) {
      // A column the map does not have. An empty slot changes nothing; money in it would be
      // lost from the map, so the closing waits until the tax table is put right.
      if (slots[k].base == 0.0) continue;
      registraUmaVez(
          f, {.loja = f.loja,
              .data = f.dia,
              .pdv = f.pdv,
              .titulo = QStringLiteral("ERRO MAPA RESUMO..."),
              .texto = QStringLiteral("INCLUINDO MAPA RESUMO..."),
              .mensagem = QStringLiteral("A alíquota %1 tem a coluna %2 no mapa resumo (COD_BC_MR de "
                                         "TAB_TRIBUTACAO), que só tem as colunas 0 a 9. O mapa fica pendente "
                                         "até a tributação ser corrigida.")
                              .arg(slots[k].aliquota)
                              .arg(coluna),
              .verificaConexao = false});
      // The closing stays unread, and it is reported once per key.
      return Seguir::Proximo;
    }
    // Slots whose rates map to the same column add up. For example, bases 100 and 50 at 18% and
    // 17%, both mapped to column 1, give VAL_BC_ICMS[1] = 150.
    m.VAL_BC_ICMS[static_cast<size_t>(coluna)] += slots[k].base;
    // The register's rounding mode is read only when at least one slot reaches a valid column. A
    // failed read leaves the closing unwritten and unread.
    if (!modo) {
      modo = VerificaPdvTruncaArredonda(ctx, f.pdv, f.loja, &falhou);
      if (falhou) return Seguir::Proximo;
    }
    // Example: a rate of 18 on a base of 100.555 gives 18.0999. Rounding gives 18.10; truncating
    // gives 18.09.
    imposto += ImpostoDoSlot(slots[k].aliquota, slots[k].base, *modo != 0);
  }
  trace.ModoDepuracao(QStringLiteral("21 - Mapa TipoProc "));
  m.VAL_IMPOSTO = imposto;
  trace.ModoDepuracao(QStringLiteral("22 - Mapa TipoProc "));
  m.NUM_CRO = CliMR.field(QStringLiteral("NUM_CRO")).asInteger();
  trace.ModoDepuracao(QStringLiteral("23 - Mapa TipoProc "));

  try {
    trace.ModoDepuracao(QStringLiteral("24 - Mapa TipoProc CRO") + QString::number(m.NUM_CRO));
    GravaMapa(ctx, m);
    trace.ModoDepuracao(QStringLiteral("25 - Mapa TipoProc "));
  } catch (const std::exception& e) {
    // The ERP transaction is discarded before the error text is classified.
    ctx.erp.discardTransaction();
    const QString mensagem = pass::errorText(e);
    trace.ModoDepuracao(QStringLiteral("26 - Mapa TipoProc ") + mensagem);
    // Only the fiscal-control refusal goes on below; any other write failure is reported once and
    // left for retry.
    if (!RecusaSemControleFiscal(mensagem)) {
      // Not written: the closing stays unread and the next pass tries it again.
      registraUmaVez(f, {.loja = f.loja,
                         .data = f.dia,
                         .pdv = f.pdv,
                         .titulo = QStringLiteral("ERRO MAPA RESUMO..."),
                         .texto = QStringLiteral("INCLUINDO MAPA RESUMO..."),
                         .mensagem = classeEMensagem(e)});
      return Seguir::Proximo;
    }
    // Unlike other failures, this warning is recorded each time, because it does not go through
    // registraUmaVez.
    ctx.recorder.HandleError(
        {.loja = f.loja,
         .data = f.dia,
         .pdv = f.pdv,
         .titulo = QStringLiteral("CONTROLE FISCAL NÃO EXISTE..."),
         .texto = QStringLiteral("INCLUINDO MAPA RESUMO..."),
         .mensagem = QStringLiteral("Não existe controle Fiscal para a loja ") + QString::number(f.loja),
         .tipo = log::kAvisoPulso,
         .verificaConexao = false});
    // The closing is marked read even though no map was written. A failure here is recorded, and
    // the pass still ends.
    try {
      marcaLido(f);
    } catch (const std::exception& e2) {
      ctx.pos.discardTransaction();
      ctx.recorder.HandleError({.loja = f.loja,
                                .data = f.dia,
                                .pdv = f.pdv,
                                .titulo = QStringLiteral("ERRO MAPA RESUMO"),
                                .texto = QStringLiteral("1 - ATUALIZANDO TABELA NO ZANTHUS..."),
                                .mensagem = classeEMensagem(e2)});
    }
    // The remaining closings wait for the next pass.
    return Seguir::Encerrar;
  }

  // The map is committed at this point, so a failure to mark the closing read only delays the
  // marking.
  try {
    marcaLido(f);
  } catch (const std::exception& e) {
    // The map is in the ERP: the next pass finds it and marks the closing read then.
    ctx.pos.discardTransaction();
    ctx.recorder.HandleError({.loja = f.loja,
                              .data = f.dia,
                              .pdv = f.pdv,
                              .titulo = QStringLiteral("ExecutaFrtRtgMR"),
                              .texto = QStringLiteral("Erro ao marcar MR como processado no banco do frente"),
                              .mensagem = pass::errorText(e)});
  }
  return Seguir::Proximo;
}

MapaResumo::Seguir MapaResumo::mapaSatNfce(const Fechamento& f) {
  pass::PassContext& ctx = ctx_;
  log::DebugTrace& trace = ctx.debug;
  try {
    trace.ModoDepuracao(QStringLiteral("26 -SAT Mapa TipoProc "));
    sql::Query ZQryQuantNlido = ctx.pos.query(QStringLiteral("ZQryQuantNlido"));
    ZQryQuantNlido.sql() = TextoZQryQuantNlido();
    ZQryQuantNlido.setParam(QStringLiteral("PDATA"), f.dia);
    ZQryQuantNlido.setParam(QStringLiteral("PPDV"), f.pdv);
    ZQryQuantNlido.setParam(QStringLiteral("PLOJA"), f.loja);
    ZQryQuantNlido.open();
    trace.ModoDepuracao(QStringLiteral("27 -SAT Mapa TipoProc "));
    // The day's documents are complete only when every coupon of the day was read.
    if (ZQryQuantNlido.field(QStringLiteral("QUANT")).asInteger() > 0) return Seguir::Proximo;
    trace.ModoDepuracao(QStringLiteral("28 -SAT Mapa TipoProc "));
    trace.ModoDepuracao(QStringLiteral("29 -SAT Mapa TipoProc "));
    if (ExisteMapa(ctx, f.loja, f.dia.date(), f.pdv)) {
      mapaExistente(f);
      return Seguir::Proximo;
    }
    // Failures are reported only for a closing not already in falhasRegistradas_.
    // ExecutaFrtRtgMR_SAT then records its own failure, and Falhou adds the key, so later passes
    // stay silent.
    const ResultadoMapa resultado =
        ExecutaFrtRtgMR_SAT(ctx, f.dia, f.pdv, f.loja, !falhasRegistradas_.contains(f.chave()));
    trace.ModoDepuracao(QStringLiteral("30 -SAT Mapa TipoProc "));
    if (resultado == ResultadoMapa::Falhou) {
      falhasRegistradas_.insert(f.chave());
      return Seguir::Proximo;
    }
    // Reached for both Gravado and SemControleFiscal. Unlike the printer path, a refusal here does
    // not end the pass.
    marcaLido(f);
  } catch (const std::exception& e) {
    // Any throw, including one from marcaLido, discards the POS transaction and is reported once
    // per closing.
    ctx.pos.discardTransaction();
    trace.ModoDepuracao(QStringLiteral("31 -SAT Mapa TipoProc ") + pass::errorText(e));
    registraUmaVez(f, {.loja = f.loja,
                       .data = f.dia,
                       .pdv = f.pdv,
                       .titulo = QStringLiteral("ERRO MAPA RESUMO..."),
                       .texto = QStringLiteral("INCLUINDO MAPA RESUMO..."),
                       .mensagem = classeEMensagem(e)});
  }
  return Seguir::Proximo;
}

void MapaResumo::marcaLido(const Fechamento& f) {
  // tb 2 uses the ZAN_M051 statement name, and the text comes from TextoZQryUpdFrtRtgMR(tb).
  sql::Query marca = ctx_.pos.query(f.tb == 2 ? QStringLiteral("ZQryUpdFrtRtgMR_ZAN_M051")
                                              : QStringLiteral("ZQryUpdFrtRtgMR"));
  marca.sql() = TextoZQryUpdFrtRtgMR(f.tb);
  marca.setParam(QStringLiteral("Pdv"), f.pdv);
  marca.setParam(QStringLiteral("DataProc"), f.dia);
  marca.setParam(QStringLiteral("codloja"), f.loja);
  // commit is reached only when execSql succeeds. When it throws, the callers discard the POS
  // transaction.
  sql::WriteScope escrita = ctx_.pos.writeScope();
  marca.execSql();
  escrita.commit();
}

void MapaResumo::mapaExistente(const Fechamento& f) {
  // This warning is recorded every time a map is found. A throw from marcaLido propagates to the
  // caller.
  ctx_.recorder.HandleError(
      {.loja = f.loja,
       .data = f.dia,
       .pdv = f.pdv,
       .titulo = QStringLiteral("MAPA RESUMO JÁ EXISTE..."),
       .texto = QStringLiteral("INCLUINDO MAPA RESUMO..."),
       .mensagem = QStringLiteral("O mapa resumo da loja %1, PDV %2 já existe no Nortica e foi mantido; o "
                                  "fechamento do frente foi marcado como lido.")
                       .arg(f.loja)
                       .arg(f.pdv),
       .tipo = log::kAvisoPulso,
       .verificaConexao = false});
  marcaLido(f);
}

// Uses the same keys that mapaSatNfce adds for SAT failures, and nothing here clears them, so they
// last as long as the object.
void MapaResumo::registraUmaVez(const Fechamento& f, const log::Occurrence& o) {
  if (falhasRegistradas_.contains(f.chave())) return;
  falhasRegistradas_.insert(f.chave());
  ctx_.recorder.HandleError(o);
}

}  // namespace pulso::posting
