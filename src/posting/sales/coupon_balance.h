#pragma once

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// What the coupon's items add up to (sale value with additions, less discounts) against what
// its tenders received less the change, both as the POS gives them. A difference above one
// cent is recorded as a warning naming the coupon and both totals; the coupon is not held,
// since some coupons legitimately differ (account receipts, for one). It shows what the
// statements themselves leave out, such as an item whose POS tax code has no row.
void ConfereTotaisDoCupom(pass::PassContext& ctx);

}  // namespace pulso::posting
