/*
 * Runs one maintenance request from the command line. It loads the machine settings from the
 * configuration folder, sets the regional format, builds a Service with a logging interface and
 * connects to both databases. It refuses to run when live copies serve the affected stores, then
 * runs the request, answering every confirmation with command.sim. Each path returns 0 or 1, and
 * exceptions become a logged line.
 */
#include "app/maintenance_command.h"

#include "app/logging_operator_ui.h"
#include "app/service.h"
#include "common/control_signals.h"
#include "common/machine_settings.h"
#include "common/regional.h"
#include "pass/error_text.h"

namespace pulso::app {

int runMaintenanceCommand(const MaintenanceCommand& command) {
  const common::MachineSettings machine =
      common::MachineSettings::load(command.configDir + QStringLiteral("NRT_PULSO_ZANTHUS.ini"));
  common::setRegional(machine.regional);
  LoggingOperatorUi ui;
  Service service(command.configDir, machine.configKey, ui);

  try {
    // A failed connection ends the run with 1 and the module's own error text.
    if (!service.erp.ConectaBD(0)) {
      ui.info(QStringLiteral("Erro Nortica :") + service.erp.vErro);
      return 1;
    }
    if (!service.pos.ConectaBD()) {
      ui.info(QStringLiteral("Erro Frente :") + service.pos.vErroFrente);
      return 1;
    }
    service.pos.AbreCliVerifCGC();
    service.saleRoad.queries.SetSQL();
    service.saleRoad.ctx.versaoExe = service.versaoExe ? service.versaoExe() : QString();

    // A copy of the service at work would write the same rows beside this run.
    const posting::PedidoManutencao& pedido = command.pedido;
    // Fiscal-document kinds affect every store, so live copies are looked up for all of them (0).
    const bool todasAsLojas = pedido.tipo && posting::EhTipoDocumentoFiscal(*pedido.tipo);
    const QStringList vivas = service.registry.instanciasVivas(todasAsLojas ? 0 : pedido.loja);
    // A non-fiscal request with store 0 is never refused, even though the lookup for 0 lists the
    // copies of every store.
    if (!vivas.isEmpty() && (todasAsLojas || pedido.loja > 0)) {
      ui.info(QStringLiteral("Manutenção recusada: o Pulso está em execução para ") +
              (todasAsLojas ? QStringLiteral("estas lojas")
                            : QStringLiteral("a loja ") + QString::number(pedido.loja)) +
              QStringLiteral(". Encerre-o antes da manutenção. ") + vivas.join(QStringLiteral("; ")));
      return 1;
    }

    service.online = false;
    posting::Manutencao manutencao(service.saleRoad.ctx, service.saleRoad.pass.chaveNFCe);
    const posting::ResultadoManutencao r =
        manutencao.btnExeManClick(pedido, [&](const QString& caption, const QString& texto) {
          ui.messageBox(caption, texto, OperatorUi::Icon::Warning);
          if (!command.sim) ui.info(QStringLiteral("Não confirmado: a operação só continua com --yes."));
          return command.sim;
        });
    if (r.lidos > 0) ui.info(QStringLiteral("Registros lidos: ") + QString::number(r.lidos));
    if (r.falhas > 0) ui.info(QStringLiteral("Falhas: ") + QString::number(r.falhas));
    // Only an executed run with zero failures returns 0.
    return r.executada && r.falhas == 0 ? 0 : 1;
  } catch (const common::ApplicationExit& e) {
    ui.info(e.reason());
    return 1;
  } catch (const common::SilentAbort&) {
    // A silent abort returns 1 without writing a line.
    return 1;
  } catch (const std::exception& e) {
    ui.info(QStringLiteral("Erro: ") + pass::errorText(e));
    return 1;
  }
}

}  // namespace pulso::app
