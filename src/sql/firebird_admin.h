#pragma once

#include "sql/firebird_backend.h"

namespace pulso::sql {

// Switches the database's forced writes (a synchronous write at every commit) on or off; the
// setting is kept in the file. Off is for throw-away databases (test copies) and for a
// database while it is being built; a database in use keeps them on.
void setFirebirdForcedWrites(const FirebirdSettings& settings, bool on, LogSink log = {});

}  // namespace pulso::sql
