#pragma once

#include <QString>

#include "sql/database_kind.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// Applies the current entry of CliBuscaCorresBancario (a banking-correspondent operation
// cancelled at the register): removes the one pending treasury entry and the one coupon-tender
// record it matches (same store, register, day, operator and amount, an operation type 500 to
// 505, at or before the cancellation time; the latest such), and marks that entry read. An
// entry that matches nothing stays unread. Failures are recorded, never passed on.
void ProcessaCancCorresBancario(pass::PassContext& ctx);

// The two look-ups by ERP kind: one row at most, the latest operation first.
QString TextoBuscaCaixaCorresBancario(sql::DbKind erpDbKind);
QString TextoBuscaFinalizadoraCorresBancario(sql::DbKind erpDbKind);

}  // namespace pulso::posting
