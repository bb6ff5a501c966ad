#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace pulso::db {
class DataModule;
}

namespace pulso::log {

// The database monitor: while attached, every statement sent over the connection becomes an
// entry of the trace list (time, text and parameter values), and the listener gets the whole
// list after each one. Clearing the operator's view does not clear the list.
class StatementMonitor {
 public:
  // The list keeps the newest entries only, so a long pass cannot grow it (and the view
  // that redraws it per statement) without bound.
  static constexpr int kMaxEntries = 2000;

  using Listener = std::function<void(const QStringList& entries)>;

  void setListener(Listener listener) { listener_ = std::move(listener); }
  void attach(db::DataModule& module);
  void detach();
  bool active() const { return connection_ != nullptr; }

  QStringList entries() const;
  // One entry: "hh:mm:ss.zzz " + the statement, then its parameter values when it has any.
  static QString entry(const QString& sql, const QVariantList& params);

 private:
  void trace(const QString& sql, const QVariantList& params);

  db::DataModule* connection_ = nullptr;
  Listener listener_;
  mutable QMutex mutex_;
  QStringList entries_;
};

}  // namespace pulso::log
