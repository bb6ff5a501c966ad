#pragma once

#include <QString>
#include <functional>

#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::db {

// What a data module offers over the one connection it owns: statements bound to it, the
// write discipline, the connection test and the statement tracer. Nobody else holds the
// connection, so every use of it goes through what is offered here.
class DataModule {
 public:
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;

  // A statement on this connection.
  sql::Query query(const QString& name = {});
  // Binds a statement made elsewhere (a member of a statement set) to this connection.
  void attach(sql::Query& query);
  // The transient statement of a routine (CriaSQLQry on this connection).
  void CriaSQLQry(sql::QueryPtr& qry);
  // The write discipline: begins a transaction when none is active; see sql::WriteScope.
  sql::WriteScope writeScope();

  bool connected() const { return connection_.connected(); }
  // Look-ups in `fixedTables` answered from memory until the end (see sql::Connection).
  void beginLookupCache(const QStringList& fixedTables) { connection_.beginLookupCache(fixedTables); }
  void endLookupCache() { connection_.endLookupCache(); }
  bool inTransaction() const { return connection_.inTransaction(); }
  void rollback() { connection_.rollback(); }
  void discardTransaction() noexcept { connection_.discardTransaction(); }
  void disconnect() noexcept { connection_.close(); }
  // The connection test: the session is closed and opened again; false when it cannot be.
  bool reopen() noexcept;

  // Every statement sent is shown to the tracer first (the database monitor); empty: none.
  void setTracer(std::function<void(const QString& sql, const QVariantList& params)> tracer);

  // Opens the connection through another backend: tests put a recording fake where no SQL
  // Server or Oracle exists.
  void connectThrough(sql::BackendFactory factory, sql::DbKind client, bool open = true);

  // Bounds on waiting for a database server, given to every connection attempt (Firebird
  // server sessions; the ODBC kinds take the connect bound as their login timeout).
  struct Timeouts {
    int connectSeconds = 15;
    int sessionSeconds = 60;  // 0: no bound
  };
  Timeouts timeouts;

 protected:
  explicit DataModule(const QString& connectionName) : connection_(connectionName) {}
  ~DataModule() = default;

  sql::Connection& connection() { return connection_; }
  const sql::Connection& connection() const { return connection_; }

 private:
  sql::Connection connection_;
};

}  // namespace pulso::db
