/*
 * Builds the texts of the operational log entries for reprocessing and maintenance runs, and
 * writes one entry through the recorder. The entry's user, text and type come from a thread-local
 * flag first, then from the tab named in OrigemLogReproc. While a MarcadorReparoAutomatico is
 * alive on the thread, that flag is set. With no flag and no tab, nothing is written. Write errors
 * are handed to HandleError and are not passed on.
 */
#include "posting/reprocessing/reprocess_log.h"

#include <QDateTime>

#include "common/dates.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "posting/reprocessing/reprocess_request.h"

namespace pulso::posting {

namespace {

// Each thread has its own copy. It is a plain flag, not a count, so whichever marker is destroyed
// first resets it to false.
thread_local bool marcadorAutomatico = false;

QString simNao(bool valor) { return valor ? QStringLiteral("Sim") : QStringLiteral("Não"); }

constexpr int kTipoLogReprocesso = 4;
constexpr int kTipoLogManutencao = 5;
// The entry names this machine and the store given: an operator's run from the command line
// has no instance row of its own for the store.
constexpr int kIndiceEstaMaquina = 1;

}  // namespace

MarcadorReparoAutomatico::MarcadorReparoAutomatico() { marcadorAutomatico = true; }
MarcadorReparoAutomatico::~MarcadorReparoAutomatico() { marcadorAutomatico = false; }
bool MarcadorReparoAutomatico::ativo() { return marcadorAutomatico; }

QString nomeTipoNoLog(const ReprocessRequest& request) {
  // An empty request (no kind checked) is logged as "Nenhum", the same text used for a value
  // outside the enumerators.
  if (!request.tipo) return QStringLiteral("Nenhum");
  switch (*request.tipo) {
    case TipoReprocesso::MapaResumo:
      return QStringLiteral("Mapa Resumo");
    case TipoReprocesso::Recarga:
      return QStringLiteral("Recarga");
    case TipoReprocesso::Abertura:
      return QStringLiteral("Abertura");
    case TipoReprocesso::TotalPorEcf:
      return QStringLiteral("Total por ECF");
    case TipoReprocesso::Total:
      return QStringLiteral("Total");
    case TipoReprocesso::CuponsNaoSubiram:
      return QStringLiteral("Cupons que não subiram");
    case TipoReprocesso::Cupom:
      return QStringLiteral("Cupom");
  }
  return QStringLiteral("Nenhum");
}

// Dates go through formatShortDate and the two flags become "Sim"/"Não". For example, deletaMapa
// true and deletaFinanceiro false end in "| Deleta Mapa: Sim | Deleta Financeiro: Não".
QString descricaoLogReprocesso(const ReprocessRequest& request) {
  return QStringLiteral("Período: ") + common::formatShortDate(request.inicio) + QStringLiteral(" a ") +
         common::formatShortDate(request.fim) + QStringLiteral(" | Tipo de Reprocessamento: ") +
         nomeTipoNoLog(request) + QStringLiteral(" | Deleta Mapa: ") + simNao(request.deletaMapa) +
         QStringLiteral(" | Deleta Financeiro: ") + simNao(request.deletaFinanceiro);
}

QString descricaoLogManutencao(const QDate& dia, const QString& tipoManutencao) {
  return QStringLiteral("Data Informada: ") + common::formatShortDate(dia) +
         QStringLiteral(" | Tipo de Manutenção: ") + tipoManutencao;
}

void PR_InsereLogReproc(pass::PassContext& ctx, const QString& pDescricao, int pPDV, int pLoja,
                        const OrigemLogReproc& origem) {
  try {
    QString usuario;
    QString texto;
    int tipo = 0;
    // The automatic marker wins over any tab. Only that branch writes pDescricao; the tab branches
    // write origem.descricao and ignore pDescricao.
    if (MarcadorReparoAutomatico::ativo()) {
      usuario = QStringLiteral("Reprocessamento automático");
      texto = pDescricao;
      tipo = kTipoLogReprocesso;
    } else if (origem.aba == AbaProcessos::Reprocessamento) {
      usuario = QStringLiteral("Reprocessamento");
      texto = origem.descricao;
      tipo = kTipoLogReprocesso;
    } else if (origem.aba == AbaProcessos::Manutencao) {
      usuario = QStringLiteral("Manutenção");
      texto = origem.descricao;
      tipo = kTipoLogManutencao;
    } else {
      // No marker and tab Nenhuma: no entry at all.
      return;
    }
    // The entry is dated today, not with the request's period.
    ctx.recorder.registraLogOnline(pLoja, kIndiceEstaMaquina, tipo, pPDV, usuario, texto,
                                   QDate::currentDate());
  } catch (const std::exception& e) {
    // Only std::exception is caught. It is recorded against the store and swallowed, so callers
    // never see a logging failure.
    ctx.recorder.HandleError({.loja = pLoja,
                              .titulo = QStringLiteral("1- Erro Rotina de Log PR_InsereLogReproc."),
                              .mensagem = QStringLiteral("1- Erro : ") + pass::errorText(e)});
  }
}

}  // namespace pulso::posting
