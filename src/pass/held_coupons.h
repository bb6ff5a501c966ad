#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include "pass/coupon_key.h"
#include "sql/database_kind.h"

namespace pulso::db {
class ErpDataModule;
}

namespace pulso::pass {

// One coupon the pass gave up on: left unread in the POS, with why and how often.
struct CupomRetido {
  int loja = 0;
  int pdv = 0;
  int cupom = 0;
  QDateTime dataProc;
  QString motivo;
  int tentativas = 0;  // how many times it was held
  QDateTime primeiraVez;
  QDateTime ultimaVez;
  bool retido = true;  // false once the operator asked for it to be tried again
};

// The coupons a store has held: how many, and the oldest of them.
struct RetidosDaLoja {
  int loja = 0;
  int total = 0;
  QList<CupomRetido> primeiros;  // oldest first, at most the number asked for
};

// The coupons whose posting kept failing, kept in a table of the service's own in the ERP
// database (TAB_CUPOM_RETIDO_ONLINE, created on first use). A held coupon stays unread; the
// pass skips the coupons this program run held, so that they do not fill its batches, and
// tries them again at the next program start or when the operator releases them. A coupon
// leaves the table when it posts.
class CuponsRetidos {
 public:
  explicit CuponsRetidos(db::ErpDataModule& erp) : erp_(erp) {}

  static QString TextoExisteTabela(sql::DbKind erpDbKind);
  static QString TextoCriaTabela(sql::DbKind erpDbKind);
  static QString chave(int loja, int pdv, int cupom, const QDateTime& dataProc);
  static QString chave(const CouponKey& c) { return chave(c.loja, c.pdv, c.cupom, c.dataProc); }

  void garanteTabela();

  // Holds the coupon for the rest of this run. True when it was not on the list before (the
  // caller warns once per held coupon).
  bool retem(const CouponKey& c, const QString& motivo);
  // The coupon posted, or was read otherwise: off the list.
  void retira(const CouponKey& c);
  // The coupons this run held and nobody released since: the pass skips them.
  QSet<QString> pulaNestaExecucao();
  // Every coupon on the list, oldest first.
  QList<CupomRetido> lista();
  // The held coupons of every store (released ones are not held any more): the count and the
  // `porLoja` oldest of each, by store code. One statement whatever the list's size, so the
  // status written after every pass costs little even on a day of many failures.
  QList<RetidosDaLoja> resumoPorLoja(int porLoja);
  // The operator's "try them again": every held coupon (or one store's) is released and the
  // next pass tries it. Returns how many were released.
  int liberaTodos(int loja = 0);

 private:
  QList<CupomRetido> leLista();

  db::ErpDataModule& erp_;
  bool tabelaPronta_ = false;
  QSet<QString> naLista_;  // read with the table, kept as this run changes it
  QSet<QString> retidosNestaExecucao_;
};

}  // namespace pulso::pass
