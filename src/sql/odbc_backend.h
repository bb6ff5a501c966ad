#pragma once

#include <QString>
#include <memory>

#include "sql/backend.h"

namespace pulso::sql {

struct OdbcSettings {
  // A full ODBC connection string without the credentials, e.g.
  // "DRIVER={FreeTDS};SERVER=host;PORT=1433;DATABASE=db;TDS_Version=7.4;".
  QString connectionString;
  QString user;
  QString password;
  int loginTimeoutSeconds = 10;  // a silent listener would otherwise hang open()
  bool readCommitted = true;
  bool readOnly = false;  // the session refuses writes (tools that only look)
};

// A session through Qt's QODBC driver (SQL Server and Oracle).
std::unique_ptr<Backend> makeOdbcBackend(const OdbcSettings& settings);

// Whether an ODBC error text (native code, driver and database texts) says that the session
// to the server is gone.
bool isOdbcConnectionLoss(const QString& errorText);

// Whether an ODBC error text says that the statement lost to a concurrent transaction (deadlock
// victim, serialization failure, lock wait timed out): the work may succeed when done again.
bool isOdbcUpdateConflict(const QString& errorText);

}  // namespace pulso::sql
