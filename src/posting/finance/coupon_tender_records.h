#pragma once

#include "pass/financial_posting_context.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {


// How the current coupon was paid, one TAB_CUPOM_FINALIZADORA row per POS tender line, with
// the coupon's change folded into its lines as the POS queries fold it. The fiscal lines
// (CliCupomFinalizadoras) write their sales; the non-fiscal lines (CliCupomFinalizadorasNF)
// their sales, exchanges and receipts. Each sets tenderKey/tenderKind of `fin` for every line
// it takes up. The first failing line ends the routine; a coupon whose records are already
// there stops quietly at its first line.
void ProcessaCupomFinalizadora(pass::PassContext& ctx, pass::FinancialPostingContext& fin);
void ProcessaCupomFinalizadoraNF(pass::PassContext& ctx, pass::FinancialPostingContext& fin);

}  // namespace pulso::posting
