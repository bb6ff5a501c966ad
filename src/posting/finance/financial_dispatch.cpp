#include "posting/finance/financial_dispatch.h"

#include "pass/pass_context.h"
#include "posting/finance/financial_posting_context.h"

namespace pulso::posting {

// Placeholder until the dispatch is written: posts nothing.
void ProcessaFinanceiro(pass::PassContext&, FinancialPostingContext&) {}
int RetornaTipoFin(pass::PassContext&, const QString&, int) { return 0; }
int RetonaFinSintetica(pass::PassContext&, const QString&) { return 0; }

}  // namespace pulso::posting
