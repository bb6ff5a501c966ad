// status: the service's status file as a table.
#include <QDir>
#include <QFile>

#include "admin_command.h"
#include "app/status_report.h"

namespace pulso::admin {

namespace {

// This text is printed when parsing reports false and is also registered as the command's help.
const QString kStatusHelp = QStringLiteral(
    "Usage: pulso-admin status DIR\n"
    "Prints DIR/nrt_pulso.status.json, which the service writes after every pass beside its log:\n"
    "per store the unread coupons and the age of the oldest, the held coupons (a column with\n"
    "their count, the oldest of each store listed below the table), the last pass,\n"
    "reconnections today and the version.\n");

// Only the DIR positional is used. The file name comes from StatusReport::kFileName, and an
// unreadable or missing file becomes a CommandFailure carrying Qt's error string.
int runStatus(const QStringList& args) {
  QCommandLineParser parser;
  if (!parseCommandLine(parser, args, 1)) {
    printOut(kStatusHelp);
    return kExitOk;
  }
  QFile file(
      QDir(parser.positionalArguments().first()).filePath(QLatin1String(app::StatusReport::kFileName)));
  if (!file.open(QIODevice::ReadOnly)) {
    throw CommandFailure(QStringLiteral("cannot read %1: %2 (the service writes it after its first pass)")
                             .arg(file.fileName(), file.errorString()));
  }
  const QByteArray json = file.readAll();
  // statusTable does the whole decoding and formatting, so this command only reads the bytes and
  // prints the result.
  const QString table = app::statusTable(json);
  // statusTable reports input it cannot use by returning text that starts with "not a status file"
  // instead of throwing. The prefix is checked here and turned into a failure that names the file.
  if (table.startsWith(QLatin1String("not a status file"))) {
    throw CommandFailure(QStringLiteral("%1: %2").arg(file.fileName(), table));
  }
  printOut(table);
  return kExitOk;
}

}  // namespace

// The command's name, summary, help and handler are returned as one entry.
QList<Command> statusCommands() {
  return {{QStringLiteral("status"), QStringLiteral("print the service's status file as a table"),
           kStatusHelp, runStatus}};
}

}  // namespace pulso::admin
