#pragma once

#include <QString>

namespace pulso::app {

struct HeadlessOptions {
  QString configDir;  // with a trailing separator
  bool once = false;
  bool drain = false;
};

// Runs the service without a window: start-up, then one run and the closing path (--once),
// runs back to back until no full batch is left and then the closing path (--drain), or the
// worker cycle until SIGTERM/SIGINT. Returns the process exit code: 0 when start-up and the
// runs finished, 1 when start-up ended the application or failed a step.
// SIGTERM/SIGINT give the closing path a bounded time ([Tempos] FechamentoSegundos); past it
// the process says why and ends with this code.
int runHeadless(const HeadlessOptions& options);

inline constexpr int kClosingExpiredExitCode = 4;
QString closingExpiredText(int signalNumber, int seconds);

}  // namespace pulso::app
