#pragma once

namespace pulso::pass {

struct PassContext;

// Makes sure the ERP's sale log has the row "PROCESSADO ON-LINE" for the store and day of
// the current coupon. A failure is recorded and the pass goes on.
void VerificaTabLogVenda(PassContext& ctx);

}  // namespace pulso::pass
