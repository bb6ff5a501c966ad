/*
 * Builds the integration pass from its parts. saleRoadSteps fills the step table. The PassAssembly
 * constructor then builds the statements, steps, context, gate, cursor and pass in that order, and
 * each part holds references to the ones built before it.
 */
#include "pass/pass_assembly.h"

#include "posting/cancellation/sale_reversal.h"
#include "posting/sales/fiscal_register.h"
#include "posting/sales/item_posting.h"

namespace pulso::pass {

PassSteps saleRoadSteps() {
  PassSteps steps;
  steps.ProcessaItens = [](PassContext& ctx) { posting::ProcessaItens(ctx); };
  steps.existeTabSeqCupom = [](PassContext& ctx) { return posting::existeTabSeqCupom(ctx); };
  steps.InsereTabSeqCupom = posting::InsereTabSeqCupom;
  steps.PR_ValidaSequencialFinanceiro = posting::PR_ValidaSequencialFinanceiro;
  steps.cancelamentoVendaCOO = posting::cancelamentoVendaCOO;
  return steps;
}

// Members are built in their declaration order. So queries exists before ctx takes a reference to
// it, and ctx and steps exist before the gate, cursor and pass bind to them. The three braced
// empties give cupom, stepLabel and versaoExe their defaults.
PassAssembly::PassAssembly(db::ErpDataModule& erp, db::PosDataModule& pos, log::Recorder& recorder,
                           log::DebugTrace& debug, log::ConnectionGuard& guard, OperatorUi& ui,
                           std::atomic<bool>& online, QStringList& vListaPDVSemCadastro,
                           std::atomic<bool>& passRunning)
    : queries(erp, pos, recorder, debug),
      steps(saleRoadSteps()),
      ctx{erp, pos, recorder, debug, guard, ui, queries, online, vListaPDVSemCadastro, {}, {}, {}},
      dayOpening(ctx),
      cursor(ctx, steps),
      pass(ctx, steps, cursor, dayOpening, passRunning) {}

}  // namespace pulso::pass
