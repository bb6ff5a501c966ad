#include "posting/finance/treasury.h"

#include "pass/pass_context.h"
#include "posting/finance/financial_posting_context.h"

namespace pulso::posting {

// Placeholder until the treasury movements are written: posts nothing.
void ProcessaTesouraria(pass::PassContext&, FinancialPostingContext&) {}

}  // namespace pulso::posting
