#pragma once

namespace pulso::sql {

// The engine behind a connection, and with it the SQL client that reaches it. Statement
// texts and dialect rewriting differ by it.
enum class DbKind { None, Firebird, SqlServer, Oracle };

// The configuration names the kinds by number: the ERP's CAMPO_03 (0 or 1 Firebird/InterBase,
// 2 SQL Server, 3 Oracle) and the POS's CAMPO_46 (1 Firebird, our own addition, 2 SQL
// Server, 3 Oracle). These two are the only places those numbers are read.
constexpr DbKind erpKindFromCode(int code) {
  switch (code) {
    case 0:
    case 1:
      return DbKind::Firebird;
    case 2:
      return DbKind::SqlServer;
    case 3:
      return DbKind::Oracle;
    default:
      return DbKind::None;
  }
}

constexpr DbKind posKindFromCode(int code) { return code == 0 ? DbKind::None : erpKindFromCode(code); }

// For messages and test traces.
constexpr const char* dbKindName(DbKind kind) {
  switch (kind) {
    case DbKind::Firebird:
      return "Firebird";
    case DbKind::SqlServer:
      return "SQL Server";
    case DbKind::Oracle:
      return "Oracle";
    case DbKind::None:
      break;
  }
  return "none";
}

}  // namespace pulso::sql
