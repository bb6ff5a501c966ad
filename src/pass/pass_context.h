#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "common/scramble_keys_defaults.h"
#include "pass/column_limits.h"
#include "pass/coupon_key.h"
#include "pass/financial_posting_context.h"

namespace pulso {
class OperatorUi;
}
namespace pulso::db {
class ErpDataModule;
class PosDataModule;
}  // namespace pulso::db
namespace pulso::log {
class Recorder;
class DebugTrace;
class ConnectionGuard;
}  // namespace pulso::log

namespace pulso::pass {

class PosQuerySet;

// What the integration pass and every posting step work with: the data modules, the
// recorders, the POS statements with the coupon cursor and its detail record sets, and the
// pass-level values. Built by the Service; passed by reference, never global.
struct PassContext {
  db::ErpDataModule& erp;
  db::PosDataModule& pos;
  log::Recorder& recorder;
  log::DebugTrace& debug;
  log::ConnectionGuard& guard;
  OperatorUi& ui;
  PosQuerySet& queries;

  // The on-line switch, read between coupons.
  std::atomic<bool>& online;
  // PDVs found without registration (warned once per run).
  QStringList& vListaPDVSemCadastro;
  // The coupon under the cursor, read each time the cursor moves.
  CouponKey cupom;
  // The same for a step that posts it: throws when the coupon record set has no coupon (closed,
  // or past its end), so nothing is posted under a stale key.
  const CouponKey& cupomAtual() const;
  // The step label shared by the pass and the financial posting, copied into its errors.
  QString stepLabel;
  // This executable's file version as stored with every registered coupon.
  QString versaoExe;
  // The automatic shutdown check between coupons; true ends the pass at once.
  std::function<bool()> executaFechamentoAutomatico;
  // The operator's preference "Leitura de cheque por CMC7 ?" (unset: off).
  std::function<bool()> leChequeCMC7{};
  // The key of the ERP's scrambled day-opening and closing dates (machine settings).
  quint16 dateKey = common::kDefaultDateScrambleKey;
  // What the financial steps of a coupon share; lives for the pass's whole life.
  pass::FinancialPostingContext financial{};
  // The lengths of the ERP's text columns the posting writes (AjustaTextos).
  TamanhoColunas tamanhoColunas{};
};

}  // namespace pulso::pass
