/*
 * Shared pieces for the admin tool's commands. They parse one command's arguments with a --help
 * option and a fixed number of positional arguments, read the optional --ini settings file and
 * write UTF-8 lines to stdout. Wrong use is thrown as UsageError and a failed step as
 * CommandFailure.
 */
#include "admin_command.h"

#include <QFileInfo>
#include <cstdio>

namespace pulso::admin {

bool parseCommandLine(QCommandLineParser& parser, const QStringList& args, int positionalCount) {
  // Single-dash words such as -ini are read as long options, and options may follow positional
  // arguments, so "compare-erp A B --ignore T" parses.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help."));
  parser.addOption(help);
  // QCommandLineParser skips the first element as the program name.
  if (!parser.parse(QStringList{QStringLiteral("pulso-admin")} + args)) {
    throw UsageError(parser.errorText());
  }
  // Help is checked before the positional count, so --help alone succeeds.
  if (parser.isSet(help)) return false;
  const QStringList positional = parser.positionalArguments();
  if (positional.size() != positionalCount) {
    throw UsageError(
        QStringLiteral("expected %1 argument(s), got %2").arg(positionalCount).arg(positional.size()));
  }
  return true;
}

void addIniOption(QCommandLineParser& parser) {
  parser.addOption(QCommandLineOption(
      QStringLiteral("ini"), QStringLiteral("NRT_PULSO_ZANTHUS.ini whose [Chaves] and [Formatos] apply."),
      QStringLiteral("FILE")));
}

common::MachineSettings settingsFrom(const QCommandLineParser& parser) {
  if (!parser.isSet(QStringLiteral("ini"))) return {};
  const QString path = parser.value(QStringLiteral("ini"));
  // Checked here so that a missing file fails with a plain message before load is called.
  if (!QFileInfo(path).isFile()) throw CommandFailure(QStringLiteral("INI file not found: %1").arg(path));
  return common::MachineSettings::load(path);
}

void printOut(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // Writes the UTF-8 bytes of the text, then a newline.
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
}

}  // namespace pulso::admin
