/*
 * Loads per-machine settings from an INI file into a MachineSettings, ignoring letter case in
 * section and key names. A missing file gives the defaults with no errors; a file that cannot be
 * read as INI gives the defaults and one error. Each value present is validated on its own, and an
 * empty value counts as absent. A bad value leaves the default in place and appends a message
 * naming the file, section, key, value and rule, so the remaining keys are still read.
 */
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
  // When two groups differ only in letter case, both are read into the same map, so a key present
  // in both keeps the value read last.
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

// Accepts decimal, or hexadecimal after "0x" in either letter case. For example, "0x1F" gives 31,
// while "65536" and "0x" fail. On failure *key is left untouched, so the caller's default
// survives.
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
  if (ini.status() == QSettings::FormatError) {
    settings.errors << QStringLiteral("%1: o arquivo não pôde ser lido como INI").arg(iniPath);
    return settings;
  }
  const auto bad = [&](const QString& section, const QString& key, const QString& value,
                       const QString& what) {
    settings.errors << QStringLiteral("%1: [%2] %3 = \"%4\": %5").arg(iniPath, section, key, value, what);
  };

  const auto formats = readSection(ini, QStringLiteral("Formatos"));
  const QString shortDate = formats.value(QStringLiteral("DATACURTA")).trimmed();
  if (!shortDate.isEmpty()) settings.regional.shortDate = shortDate;
  const QString longTime = formats.value(QStringLiteral("HORA")).trimmed();
  if (!longTime.isEmpty()) settings.regional.longTime = longTime;
  const QString separator = formats.value(QStringLiteral("SEPARADORDECIMAL")).trimmed();
  // Only a single character that is neither a digit nor a sign is accepted: "." and ";" pass,
  // while "10", "+" and "-" are reported. A blank value keeps the default with no error.
  if (separator.size() == 1 && !separator.at(0).isDigit() && separator != QLatin1String("+") &&
      separator != QLatin1String("-")) {
    settings.regional.decimalSeparator = separator.at(0);
  } else if (!separator.isEmpty()) {
    bad(QStringLiteral("Formatos"), QStringLiteral("SeparadorDecimal"), separator,
        QStringLiteral("o separador decimal é um único caractere que não seja dígito nem sinal"));
  }

  const auto keys = readSection(ini, QStringLiteral("Chaves"));
  const auto readKey = [&](const QString& name, quint16* key) {
    // Names are upper-cased to match the keys that readSection folded.
    const QString text = keys.value(name.toUpper()).trimmed();
    if (text.isEmpty()) return;
    if (!parseKeyWord(text, key)) {
      bad(QStringLiteral("Chaves"), name, text,
          QStringLiteral("não é uma chave de 16 bits (decimal de 0 a 65535 ou hexadecimal de 0x0000 a "
                         "0xFFFF)"));
    }
  };
  readKey(QStringLiteral("Configuracao"), &settings.configKey);
  readKey(QStringLiteral("Data"), &settings.dateKey);

  const auto readWhole = [&](const QMap<QString, QString>& section, const QString& sectionName,
                             const QString& name, int minimum, int maximum, int* target) {
    const QString text = section.value(name.toUpper()).trimmed();
    if (text.isEmpty()) return;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < minimum || value > maximum) {
      bad(sectionName, name, text,
          QStringLiteral("deve ser um número inteiro de %1 a %2").arg(minimum).arg(maximum));
      return;
    }
    *target = value;
  };
  const auto times = readSection(ini, QStringLiteral("Tempos"));
  const QString tempos = QStringLiteral("Tempos");
  readWhole(times, tempos, QStringLiteral("ConexaoSegundos"), 1, 3600, &settings.connectTimeoutSeconds);
  readWhole(times, tempos, QStringLiteral("SessaoSegundos"), 0, 86400, &settings.sessionTimeoutSeconds);
  readWhole(times, tempos, QStringLiteral("FechamentoSegundos"), 0, 86400, &settings.closingTimeoutSeconds);
  const auto log = readSection(ini, QStringLiteral("Log"));
  readWhole(log, QStringLiteral("Log"), QStringLiteral("TamanhoMaximoMB"), 0, 4096,
            &settings.logMaxMegabytes);
  readWhole(log, QStringLiteral("Log"), QStringLiteral("Arquivos"), 1, 99, &settings.logFiles);
  const auto status = readSection(ini, QStringLiteral("Status"));
  // 525600 minutes is a year of 365 days.
  readWhole(status, QStringLiteral("Status"), QStringLiteral("AtrasoMaximoMinutos"), 0, 525600,
            &settings.unreadWarningMinutes);
  return settings;
}

}  // namespace pulso::common
