#pragma once

#include <QString>

#include "posting/maintenance/maintenance.h"

namespace pulso::app {

// A maintenance run without a window, for servers: the connections of DIR's NCONF.XML, the
// same checks, confirmations, boxes and log lines as the "Manutenção" tab. Confirmations are
// answered "no" unless `sim`. It refuses to run while a live copy of the service serves the
// store (any store, for the kinds that rewrite the documents of every store), since the
// service's pass writes the same rows.
struct MaintenanceCommand {
  QString configDir;  // with a trailing separator
  posting::PedidoManutencao pedido;
  bool sim = false;
};

// 0 when the run went through with no failure; 1 when it was refused, not confirmed, could
// not connect, or something failed (each failure is in the occurrence log).
int runMaintenanceCommand(const MaintenanceCommand& command);

}  // namespace pulso::app
