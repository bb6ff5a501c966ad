#pragma once

#include <QDate>
#include <QString>

#include "posting/reprocessing/reprocess_request.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

class ReprocessoAutomatico;

// Undoes in the ERP what was posted for a store's period (a kind at a time) and marks the POS
// movement unread, so that the next passes post it again; it posts nothing itself. The
// preconditions (off-line, a kind, store and day, closings, checked maps and treasuries, the
// confirmations) refuse before anything is changed. A day, register or coupon whose reversal
// failed keeps its POS flags: reading it again would post it on top of what is still there.
// Progress and problems go to hooks.logLine; boxes go to the operator interface.
ReprocessOutcome executaReprocesso(pass::PassContext& ctx, const ReprocessRequest& request,
                                   const ReprocessHooks& hooks, ReprocessoAutomatico& automatico);

// Whether the store's map of the register and day is checked; false on failure (recorded).
bool verificaMapaConferido(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPDV);

// The operator's texts a run shows.
inline constexpr const char* kTextoConcluido = "Processo Concluído com Sucesso.";
inline constexpr const char* kTextoConcluidoComErros =
    "Processo concluído com erros. Verifique o LOG de reprocessamento.";
inline constexpr const char* kCaptionPulso = "iNortica PULSO";

}  // namespace pulso::posting
