#pragma once

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>

#include "pass/coupon_key.h"
#include "posting/cancellation/coupon_cancellation.h"
#include "posting/critique/critique.h"
#include "posting/nfce/nfce_keys.h"
#include "posting/reprocessing/automatic_repair.h"
#include "posting/summary/summary_map.h"

namespace pulso::pass {
struct PassContext;
class CouponCursor;
class CuponsRetidos;
class DayOpeningGate;
}  // namespace pulso::pass

namespace pulso::road {

using pass::CouponCursor;
using pass::DayOpeningGate;
using pass::PassContext;

// What the last pass did with its batch, for the worker cycle's catch-up and the drain.
struct ResumoPassagem {
  int lote = 0;       // coupons the batch brought
  int limite = 0;     // the most a batch brings; 0: every pending coupon
  int avancados = 0;  // coupons that left the unread ones: posted, or marked read by a gate
  bool completa = false;

  // Another batch is waiting and this one moved on: the next pass is worth starting at once.
  // A full batch that moved nothing (all waiting for a day opening, all failing) is not.
  bool haMaisParaLer() const { return completa && limite > 0 && lote >= limite && avancados > 0; }
};

// One integration pass: the unread coupons of the POS database, each through the gates and
// the posting steps in their fixed order and then marked read and registered, followed by
// the per-pass steps (summary maps, NFC-e keys, critique, heartbeat).
class IntegrationPass {
 public:
  IntegrationPass(PassContext& ctx, CouponCursor& cursor, DayOpeningGate& dayOpening,
                  pass::CuponsRetidos& retidos, std::atomic<bool>& passRunning);

  // The worker's entry: nothing while off-line; an error that escapes the pass goes to the
  // debug output only.
  void ExecutaFrenteRetaguarda();
  void ExecutaFrenteRetag(const QDateTime& DataProc, int TipoProc);

  const ResumoPassagem& ultimaPassagem() const { return resumo_; }

  // A coupon whose steps keep failing is tried this many times, with the pause between
  // tries; then it is taken back out of the ERP, left unread and held (CuponsRetidos), and the
  // pass goes on with the next coupon.
  int maxTentativasCupom = 3;
  std::chrono::milliseconds pausaEntreTentativas{2000};

  // The store CNPJ (digits) whose coupons the POS records under another code: its first
  // coupon of a pass is read as store 1. Empty: no store is treated so.
  QString cnpjLojaCodigo1;

  // What the service does at the pass's edges: the occurrence view's date follows the
  // calendar at the start, the instance heartbeat closes a complete pass. Empty: nothing.
  std::function<void()> atualizaDataLog;
  std::function<void()> atualizaVerificacao;

  // Where tests put a failing step in place of the real one; every other step is called
  // directly.
  std::function<void(PassContext&)> ProcessaItens;
  std::function<bool(PassContext&)> existeTabSeqCupom;

  // Follow-ups that keep state between passes: the summary maps (a failing closing is
  // recorded once), the NFC-e cancellations (a document that keeps failing is tried a bounded
  // number of times) and the NFC-e keys (the hour of the last automatic run, on a clock tests
  // can set; the maintenance runs it from a date).
  posting::MapaResumo mapaResumo;
  posting::ChaveNFCe chaveNFCe;
  posting::CancelaNFCe cancelaNFCe;
  // The automatic repairs: the ten-day run at the start of a pass (once per program run), and
  // what the worker checks after each pass.
  posting::ReprocessoAutomatico reprocessoAutomatico;
  // The daily critique holds the operator's mail preference and settings.
  posting::AnaliseCriticas analiseCriticas;

 private:
  // Aguarda: skipped and left unread, and no progress (the day opening is missing, or a
  // cancellation or exchange waits for the sale it refers to).
  enum class Resultado { Postado, Pulado, Aguarda, Encerrar };

  // Steps 11 to 29 for the current coupon; a failing step throws.
  Resultado processaCupom();
  // The posting from step 16 on, the coupon's failures counted by the recorder.
  Resultado postaCupom(int funcao);
  // Throws when a step of the coupon recorded a failure (it caught its own error and went on):
  // the coupon would be read with that part missing.
  void verificaFalhas(const QString& passo);
  void retiraDosRetidos(const pass::CouponKey& c);
  // The held list could not be written: recorded, the pass goes on.
  void falhaNaListaDeRetidos(const pass::CouponKey& c, const QString& rotina, const std::exception& e);
  // The coupon loop; false when the shutdown time ended the pass.
  bool percorreCupons();
  void desisteDoCupom(int tentativas, const QString& ultimoErro);
  void avisoBloqueio(const QString& titulo, const QString& texto);
  void fimDaPassagem();
  void seguimentos(int TipoProc);

  PassContext& ctx_;
  CouponCursor& cursor_;
  DayOpeningGate& dayOpening_;
  pass::CuponsRetidos& retidos_;
  std::atomic<bool>& passRunning_;
  QDate lastBlockedDay_;
  QSet<QString> cancelamentosAvisados_;  // cancellations warned as waiting for their sale
  ResumoPassagem resumo_;
};

}  // namespace pulso::road
