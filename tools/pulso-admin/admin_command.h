#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "common/machine_settings.h"

namespace pulso::admin {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Wrong use of the tool: the command's usage is printed and the exit code is 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The command could not do its work: one line to stderr and the exit code is 1.
class CommandFailure : public std::runtime_error {
 public:
  explicit CommandFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct Command {
  QString name;
  QString summary;                                  // one line for the general usage
  QString help;                                     // full text for `pulso-admin COMMAND --help`
  std::function<int(const QStringList& args)> run;  // args after the command name
};

QList<Command> nconfCommands();
QList<Command> databaseCommands();
QList<Command> storeDateCommands();
QList<Command> demoCommands();
QList<Command> maintenanceCommands();
QList<Command> reprocessCommands();
QList<Command> statusCommands();
QList<Command> compareCommands();
QList<Command> heldCommands();

// Parses `args` with `parser` (which gets --help added). Returns false when --help was asked
// for (the caller prints the command's help and exits 0). Throws UsageError for an unknown
// option, a missing option value or a wrong number of positional arguments.
bool parseCommandLine(QCommandLineParser& parser, const QStringList& args, int positionalCount);

// The machine settings of --ini FILE when the option was given, otherwise the built-in ones.
common::MachineSettings settingsFrom(const QCommandLineParser& parser);
// Adds the --ini option that settingsFrom reads.
void addIniOption(QCommandLineParser& parser);

void printOut(const QString& text);  // a line to stdout (UTF-8)

}  // namespace pulso::admin
