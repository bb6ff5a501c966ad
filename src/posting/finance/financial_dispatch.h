#pragma once

#include <QString>

#include "pass/financial_posting_context.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The tender lines of the current sale coupon (CliSelFinc), each classified by its entity and
// sent to the analytic or synthetic receivables and to the treasury.
void ProcessaFinanceiro(pass::PassContext& ctx, pass::FinancialPostingContext& fin);

// The tender kind (TAB_ENTIDADE.NUM_TIPO) of a tender key in a store; 0 when none or on error.
int RetornaTipoFin(pass::PassContext& ctx, const QString& ZFinaliz, int ZLoja);

// The synthetic entity of a tender key in the current tender line's store, or 0.
int RetonaFinSintetica(pass::PassContext& ctx, const QString& ZFinaliz);

}  // namespace pulso::posting
