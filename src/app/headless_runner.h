#pragma once

#include <QString>

namespace pulso::app {

struct HeadlessOptions {
  QString configDir;  // with a trailing separator
  bool once = false;
};

// Runs the service without a window: start-up, then either one run and the closing path
// (--once) or until SIGTERM/SIGINT. Returns the process exit code: 0 when start-up and the
// run finished, 1 when start-up ended the application or failed a step.
int runHeadless(const HeadlessOptions& options);

}  // namespace pulso::app
