#pragma once

#include <QStringList>
#include <atomic>

#include "pass/coupon_cursor.h"
#include "pass/coupon_gates.h"
#include "pass/integration_pass.h"
#include "pass/pass_context.h"
#include "pass/pass_steps.h"
#include "pass/pos_query_set.h"

namespace pulso {
class OperatorUi;
}

namespace pulso::pass {

// Everything the integration pass needs, built once per service over its data modules and
// recorders: the POS statements, the steps of the other areas, the context every step is
// given, the day-opening gate, the coupon cursor and the pass itself.
class PassAssembly {
 public:
  PassAssembly(db::ErpDataModule& erp, db::PosDataModule& pos, log::Recorder& recorder, log::DebugTrace& debug,
               log::ConnectionGuard& guard, OperatorUi& ui, std::atomic<bool>& online,
               QStringList& vListaPDVSemCadastro, std::atomic<bool>& passRunning);

  PosQuerySet queries;
  PassSteps steps;
  PassContext ctx;
  DayOpeningGate dayOpening;
  CouponCursor cursor;
  IntegrationPass pass;
};

// The steps of the sale road wired to the areas that post them (items, the fiscal document
// register, the sale reversal). The heartbeat and the log date belong to the service.
PassSteps saleRoadSteps();

}  // namespace pulso::pass
