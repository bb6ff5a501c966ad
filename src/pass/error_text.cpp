/*
 * Names the kind of a caught exception for occurrence titles: database errors, conversion errors,
 * and anything else.
 */
#include "pass/error_text.h"

#include <stdexcept>

#include "sql/db_error.h"

namespace pulso::pass {

QString errorClassName(const std::exception& e) {
  if (dynamic_cast<const sql::DbError*>(&e)) return QStringLiteral("EDatabaseError");
  if (dynamic_cast<const std::invalid_argument*>(&e)) return QStringLiteral("EConvertError");
  return QStringLiteral("Exception");
}

}  // namespace pulso::pass
