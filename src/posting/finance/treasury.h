#pragma once

#include "pass/financial_posting_context.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The treasury movement (TAB_CAIXA_MOV_TEMP) of the current tender line: from the sale's
// tender lines (treasurySource 1) or from the non-fiscal lines (treasurySource 0).
void ProcessaTesouraria(pass::PassContext& ctx, pass::FinancialPostingContext& fin);

}  // namespace pulso::posting
