#pragma once

#include <QDate>
#include <QString>

#include "sql/database_kind.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// Posts the store's returned items as stock adjustments with the store's exchange adjustment
// code (state 0 -> 1), and reverses the adjustment of an item whose voucher was cancelled
// (1 -> 2). The store is the coupon cursor's. Does nothing without an adjustment code.
// Each batch writes the ERP first and marks the POS rows after: an ERP failure leaves the
// items where they were, to be posted at the next call. Failures are recorded, never passed on.
void ProcessaDevolucao(pass::PassContext& ctx);
// The same for a given store and day (the second phase looks at items registered that day or
// later).
void ProcessaDevolucaoLoja(pass::PassContext& ctx, int loja, const QDate& hoje);

// The POS reads of the two phases, by POS kind (1 Firebird, 2 SQL Server, 3 Oracle).
QString TextoTrocaCliente(sql::DbKind posDbKind);
QString TextoTrocaClienteCanc(sql::DbKind posDbKind);
// The ERP update that marks a returned item's adjustment cancelled.
QString TextoUpdTabAjusteEstoque();

}  // namespace pulso::posting
