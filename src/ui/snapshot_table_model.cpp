/*
 * Shows a TableSnapshot through a fixed list of display columns. setSnapshot resets the model and
 * maps each display column to the snapshot column whose name matches its field, ignoring case.
 * data reads cells through that map and formats them for display.
 */
#include "ui/snapshot_table_model.h"

#include <QDate>
#include <QDateTime>

#include "common/dates.h"

namespace pulso::ui {

SnapshotTableModel::SnapshotTableModel(QList<log::LogColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void SnapshotTableModel::setSnapshot(const app::TableSnapshot& snapshot) {
  beginResetModel();
  snapshot_ = snapshot;
  sourceIndex_.clear();
  for (const log::LogColumn& c : columns_) {
    int found = -1;
    for (int i = 0; i < snapshot_.columns.size(); ++i) {
      // The loop has no break, so when two names match, the later one wins. A field with no match
      // keeps -1, and its cells stay empty.
      if (snapshot_.columns.at(i).compare(c.field, Qt::CaseInsensitive) == 0) found = i;
    }
    sourceIndex_.append(found);
  }
  endResetModel();
}

QVariant SnapshotTableModel::value(int row, const QString& field) const {
  if (row < 0 || row >= snapshot_.rows.size()) return {};
  for (int i = 0; i < snapshot_.columns.size(); ++i) {
    // Unlike the display map, this returns the first column whose name matches.
    if (snapshot_.columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
      return snapshot_.rows.at(row).value(i);
  }
  return {};
}

int SnapshotTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(snapshot_.rows.size());
}

int SnapshotTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant SnapshotTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  const int source = sourceIndex_.value(index.column(), -1);
  if (source < 0) return {};
  const QVariant v = snapshot_.rows.at(index.row()).value(source);
  if (v.isNull()) return {};
  // Dates in the machine's short formats, as the operator reads them everywhere else.
  if (v.metaType().id() == QMetaType::QDateTime) return common::formatShortDateTime(v.toDateTime());
  if (v.metaType().id() == QMetaType::QDate) return common::formatShortDate(v.toDate());
  // Cells collapse runs of whitespace and line breaks, so "a\n  b" shows as "a b", while the
  // tooltip keeps the whole text.
  if (role == Qt::DisplayRole) return v.toString().simplified();
  return v.toString();
}

QVariant SnapshotTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  // A section past the end gets the title of a default-constructed column.
  return columns_.value(section).title;
}

}  // namespace pulso::ui
