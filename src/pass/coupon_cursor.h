#pragma once

#include <QDateTime>
#include <QString>

namespace pulso::db {
class Query;
}

namespace pulso::pass {

struct PassContext;
struct PassSteps;

// Walks CliCupom and keeps the coupon's detail record sets (items, tenders, coupon-tender
// lines, the customer document) in step with it. Before every move it takes back a coupon
// that was being posted when a connection had to be re-established, so the next pass posts
// it afresh instead of finishing a half-posted coupon.
class CouponCursor {
 public:
  CouponCursor(PassContext& ctx, const PassSteps& steps);
  ~CouponCursor();
  CouponCursor(const CouponCursor&) = delete;
  CouponCursor& operator=(const CouponCursor&) = delete;

  // Closes CliCupom and reopens it with the coupons whose read flag is `lv`; the details
  // follow the first coupon.
  void abre(int lv);
  // Closes CliCupom and its items (going on-line).
  void fecha();

  void first();
  void next();
  bool eof() const;

  // The after-move work: every detail record set reopened for the current coupon, each
  // failure recorded on its own.
  void CliCupomAfterScroll();
  // The before-move work: the take-back after a reconnection.
  void CliCupomBeforeScroll();

  // Reopens the banking-correspondent movements still unread. Throws on failure.
  void reabreCorresBancario();

 private:
  void reabre(db::Query& query, const QString& nome, const QString& titulo, bool contaRegistros);

  PassContext& ctx_;
  const PassSteps& steps_;
};

}  // namespace pulso::pass
