#include "road/later_steps.h"

#include "pass/pass_context.h"

namespace pulso::pass {

// Not built yet: the ten-day check for coupons whose items did not reach the ERP does not run.
void executaReprocessosDiarios(PassContext&) {}

// Not built yet: no sales critique is analysed or mailed.
void envioAnaliseCriticas(PassContext&) {}

}  // namespace pulso::pass
