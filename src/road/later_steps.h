#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace pulso::pass {

struct PassContext;

// Steps of the pass whose areas are not built yet. Each one is called at its place in the
// pass and does nothing so far; none of them reports anything as done. When an area is
// built, its step moves into that area and the pass calls it there.

// The daily sales critique and its mail.
void envioAnaliseCriticas(PassContext& ctx);

}  // namespace pulso::pass
