#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace pulso::admin::demo {

// The rows of one table, inserted column by column as they stand.
struct TableRows {
  QString table;
  QStringList columns;
  QList<QVariantList> rows;
  bool replaceAll = false;  // the table's existing rows go first (rows a fresh schema seeds)
};

inline constexpr int kStore = 1;

// Both databases' rows for one day of sales. `dbVersion` is the ERP database version the
// service accepts (the first three numbers of its own version).
QList<TableRows> erpTables(const QString& dbVersion);
QList<TableRows> posTables(const QDate& day);

}  // namespace pulso::admin::demo
