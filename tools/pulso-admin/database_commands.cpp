// create-erp and create-pos: fresh reference databases.
#include <QFileInfo>

#include "admin_command.h"
#include "db/reference_schema.h"

namespace pulso::admin {

namespace {

// Help text shared by both create commands; command and what fill its placeholders, for example
// create-erp and ERP.
QString createHelp(const QString& command, const QString& what) {
  return QStringLiteral(
             "Usage: pulso-admin %1 FILE\n"
             "Creates FILE as a new %2 database with the reference schema (Firebird, embedded\n"
             "engine). An existing file is never touched.")
      .arg(command, what);
}

// Takes exactly one FILE argument; --help prints the help and returns 0 without creating anything.
int runCreate(const QStringList& args, const QString& command, db::SchemaSide side, const QString& what) {
  QCommandLineParser parser;
  if (!parseCommandLine(parser, args, 1)) {
    printOut(createHelp(command, what));
    return kExitOk;
  }
  const QString file = parser.positionalArguments().first();
  // Any existing path, file or directory, is refused, so nothing already there is overwritten.
  if (QFileInfo::exists(file))
    throw CommandFailure(QStringLiteral("%1 already exists; not overwritten").arg(file));
  // The path is made absolute before it is handed to the schema code.
  db::createReferenceDatabase(side, QFileInfo(file).absoluteFilePath());
  printOut(QStringLiteral("Created %1 database %2").arg(what, file));
  return kExitOk;
}

}  // namespace

QList<Command> databaseCommands() {
  const QString erp = QStringLiteral("create-erp");
  const QString pos = QStringLiteral("create-pos");
  // The lambdas capture the command names by value, so they stay valid after databaseCommands
  // returns.
  return {
      {erp, QStringLiteral("create a new reference ERP database"), createHelp(erp, QStringLiteral("ERP")),
       [=](const QStringList& args) {
         return runCreate(args, erp, db::SchemaSide::Erp, QStringLiteral("ERP"));
       }},
      {pos, QStringLiteral("create a new reference POS database"), createHelp(pos, QStringLiteral("POS")),
       [=](const QStringList& args) {
         return runCreate(args, pos, db::SchemaSide::Pos, QStringLiteral("POS"));
       }},
  };
}

}  // namespace pulso::admin
