#pragma once

#include <QStringList>

#include "pass/pos_sql_variant.h"

namespace pulso::pass {

// QrySelFinc: the coupon's fiscal tenders (ZAN_M02) and, in the new layout, its non-fiscal
// tender lines of functions 1506/1509 (ZAN_M04). Parameters NUM_CUPOM, NUM_PDV, COD_LOJA,
// dATAPROC.
QStringList buildQrySelFinc(const PosSqlVariant& v);

// QrySelFinc2: the coupon's non-fiscal lines (ZAN_M04), the same in both layouts.
QStringList buildQrySelFinc2(const PosSqlVariant& v);

// QryCupomFinalizadoras / QryCupomFinalizadorasNF: the coupon's tender lines from ZAN_M02 /
// ZAN_M04 with the change folded in: the positive lines are numbered by received value,
// largest first; the first carries the whole change (its own plus the change paid in other
// tenders) and its received value net of both, every other line its received value less
// its own change. Parameters NUM_CUPOM, NUM_PDV, COD_LOJA, DataProc.
QStringList buildQryCupomFinalizadoras(const PosSqlVariant& v);
QStringList buildQryCupomFinalizadorasNF(const PosSqlVariant& v);

}  // namespace pulso::pass
