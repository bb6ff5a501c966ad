#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "app/service_controller.h"
#include "log/log_filter.h"

namespace pulso::ui {

// The occurrence grid's rows: a snapshot from the service shown in the grid's own column
// order, read-only.
class SnapshotTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit SnapshotTableModel(QList<log::LogColumn> columns, QObject* parent = nullptr);

  void setSnapshot(const app::TableSnapshot& snapshot);
  const QList<log::LogColumn>& gridColumns() const { return columns_; }
  // The value of a row by field name (null when absent).
  QVariant value(int row, const QString& field) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  QList<log::LogColumn> columns_;
  QList<int> sourceIndex_;  // per grid column, the snapshot column (-1 when absent)
  app::TableSnapshot snapshot_;
};

}  // namespace pulso::ui
