#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "demo_data.h"

namespace pulso::sql {
class Connection;
}

namespace pulso::admin::demo {

// How large a backlog the demo makes: the demo day's coupons taken as models (their tender
// mix, customers and documents) and copied, with fresh items and amounts, over more
// registers and stores.
struct BacklogShape {
  int coupons = 0;     // unread coupons; 0: as many as the demo day has
  int stores = 1;      // the demo's store and stores 2..S like it, each with its own CNPJ
  int registers = 2;   // per store
  double items = 0.0;  // mean items of a sale; 0: each copy keeps its model's items
  quint64 seed = 1;
};

// The number of coupons of the demo day (the default backlog).
int demoDayCouponCount(const QDate& day);

// The demo's ERP rows for every store and register of the shape.
QList<TableRows> backlogErpTables(const QString& dbVersion, const BacklogShape& shape);
// The demo's POS rows that are not coupons (stores, registers, taxes, version), for every
// store and register of the shape.
QList<TableRows> backlogPosTables(const QDate& day, const BacklogShape& shape);

// Writes the backlog's unread coupons of `day` into the POS database in a few large
// transactions; the same shape and seed always give the same rows. Returns the number of
// coupons written.
int writeBacklogCoupons(sql::Connection& pos, const QDate& day, const BacklogShape& shape);

}  // namespace pulso::admin::demo
