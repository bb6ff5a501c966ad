#pragma once

#include <QStringList>
#include <atomic>

#include "pass/coupon_cursor.h"
#include "pass/coupon_gates.h"
#include "pass/held_coupons.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "road/integration_pass.h"

namespace pulso {
class OperatorUi;
}

namespace pulso::road {

// Reference tables the pass only reads and treats as fixed while it runs: their look-ups are
// answered once per pass instead of once per coupon, tender line or item. Nothing here holds
// what a gate decides on (closings, treasury checks, day openings) or what the pass writes.
inline const QStringList kTabelasFixasNaPassagemErp{
    QStringLiteral("TAB_ENTIDADE"),  QStringLiteral("TAB_ENTIDADE_LOJA"), QStringLiteral("TAB_ENTIDADE_BIN"),
    QStringLiteral("TAB_TIPO_MOV"),  QStringLiteral("TAB_TRIBUTACAO"),    QStringLiteral("TAB_BANCO"),
    QStringLiteral("TAB_PDV"),       QStringLiteral("TAB_FERIADO"),       QStringLiteral("TAB_CONDICAO"),
    QStringLiteral("TAB_FORNECEDOR")};
inline const QStringList kTabelasFixasNaPassagemPos{QStringLiteral("TAB_CONTROLE_VERSAO"),
                                                    QStringLiteral("TAB_TRIBUTACAO_PDV")};

// Everything the integration pass needs, built once per service over its data modules and
// recorders: the POS statements, the context every step is given, the day-opening gate,
// the coupon cursor and the pass itself.
class PassAssembly {
 public:
  PassAssembly(db::ErpDataModule& erp, db::PosDataModule& pos, log::Recorder& recorder,
               log::DebugTrace& debug, log::ConnectionGuard& guard, OperatorUi& ui, std::atomic<bool>& online,
               QStringList& vListaPDVSemCadastro, std::atomic<bool>& passRunning);

  pass::PosQuerySet queries;
  pass::PassContext ctx;
  pass::DayOpeningGate dayOpening;
  pass::CuponsRetidos retidos;
  pass::CouponCursor cursor;
  IntegrationPass pass;
};

}  // namespace pulso::road
