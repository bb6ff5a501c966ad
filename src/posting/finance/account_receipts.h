#pragma once

#include "pass/financial_posting_context.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The non-fiscal tender lines of the current coupon (CliSelFinc2): each line with an entity
// moves the treasury, and a payment of a customer account received by card or cheque
// (functions 500 to 505) becomes a receivable. Lines whose tender has no entity are left out.
void ProcessaCuponsNaoFiscais(pass::PassContext& ctx, pass::FinancialPostingContext& fin);

// The receivable of the current receipt line of CliSelFinc2 with the current entity
// (CliEntidade) and fin.tenderKind: against the store for a card (kind 1), against the customer
// for a cheque (kind 2), whose unknown customer is registered automatically when the
// configuration allows it.
void ProcessaRecebimento(pass::PassContext& ctx, pass::FinancialPostingContext& fin);

}  // namespace pulso::posting
