#include "app/headless_runner.h"

#include <QCoreApplication>
#include <QDir>

#include "app/logging_operator_ui.h"
#include "app/service.h"
#include "common/application_exit.h"
#include "common/machine_settings.h"
#include "common/regional.h"
#include "common/termination_signals.h"

namespace pulso::app {

namespace {

void printSummary(LoggingOperatorUi& ui, Service& service) {
  const StartupSummary s = service.summary();
  ui.info(QStringLiteral("Versão do executável: ") + s.exeVersion);
  ui.info(QStringLiteral("Versão do banco Nortica: ") + s.erpVersion + QStringLiteral(" | Versão Zanthus: ") +
          s.posVersion);
  ui.info(QStringLiteral("Lojas: ") + QString::number(s.stores.size()));
  for (const StartupSummary::Store& store : s.stores) {
    ui.info(QStringLiteral("  Loja ") + store.descricao + QStringLiteral(" (código Nortica ") +
            QString::number(store.codLojaErp) + QStringLiteral("): ") + QString::number(store.registers) +
            QStringLiteral(" PDVs"));
  }
  ui.info(QStringLiteral("Tributações: ") + QString::number(s.taxCodes) + QStringLiteral(" | Bancos: ") +
          QString::number(s.banks) + QStringLiteral(" | Entidades: ") + QString::number(s.entities));
}

}  // namespace

int runHeadless(const HeadlessOptions& options) {
  const common::MachineSettings machine =
      common::MachineSettings::load(options.configDir + QStringLiteral("NRT_PULSO_ZANTHUS.ini"));
  common::setRegional(machine.regional);
  LoggingOperatorUi ui(options.configDir + QStringLiteral("nrt_pulso.log"));
  Service service(options.configDir, machine.configKey, ui);

  bool started = false;
  try {
    started = service.start();
  } catch (const common::ApplicationExit& e) {
    ui.info(QStringLiteral("Início interrompido: ") + e.reason());
    return e.exitCode() == 0 ? 1 : e.exitCode();
  } catch (const common::SilentAbort&) {
    ui.info(QStringLiteral("Início interrompido."));
    return 1;
  }
  printSummary(ui, service);

  if (!options.once) {
    common::TerminationSignals signals;
    QObject::connect(&signals, &common::TerminationSignals::terminationRequested, [](int) {
      QCoreApplication::quit();
    });
    ui.info(QStringLiteral("Pulso em execução; SIGTERM ou SIGINT encerra."));
    QCoreApplication::exec();
  }

  try {
    service.close();
  } catch (const common::ApplicationExit& e) {
    ui.info(QStringLiteral("Fechamento interrompido: ") + e.reason());
    return 1;
  }
  ui.info(QStringLiteral("Pulso encerrado."));
  return started ? 0 : 1;
}

}  // namespace pulso::app
