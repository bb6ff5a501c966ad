/*
 * Writes a double with up to 15 significant digits, replacing '.' with the regional decimal
 * separator.
 */
#include "posting/sales/report_text.h"

#include "common/regional.h"

namespace pulso::posting {

QString TextoNumero(double value) {
  QString text = QString::number(value, 'g', 15);
  text.replace(QLatin1Char('.'), common::regional().decimalSeparator);
  return text;
}

}  // namespace pulso::posting
