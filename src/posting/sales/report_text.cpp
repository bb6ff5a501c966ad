#include "posting/sales/report_text.h"

#include <stdexcept>

#include "common/regional.h"
#include "db/db_error.h"

namespace pulso::posting {

QString textoDaFalha(const std::exception& e) {
  if (const auto* db = dynamic_cast<const db::DbError*>(&e)) return db->message();
  return QString::fromUtf8(e.what());
}

QString classeDaFalha(const std::exception& e) {
  if (dynamic_cast<const db::DbError*>(&e)) return QStringLiteral("DbError");
  if (dynamic_cast<const std::invalid_argument*>(&e)) return QStringLiteral("invalid_argument");
  if (dynamic_cast<const std::domain_error*>(&e)) return QStringLiteral("domain_error");
  if (dynamic_cast<const std::out_of_range*>(&e)) return QStringLiteral("out_of_range");
  if (dynamic_cast<const std::runtime_error*>(&e)) return QStringLiteral("runtime_error");
  return QStringLiteral("exception");
}

QString TextoNumero(double value) {
  QString text = QString::number(value, 'g', 15);
  text.replace(QLatin1Char('.'), common::regional().decimalSeparator);
  return text;
}

}  // namespace pulso::posting
