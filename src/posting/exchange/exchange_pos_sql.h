#pragma once

#include <QStringList>

#include "sql/database_kind.h"

namespace pulso::posting {

// The POS statements of a tender exchange. The SQL Server forms are the ones the registers'
// databases have always been read with; a Firebird POS (ours) gets forms with the same result
// columns. Any other POS kind has no form (empty list).

// QryCupomOriginalTroca: the coupon an exchange coupon changes (its function-148 lines name it
// in M04AV), under the exchange coupon's day, store and register. Parameters DATAPROC,
// COD_LOJA, NUM_PDV, NUM_CUPOM_TROCA.
QStringList TextoCupomOriginalTroca(sql::DbKind posKind);

// The original coupon's tenders as they stand after every exchange of it: its fiscal tenders
// and its 1506/1509 lines, each less what the exchanges took from it, and the tenders the
// exchanges paid in (function 1110). Parameters NUM_CUPOM, NUM_PDV, COD_LOJA, DATAPROC.
// QrySelFincTroca carries the columns of a sale tender line; QryCupomFinalizadoraTroca those
// of a coupon-tender line.
QStringList TextoSelFincTroca(sql::DbKind posKind);
QStringList TextoCupomFinalizadoraTroca(sql::DbKind posKind);

}  // namespace pulso::posting
