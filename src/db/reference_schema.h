#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "sql/firebird_backend.h"

namespace pulso::db {

// The two reference databases: the ERP's and the POS's, built from the DDL scripts that
// travel as resources (":/schema/erp", ":/schema/pos").
enum class SchemaSide { Erp, Pos };

// The resource paths of a side's scripts, in file-name order.
QStringList referenceSchemaScripts(SchemaSide side);

// A hash of every script of both sides (names and texts): equal fingerprints mean equal
// databases, so a built database can be reused as a template.
QByteArray referenceSchemaFingerprint();

// Creates `file` with the embedded engine (refusing an existing file) and runs every script of
// the side in order. Each script's name goes to `log`. Throws DbError; a half-built file is
// removed.
void createReferenceDatabase(SchemaSide side, const QString& file, sql::LogSink log = {});

}  // namespace pulso::db
