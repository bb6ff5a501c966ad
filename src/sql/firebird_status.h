#pragma once

#include <QString>

#include "sql/db_error.h"
#include "sql/firebird_api.h"

namespace pulso::sql::firebird {

// A status vector with its own storage; `failed()` after each call.
struct Status {
  ISC_STATUS vector[ISC_STATUS_LENGTH] = {};
  ISC_STATUS* get() { return vector; }
  bool failed() const { return vector[0] == 1 && vector[1] != 0; }
};

// The engine's text for a status vector, lines joined by CR LF as the ERP's clients show them.
QString statusText(const Api& api, const ISC_STATUS* status);

// The kind a status vector means for the caller: a lost session, a conflict with a concurrent
// transaction, or anything else.
DbError::Kind classifyStatus(const ISC_STATUS* status);

// The DbError for a failed call. `fallbackKind` is used when the codes say nothing more
// specific (ConnectFailed for an attach).
DbError statusError(const Api& api, const ISC_STATUS* status,
                    DbError::Kind fallbackKind = DbError::Kind::Other);

}  // namespace pulso::sql::firebird
