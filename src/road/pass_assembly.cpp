/*
 * Builds one integration pass over the service's data modules: the POS statements, then the
 * context given them, then the day-opening gate, held list, coupon cursor and pass, each given
 * parts built before it.
 */
#include "road/pass_assembly.h"

#include "posting/cancellation/sale_reversal.h"

namespace pulso::road {

// Members are built in their header order, not this list's; ctx is given queries, and the later
// parts are given ctx, so reordering the members in the header would hand them unbuilt objects.
PassAssembly::PassAssembly(db::ErpDataModule& erp, db::PosDataModule& pos, log::Recorder& recorder,
                           log::DebugTrace& debug, log::ConnectionGuard& guard, OperatorUi& ui,
                           std::atomic<bool>& online, QStringList& vListaPDVSemCadastro,
                           std::atomic<bool>& passRunning)
    : queries(erp, pos, recorder, debug),
      ctx{erp, pos, recorder, debug, guard, ui, queries, online, vListaPDVSemCadastro, {}, {}, {}, {}},
      dayOpening(ctx),
      retidos(erp),
      // A coupon cut off by a reconnection comes out of the ERP whole, money included.
      cursor(ctx, [](pass::PassContext& c, const QDate& pData, int pLoja, int pPDV,
                     int pCupom) { posting::cancelamentoVendaCOO(c, pData, pLoja, pPDV, pCupom, true); }),
      pass(ctx, cursor, dayOpening, retidos, passRunning) {}

}  // namespace pulso::road
