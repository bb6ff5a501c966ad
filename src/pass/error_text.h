#pragma once

#include <QString>
#include <exception>

#include "sql/db_error.h"

namespace pulso::pass {

// The text an occurrence carries for a failure (the engine's own message for a database failure).
using sql::errorText;
// The kind of failure as the ERP's operators know it from the occurrence titles.
QString errorClassName(const std::exception& e);

}  // namespace pulso::pass
