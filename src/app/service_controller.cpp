/*
 * Runs a Service on its own thread and lets the window talk to it. Window requests are queued onto
 * a ServiceHost that lives on that thread and runs each one through guarded(); the Bridge, the
 * service's operator interface, turns its calls into queued signals or blocking message boxes.
 * ServiceHost builds the Service, WorkerCycle and log viewer in startUp, ends through closingPath
 * or endApplication, and destroys them in tearDown. Pointers service_ and cycle_ are published for
 * the calls that touch flags directly from the window thread. start() must come first: requests
 * queued earlier run before startUp and find no service.
 */
#include "app/service_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <optional>

#include "app/sales_analysis_launcher.h"
#include "app/service.h"
#include "app/worker_cycle.h"
#include "common/control_signals.h"
#include "common/dates.h"
#include "log/log_viewer.h"
#include "log/statement_monitor.h"
#include "posting/reprocessing/period_reprocessing.h"
#include "sql/query.h"

namespace pulso::app {

namespace {

TableSnapshot tableOf(const sql::RecordSet& records) { return {records.columns(), records.allRows()}; }

}  // namespace

// The operator interface the service sees: boxes block the service thread until the window
// answered; everything else travels as queued signals.
class ServiceController::Bridge : public OperatorUi {
 public:
  explicit Bridge(ServiceController& c) : c_(c) {}

  // Nothing is shown once the window is gone or no showBox is set. On the window thread the box is
  // shown directly; from the service thread the call blocks until the window's handler returns, so
  // the service continues only after the operator answered.
  void messageBox(const QString& title, const QString& text, Icon icon) override {
    if (c_.frontGone_ || !c_.options_.showBox) return;
    if (QThread::currentThread() == c_.thread()) {
      c_.options_.showBox(title, text, icon);
      return;
    }
    QMetaObject::invokeMethod(
        &c_,
        [this, title, text, icon] {
          if (!c_.frontGone_) c_.options_.showBox(title, text, icon);
        },
        Qt::BlockingQueuedConnection);
  }
  void setStatusLine(const QString& text) override { Q_EMIT c_.statusLine(text); }
  void setProgress(int value, int maximum) override { Q_EMIT c_.progress(value, maximum); }
  void debugOutput(const QString& line) override { Q_EMIT c_.debugLine(line); }
  // The service thread never spins the window's loop: its own queue must stay in order.
  void processEvents() override {
    if (QThread::currentThread() == c_.thread()) QCoreApplication::processEvents();
  }
  void setOnlineSwitchEnabled(bool enabled) override { Q_EMIT c_.onlineSwitchEnabled(enabled); }
  void occurrencesChanged() override;

 private:
  ServiceController& c_;
};

// Everything that lives on the service thread.
class ServiceHost : public QObject {
 public:
  explicit ServiceHost(ServiceController& c)
      : c_(c), settingsFile_(LocalSettingsFile::inDir(c.options_.configDir)) {}

  // Runs a request, turning what escapes it into the application's own handling.
  void guarded(const std::function<void()>& fn) {
    // ApplicationExit ends the application with its own code, SilentAbort is dropped, and any
    // other std::exception is recorded while a service exists.
    try {
      fn();
    } catch (const common::ApplicationExit& e) {
      endApplication(e.reason(), e.exitCode());
    } catch (const common::SilentAbort&) {
    } catch (const std::exception& e) {
      if (service) service->registraExcecaoNaoTratada(e);
    }
  }

  void startUp() {
    // The Bridge is the service's operator interface, so boxes raised during construction already
    // reach the window.
    service = std::make_unique<Service>(c_.options_.configDir, c_.options_.configKey, *c_.bridge_);
    cycle = std::make_unique<WorkerCycle>(*service);
    viewer = std::make_unique<log::LogViewer>(service->erp, service->recorder);
    // Published before start-up runs, so window-thread calls such as setDebugMode already reach
    // the service during start-up.
    c_.service_ = service.get();
    c_.cycle_ = cycle.get();
    QObject::connect(cycle.get(), &WorkerCycle::closeRequested, this, [this] { closingPath(); });
    QObject::connect(cycle.get(), &WorkerCycle::applicationExitRequested, this,
                     [this](const QString& reason, int code) { endApplication(reason, code); });
    QObject::connect(cycle.get(), &WorkerCycle::onlineChanged, &c_, &ServiceController::onlineChanged);
    QObject::connect(cycle.get(), &WorkerCycle::timersChanged, &c_, &ServiceController::timersChanged);
    QObject::connect(cycle.get(), &WorkerCycle::runStarted, &c_, &ServiceController::runStarted);
    QObject::connect(cycle.get(), &WorkerCycle::runFinished, &c_, &ServiceController::runFinished);
    // Both hooks use the settings file of the configuration folder, which this host owns.
    service->LeIni = [this] { LeIni(*service, *cycle, settingsFile_); };
    service->registry.GravaIni = [this] { GravaIni(*service, settingsFile_); };
    service->debug.setAdvanceEnabledHook([this](bool enabled) { Q_EMIT c_.advanceEnabled(enabled); });
    // The pass tells the window when the day opening is missing, and moves the occurrence
    // view to today at each pass.
    service->saleRoad.dayOpening.labelInicioDia = [this](bool visible) {
      Q_EMIT c_.inicioDiaPendente(visible);
    };
    service->saleRoad.pass.atualizaDataLog = [this] { Q_EMIT c_.logDateToday(); };
    service->status.publica = [this](const RelatorioStatus& r) { Q_EMIT c_.statusReport(r); };
    monitor.setListener([this](const QStringList& entries) { Q_EMIT c_.monitorEntries(entries); });
    // The log date picker starts on today, which loads that day's list.
    lastFilter = log::LogFilter();
    lastFilter->day = QDate::currentDate();

    StartupView view;
    try {
      // A start-up function in the options replaces Service::start.
      view.complete = c_.options_.startup ? c_.options_.startup(*service) : service->start();
    } catch (const common::ApplicationExit& e) {
      // An exit code of 0 becomes 1, so an exit from start-up never reports 0.
      endApplication(e.reason(), e.exitCode() == 0 ? 1 : e.exitCode());
      return;
    } catch (const common::SilentAbort&) {
      view.complete = false;
    } catch (const std::exception& e) {
      service->registraExcecaoNaoTratada(e);
      view.complete = false;
    }
    view.versao = service->VersaoNORTICA;
    view.caption = service->caption;
    view.preferences = service->preferences;
    // Only the two columns the window shows are copied; a store list without them leaves the table
    // empty.
    sql::RecordSet& lojas = service->pos.CliVerifCGC();
    if (lojas.hasColumn(QStringLiteral("COD_LOJA")) && lojas.hasColumn(QStringLiteral("DESCRICAO"))) {
      for (const QVariantList& row : lojas.allRows()) {
        view.stores.rows.append({row.value(lojas.columnIndex(QStringLiteral("COD_LOJA"))),
                                 row.value(lojas.columnIndex(QStringLiteral("DESCRICAO")))});
      }
      view.stores.columns = {QStringLiteral("COD_LOJA"), QStringLiteral("DESCRICAO")};
    }
    started = true;
    Q_EMIT c_.startupFinished(view);
    // The window is shown: on-line at once when "Iniciar Online?" is ticked, else the
    // heartbeat keeps beating.
    guarded([this] {
      if (service->preferences.Cb_IniciarOn) {
        applyOnline(true);
      } else {
        cycle->setHeartbeatTimerEnabled(true);
      }
    });
  }

  void applyOnline(bool on) {
    if (!service || c_.closing_) return;
    // The same state again only stores the flag, which setOnline may have cleared early from the
    // window thread; no switch happens.
    if (on == onlineState) {
      service->online = on;
      return;
    }
    onlineState = on;
    if (on) {
      cycle->switchOn();
    } else {
      cycle->switchOff();
    }
  }

  void refreshLog() {
    if (!viewer || !lastFilter) return;
    // Nothing is emitted when the viewer returns no record set.
    if (std::optional<sql::RecordSet> rows = viewer->pesquisaLogOnline(*lastFilter)) {
      Q_EMIT c_.logLoaded(tableOf(*rows), *lastFilter);
    }
  }

  void closingPath() {
    // Runs once; endApplication also sets closed, so closing never follows an application exit.
    if (closed) return;
    c_.closing_ = true;
    int code = 0;
    try {
      if (service) {
        service->vExecFechamento = true;
        // Switching off comes before the monitor is detached and the service closes.
        if (onlineState) {
          onlineState = false;
          cycle->switchOff();
        }
        monitor.detach();
        service->close();
      }
    } catch (const common::ApplicationExit&) {
      // An ApplicationExit while closing only turns the exit code to 1.
      code = 1;
    } catch (const std::exception& e) {
      if (service) service->registraExcecaoNaoTratada(e);
      code = 1;
    }
    closed = true;
    Q_EMIT c_.closed(code);
  }

  void endApplication(const QString& reason, int code) {
    if (closed) return;
    closed = true;
    c_.closing_ = true;
    // The switch is turned off so that a running pass stops between coupons.
    if (service) service->online = false;
    Q_EMIT c_.applicationExit(reason, code);
  }

  void tearDown() {
    // The pointers are cleared first so window-thread calls find no service; the viewer and cycle,
    // which hold references into the service, are destroyed before it.
    c_.service_ = nullptr;
    c_.cycle_ = nullptr;
    monitor.detach();
    viewer.reset();
    cycle.reset();
    service.reset();
  }

  std::unique_ptr<Service> service;
  std::unique_ptr<WorkerCycle> cycle;
  std::unique_ptr<log::LogViewer> viewer;
  log::StatementMonitor monitor;
  std::optional<log::LogFilter> lastFilter;
  bool started = false;
  bool closed = false;
  bool onlineState = false;

 private:
  ServiceController& c_;
  LocalSettingsFile settingsFile_;
};

void ServiceController::Bridge::occurrencesChanged() {
  // Recording happens on the service thread, where the list is read again at once.
  if (c_.host_ && QThread::currentThread() == c_.host_->thread()) c_.host_->refreshLog();
}

ServiceController::ServiceController(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), bridge_(std::make_unique<Bridge>(*this)) {
  // Registered so these types can travel in queued signals.
  qRegisterMetaType<TableSnapshot>();
  qRegisterMetaType<RelatorioStatus>();
  qRegisterMetaType<StartupView>();
  qRegisterMetaType<log::LogFilter>();
  // Worker runs execute on this thread, so it carries the worker's name.
  thread_.setObjectName(QStringLiteral("ThreadMain"));
  host_ = new ServiceHost(*this);
  // host_ has no parent, so it can move to the service thread; the destructor deletes it after
  // that thread has ended.
  host_->moveToThread(&thread_);
}

ServiceController::~ServiceController() {
  // Set first so that boxes requested during teardown are dropped.
  frontGone_ = true;
  // A step waiting for "Avançar" would hold the service thread forever.
  if (Service* s = service_.load()) {
    s->online = false;
    s->debug.stepByStep = false;
  }
  if (thread_.isRunning()) {
    // Queued last, so tearDown and quit run after every request already waiting.
    QMetaObject::invokeMethod(host_, [h = host_] {
      h->tearDown();
      QThread::currentThread()->quit();
    });
    // A box the service thread is waiting for must not hold it forever: such requests are
    // delivered (and dropped, the window being gone) while waiting.
    while (!thread_.wait(20)) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
  delete host_;
}

void ServiceController::invoke(std::function<void()> fn) {
  // Every queued request passes through guarded() on the service thread.
  QMetaObject::invokeMethod(
      host_, [h = host_, fn = std::move(fn)] { h->guarded(fn); }, Qt::QueuedConnection);
}

void ServiceController::start() {
  // A second call while the thread runs does nothing.
  if (thread_.isRunning()) return;
  thread_.start();
  QMetaObject::invokeMethod(
      host_, [h = host_] { h->startUp(); }, Qt::QueuedConnection);
}

void ServiceController::setOnline(bool on) {
  // Off at once for a pass that reads the switch between coupons; the rest of switching off
  // waits in the queue until the running pass has ended.
  if (Service* s = service_.load(); !on && s) s->online = false;
  invoke([h = host_, on] { h->applyOnline(on); });
}

void ServiceController::closeService() {
  // exchange lets only the first call through; closing_ also makes later applyOnline calls do
  // nothing.
  if (closing_.exchange(true)) return;
  if (Service* s = service_.load()) s->online = false;
  invoke([h = host_] { h->closingPath(); });
}

void ServiceController::pesquisaLogOnline(const log::LogFilter& filter) {
  invoke([h = host_, filter] {
    h->lastFilter = filter;
    h->refreshLog();
  });
}

void ServiceController::setShutdownSwitch(bool on, const QString& hora, const QString& minuto) {
  invoke([h = host_, on, hora, minuto] {
    if (!h->service) return;
    h->service->preferences.nbHora = hora;
    h->service->preferences.nbMin = minuto;
    // The time is stored first, and TsDesligarClick runs only when the switch actually changes.
    if (h->service->preferences.TsDesligar != on) h->cycle->TsDesligarClick(on);
  });
}

void ServiceController::setShutdownTime(const QString& hora, const QString& minuto) {
  invoke([h = host_, hora, minuto] {
    if (!h->service || h->service->preferences.TsDesligar) return;  // locked while switched on
    h->service->preferences.nbHora = hora;
    h->service->preferences.nbMin = minuto;
  });
}

void ServiceController::setStartOptions(bool iniciarOnline, bool enviarEmail, bool chequeCmc7) {
  invoke([h = host_, iniciarOnline, enviarEmail, chequeCmc7] {
    if (!h->service) return;
    h->service->preferences.Cb_IniciarOn = iniciarOnline;
    h->service->preferences.chkEnviarEmail = enviarEmail;
    h->service->preferences.CbCMC7 = chequeCmc7;
  });
}

void ServiceController::testarEnvio() {
  invoke([h = host_] {
    if (h->service) h->service->TesteEnvioEmail();
  });
}

void ServiceController::abreAnaliseVendas() {
  // Runs on the window thread, not queued, so its boxes go straight to showBox.
  AnaliseVendasLauncher launcher;
  if (!options_.analiseVendasRecurso.isEmpty()) launcher.recurso = options_.analiseVendasRecurso;
  launcher.pastaDestino = options_.analiseVendasPasta;
  launcher.pastaTrabalho = options_.configDir;
  const QString titulo = QStringLiteral("Pulso Zanthus - Análise de Vendas");
  switch (launcher.abre()) {
    case AnaliseVendasLauncher::Resultado::Iniciado:
      break;
    case AnaliseVendasLauncher::Resultado::JaEmExecucao:
      if (options_.showBox) {
        options_.showBox(titulo, QStringLiteral("Aplicativo Análise de Vendas já se encontra em execução"),
                         OperatorUi::Icon::Information);
      }
      break;
    case AnaliseVendasLauncher::Resultado::Falhou:
      if (options_.showBox) options_.showBox(titulo, launcher.erro(), OperatorUi::Icon::Warning);
      break;
  }
}

void ServiceController::lblIniDiaDblClick() {
  invoke([h = host_] {
    if (!h->service) return;
    const pass::DayOpeningGate& gate = h->service->saleRoad.dayOpening;
    // Nothing is shown unless the day-opening query is open.
    if (!gate.QryDtaAbreDia.active()) return;
    h->service->ui.messageBox(QString(),
                              QStringLiteral("Data atual: ") + common::formatShortDate(QDate::currentDate()) +
                                  QStringLiteral("\rData do ultimo inicio de dia: ") +
                                  gate.ultimoInicioDia() + QStringLiteral(" ") + QStringLiteral("\r"),
                              OperatorUi::Icon::None);
  });
}

void ServiceController::setMonitorEnabled(bool enabled) {
  invoke([h = host_, enabled] {
    if (!h->service) return;
    if (enabled) {
      h->monitor.attach(h->service->erp);
    } else {
      h->monitor.detach();
    }
  });
}

void ServiceController::setDebugMode(bool on) {
  // The debug flags are written directly from the window thread, not queued.
  Service* s = service_.load();
  if (!s) return;
  // Ticking or unticking debug mode unticks both of its options.
  s->debug.debugToFile = false;
  s->debug.stepByStep = false;
  s->debug.debugMode = on;
}
void ServiceController::setDebugToFile(bool on) {
  if (Service* s = service_.load()) s->debug.debugToFile = on;
}
void ServiceController::setStepByStep(bool on) {
  if (Service* s = service_.load()) s->debug.stepByStep = on;
}
void ServiceController::avancar() {
  // Releases a step that is waiting for "Avançar".
  if (Service* s = service_.load()) s->debug.avancarDepuracao = true;
}

void ServiceController::pesquisaCuponsRetidos(bool liberar) {
  // Only held coupons are listed; with liberar all are released first, so the table comes back
  // empty.
  post([this, liberar](Service& service) {
    try {
      pass::CuponsRetidos& retidos = service.saleRoad.retidos;
      if (liberar) retidos.liberaTodos();
      TableSnapshot tabela;
      tabela.columns = {QStringLiteral("CUPOM"), QStringLiteral("LOJA"),       QStringLiteral("PDV"),
                        QStringLiteral("DATA"),  QStringLiteral("TENTATIVAS"), QStringLiteral("ULTIMA"),
                        QStringLiteral("MOTIVO")};
      for (const pass::CupomRetido& r : retidos.lista()) {
        if (!r.retido) continue;  // released: the next pass tries it
        tabela.rows.append({r.cupom, r.loja, r.pdv, r.dataProc, r.tentativas, r.ultimaVez, r.motivo});
      }
      Q_EMIT cuponsRetidosLoaded(tabela);
    } catch (const std::exception& e) {
      service.recorder.registraFalha(QStringLiteral("pesquisaCuponsRetidos"),
                                     QStringLiteral("Erro na procedure pesquisaCuponsRetidos"), e);
    }
  });
}

void ServiceController::post(std::function<void(Service&)> request) {
  // A request is dropped when no service exists.
  invoke([h = host_, request = std::move(request)] {
    if (h->service) request(*h->service);
  });
}

void ServiceController::reprocessa(const posting::ReprocessRequest& request, ReprocessCallbacks callbacks) {
  post([this, request, callbacks](Service& service) {
    posting::ReprocessHooks hooks;
    // Log lines are queued to the window thread and the pass does not wait for them.
    hooks.logLine = [this, callbacks](const QString& linha) {
      if (!callbacks.logLine) return;
      QMetaObject::invokeMethod(
          this, [callbacks, linha] { callbacks.logLine(linha); }, Qt::QueuedConnection);
    };
    hooks.confirma = [this, callbacks](const QString& pergunta) {
      // The answer is false when there is no confirm callback or the window is gone.
      if (!callbacks.confirma || frontGone_) return false;
      bool resposta = false;
      // On the window thread the callback is called directly, since a blocking queued call to the
      // same thread would never return.
      if (QThread::currentThread() == thread()) return callbacks.confirma(pergunta);
      QMetaObject::invokeMethod(
          this, [&resposta, callbacks, pergunta] { resposta = callbacks.confirma(pergunta); },
          Qt::BlockingQueuedConnection);
      return resposta;
    };
    posting::ReprocessOutcome saida;
    // The outcome starts as refused, so fim reports a refusal if executaReprocesso throws.
    saida.recusado = true;
    // Its destructor sends a copy of the outcome to fim on the window thread on every way out of
    // this block, normal return or exception.
    struct AoFim {
      ServiceController* c;
      const ReprocessCallbacks& cb;
      posting::ReprocessOutcome& saida;
      ~AoFim() {
        if (!cb.fim) return;
        QMetaObject::invokeMethod(
            c, [fim = cb.fim, s = saida] { fim(s); }, Qt::QueuedConnection);
      }
    } aoFim{this, callbacks, saida};
    // Exceptions leave through AoFim's destructor to guarded(), which records them.
    saida = posting::executaReprocesso(service.saleRoad.ctx, request, hooks,
                                       service.saleRoad.pass.reprocessoAutomatico);
  });
}

void ServiceController::buscaPdvs(int loja, const QDate& de, const QDate& ate,
                                  std::function<void(const QList<int>& pdvs)> resposta) {
  post([this, loja, de, ate, resposta](Service& service) {
    QList<int> pdvs;
    try {
      sql::Query qry = service.pos.query(QStringLiteral("QryBuscaPDVs"));
      qry.setSql(
          QStringLiteral("select M00AC as NUM_PDV from ZAN_M00 where M00AF BETWEEN :DTA_SAIDA AND "
                         ":DTA_SAIDA_ATE and M00ZA = "
                         ":COD_LOJA GROUP by M00AC"));
      // Both bounds are midnight of their day.
      qry.setParam(QStringLiteral("DTA_SAIDA"), QDateTime(de, QTime(0, 0)));
      qry.setParam(QStringLiteral("DTA_SAIDA_ATE"), QDateTime(ate, QTime(0, 0)));
      qry.setParam(QStringLiteral("COD_LOJA"), loja);
      qry.open();
      for (qry.first(); !qry.eof(); qry.next()) pdvs.append(qry.field(QStringLiteral("NUM_PDV")).asInteger());
    } catch (const std::exception& e) {
      // Errors are recorded under the name RdbTotalECFClick, and the answer still goes out with
      // the PDVs read up to the failure.
      service.recorder.falhaNaProcedure(QStringLiteral("RdbTotalECFClick"), e);
    }
    // The answer is always delivered on the window thread, also when the list is empty.
    QMetaObject::invokeMethod(
        this, [resposta, pdvs] { resposta(pdvs); }, Qt::QueuedConnection);
  });
}

void ServiceController::postCycle(std::function<void(Service&, WorkerCycle&)> request) {
  invoke([h = host_, request = std::move(request)] {
    // Dropped unless both the service and its worker cycle exist.
    if (h->service && h->cycle) request(*h->service, *h->cycle);
  });
}

// Records, in the same form as Service::registraExcecaoNaoTratada, an error whose class name and
// message arrive as text.
void ServiceController::registraExcecaoNaoTratada(const QString& className, const QString& message) {
  invoke([h = host_, className, message] {
    if (!h->service) return;
    h->service->recorder.HandleError({.titulo = QStringLiteral("Exceção não tratada"),
                                      .texto = QStringLiteral("Registro de exceção fora de bloco protegido"),
                                      .mensagem = className + QStringLiteral(" Mensagem: ") + message});
  });
}

bool ServiceController::online() const {
  // Read from any thread through the published pointer; false before startUp and after tearDown.
  Service* s = service_.load();
  return s && s->online;
}
bool ServiceController::runActive() const {
  Service* s = service_.load();
  return s && s->vThreadExec;
}
bool ServiceController::timerMainArmed() const {
  // False while no worker cycle is published.
  WorkerCycle* c = cycle_.load();
  return c && c->timerMainArmed();
}
bool ServiceController::timerInstanciaArmed() const {
  WorkerCycle* c = cycle_.load();
  return c && c->timerInstanciaArmed();
}
Service* ServiceController::serviceForTests() const { return service_.load(); }

}  // namespace pulso::app
