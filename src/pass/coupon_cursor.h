#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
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
  // follow the first coupon. Unread coupons whose key (CuponsRetidos::chave) is in `pular`
  // are left out without taking a place in the batch: the batch reads past them.
  void abre(int lv);
  QSet<QString> pular;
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

  // Whether every detail record set of the current coupon was read when the cursor came to
  // it. A coupon posted with a set that failed would lose that set's part for good (its items,
  // its tenders) and be marked read: it must not be posted.
  bool detalhesLidos() const { return detalhesComFalha_.isEmpty(); }
  // Reads again the detail record sets of the current coupon when one of them failed, without
  // moving the cursor; throws when one still cannot be read, so that the pass fails the coupon.
  void garanteDetalhes();

  // Takes the current coupon back out of the ERP and leaves it unread. The read flag goes
  // first: a failure after it leaves the coupon unread (posted again, and what it already has
  // in the ERP is recognised), never out of the ERP and marked read. When the flag cannot be
  // written the coupon is left as it is. Returns whether the coupon was taken back.
  bool retomaCupom();

  // Reopens the banking-correspondent movements still unread. Throws on failure.
  void reabreCorresBancario();

 private:
  void reabre(sql::Query& query, const QString& nome, const QString& titulo, bool contaRegistros);

  PassContext& ctx_;
  TakeBack takeBack_;
  QStringList detalhesComFalha_;  // names of the current coupon's detail sets that failed
  QString falhaDetalhes_;         // the last failure's text
};

}  // namespace pulso::pass
