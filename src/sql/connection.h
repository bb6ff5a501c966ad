#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "sql/backend.h"
#include "sql/database_kind.h"
#include "sql/lookup_cache.h"

namespace pulso::sql {

// The name/value settings of a connection, named as the configuration describes them
// ("DataBase", "HostName", "User_Name", "Password", "VendorLib", "LibraryName",
// "SQLDialect", "WaitOnLocks", ...). They are mapped onto the backend when the connection
// opens.
using ConnectionParams = QMap<QString, QString>;

// Builds the backend for a client kind and its settings. Replaceable so that tests can put a
// recording fake where no SQL Server or Oracle exists.
using BackendFactory = std::function<std::unique_ptr<Backend>(
    DbKind, const ConnectionParams&, const std::function<void(const QString&)>& log)>;

// One database connection (SQLConnGST, ZConnectFrtRtg): a backend session plus its kind,
// settings and transaction state.
class Connection {
 public:
  explicit Connection(QString connectionName = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const QString& connectionName() const { return name_; }
  void setConnectionName(const QString& name) { name_ = name; }

  // Replaces client and settings; takes effect at the next open().
  void configure(DbKind client, const ConnectionParams& params);
  DbKind client() const { return client_; }
  const ConnectionParams& params() const { return params_; }

  // Throws DbError. A connection without a client kind cannot open.
  void open();
  void close() noexcept;
  bool connected() const;

  bool inTransaction() const;
  void startTransaction();
  void commit();
  void rollback();
  // For failure paths: rolls back whatever transaction is open, whoever began it; a session
  // that went away took its transaction with it, so a failing rollback is not an error.
  void discardTransaction() noexcept;

  // Runs a statement with positional placeholders (see Backend::execute). Every statement
  // goes to the tracer first (the database monitor); a look-up answered from memory (below)
  // goes nowhere.
  ResultData execute(const QString& sql, const QVariantList& params = {});

  // While begun, look-ups that read only `fixedTables` are answered from memory when the same
  // text met the same values before (see LookupCache); a statement writing one of them, and
  // any new session, forgets the answers.
  void beginLookupCache(const QStringList& fixedTables) { lookups_.begin(fixedTables); }
  void endLookupCache() { lookups_.end(); }
  qint64 lookupCacheHits() const { return lookups_.hits(); }

  void setTracer(std::function<void(const QString& sql, const QVariantList& params)> tracer) {
    tracer_ = std::move(tracer);
  }
  void setLogSink(std::function<void(const QString&)> log) { log_ = std::move(log); }
  void setBackendFactory(BackendFactory factory) { factory_ = std::move(factory); }
  static BackendFactory defaultBackendFactory();

  // The backend, for tests and tools that need engine-specific calls; null when closed.
  Backend* backend() const { return backend_.get(); }

 private:
  void requireBackend() const;

  QString name_;
  DbKind client_ = DbKind::None;
  ConnectionParams params_;
  std::unique_ptr<Backend> backend_;
  BackendFactory factory_;
  std::function<void(const QString&, const QVariantList&)> tracer_;
  std::function<void(const QString&)> log_;
  LookupCache lookups_;
};

// The write discipline as one small type: begins a transaction when none is active,
// commit() commits whatever transaction is active, and the destructor rolls back the
// transaction this scope began when it was not committed (a failure on the way).
class WriteScope {
 public:
  explicit WriteScope(Connection& connection);
  ~WriteScope();
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;

  void commit();
  bool began() const { return began_; }

 private:
  Connection& connection_;
  bool began_ = false;
  bool done_ = false;
};

}  // namespace pulso::sql
