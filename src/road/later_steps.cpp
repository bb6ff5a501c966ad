#include "road/later_steps.h"

#include "pass/pass_context.h"

namespace pulso::pass {

// Not built yet: no sales critique is analysed or mailed.
void envioAnaliseCriticas(PassContext&) {}

}  // namespace pulso::pass
