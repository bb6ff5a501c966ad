#pragma once

#include "pass/financial_posting_context.h"

namespace pulso::sql {
class RecordSet;
}
namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The daily receivable of a synthetic entity: one TAB_FLUXO row per store, entity and sale
// date, against the store (CliLojaFinanc), that every tender of the day adds its amount to.
// The current line of CliSelFinc and entity of CliEntidade are posted. Each line goes into the
// sum once: the addition and the line's mark (daily_receivable_marks.h) are one transaction,
// and a marked line adds nothing. Failures are recorded, never passed on.
void ProcessaFinSintetico(pass::PassContext& ctx, pass::FinancialPostingContext& fin,
                          const sql::RecordSet& CliLojaFinanc);

}  // namespace pulso::posting
