#include "pass/error_text.h"

#include <stdexcept>

#include "common/application_exit.h"
#include "sql/db_error.h"

namespace pulso::pass {

QString errorClassName(const std::exception& e) {
  if (dynamic_cast<const sql::DbError*>(&e)) return QStringLiteral("EDatabaseError");
  if (dynamic_cast<const std::invalid_argument*>(&e)) return QStringLiteral("EConvertError");
  return QStringLiteral("Exception");
}

bool mustPropagate(const std::exception& e) {
  return dynamic_cast<const common::ApplicationExit*>(&e) != nullptr ||
         dynamic_cast<const common::SilentAbort*>(&e) != nullptr;
}

}  // namespace pulso::pass
