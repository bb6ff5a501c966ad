// Statement texts with named parameters (":COD_LOJA"), as every statement goes to the engine.
#include "sql/query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const pulso::sql::ParsedSql parsed = pulso::sql::parseNamedParameters(sql);
  // One '?' goes out for every name found; the text never grows by more than the names left.
  if (parsed.positional.size() > sql.size()) __builtin_trap();
  return 0;
}
