// pulso-admin: operator and test tool for Pulso's databases and NCONF.XML.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "admin_command.h"
#include "sql/db_error.h"

namespace {

using pulso::admin::Command;

// The order of these lists is the order in which commands appear in the general usage text.
QList<Command> allCommands() {
  QList<Command> commands;
  commands += pulso::admin::databaseCommands();
  commands += pulso::admin::storeDateCommands();
  commands += pulso::admin::nconfCommands();
  commands += pulso::admin::demoCommands();
  commands += pulso::admin::maintenanceCommands();
  commands += pulso::admin::reprocessCommands();
  commands += pulso::admin::statusCommands();
  commands += pulso::admin::compareCommands();
  commands += pulso::admin::heldCommands();
  return commands;
}

// The text is written to standard error as UTF-8 bytes, followed by a newline.
void printErr(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fputc('\n', stderr);
}

// Each command name is left-aligned in a 12-character field before its summary.
QString generalUsage(const QList<Command>& commands) {
  QString text = QStringLiteral("Usage: pulso-admin COMMAND [ARGUMENTS] [OPTIONS]\n\nCommands:\n");
  for (const Command& c : commands) text += QStringLiteral("  %1  %2\n").arg(c.name, -12).arg(c.summary);
  text += QStringLiteral("\n`pulso-admin COMMAND --help` describes a command.");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  const QList<Command> commands = allCommands();

  // A call with no arguments prints the usage to standard error as a usage failure. An explicit
  // help request prints it to standard output and exits with kExitOk.
  if (args.isEmpty()) {
    printErr(generalUsage(commands));
    return pulso::admin::kExitUsage;
  }
  if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
      args.first() == QLatin1String("help")) {
    pulso::admin::printOut(generalUsage(commands));
    return pulso::admin::kExitOk;
  }
  const Command* command = nullptr;
  // The loop does not stop at the first match, so if two commands shared a name, the later one in
  // allCommands would run.
  for (const Command& c : commands) {
    if (c.name == args.first()) command = &c;
  }
  if (command == nullptr) {
    printErr(
        QStringLiteral("pulso-admin: unknown command '%1'\n\n%2").arg(args.first(), generalUsage(commands)));
    return pulso::admin::kExitUsage;
  }

  // Only a UsageError adds the command's help and returns the usage code. Every other caught error
  // prints just its message and falls through to kExitFailure.
  try {
    return command->run(args.mid(1));
  } catch (const pulso::admin::UsageError& e) {
    printErr(QStringLiteral("pulso-admin %1: %2\n\n%3")
                 .arg(command->name, QString::fromStdString(e.what()), command->help));
    return pulso::admin::kExitUsage;
  } catch (const pulso::admin::CommandFailure& e) {
    printErr(QStringLiteral("pulso-admin %1: %2").arg(command->name, QString::fromStdString(e.what())));
  } catch (const pulso::sql::DbError& e) {
    printErr(QStringLiteral("pulso-admin %1: database error: %2").arg(command->name, e.message()));
  } catch (const std::exception& e) {
    printErr(QStringLiteral("pulso-admin %1: %2").arg(command->name, QString::fromStdString(e.what())));
  }
  // Reached only after CommandFailure, DbError or another std::exception was caught and printed.
  return pulso::admin::kExitFailure;
}
