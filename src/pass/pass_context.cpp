/*
 * Hands out the current coupon key only while the coupon record set is open and positioned on a
 * row.
 */
#include "pass/pass_context.h"

#include "pass/pos_query_set.h"
#include "sql/db_error.h"

namespace pulso::pass {

const CouponKey& PassContext::cupomAtual() const {
  const sql::RecordSet& cupons = queries.CliCupom();
  if (cupons.isEmpty() || cupons.eof() || !cupom.valid()) {
    throw sql::DbError(QStringLiteral("Nenhum cupom posicionado em CliCupom"));
  }
  return cupom;
}

}  // namespace pulso::pass
