#pragma once

#include <QDate>
#include <QDateTime>

namespace pulso::pass {

struct PassContext;

// Sets the read flag LV of the current coupon of CliCupom (0 unread, 1 read) in the POS
// database. A failure is recorded naming the coupon, which then stays as it was; the result
// tells whether the flag was written.
bool AtualizaFlagCupom(PassContext& ctx, int pLV);

// The same for a coupon given by its key; the cursor is not looked at.
void atualizaFlagCupomParam(PassContext& ctx, const QDateTime& pData, int pLoja, int pPdv, int pCupom,
                            int pLV);

}  // namespace pulso::pass
