#pragma once

#include <QStringList>
#include <atomic>

#include "pass/coupon_cursor.h"
#include "pass/coupon_gates.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "road/integration_pass.h"

namespace pulso {
class OperatorUi;
}

namespace pulso::road {

// Everything the integration pass needs, built once per service over its data modules and
// recorders: the POS statements, the context every step is given, the day-opening gate,
// the coupon cursor and the pass itself.
class PassAssembly {
 public:
  PassAssembly(db::ErpDataModule& erp, db::PosDataModule& pos, log::Recorder& recorder, log::DebugTrace& debug,
               log::ConnectionGuard& guard, OperatorUi& ui, std::atomic<bool>& online,
               QStringList& vListaPDVSemCadastro, std::atomic<bool>& passRunning);

  pass::PosQuerySet queries;
  pass::PassContext ctx;
  pass::DayOpeningGate dayOpening;
  pass::CouponCursor cursor;
  IntegrationPass pass;
};

}  // namespace pulso::road
