#include "common/machine_settings.h"

#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStringList>

namespace pulso::common {

namespace {

// The values of one section, keys upper-cased. Windows INI files ignore letter case in
// section and key names; QSettings does not, so the names are folded here.
QMap<QString, QString> readSection(QSettings& ini, const QString& section) {
  QMap<QString, QString> values;
  for (const QString& group : ini.childGroups()) {
    if (group.compare(section, Qt::CaseInsensitive) != 0) continue;
    ini.beginGroup(group);
    for (const QString& key : ini.childKeys()) {
      const QVariant value = ini.value(key);
      // An unquoted value with a comma comes back as a list ("SeparadorDecimal=,").
      const QString text = value.metaType().id() == QMetaType::QStringList
                               ? value.toStringList().join(QLatin1Char(','))
                               : value.toString();
      values.insert(key.toUpper(), text);
    }
    ini.endGroup();
  }
  return values;
}

}  // namespace

bool parseKeyWord(const QString& text, quint16* key) {
  const QString t = text.trimmed();
  bool ok = false;
  uint value = 0;
  if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    value = t.mid(2).toUInt(&ok, 16);
  } else {
    value = t.toUInt(&ok, 10);
  }
  if (!ok || value > 0xFFFF) return false;
  *key = static_cast<quint16>(value);
  return true;
}

MachineSettings MachineSettings::load(const QString& iniPath) {
  MachineSettings settings;
  if (!QFileInfo(iniPath).isFile()) return settings;
  QSettings ini(iniPath, QSettings::IniFormat);

  const auto formats = readSection(ini, QStringLiteral("Formatos"));
  const QString shortDate = formats.value(QStringLiteral("DATACURTA")).trimmed();
  if (!shortDate.isEmpty()) settings.regional.shortDate = shortDate;
  const QString longTime = formats.value(QStringLiteral("HORA")).trimmed();
  if (!longTime.isEmpty()) settings.regional.longTime = longTime;
  const QString separator = formats.value(QStringLiteral("SEPARADORDECIMAL")).trimmed();
  if (separator.size() == 1 && !separator.at(0).isDigit() && separator != QLatin1String("+") &&
      separator != QLatin1String("-")) {
    settings.regional.decimalSeparator = separator.at(0);
  }

  const auto keys = readSection(ini, QStringLiteral("Chaves"));
  if (keys.contains(QStringLiteral("CONFIGURACAO"))) {
    parseKeyWord(keys.value(QStringLiteral("CONFIGURACAO")), &settings.configKey);
  }
  if (keys.contains(QStringLiteral("DATA"))) {
    parseKeyWord(keys.value(QStringLiteral("DATA")), &settings.dateKey);
  }
  return settings;
}

}  // namespace pulso::common
