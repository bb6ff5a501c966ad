/*
 * Turns each statement that an attached DataModule reports through its tracer into a timestamped
 * entry. It keeps the newest kMaxEntries under a mutex and hands a copy of the whole list to the
 * listener after each statement.
 */
#include "log/statement_monitor.h"

#include <QDateTime>
#include <QMutexLocker>

#include "db/data_module.h"

namespace pulso::log {

QString StatementMonitor::entry(const QString& sql, const QVariantList& params) {
  QString text = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ') + sql;
  if (!params.isEmpty()) {
    QStringList values;
    for (const QVariant& v : params) {
      // A null becomes the word NULL so it is not mistaken for an empty string; dates are written
      // day first.
      if (v.isNull()) {
        values << QStringLiteral("NULL");
      } else if (v.metaType().id() == QMetaType::QDateTime) {
        values << v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz"));
      } else if (v.metaType().id() == QMetaType::QDate) {
        values << v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
      } else {
        values << v.toString();
      }
    }
    text += QStringLiteral("\n    Parâmetros: ") + values.join(QStringLiteral(", "));
  }
  return text;
}

void StatementMonitor::attach(db::DataModule& module) {
  // A module that is already attached loses its tracer first, so only one connection feeds the
  // list.
  if (connection_) detach();
  connection_ = &module;
  module.setTracer([this](const QString& sql, const QVariantList& params) { trace(sql, params); });
}

void StatementMonitor::detach() {
  if (connection_) connection_->setTracer({});
  connection_ = nullptr;
}

QStringList StatementMonitor::entries() const {
  QMutexLocker lock(&mutex_);
  return entries_;
}

void StatementMonitor::trace(const QString& sql, const QVariantList& params) {
  QStringList copy;
  {
    QMutexLocker lock(&mutex_);
    entries_.append(entry(sql, params));
    // The oldest entries are dropped: at 2001 entries, the first one goes.
    if (entries_.size() > kMaxEntries) entries_.remove(0, entries_.size() - kMaxEntries);
    copy = entries_;
  }
  // The listener is called outside the lock, with a copy, so it can call entries() without waiting
  // on the mutex.
  if (listener_) listener_(copy);
}

}  // namespace pulso::log
