#include "posting/sales/report_text.h"

#include <stdexcept>

#include "common/regional.h"
#include "db/db_error.h"
#include "pass/error_text.h"

namespace pulso::posting {

QString textoDaFalha(const std::exception& e) {
  if (const auto* db = dynamic_cast<const db::DbError*>(&e)) return db->message();
  return QString::fromUtf8(e.what());
}

// The same names the pass gives failures in its own occurrence titles.
QString classeDaFalha(const std::exception& e) { return pass::errorClassName(e); }

QString TextoNumero(double value) {
  QString text = QString::number(value, 'g', 15);
  text.replace(QLatin1Char('.'), common::regional().decimalSeparator);
  return text;
}

}  // namespace pulso::posting
