/*
 * Runs a build executable to its end. It starts the program, then writes and closes standard input
 * so a program that reads to the end of its input can go on. It waits up to the time limit, kills
 * the program past that, and collects both channels.
 */
#include "support/process_runner.h"

#include <QProcess>

namespace pulso::test {

QString binaryPath(const QString& program) { return QStringLiteral(PULSO_BIN_DIR "/") + program; }

ProcessRun runBinary(const QString& program, const ProcessOptions& options) {
  QProcess process;
  if (options.mergeChannels) process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(binaryPath(program), options.args);
  // A program that does not start gives the default run: exit code -1 and no output.
  if (!process.waitForStarted()) return {};
  if (!options.input.isEmpty()) process.write(options.input);
  process.closeWriteChannel();
  if (!process.waitForFinished(static_cast<int>(options.timeout.count()))) {
    process.kill();
    process.waitForFinished();
  }
  ProcessRun run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.output = QString::fromUtf8(process.readAllStandardOutput());
  run.errors = QString::fromUtf8(process.readAllStandardError());
  return run;
}

}  // namespace pulso::test
