#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "sql/backend.h"

namespace pulso::sql {

// One value of the current row, with the accessors the ERP's callers expect: a NULL reads
// as 0, "", 0.0 or an invalid date.
class Field {
 public:
  explicit Field(QVariant value = {}) : value_(std::move(value)) {}
  bool isNull() const;
  const QVariant& value() const { return value_; }
  int asInteger() const;
  qint64 asInt64() const;
  double asFloat() const;
  QString asString() const;
  QDate asDate() const;
  QDateTime asDateTime() const;

 private:
  QVariant value_;
};

// A fully fetched result with a cursor. Column lookup ignores letter case. Rows can be
// edited and appended in memory, computed columns added, and a filter hides rows from the
// cursor without removing them. An after-scroll hook runs whenever the current row changes
// (first, next, prior, last, moveTo, and a new result being loaded).
class RecordSet {
 public:
  RecordSet() = default;
  RecordSet(QStringList columns, QList<QVariantList> rows);
  explicit RecordSet(const ResultData& data) : RecordSet(data.columns, data.rows) {}

  // Loads a new result in place, keeping the filter and the after-scroll hook; the cursor
  // goes to the first row and the hook runs (also for an empty result).
  void assign(QStringList columns, QList<QVariantList> rows);
  void assign(const ResultData& data) { assign(data.columns, data.rows); }
  // A copy of columns, rows and cursor without filter function or hook, safe to hand to
  // another thread.
  RecordSet snapshot() const;

  const QStringList& columns() const { return columns_; }
  int columnIndex(const QString& name) const;  // -1 when absent
  bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }

  // Counts and positions refer to the visible (filtered) rows.
  int recordCount() const;
  bool isEmpty() const { return recordCount() == 0; }
  bool eof() const;
  bool bof() const;
  int recNo() const { return pos_; }  // 0-based; -1 when empty

  void first();
  void next();
  void prior();
  void last();
  bool moveTo(int index);

  // Throws DbError("Field 'NAME' not found") for an unknown column.
  Field field(const QString& name) const;
  Field operator[](const QString& name) const { return field(name); }
  QVariant value(int row, int column) const;  // visible row index

  void setValue(const QString& name, const QVariant& value);  // current row, in memory
  void appendRow(const QVariantList& values);                 // becomes the current row
  void deleteCurrent();
  void addColumn(const QString& name);  // NULL in every row
  void clear();                         // no columns, no rows

  void setFilter(std::function<bool(const RecordSet&)> accept);  // evaluated per row as current
  void clearFilter();

  void setAfterScroll(std::function<void()> hook) { afterScroll_ = std::move(hook); }
  const std::function<void()>& afterScroll() const { return afterScroll_; }

  // Every row, ignoring the filter, as stored.
  const QList<QVariantList>& allRows() const { return rows_; }

 private:
  void rebuildVisible();
  void moved();
  bool accepts(int rawRow);
  int currentRow() const;  // index into rows_, -1 when none

  QStringList columns_;
  QList<QVariantList> rows_;
  QList<int> visible_;  // indices into rows_
  int pos_ = -1;        // index into visible_
  int evalRow_ = -1;    // row the filter is looking at, as if it were current
  bool eof_ = true;
  bool bof_ = true;
  std::function<bool(const RecordSet&)> filter_;
  std::function<void()> afterScroll_;
};

}  // namespace pulso::sql
