#pragma once

#include <QString>

#include "common/operator_ui.h"

class QWidget;

namespace pulso::ui {

class PulsoApplication;

// Runs the service with its window: start-up on the service thread (its boxes shown here),
// then the window until it closes. Returns the process exit code: 0 after the closing path,
// the code of the end otherwise (1 when start-up ended the application).
int runWindow(PulsoApplication& app, const QString& configDir);

// A box of the service, modal, returning when the operator answered. The service's texts
// break lines with "\r"; an empty title shows the application's.
void showBox(QWidget* parent, const QString& title, const QString& text, OperatorUi::Icon icon);

}  // namespace pulso::ui
