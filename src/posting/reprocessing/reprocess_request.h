#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "pass/coupon_key.h"

namespace pulso::posting {

// The kinds of period reprocessing, numbered as the window's check boxes are.
enum class TipoReprocesso {
  MapaResumo = 0,        // "Mapa-Resumo"
  TotalPorEcf = 1,       // "Total por ECF's"
  Total = 2,             // "Total"
  Recarga = 3,           // "Recarga"
  Abertura = 4,          // "Abertura"
  CuponsNaoSubiram = 5,  // "Cupons que Não Subiram"
  Cupom = 6,             // "Cupom"
};

// The caption of a kind's check box, and the kind a caption or a command-line word names.
QString legendaTipoReprocesso(TipoReprocesso tipo);
std::optional<TipoReprocesso> tipoReprocessoDe(const QString& nome);

// What an operator asks a reprocessing run to do: a store, a period, one kind and its options.
// Whoever fills it (the window, the command line) passes plain values; the run checks them
// before anything is changed.
struct ReprocessRequest {
  int loja = 0;                        // COD_LOJA, the same code on both sides
  QDate inicio;                        // edtExeProc
  QDate fim;                           // edtExeProcAte ("Cupom": the start day alone)
  std::optional<TipoReprocesso> tipo;  // none checked: the run refuses
  QList<int> pdvs;                     // the checked registers of "Total por ECF's"
  bool deletaMapa = false;             // "Deleta Mapa Resumo?"
  bool deletaFinanceiro = false;       // "Deleta Financeiro?"
  QList<pass::CouponKey> cupons;       // the marked coupons of "Cupom"
};

// How a run talks to whoever started it. Absent functions: lines go nowhere and every
// confirmation is answered "no", so nothing destructive happens unasked.
struct ReprocessHooks {
  std::function<void(const QString& linha)> logLine;      // memoLogRep
  std::function<bool(const QString& pergunta)> confirma;  // OK/Cancel box; true = OK
};

// How a run ended.
struct ReprocessOutcome {
  bool recusado = false;      // a precondition stopped it before anything was changed
  bool interrompido = false;  // stopped inside the day loop (days already handled stay done)
  int erros = 0;              // steps that failed and were written to the log
  QString motivo;             // the message that refused or stopped it
};

}  // namespace pulso::posting
