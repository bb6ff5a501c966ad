#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace pulso::sql {
class Query;
}

namespace pulso::pass {

struct PassContext;

// Walks CliCupom and keeps the coupon's detail record sets (items, tenders, coupon-tender
// lines, the customer document) in step with it. Before every move it takes back a coupon
// that was being posted when a connection had to be re-established, so the next pass posts
// it afresh instead of finishing a half-posted coupon.
class CouponCursor {
 public:
  // Takes a coupon's posting back out of the ERP (the sale reversal, which sits above this
  // layer and is handed in by whoever assembles the pass).
  using TakeBack = std::function<void(PassContext&, const QDate& pData, int pLoja, int pPDV, int pCupom)>;

  CouponCursor(PassContext& ctx, TakeBack takeBack);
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
  void reabre(sql::Query& query, const QString& nome, const QString& titulo, bool contaRegistros);

  PassContext& ctx_;
  TakeBack takeBack_;
};

}  // namespace pulso::pass
