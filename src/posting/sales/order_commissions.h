#pragma once

#include <QDate>
#include <QDateTime>

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The ERP order (TAB_PEDIDO) settled by a coupon: receipt status pTIPO (2 sale posted, 0 the
// coupon was cancelled: completion date cleared). Failures are recorded, never passed on.
void AtualizaStatusPedido(pass::PassContext& ctx, int pTIPO, int pLoja, int pPdv, int pCupom,
                          const QDate& pData);

// The seller's commission of the PDV order settled by the coupon, when the store works with
// commissions. pTIPO 2: one header per instalment and one row per item of the order, then
// STP_ATUALIZA_COMISSAO (CliSelFinc and CliItens on the coupon); an order whose headers exist
// already is not booked again. pTIPO 3: the reversal of the document's open headers, closed,
// with the seller's total and its negative in the ledger; a document with no open header is
// left alone, so a reversal asked twice reverses once. Every type sets the order's status.
// One transaction; failures are recorded and rolled back, never passed on.
void ProcessaComissaoPedidoPDV(pass::PassContext& ctx, int pCOD_LOJA, int pCOD_PDV, int pNUM_CUPOM,
                               const QDateTime& pDATA, int pTIPO);

// The instalment i (1 to n) of V: two decimals, the last one taking the rounding difference.
double ParcelaComissao(double V, int n, int i);

}  // namespace pulso::posting
