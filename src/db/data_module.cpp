/*
 * Every method forwards to the single connection_ member. Statements, write scopes, the tracer and
 * a substituted backend therefore all share one session and one transaction state.
 */
#include "db/data_module.h"

namespace pulso::db {

sql::Query DataModule::query(const QString& name) { return sql::Query(&connection_, name); }

void DataModule::attach(sql::Query& query) { query.setConnection(&connection_); }

void DataModule::CriaSQLQry(sql::QueryPtr& qry) { sql::CriaSQLQry(qry, connection_); }

sql::WriteScope DataModule::writeScope() { return sql::WriteScope(connection_); }

// Closing first forces a real round trip to the server. A std::exception from either step becomes
// false instead of propagating.
bool DataModule::reopen() noexcept {
  try {
    connection_.close();
    connection_.open();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void DataModule::setTracer(std::function<void(const QString&, const QVariantList&)> tracer) {
  connection_.setTracer(std::move(tracer));
}

void DataModule::connectThrough(sql::BackendFactory factory, sql::DbKind client, bool open) {
  connection_.setBackendFactory(std::move(factory));
  connection_.configure(client, {});
  if (open) connection_.open();
}

}  // namespace pulso::db
