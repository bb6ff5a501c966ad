#include "road/integration_pass.h"

#include <thread>

#include "common/dates.h"
#include "common/operator_ui.h"
#include "common/system.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/connection_guard.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/coupon_cursor.h"
#include "pass/coupon_gates.h"
#include "pass/error_text.h"
#include "pass/held_coupons.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "pass/pos_sql_coupon.h"
#include "pass/processed_flags.h"
#include "pass/sale_log.h"
#include "posting/cancellation/correspondent_cancellation.h"
#include "posting/cancellation/coupon_cancellation.h"
#include "posting/cancellation/sale_reversal.h"
#include "posting/exchange/tender_exchange.h"
#include "posting/finance/account_receipts.h"
#include "posting/finance/coupon_tender_records.h"
#include "posting/finance/daily_receivable_marks.h"
#include "posting/finance/financial_dispatch.h"
#include "posting/returns/returns.h"
#include "posting/sales/coupon_balance.h"
#include "posting/sales/fiscal_register.h"
#include "posting/sales/item_posting.h"
#include "posting/sales/order_commissions.h"

namespace pulso::road {

using pass::AtualizaFlagCupom;
using pass::BloqueiaFech;
using pass::BloqueiaFechMensal;
using pass::errorClassName;
using pass::errorText;
using pass::validaCadastroPDV;
using pass::VerificaTabLogVenda;

namespace {

constexpr int kFuncaoCancelamento = 147;
constexpr int kFuncaoTroca = 148;

// The order of a cancelled coupon goes back to status 0 (the PDV order area's step).
void retornaPedidoCancelado(pass::PassContext& ctx, int loja, int pdv, int cupom, const QDate& data) {
  posting::AtualizaStatusPedido(ctx, 0, loja, pdv, cupom, data);
}

// The commission of a cancelled coupon's order is reversed (the PDV order area's step).
void estornaComissaoCancelada(pass::PassContext& ctx, int loja, int pdv, int cupom, const QDateTime& data) {
  posting::ProcessaComissaoPedidoPDV(ctx, loja, pdv, cupom, data, 3);
}

template <typename F>
class AoSair {
 public:
  explicit AoSair(F f) : f_(std::move(f)) {}
  ~AoSair() { f_(); }
  AoSair(const AoSair&) = delete;
  AoSair& operator=(const AoSair&) = delete;

 private:
  F f_;
};

}  // namespace

IntegrationPass::IntegrationPass(PassContext& ctx, CouponCursor& cursor, DayOpeningGate& dayOpening,
                                 pass::CuponsRetidos& retidos, std::atomic<bool>& passRunning)
    : ProcessaItens([](PassContext& c) { posting::ProcessaItens(c); }),
      existeTabSeqCupom([](PassContext& c) { return posting::existeTabSeqCupom(c); }),
      mapaResumo(ctx),
      chaveNFCe(ctx),
      cancelaNFCe(ctx),
      analiseCriticas(ctx),
      ctx_(ctx),
      cursor_(cursor),
      dayOpening_(dayOpening),
      retidos_(retidos),
      passRunning_(passRunning) {}

void IntegrationPass::ExecutaFrenteRetaguarda() {
  resumo_ = {};
  if (!ctx_.online) return;
  passRunning_ = true;
  AoSair limpa([this] { passRunning_ = false; });
  ctx_.debug.ModoDepuracao(QStringLiteral("Antes ExecutaFrenteRetag"));
  try {
    ExecutaFrenteRetag(QDateTime::currentDateTime(), 0);
  } catch (const std::exception& e) {
    ctx_.debug.ModoDepuracao(QStringLiteral("Erro ExecutaFrenteRetag") + errorText(e) +
                             QStringLiteral("SQL : ") + ctx_.queries.ZQryCupom.text());
  }
  ctx_.debug.ModoDepuracao(QStringLiteral("Depois ExecutaFrenteRetag"));
}

void IntegrationPass::ExecutaFrenteRetag(const QDateTime& /*DataProc*/, int TipoProc) {
  ctx_.debug.ModoDepuracao(QStringLiteral("Inicio ExecutaFrenteRetag"));
  ctx_.ui.processEvents();
  ctx_.ui.setProgress(0, 0);
  lastBlockedDay_ = QDate();
  resumo_ = {};
  // 2. The posting context starts each pass from the entity cache's current row, which the
  // row-by-row filling at start-up left on the last entity.
  {
    const sql::RecordSet& entidades = ctx_.erp.entityCache;
    const int coluna = entidades.columnIndex(QStringLiteral("NUM_TIPO"));
    ctx_.financial.tenderKind =
        entidades.isEmpty() || coluna < 0 ? 0 : entidades.value(entidades.recordCount() - 1, coluna).toInt();
    ctx_.financial.treasurySource = -1;
  }

  bool completa = true;
  {
    AoSair fim([this] { fimDaPassagem(); });
    ctx_.debug.ModoDepuracao(QStringLiteral("Antes Setsql"));
    ctx_.queries.SetSQL();
    ctx_.debug.ModoDepuracao(QStringLiteral("Depois Setsql"));

    if (!ctx_.erp.connected() || !ctx_.pos.connected()) {
      // Nothing can be read; the follow-ups record their own failures.
    } else {
      try {
        if (atualizaDataLog) atualizaDataLog();
        // Nothing may go into a daily sum, nor come out of one, without its per-coupon marks:
        // an ERP database where their table can be neither found nor created posts no coupon.
        posting::GaranteMarcasSintetico(ctx_);
        reprocessoAutomatico.executaReprocessosDiarios(ctx_);

        cursor_.fecha();
        // The coupons this run held wait for the next start or the operator, out of the batch.
        cursor_.pular = retidos_.pulaNestaExecucao();
        ctx_.debug.ModoDepuracao(QStringLiteral("Antes Open CliCupom"));
        cursor_.abre(0);
        ctx_.debug.ModoDepuracao(QStringLiteral("Depois Open CliCupom") + ctx_.queries.ZQryCupom.text());
        resumo_.lote = ctx_.queries.CliCupom().recordCount();
        resumo_.limite = pass::couponBatchLimit(ctx_.queries.variant());

        if (!ctx_.queries.CliCupom().isEmpty()) {
          ctx_.ui.setProgress(0, ctx_.queries.CliCupom().recordCount());
          cursor_.first();
          if (!cnpjLojaCodigo1.isEmpty() && !ctx_.queries.CliCupom().eof()) {
            const sql::RecordSet& lojas = ctx_.erp.CliLoja();
            if (!lojas.isEmpty() &&
                common::SomenteNumeros(lojas.field(QStringLiteral("NUM_CGC")).asString()) ==
                    cnpjLojaCodigo1) {
              ctx_.queries.CliCupom().setValue(QStringLiteral("CodLoja"), 1);
              ctx_.cupom.loja = 1;
            }
          }
          completa = percorreCupons();
        }

        if (completa) {
          cursor_.reabreCorresBancario();
          sql::RecordSet& corres = ctx_.queries.CliBuscaCorresBancario();
          for (corres.first(); !corres.eof(); corres.next()) posting::ProcessaCancCorresBancario(ctx_);
        }
      } catch (const std::exception& e) {
        ctx_.debug.ModoDepuracao(QStringLiteral("ExecutaFrenteRetag, Erro na leitura dos cupons: ") +
                                 errorText(e));
        ctx_.recorder.registraFalha(QStringLiteral("executaFrenteRetag"),
                                    QStringLiteral("Erro na leitura dos cupons"), e);
      }
      if (completa) {
        if (!ctx_.online) {
          completa = false;
        } else {
          common::LiberaMemoria(&ctx_.ui);
        }
      }
    }
  }
  resumo_.completa = completa;
  if (completa) seguimentos(TipoProc);
}

bool IntegrationPass::percorreCupons() {
  int tentativas = 0;
  while (!cursor_.eof()) {
    Resultado resultado = Resultado::Pulado;
    bool desistiu = false;
    try {
      const pass::CouponKey chave = ctx_.cupom;
      resultado = processaCupom();
      if (resultado == Resultado::Postado || resultado == Resultado::Pulado) retiraDosRetidos(chave);
    } catch (const std::exception& e) {
      if (ctx_.erp.erpDbKind == sql::DbKind::Oracle && ctx_.erp.inTransaction()) ctx_.erp.rollback();
      const pass::CouponKey& c = ctx_.cupom;
      ctx_.recorder.HandleError({.loja = c.loja,
                                 .data = c.dataProc,
                                 .pdv = c.pdv,
                                 .cupom = c.cupom,
                                 .titulo = errorClassName(e),
                                 .texto = QStringLiteral("ExecutaFrenteRetag : ") + ctx_.stepLabel,
                                 .mensagem = errorText(e)});
      // Every failure counts, a lost connection included: the recorder has waited for it to
      // come back, so a coupon that failed for that alone gets its next try, and a cause the
      // reconnection does not cure cannot hold the pass on one coupon.
      if (++tentativas < maxTentativasCupom) {
        if (pausaEntreTentativas.count() > 0) std::this_thread::sleep_for(pausaEntreTentativas);
        continue;  // the same coupon again, from the shutdown check on
      }
      desisteDoCupom(tentativas, errorText(e));
      resultado = Resultado::Postado;  // a coupon that was worked on: the switch is read below
      desistiu = true;
    }
    tentativas = 0;
    if ((resultado == Resultado::Postado && !desistiu) || resultado == Resultado::Pulado) ++resumo_.avancados;
    if (resultado == Resultado::Encerrar) return false;
    if (resultado == Resultado::Postado && !ctx_.online) {
      // The cursor leaves this coupon here: a reconnection during it still takes it back.
      cursor_.CliCupomBeforeScroll();
      return true;
    }
    cursor_.next();
  }
  return true;
}

void IntegrationPass::desisteDoCupom(int tentativas, const QString& ultimoErro) {
  const pass::CouponKey c = ctx_.cupom;
  // Whatever part of it reached the ERP comes out again and the coupon is left unread, so
  // that it is posted whole and once later. Read, it would never come back half-posted.
  // This take-back also covers a reconnection during the coupon's tries.
  ctx_.guard.reconnecting = false;
  cursor_.retomaCupom();
  // Held: the next passes of this run go past it, so that a coupon that cannot be posted
  // neither spends every pass on its tries nor fills the batch.
  bool novo = true;
  try {
    novo = retidos_.retem(c, ultimoErro);
  } catch (const std::exception& e) {
    falhaNaListaDeRetidos(c, QStringLiteral("retem"), e);
  }
  if (!novo) return;  // warned when it was first held
  ctx_.recorder.HandleError({.loja = c.loja,
                             .data = c.dataProc,
                             .pdv = c.pdv,
                             .cupom = c.cupom,
                             .titulo = QStringLiteral("Cupom retido"),
                             .texto = QStringLiteral("Cupom não processado após ") +
                                      QString::number(tentativas) +
                                      QStringLiteral(" tentativas; fica retido, sem leitura, até o próximo "
                                                     "início do programa ou até ser liberado em \"Cupons "
                                                     "retidos\"."),
                             .mensagem = ultimoErro,
                             .tipo = log::kAvisoPulso,
                             .verificaConexao = false});
}

void IntegrationPass::retiraDosRetidos(const pass::CouponKey& c) {
  try {
    retidos_.retira(c);
  } catch (const std::exception& e) {
    // The coupon is read; the list only keeps showing it until the next removal works.
    falhaNaListaDeRetidos(c, QStringLiteral("retira"), e);
  }
}

void IntegrationPass::falhaNaListaDeRetidos(const pass::CouponKey& c, const QString& rotina,
                                            const std::exception& e) {
  ctx_.recorder.HandleError({.loja = c.loja,
                             .data = c.dataProc,
                             .pdv = c.pdv,
                             .cupom = c.cupom,
                             .titulo = QStringLiteral("Cupom retido"),
                             .texto = QStringLiteral("Erro na procedure CuponsRetidos.") + rotina,
                             .mensagem = QStringLiteral("Erro: ") + errorText(e)});
}

void IntegrationPass::verificaFalhas(const QString& passo) {
  if (ctx_.recorder.falhasDoCupom() == 0) return;
  // A step that records its own failure under its name already says where it failed.
  const QString& falha = ctx_.recorder.primeiraFalhaDoCupom();
  const QString prefixo = passo + QStringLiteral(": ");
  throw sql::DbError(falha.startsWith(prefixo) ? falha : prefixo + falha);
}

void IntegrationPass::avisoBloqueio(const QString& titulo, const QString& texto) {
  const pass::CouponKey& c = ctx_.cupom;
  ctx_.recorder.HandleError({.loja = c.loja,
                             .data = c.dataProc,
                             .pdv = c.pdv,
                             .cupom = c.cupom,
                             .titulo = titulo,
                             .texto = texto,
                             .tipo = log::kAvisoPulso,
                             .verificaConexao = false});
}

IntegrationPass::Resultado IntegrationPass::processaCupom() {
  sql::RecordSet& c = ctx_.queries.CliCupom();
  // 11. The automatic shutdown ends the pass before the coupon.
  if (ctx_.executaFechamentoAutomatico && ctx_.executaFechamentoAutomatico()) return Resultado::Encerrar;

  const QDateTime dataProc = ctx_.cupom.dataProc;
  const int loja = ctx_.cupom.loja;
  const int pdv = ctx_.cupom.pdv;
  const int cupom = ctx_.cupom.cupom;
  const int funcao = c.field(QStringLiteral("Num_funcao")).asInteger();

  // 12. Day opening: a coupon dated after the last opening waits, unread.
  if (!dayOpening_.ValidaIniciodeDia()) {
    const QString ultimo = dayOpening_.ultimoInicioDia();
    const auto abertura = common::parseShortDateTime(ultimo);
    if (abertura && abertura->date() < dataProc.date()) {
      if (dataProc.date() != lastBlockedDay_) {
        lastBlockedDay_ = dataProc.date();
        ctx_.recorder.HandleError(
            {.data = dataProc,
             .titulo = QStringLiteral("Início de dia"),
             .texto = QStringLiteral("Registro Bloqueado. Inicio de dia não realizado na data do movimento. "
                                     "Data do último início de dia: ") +
                      ultimo,
             .tipo = log::kAvisoPulso,
             .verificaConexao = false});
      }
      return Resultado::Aguarda;
    }
  }
  // 13. PDV registration.
  if (!validaCadastroPDV(ctx_, dataProc.date(), loja, pdv)) {
    AtualizaFlagCupom(ctx_, 1);
    return Resultado::Pulado;
  }
  // 14. Stock closing.
  if (BloqueiaFech(ctx_, 0, loja, dataProc)) {
    avisoBloqueio(
        QStringLiteral("Fechamento de estoque."),
        QStringLiteral("Registro Bloqueado. Data da venda anterior ao último Fechamento de Estoque."));
    ctx_.debug.ModoDepuracao(QStringLiteral("5"));
    AtualizaFlagCupom(ctx_, 1);
    return Resultado::Pulado;
  }
  // 15. Monthly financial closing.
  if (BloqueiaFechMensal(ctx_, 2, loja, common::UltimoDiaMes(dataProc).date())) {
    avisoBloqueio(
        QStringLiteral("Fechamento financeiro."),
        QStringLiteral("Registro Bloqueado. Data da venda anterior ao último Fechamento Financeiro."));
    ctx_.debug.ModoDepuracao(QStringLiteral("51"));
    AtualizaFlagCupom(ctx_, 1);
    return Resultado::Pulado;
  }
  ctx_.debug.ModoDepuracao(QStringLiteral("Inicio While CliCupom"));

  // From here on, what a step records as a failure fails the coupon; occurrences with no
  // coupon of their own name this one.
  ctx_.recorder.iniciaCupom(loja, pdv, cupom);
  AoSair fimDoCupom([this] { ctx_.recorder.terminaCupom(); });
  return postaCupom(funcao);
}

IntegrationPass::Resultado IntegrationPass::postaCupom(int funcao) {
  sql::RecordSet& c = ctx_.queries.CliCupom();
  const QDateTime dataProc = ctx_.cupom.dataProc;
  const int loja = ctx_.cupom.loja;
  const int pdv = ctx_.cupom.pdv;
  const int cupom = ctx_.cupom.cupom;

  // A coupon whose items or tenders could not be read is not posted: it would be marked read
  // with that part missing for good. Read again here, since every try of the coupon comes
  // back to this point; still failing, the coupon fails like any step.
  ctx_.stepLabel = QStringLiteral("CliCupomAfterScroll");
  cursor_.garanteDetalhes();

  // 17. The ERP's Oracle triggers tell on-line postings apart by this context value.
  if (ctx_.erp.erpDbKind == sql::DbKind::Oracle) {
    sql::Query contexto = ctx_.erp.query(QStringLiteral("QryContextoOnline"));
    contexto.setSql(QStringLiteral("begin SET_USUARIO.set_value_in_context('ONLINE'); end;"));
    sql::WriteScope escrita = ctx_.erp.writeScope();
    contexto.execSql();
    escrita.commit();
  }

  // A cancellation whose sale is not in the ERP yet would cancel nothing, and the sale would
  // later be posted as valid: it waits for it, unread, and counts as no progress.
  if (funcao == kFuncaoCancelamento &&
      posting::CancelamentoAguardaCupom(ctx_, loja, pdv, dataProc, cupom,
                                        c.field(QStringLiteral("COD_CUPOM_CANCELADO_SAT")).asInteger(),
                                        cancelamentosAvisados_))
    return Resultado::Aguarda;

  // 18. Tender records.
  // The exchange statements have SQL Server and Firebird forms only: an Oracle POS takes the
  // ordinary tender path for an exchange coupon.
  if (funcao == kFuncaoTroca &&
      (ctx_.pos.posDbKind == sql::DbKind::SqlServer || ctx_.pos.posDbKind == sql::DbKind::Firebird)) {
    // An exchange whose original is not in the ERP yet waits for it, unread; like a waiting
    // cancellation it is no progress, or a full batch of waiting coupons would be read again
    // at once, over and over.
    if (posting::ProcessaTrocaCupom(ctx_) == posting::ResultadoTroca::AguardaOriginal)
      return Resultado::Aguarda;
  } else {
    ctx_.debug.ModoDepuracao(QStringLiteral("ProcessaCupomFinalizadora"));
    posting::ProcessaCupomFinalizadora(ctx_, ctx_.financial);
    ctx_.debug.ModoDepuracao(QStringLiteral("ProcessaCupomFinalizadoraNF"));
    posting::ProcessaCupomFinalizadoraNF(ctx_, ctx_.financial);
  }
  verificaFalhas(QStringLiteral("ProcessaCupomFinalizadora"));

  // 19.
  ctx_.ui.setProgress(c.recNo() + 1, c.recordCount());
  ctx_.ui.processEvents();

  // 20. Already in the fiscal document register: read, nothing posted.
  if (existeTabSeqCupom(ctx_)) {
    AtualizaFlagCupom(ctx_, 1);
    return Resultado::Pulado;
  }

  // 21.
  ctx_.debug.ModoDepuracao(QStringLiteral("1-VerificaTabLogVenda"));
  VerificaTabLogVenda(ctx_);
  ctx_.debug.ModoDepuracao(QStringLiteral("2-VerificaTabLogVenda"));
  verificaFalhas(QStringLiteral("VerificaTabLogVenda"));

  // 22.
  posting::ProcessaCuponsNaoFiscais(ctx_, ctx_.financial);
  verificaFalhas(QStringLiteral("ProcessaCuponsNaoFiscais"));

  // 23.
  ctx_.debug.ModoDepuracao(QStringLiteral("ProcessaItens"));
  ProcessaItens(ctx_);
  ctx_.debug.ModoDepuracao(QStringLiteral("Fim ProcessaItens"));
  verificaFalhas(QStringLiteral("ProcessaItens"));

  // 24. Cancellation, or the financial posting.
  int cancelar = 0;
  if (funcao == kFuncaoCancelamento) {
    const QString chave = c.field(QStringLiteral("CHAVE_NFE")).asString();
    const int numNota = c.field(QStringLiteral("NUMNOTA")).asInteger();
    const int cancelado = c.field(QStringLiteral("COD_CUPOM_CANCELADO_SAT")).asInteger();
    ctx_.debug.ModoDepuracao(QStringLiteral("ProcessaCancelamentoAnt : Cupom :") + QString::number(cupom) +
                             QStringLiteral(" DMTabKW.CliCupomCHAVE_NFE.asstring ") + chave +
                             QStringLiteral(" ") + QString::number(numNota));
    // A cancellation not written leaves the cancellation coupon unread: it fails like any step.
    cancelar = posting::CupomCancelado(ctx_, loja, pdv, dataProc.date(), cupom, cancelado);
    if (cancelar > 0 &&
        !posting::ProcessaCancelamentoAnt(ctx_, cupom, cancelar, pdv, loja, dataProc.date(), chave,
                                          QString::number(numNota), retornaPedidoCancelado)) {
      throw sql::DbError(QStringLiteral("Cancelamento do cupom ") + QString::number(cancelar) +
                         QStringLiteral(" não gravado"));
    }
  } else {
    ctx_.debug.ModoDepuracao(QStringLiteral("PR_ValidaSequencialFinanceiro"));
    posting::PR_ValidaSequencialFinanceiro(ctx_, dataProc.date(), loja, pdv, cupom);
    ctx_.debug.ModoDepuracao(QStringLiteral("ProcessaFinanceiro"));
    posting::ProcessaFinanceiro(ctx_, ctx_.financial);
  }
  verificaFalhas(funcao == kFuncaoCancelamento ? QStringLiteral("ProcessaCancelamentoAnt")
                                               : QStringLiteral("ProcessaFinanceiro"));

  // 25 to 27. The order a cancellation reverses is the cancelled coupon's: a cancellation
  // coupon never settles an order of its own.
  posting::AtualizaStatusPedido(ctx_, 2, loja, pdv, cupom, dataProc.date());
  if (funcao == kFuncaoCancelamento) {
    if (cancelar > 0) posting::ProcessaComissaoPedidoPDV(ctx_, loja, pdv, cancelar, dataProc, 3);
  } else {
    posting::ProcessaComissaoPedidoPDV(ctx_, loja, pdv, cupom, dataProc, 2);
  }
  posting::ProcessaDevolucao(ctx_);

  verificaFalhas(QStringLiteral("ProcessaDevolucao"));
  if (funcao != kFuncaoCancelamento && funcao != kFuncaoTroca) {
    try {
      posting::ConfereTotaisDoCupom(ctx_);
    } catch (const std::exception& e) {
      // A check that could not be made takes nothing from the coupon.
      ctx_.recorder.HandleError({.titulo = QStringLiteral("ConfereTotaisDoCupom"),
                                 .texto = QStringLiteral("Erro na procedure ConfereTotaisDoCupom"),
                                 .mensagem = QStringLiteral("Erro: ") + errorText(e),
                                 .superada = true});
    }
  }

  // 29 before 28: a run cut between the two leaves the coupon registered and unread, which the
  // next pass's already-posted gate only marks read. The other way round it would be read and
  // unregistered, and nothing would ever see it again.
  ctx_.stepLabel = QStringLiteral("INSERINDO CUPONS JÁ PROCESSADOS!");
  if (funcao != kFuncaoTroca) {
    const QString pis = c.field(QStringLiteral("VAL_PIS")).asString();
    const QString cofins = c.field(QStringLiteral("VAL_COFINS")).asString();
    posting::InsereTabSeqCupom(
        ctx_, loja, pdv, cupom, c.field(QStringLiteral("NUMNOTA")).asInteger(), dataProc,
        funcao == kFuncaoCancelamento ? QStringLiteral("S") : QStringLiteral("N"), ctx_.versaoExe,
        c.field(QStringLiteral("SERIESAT")).asString(), c.field(QStringLiteral("CHAVE_NFE")).asString(),
        pis.isEmpty() ? QStringLiteral("0,00") : pis, cofins.isEmpty() ? QStringLiteral("0,00") : cofins);
    verificaFalhas(QStringLiteral("InsereTabSeqCupom"));
  }

  // A read mark the POS refuses leaves a registered coupon unread: the next pass only marks it.
  ctx_.stepLabel = QStringLiteral("MARCANDO FLAG P/ CUPOM JÁ LIDO!");
  AtualizaFlagCupom(ctx_, 1);
  return Resultado::Postado;
}

void IntegrationPass::fimDaPassagem() {
  ctx_.ui.setStatusLine(QString());
  ctx_.ui.setProgress(0, 0);
  common::LiberaMemoria(&ctx_.ui);
  try {
    if (ctx_.erp.erpDbKind == sql::DbKind::Oracle && ctx_.erp.inTransaction()) ctx_.erp.rollback();
  } catch (const std::exception&) {
    // A connection that went away took its transaction with it.
  }
}

void IntegrationPass::seguimentos(int TipoProc) {
  ctx_.debug.ModoDepuracao(QStringLiteral("1 - Mapa TipoProc ") + QString::number(TipoProc));
  ctx_.debug.ModoDepuracao(QStringLiteral("2 - Mapa TipoProc "));
  mapaResumo.ExecutaFrtRtgMR();
  ctx_.debug.ModoDepuracao(QStringLiteral("211 - Mapa TipoProc "));
  if (!ctx_.queries.VerificaNFCE(0, 0)) {
    chaveNFCe.PR_AtualizaChaveNFCe(false);
    cancelaNFCe.PR_CancelaCupomNFCe(retornaPedidoCancelado, estornaComissaoCancelada);
  }
  ctx_.debug.ModoDepuracao(QStringLiteral("27 - Análise de críticas"));
  analiseCriticas.envioAnaliseCriticas();
  ctx_.debug.ModoDepuracao(QStringLiteral("28 - Reprocessos agendados de cupom"));
  if (atualizaVerificacao) atualizaVerificacao();
}

}  // namespace pulso::road
