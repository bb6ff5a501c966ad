#pragma once

namespace pulso::db {
class RecordSet;
}
namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

struct FinancialPostingContext;

// The daily receivable of a synthetic entity: one TAB_FLUXO row per store, entity and sale
// date, against the store (CliLojaFinanc), that every tender of the day adds its amount to.
// The current line of CliSelFinc and entity of CliEntidade are posted. Failures are recorded,
// never passed on.
void ProcessaFinSintetico(pass::PassContext& ctx, FinancialPostingContext& fin,
                          const db::RecordSet& CliLojaFinanc);

}  // namespace pulso::posting
