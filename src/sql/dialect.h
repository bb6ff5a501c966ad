#pragma once

#include <QString>

#include "sql/database_kind.h"

namespace pulso::sql {

class Query;

// Rewrites a statement written in the Firebird dialect for the ERP kind (0/1 Firebird,
// 2 SQL Server, 3 Oracle): procedure calls and selects from procedures. The text is the
// query's lines joined by CR LF.
QString AdaptaSQLText(const QString& text, DbKind erpDbKind);
// Replaces the query's text by its rewritten form (lines split again at the remaining breaks).
void AdaptaSQLQry(Query& qry, DbKind erpDbKind);

}  // namespace pulso::sql
