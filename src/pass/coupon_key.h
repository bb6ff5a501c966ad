#pragma once

#include <QDate>
#include <QDateTime>

namespace pulso::sql {
class RecordSet;
}

namespace pulso::pass {

// The key of the coupon under the cursor: store, register, coupon number (COO) and movement
// date-time. The cursor reads it once each time it moves; ERP rows use the day only.
struct CouponKey {
  int loja = 0;
  int pdv = 0;
  int cupom = 0;
  QDateTime dataProc;

  QDate dia() const { return dataProc.date(); }
  bool valid() const { return dataProc.isValid(); }

  // The current row of a coupon record set (CliCupom); an empty key when there is none.
  static CouponKey of(const sql::RecordSet& cupons);
};

}  // namespace pulso::pass
