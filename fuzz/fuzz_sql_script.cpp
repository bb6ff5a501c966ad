// SQL scripts (the reference schemas, operator scripts) split into statements.
#include "sql/sql_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList statements = pulso::sql::splitSqlScript(script);
  qsizetype total = 0;
  for (const QString& statement : statements) {
    if (statement.trimmed().isEmpty()) __builtin_trap();  // empty statements are dropped
    total += statement.size();
  }
  if (total > script.size()) __builtin_trap();
  return 0;
}
