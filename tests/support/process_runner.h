#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

namespace pulso::test {

// What one run of an executable left: its exit code (-1 when it crashed, could not start or
// had to be killed at the time limit) and what it printed.
struct ProcessRun {
  int exitCode = -1;
  QString output;  // standard output; with merged channels, standard error too
  QString errors;  // standard error when the channels are kept apart
};

struct ProcessOptions {
  QStringList args;
  QByteArray input{};         // written to standard input, which is then closed
  bool mergeChannels = true;  // standard error into `output`
  std::chrono::milliseconds timeout{300000};
};

// Runs one of the project's executables from the build's bin folder (nrt_pulso,
// pulso-admin) to its end, and kills it at the time limit so a hung run fails its test
// instead of holding the suite.
ProcessRun runBinary(const QString& program, const ProcessOptions& options);

inline ProcessRun runBinary(const QString& program, const QStringList& args) {
  return runBinary(program, ProcessOptions{args});
}

// The full path of an executable of the build.
QString binaryPath(const QString& program);

}  // namespace pulso::test
