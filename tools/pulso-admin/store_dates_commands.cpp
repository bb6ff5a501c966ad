// open-day and close-stock: the store's day opening and stock closing, kept in TAB_LOJA as
// text scrambled with the date key, in the machine's short date and time format.
#include <QDateTime>

#include "admin_command.h"
#include "admin_database.h"

namespace pulso::admin {

namespace {

// The full date-and-time form is tried first, then the date alone at midnight, so "05/03/2024"
// becomes 05/03/2024 00:00:00. "05/03/2024 14:30" matches neither form and throws, because an
// invalid date leaves the QDateTime invalid.
QDateTime parseMoment(const QString& text) {
  const QString t = text.trimmed();
  QDateTime moment = QDateTime::fromString(t, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
  if (!moment.isValid()) moment = QDateTime(QDate::fromString(t, QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
  if (!moment.isValid()) {
    throw UsageError(QStringLiteral("'%1' is not a date and time written dd/MM/yyyy HH:mm:ss").arg(text));
  }
  return moment;
}

// Zero, negatives and non-numbers are refused, so every store code is at least 1.
int parseStore(const QString& text) {
  bool ok = false;
  const int store = text.trimmed().toInt(&ok);
  if (!ok || store <= 0) throw UsageError(QStringLiteral("'%1' is not a store code").arg(text));
  return store;
}

// A single template serves both commands: the arguments command, what and column fill %1, %2 and
// %3, so the column name only appears in the last sentence.
QString storeDateHelp(const QString& command, const QString& column, const QString& what) {
  return QStringLiteral(
             "Usage: pulso-admin %1 ERPFILE STORE \"dd/MM/yyyy HH:mm:ss\" [--ini FILE]\n"
             "Records the %2 of STORE in TAB_LOJA.%3, scrambled with the date key and written in\n"
             "the machine's short date and time format (both from --ini FILE, or the built-in ones).")
      .arg(command, what, column);
}

// The three positionals are ERPFILE, STORE and the moment. STORE and the moment are parsed before
// the database file is opened, so bad input fails without a connection. writeStoreDate returns the
// text it stored, and that text is echoed.
int runStoreDate(const QStringList& args, const QString& command, const QString& column,
                 const QString& what) {
  QCommandLineParser parser;
  addIniOption(parser);
  if (!parseCommandLine(parser, args, 3)) {
    printOut(storeDateHelp(command, column, what));
    return kExitOk;
  }
  const QStringList positional = parser.positionalArguments();
  const int store = parseStore(positional.at(1));
  const QDateTime moment = parseMoment(positional.at(2));
  // The date key and short date/time format come from --ini FILE when given; otherwise the
  // built-in settings are used, as the help states.
  const common::MachineSettings settings = settingsFrom(parser);

  auto connection = openFirebirdFile(positional.at(0));
  const QString text = writeStoreDate(*connection, store, column, moment, settings);
  printOut(QStringLiteral("Store %1: %2 = %3").arg(store).arg(column, text));
  return kExitOk;
}

}  // namespace

// Both commands share runStoreDate and differ only in name, column and wording. The lambdas
// capture those strings by value, so they stay valid after this function returns.
QList<Command> storeDateCommands() {
  const QString openDay = QStringLiteral("open-day");
  const QString closeStock = QStringLiteral("close-stock");
  const QString openColumn = QStringLiteral("DTA_ABRE_DIA");
  const QString closeColumn = QStringLiteral("DTA_FECH_EST");
  const QString openWhat = QStringLiteral("day opening");
  const QString closeWhat = QStringLiteral("stock closing");
  return {
      {openDay, QStringLiteral("record a store's day opening (TAB_LOJA.DTA_ABRE_DIA)"),
       storeDateHelp(openDay, openColumn, openWhat),
       [=](const QStringList& args) { return runStoreDate(args, openDay, openColumn, openWhat); }},
      {closeStock, QStringLiteral("record a store's stock closing (TAB_LOJA.DTA_FECH_EST)"),
       storeDateHelp(closeStock, closeColumn, closeWhat),
       [=](const QStringList& args) { return runStoreDate(args, closeStock, closeColumn, closeWhat); }},
  };
}

}  // namespace pulso::admin
