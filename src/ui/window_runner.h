#pragma once

#include <QString>

namespace pulso::ui {

class PulsoApplication;

// Runs the service with its window: start-up on the service thread (its boxes shown here),
// then the window until it closes. Returns the process exit code: 0 after the closing path,
// the code of the end otherwise (1 when start-up ended the application).
int runWindow(PulsoApplication& app, const QString& configDir);

}  // namespace pulso::ui
