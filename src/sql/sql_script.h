#pragma once

#include <QString>
#include <QStringList>

#include "sql/backend.h"
#include "sql/firebird_backend.h"

namespace pulso::sql {

// Splits a Firebird DDL script (as isql reads it) into statements. A statement ends with the
// current terminator (";" at first); "SET TERM <new> <old>" changes it for procedure and
// trigger bodies. A terminator inside a '--' or '/* */' comment or a '...' or "..." string
// does not end a statement. Leading comments and blanks are dropped, statements that hold
// nothing else are dropped, and SET TERM lines are not returned.
QStringList splitSqlScript(const QString& script);

// Runs every statement of a script. DDL is committed right after it runs (the engine needs
// new metadata committed before use); other statements are committed with the next DDL, by
// the script's own COMMIT, or at the end. isql's own SET commands (SET SQL DIALECT, SET
// NAMES, ...) are skipped. On a failure the open work is rolled back and a DbError carries
// the statement's first line and the engine's message. Each statement's first line goes to
// `log` when one is given.
void runSqlScript(Backend& backend, const QString& script, LogSink log = {});

}  // namespace pulso::sql
