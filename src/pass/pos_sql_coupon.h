#pragma once

#include <QStringList>

#include "pass/pos_sql_variant.h"

namespace pulso::pass {

// ZQryCupom: the pending coupon headers (parameter LV). Result columns CodigoCliente,
// CodLoja, NroCupom, Pdv, LV, Num_funcao, DataProc, DES_HORA, COD_CLIENTE_ENV, VAL_PIS,
// VAL_COFINS, seriesat, CHAVE_NFE, numnota, COD_CUPOM_CANCELADO_SAT.
QStringList buildZQryCupom(const PosSqlVariant& v);
// How many coupons one ZQryCupom of this variant reads at most; 0 when it reads every
// pending one (ERP kind 2, an Oracle POS).
int couponBatchLimit(const PosSqlVariant& v);

// ZQryItens: the items of one coupon (NroCupom, Pdv, DataProc, CodLoja); ZAN_M43 and ZAN_M03
// in the new layout, ZAN_M03 only in the old one.
QStringList buildZQryItens(const PosSqlVariant& v);

// ZqrySAT: documents from a date on (pData) with their SAT/NFC-e data.
QStringList buildZqrySAT(const PosSqlVariant& v);

}  // namespace pulso::pass
