#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace pulso::db {
class ErpDataModule;
}

namespace pulso::vendas {

// One register's day: what its posted items add up to beside what its summary map says.
// Amounts in cents, so a difference is exact.
struct VendaPdv {
  int loja = 0;
  QString fantasia;
  QDate dia;
  int pdv = 0;
  qint64 itens = 0;  // items not cancelled (TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO)
  qint64 mapa = 0;   // map's net sales: gross - cancellations - discounts (TAB_MR)
  bool temMapa = false;
  bool temItens = false;

  qint64 diferenca() const { return mapa - itens; }
  bool operator==(const VendaPdv&) const = default;
};

// Connects the ERP that NCONF.XML in `configDir` names, read-only: the engine refuses any
// write from this session. False with `erro` when it cannot.
bool ConectaSomenteLeitura(db::ErpDataModule& erp, QString* erro);

// Every register with items or a map between the two days (both included), by store, day and
// register.
QList<VendaPdv> VendasPorPdv(db::ErpDataModule& erp, const QDate& de, const QDate& ate);

// The last day with posted items; invalid when there is none.
QDate UltimoDiaComVendas(db::ErpDataModule& erp);

// "1.234,56" / "-0,50": cents as the stores write money.
QString formataValor(qint64 centavos);

}  // namespace pulso::vendas
