/*
 * Loads the Firebird client library at run time and fills an Api table with every entry point the
 * backend calls. loadApi tries the configured library first and then the fixed fallback, all under
 * one mutex. A library that loads is kept in a process-wide map by name, so later calls get the
 * same table without loading again. A library lacking any entry point is rejected as a whole. When
 * neither library can be used, loadApi throws DbError with kind ConnectFailed.
 */
#include "sql/firebird_api.h"

#include <QMutex>
#include <QMutexLocker>
#include <map>
#include <memory>

#include "common/dynamic_library.h"
#include "sql/db_error.h"

namespace pulso::sql::firebird {
namespace {

// Keeps the library next to its table. The map owns each entry through unique_ptr, so the Api
// address handed out stays put while other names are added.
struct LoadedApi {
  common::DynamicLibrary library;
  Api api;
};

// Returns an empty string when every entry point was found, else the first missing name.
QString resolve(const common::DynamicLibrary& library, Api& api) {
  QString missing;
  // Casts each symbol to the exact pointer type of its field. Only the first missing name is kept,
  // but every later symbol is still resolved.
  auto get = [&](auto& pointer, const char* name) {
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(library.symbol(name));
    if (!pointer && missing.isEmpty()) missing = QString::fromLatin1(name);
  };
  get(api.attach_database, "isc_attach_database");
  get(api.detach_database, "isc_detach_database");
  get(api.start_transaction, "isc_start_transaction");
  get(api.commit_transaction, "isc_commit_transaction");
  get(api.rollback_transaction, "isc_rollback_transaction");
  get(api.dsql_allocate_statement, "isc_dsql_allocate_statement");
  get(api.dsql_prepare, "isc_dsql_prepare");
  get(api.dsql_describe, "isc_dsql_describe");
  get(api.dsql_describe_bind, "isc_dsql_describe_bind");
  get(api.dsql_execute2, "isc_dsql_execute2");
  get(api.dsql_fetch, "isc_dsql_fetch");
  get(api.dsql_free_statement, "isc_dsql_free_statement");
  get(api.dsql_sql_info, "isc_dsql_sql_info");
  get(api.dsql_execute_immediate, "isc_dsql_execute_immediate");
  get(api.open_blob2, "isc_open_blob2");
  get(api.create_blob2, "isc_create_blob2");
  get(api.get_segment, "isc_get_segment");
  get(api.put_segment, "isc_put_segment");
  get(api.close_blob, "isc_close_blob");
  get(api.interpret, "fb_interpret");
  get(api.sqlcode, "isc_sqlcode");
  get(api.cancel_operation, "fb_cancel_operation");
  return missing;
}

// Libraries stay loaded for the process lifetime (see DynamicLibrary), so one entry per name.
QMutex registryMutex;
std::map<QString, std::unique_ptr<LoadedApi>>& registry() {
  static std::map<QString, std::unique_ptr<LoadedApi>> loaded;
  return loaded;
}

// Returns null and sets `error` when the library cannot be used.
const Api* tryLoad(const QString& name, QString* error) {
  auto& loaded = registry();
  if (auto it = loaded.find(name); it != loaded.end()) return &it->second->api;
  // The entry enters the map only after the load and every symbol succeeded. A failed library is
  // never cached and is tried again on the next call.
  auto entry = std::make_unique<LoadedApi>();
  if (!entry->library.load(name)) {
    *error = entry->library.error();
    return nullptr;
  }
  const QString missing = resolve(entry->library, entry->api);
  if (!missing.isEmpty()) {
    *error = QStringLiteral("%1 não exporta %2").arg(name, missing);
    return nullptr;
  }
  entry->api.libraryName = name;
  const Api* api = &entry->api;
  loaded.emplace(name, std::move(entry));
  return api;
}

}  // namespace

const Api& loadApi(const QString& configured, QString* fallbackNote) {
  QMutexLocker lock(&registryMutex);
  // The note is cleared first, so an empty note after the call means the configured library was
  // used.
  if (fallbackNote) fallbackNote->clear();
  const QString fallback = QString::fromLatin1(kFallbackClientLibrary);
  QString error;
  // A name made only of blanks counts as no library configured.
  if (!configured.trimmed().isEmpty()) {
    if (const Api* api = tryLoad(configured.trimmed(), &error)) return *api;
    // Keeps the configured library's error as the reason for the fallback, even if the fallback
    // also fails.
    if (fallbackNote) *fallbackNote = error;
  } else if (fallbackNote) {
    *fallbackNote = QStringLiteral("nenhuma biblioteca configurada");
  }
  QString fallbackError;
  if (const Api* api = tryLoad(fallback, &fallbackError)) return *api;
  throw DbError(QStringLiteral("Biblioteca cliente do Firebird não carregou: %1").arg(fallbackError),
                DbError::Kind::ConnectFailed);
}

}  // namespace pulso::sql::firebird
