#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>

#include "app/instance_registry.h"
#include "app/local_settings.h"
#include "app/status_report.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/connection_guard.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "road/pass_assembly.h"

namespace pulso {
class OperatorUi;
}

namespace pulso::app {

// What start-up loaded, for the operator (headless runs print it).
struct StartupSummary {
  struct Store {
    int codLojaPos = 0;
    int codLojaErp = 0;
    QString descricao;
    int registers = 0;
  };
  QList<Store> stores;
  int taxCodes = 0;
  int banks = 0;
  int entities = 0;
  QString erpVersion;  // NUM_VER_BD_R
  QString posVersion;  // tab_controle_versao.num_versao_atual
  QString exeVersion;
};

// The class name of an error, as the record of an unhandled error shows it.
QString classNameOf(const std::exception& e);

// All service state and its lifecycle: the data modules, the recorders, the instance
// registry and the fields the window shows and edits. One Service per process, owned by the
// entry point and passed to whoever needs it.
class Service {
 public:
  Service(QString configDir, quint16 configKey, OperatorUi& ui);
  ~Service();

  // Start-up without the window. Throws common::ApplicationExit when start-up ends the
  // application (connections, version mismatch, a store served elsewhere). Any other failure
  // is recorded as an unhandled error and skips the remaining steps; the result tells whether
  // every step ran.
  bool start();
  // The version check against the ERP database.
  void VerificaVersao();
  // Closing: settings saved, closing line per store, registry rows deleted.
  void close();

  StartupSummary summary();

  // "Testar envio": the test mail of the daily critique, then the box that sends the
  // operator to the log for the result.
  void TesteEnvioEmail();

  // Records an error that escaped every handler.
  void registraExcecaoNaoTratada(const std::exception& e);

  OperatorUi& ui;
  db::ErpDataModule erp;
  db::PosDataModule pos;
  log::DebugTrace debug;
  log::Recorder recorder;
  log::ConnectionGuard guard;
  InstanceRegistry registry;

  // Window-level state.
  QString VersaoNORTICA;
  QStringList vListaPDVSemCadastro;
  std::atomic<bool> vFechamentoAutomatico{false};
  std::atomic<bool> vThreadExec{false};
  std::atomic<bool> vExecFechamento{false};
  std::atomic<bool> passRunning{false};
  QDateTime vDataProc;
  int storeFilter = 0;
  QString couponBatchSize = QStringLiteral("100");
  QString caption = QStringLiteral("Pulso Zanthus");

  // Where the executable's version comes from (tests run inside binaries without one).
  std::function<QString()> versaoExe;
  // nrt_pulso.status.json beside the log, written after every pass.
  StatusReport status;

  // Steps that later parts of the service plug in (the POS statements, the local settings).
  std::function<void()> SetSQL;
  std::function<void()> LeIni;

  // The on-line switch (tsOnline): set by the operator's side, read by the worker between
  // coupons.
  std::atomic<bool> online{false};
  // The preferences of the "Parâmetros" tab (NRT_PULSO_ZANTHUS.ini); service thread only.
  Preferences preferences;

  // Steps of a worker run that later parts plug in. Without runPass a run is an empty pass
  // that completes, so it ends with the heartbeat like every complete pass.
  std::function<void()> runPass;  // ExecutaFrenteRetaguarda
  // After runPass: another full batch is waiting and the pass moved coupons on, so the next
  // run starts at once instead of 10 s later (false when absent).
  std::function<bool()> catchUp;
  std::function<void(const QDate& dia)> reprocessamentoAutomatico;  // types 90 and 500, openings
  std::function<bool()> ValidaIniciodeDia;  // is today's day opening done? (true when absent)
  std::function<void()> fechaCliCupom;      // closes CliCupom and CliItens when going on-line
  // The shutdown-time check of the worker cycle, for the pass to call before each coupon;
  // set by the WorkerCycle that drives this service (false while none does).
  std::function<bool()> executaFechamentoAutomatico;

  // The integration pass with its POS statements, cursor and gates. The constructor wires
  // runPass, SetSQL, ValidaIniciodeDia and fechaCliCupom to it.
  road::PassAssembly saleRoad{erp,        pos, recorder, debug, guard, ui, online, vListaPDVSemCadastro,
                              passRunning};

 private:
  void lookupErpStore();
  void wireSaleRoad(const QString& configDir, quint16 configKey);
};

}  // namespace pulso::app
