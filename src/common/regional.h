#pragma once

#include <QChar>
#include <QString>

namespace pulso::common {

// The machine's regional formats as the stores use them. They do not follow the Linux
// locale: a C or en_US locale must not change how stored dates and amounts are read. The
// defaults can be changed in the [Formatos] section of NRT_PULSO_ZANTHUS.ini.
struct RegionalFormats {
  QString shortDate = QStringLiteral("dd/MM/yyyy");
  QString longTime = QStringLiteral("HH:mm:ss");
  QChar decimalSeparator = QLatin1Char(',');

  QString shortDateTime() const { return shortDate + QLatin1Char(' ') + longTime; }
};

// The formats in force for the process (like the machine's own settings, they are global).
const RegionalFormats& regional();
void setRegional(const RegionalFormats& formats);

}  // namespace pulso::common
