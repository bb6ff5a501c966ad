// write-nconf and scramble: NCONF.XML from plain values, and the scrambler on one text.
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <cstdio>

#include "admin_command.h"
#include "common/regional.h"
#include "db/nconf.h"

namespace pulso::admin {

namespace {

// option is the --name on the command line, and column is the N of CAMPO_N. secret makes the value
// hidden in the summary and lets "-" read it from standard input.
struct NamedColumn {
  const char* option;
  int column;
  const char* meaning;
  bool secret;
};

// Every column the service reads, under a name an operator can remember.
constexpr NamedColumn kNamedColumns[] = {
    {"erp-host", 1, "ERP server host; \"localhost\" marks a local server", false},
    {"erp-kind", 3, "ERP database kind: 0/1 Firebird, 2 SQL Server, 3 Oracle", false},
    {"erp-db", 5, "ERP database name or path", false},
    {"erp-driver", 6, "ERP client driver library", false},
    {"erp-vendor-lib", 7, "ERP vendor client library", false},
    {"erp-oracle-user", 8, "ERP user when the ERP is Oracle", false},
    {"erp-oracle-password", 9, "ERP password when the ERP is Oracle", true},
    {"erp-user", 13, "ERP user for Firebird and SQL Server", false},
    {"erp-password", 14, "ERP password for Firebird and SQL Server", true},
    {"status-cli", 19, "customer status mode (1 = register cheque customers)", false},
    {"credit-limit", 20, "credit limit of registered customers (machine decimal separator)", false},
    {"cod-st-pdv", 21, "PDV status code of registered customers", false},
    {"pos-host", 44, "POS server host", false},
    {"pos-db", 45, "POS database name", false},
    {"pos-kind", 46, "POS database kind: 1 Firebird, 2 SQL Server, 3 Oracle", false},
    {"pos-user", 47, "POS user", false},
    {"pos-password", 48, "POS password", true},
    {"troca-code", 49, "stock-adjustment code of returned goods (empty: no return posting)", false},
};

// The number is zero-padded to two digits: 1 becomes "CAMPO_01" and 44 becomes "CAMPO_44". This
// also keeps the names in numeric order when they are sorted as text.
QString columnName(int number) { return QStringLiteral("CAMPO_%1").arg(number, 2, 10, QLatin1Char('0')); }

// The lookup is by column number, so a password given as "--campo 14=..." is hidden in the summary
// as well. Columns not in the table are never secret.
bool isSecretColumn(int number) {
  for (const auto& c : kNamedColumns) {
    if (c.column == number) return c.secret;
  }
  return false;
}

// Only one line is read. At end of input with nothing read, the result is a null string and the
// command fails, while an empty line gives an empty value.
QString readSecretFromStdin(const QString& option) {
  QTextStream in(stdin);
  const QString line = in.readLine();
  if (line.isNull())
    throw CommandFailure(QStringLiteral("--%1 -: nothing to read on standard input").arg(option));
  return line;
}

// "A500", "0xA500": the key word in hexadecimal.
quint16 parseHexKey(const QString& text) {
  QString t = text.trimmed();
  if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) t = t.mid(2);
  bool ok = false;
  const uint value = t.toUInt(&ok, 16);
  if (!ok || value > 0xFFFF)
    throw UsageError(QStringLiteral("--key-config wants a 16-bit hexadecimal key, not '%1'").arg(text));
  return static_cast<quint16>(value);
}

// The service falls back to a default on a value it cannot read; catching the typo here is
// kinder than a silent default at the store.
void checkNumber(int column, const QString& value) {
  // An empty value is accepted for every column and is not checked as a number.
  if (value.isEmpty()) return;
  if (column == 20) {
    // The value is parsed twice with different fallbacks. A readable number gives the same result
    // both times, while an unreadable one such as "12x" returns the fallbacks 0.0 and 1.0, which
    // differ. The decimal separator comes from the regional settings set earlier.
    if (db::nconfDecimal(value, 0.0) != db::nconfDecimal(value, 1.0)) {
      throw CommandFailure(
          QStringLiteral("--credit-limit '%1' is not a number with the decimal separator '%2'")
              .arg(value, QString(common::regional().decimalSeparator)));
    }
  } else if (column == 3 || column == 19 || column == 21 || column == 46) {
    if (db::nconfInteger(value, 0) != db::nconfInteger(value, 1)) {
      throw CommandFailure(QStringLiteral("%1 '%2' is not a whole number").arg(columnName(column), value));
    }
  }
}

// The option list is built from kNamedColumns, so the help always names the same options the
// parser accepts. The -22 width left-aligns each option name in a 22-character field.
QString writeNConfHelp() {
  QString text = QStringLiteral(
      "Usage: pulso-admin write-nconf DIR [OPTIONS]\n"
      "Writes DIR/NCONF.XML with the given values, scrambled with the configuration key.\n"
      "A password given as - is read from standard input, so it stays out of the process list.\n"
      "Passwords are never printed.\n\nOptions:\n");
  for (const auto& c : kNamedColumns) {
    text += QStringLiteral("  --%1 VALUE  %2 (%3)\n")
                .arg(QLatin1String(c.option), -22)
                .arg(columnName(c.column), QLatin1String(c.meaning));
  }
  text += QStringLiteral(
      "  --campo NN=VALUE            any column CAMPO_NN (1 to 80); may be repeated\n"
      "  --key-config HEX            configuration key word in hexadecimal (default: --ini or built-in)\n"
      "  --ini FILE                  NRT_PULSO_ZANTHUS.ini whose [Chaves] and [Formatos] apply\n"
      "  --help                      this text");
  return text;
}

// Values are collected from the named options and --campo, checked as numbers, written in one
// call, and then echoed back with secrets hidden.
int runWriteNConf(const QStringList& args) {
  QCommandLineParser parser;
  for (const auto& c : kNamedColumns) {
    parser.addOption(
        QCommandLineOption(QLatin1String(c.option), QLatin1String(c.meaning), QStringLiteral("VALUE")));
  }
  parser.addOption(
      QCommandLineOption(QStringLiteral("campo"), QStringLiteral("Any column."), QStringLiteral("NN=VALUE")));
  parser.addOption(
      QCommandLineOption(QStringLiteral("key-config"), QStringLiteral("Key."), QStringLiteral("HEX")));
  addIniOption(parser);
  if (!parseCommandLine(parser, args, 1)) {
    printOut(writeNConfHelp());
    return kExitOk;
  }
  const QString dir = parser.positionalArguments().first();
  const common::MachineSettings settings = settingsFrom(parser);
  // This must come before checkNumber, which parses the credit limit with the machine's decimal
  // separator.
  common::setRegional(settings.regional);
  // An explicit --key-config overrides the key taken from --ini or the built-in key.
  const quint16 key = parser.isSet(QStringLiteral("key-config"))
                          ? parseHexKey(parser.value(QStringLiteral("key-config")))
                          : settings.configKey;

  QMap<int, QString> values;
  // A column may be set only once across all options. For example, "--erp-user a --campo 13=b"
  // both set CAMPO_13 and are refused.
  auto put = [&values](int column, const QString& value) {
    if (values.contains(column))
      throw UsageError(QStringLiteral("%1 is given twice").arg(columnName(column)));
    values.insert(column, value);
  };
  for (const auto& c : kNamedColumns) {
    const QString option = QLatin1String(c.option);
    if (!parser.isSet(option)) continue;
    // A repeated named option is refused here, because parser.value would otherwise keep only one
    // of the values silently.
    if (parser.values(option).size() > 1) throw UsageError(QStringLiteral("--%1 is given twice").arg(option));
    QString value = parser.value(option);
    // Only secret options read standard input for "-". For any other option, "-" is stored as the
    // literal value.
    if (c.secret && value == QLatin1String("-")) value = readSecretFromStdin(option);
    put(c.column, value);
  }
  // The CAMPO_ prefix is optional and case-insensitive, and the value may contain newlines.
  // "campo_7=abc" gives column 7 and "abc". "7" (no "=") and "00=x" both end up as number 0 and
  // are refused.
  static const QRegularExpression kCampo(
      QStringLiteral("^(?:CAMPO_)?([0-9]{1,2})=(.*)$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  for (const QString& item : parser.values(QStringLiteral("campo"))) {
    const auto match = kCampo.match(item);
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (number < 1 || number > 80)
      throw UsageError(QStringLiteral("--campo wants NN=VALUE with NN from 1 to 80, not '%1'").arg(item));
    put(number, match.captured(2));
  }
  // Every value is checked before anything is written, so a bad number leaves the existing
  // NCONF.XML untouched.
  for (auto it = values.cbegin(); it != values.cend(); ++it) checkNumber(it.key(), it.value());

  // values is keyed by int, so columns are written and echoed in ascending order.
  QMap<QString, QString> plain;
  for (auto it = values.cbegin(); it != values.cend(); ++it) plain.insert(columnName(it.key()), it.value());
  // writeNConf returns an error text only on failure, and that text becomes the command's failure
  // message.
  if (const auto error = db::writeNConf(dir, plain, key)) throw CommandFailure(*error);

  printOut(QStringLiteral("Wrote %1").arg(QDir(dir).filePath(QStringLiteral("NCONF.XML"))));
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    const bool secret = isSecretColumn(it.key());
    printOut(QStringLiteral("  %1 = %2")
                 .arg(columnName(it.key()), secret ? QStringLiteral("(hidden)") : it.value()));
  }
  return kExitOk;
}

const QString kScrambleHelp = QStringLiteral(
    "Usage: pulso-admin scramble --key config|date TEXT [--ini FILE] [--hex]\n"
    "Prints TEXT passed through the scrambler with the configuration key or the date key.\n"
    "--hex prints the scrambled text's bytes in hexadecimal, as the mail password of\n"
    "[Email] Senha in NRT_PULSO_ZANTHUS.ini is written.\n"
    "The same call unscrambles a scrambled text. The keys come from [Chaves] of --ini FILE,\n"
    "or the built-in ones.");

// --key must be exactly "config" or "date". Leaving it out gives an empty value and the same usage
// error.
int runScramble(const QStringList& args) {
  QCommandLineParser parser;
  parser.addOption(
      QCommandLineOption(QStringLiteral("key"), QStringLiteral("config or date"), QStringLiteral("KIND")));
  parser.addOption(
      QCommandLineOption(QStringLiteral("hex"), QStringLiteral("print the bytes in hexadecimal")));
  addIniOption(parser);
  if (!parseCommandLine(parser, args, 1)) {
    printOut(kScrambleHelp);
    return kExitOk;
  }
  const QString kind = parser.value(QStringLiteral("key"));
  if (kind != QLatin1String("config") && kind != QLatin1String("date")) {
    throw UsageError(QStringLiteral("--key must be config or date"));
  }
  const common::MachineSettings settings = settingsFrom(parser);
  const quint16 key = kind == QLatin1String("config") ? settings.configKey : settings.dateKey;
  const QString scrambled = db::ScrambleText(parser.positionalArguments().first(), key);
  // --hex converts the scrambled text to Latin-1 and prints two hexadecimal digits per character.
  printOut(parser.isSet(QStringLiteral("hex")) ? QString::fromLatin1(scrambled.toLatin1().toHex())
                                               : scrambled);
  return kExitOk;
}

}  // namespace

// The write-nconf help text is built once, when this list is made.
QList<Command> nconfCommands() {
  return {
      {QStringLiteral("write-nconf"), QStringLiteral("write DIR/NCONF.XML from plain values"),
       writeNConfHelp(), runWriteNConf},
      {QStringLiteral("scramble"),
       QStringLiteral("scramble or unscramble a text with the config or date key"), kScrambleHelp,
       runScramble},
  };
}

}  // namespace pulso::admin
