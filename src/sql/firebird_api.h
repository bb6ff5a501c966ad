#pragma once

// The entry points of the Firebird client library, resolved from the library that the
// configuration names. ibase.h gives the types and constants only; nothing here links
// against fbclient at build time.
#include <ibase.h>

#include <QString>

namespace pulso::sql::firebird {

struct Api {
  decltype(&::isc_attach_database) attach_database = nullptr;
  decltype(&::isc_detach_database) detach_database = nullptr;
  decltype(&::isc_start_transaction) start_transaction = nullptr;
  decltype(&::isc_commit_transaction) commit_transaction = nullptr;
  decltype(&::isc_rollback_transaction) rollback_transaction = nullptr;
  decltype(&::isc_dsql_allocate_statement) dsql_allocate_statement = nullptr;
  decltype(&::isc_dsql_prepare) dsql_prepare = nullptr;
  decltype(&::isc_dsql_describe) dsql_describe = nullptr;
  decltype(&::isc_dsql_describe_bind) dsql_describe_bind = nullptr;
  decltype(&::isc_dsql_execute2) dsql_execute2 = nullptr;
  decltype(&::isc_dsql_fetch) dsql_fetch = nullptr;
  decltype(&::isc_dsql_free_statement) dsql_free_statement = nullptr;
  decltype(&::isc_dsql_sql_info) dsql_sql_info = nullptr;
  decltype(&::isc_dsql_execute_immediate) dsql_execute_immediate = nullptr;
  decltype(&::isc_open_blob2) open_blob2 = nullptr;
  decltype(&::isc_create_blob2) create_blob2 = nullptr;
  decltype(&::isc_get_segment) get_segment = nullptr;
  decltype(&::isc_put_segment) put_segment = nullptr;
  decltype(&::isc_close_blob) close_blob = nullptr;
  decltype(&::fb_interpret) interpret = nullptr;
  decltype(&::isc_sqlcode) sqlcode = nullptr;
  // Closes a session's network link from another thread while a call on it waits.
  decltype(&::fb_cancel_operation) cancel_operation = nullptr;

  // The library the entry points came from (the configured one or the system's fallback).
  QString libraryName;
};

// The system's client library, used when the configured one cannot be loaded.
inline constexpr const char* kFallbackClientLibrary = "libfbclient.so.2";

// Loads `configured` (or, when it is empty or cannot be loaded, the system library) once per
// process and returns its entry points. `fallbackNote` receives the reason when the fallback
// was taken and stays empty otherwise. Throws DbError (ConnectFailed) when no client library
// can be loaded.
const Api& loadApi(const QString& configured, QString* fallbackNote);

}  // namespace pulso::sql::firebird
