#pragma once

#include <QDateTime>

#include "posting/summary/summary_map_row.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The summary map of a SAT or NFC-e register's day, from its documents (ZAN_M45) and their
// items by POS tax code (ZAN_M43); a register without documents that day gets a map of zeros.
// Failures are recorded here (unless `registraFalhas` is false: already recorded for this
// closing) and never passed on; the result tells the caller whether the closing is done.
ResultadoMapa ExecutaFrtRtgMR_SAT(pass::PassContext& ctx, const QDateTime& pData, int pPDV, int pLOJA,
                                  bool registraFalhas = true);

}  // namespace pulso::posting
