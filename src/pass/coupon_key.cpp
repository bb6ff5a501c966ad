/*
 * Reads the current row of a coupon record set into a CouponKey. It gives the default, invalid key
 * when there is no row or when any of the four key columns is absent.
 */
#include "pass/coupon_key.h"

#include "sql/record_set.h"

namespace pulso::pass {

CouponKey CouponKey::of(const sql::RecordSet& cupons) {
  if (cupons.isEmpty() || cupons.eof()) return {};
  for (const char* coluna : {"CodLoja", "Pdv", "NroCupom", "DataProc"}) {
    if (!cupons.hasColumn(QString::fromLatin1(coluna))) return {};
  }
  return {cupons.field(QStringLiteral("CodLoja")).asInteger(),
          cupons.field(QStringLiteral("Pdv")).asInteger(),
          cupons.field(QStringLiteral("NroCupom")).asInteger(),
          cupons.field(QStringLiteral("DataProc")).asDateTime()};
}

}  // namespace pulso::pass
