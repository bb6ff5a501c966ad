#include "app/worker_cycle.h"

#include <QElapsedTimer>

#include "app/service.h"
#include "common/control_signals.h"
#include "common/operator_ui.h"
#include "common/system.h"

namespace pulso::app {

namespace {

// Clears vThreadExec and re-arms TimerMain on every exit of a run, also after an error.
class RunGuard {
 public:
  RunGuard(std::atomic<bool>& flag, std::function<void()> onExit) : flag_(flag), onExit_(std::move(onExit)) {
    flag_ = true;
  }
  ~RunGuard() {
    onExit_();
    flag_ = false;
  }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

 private:
  std::atomic<bool>& flag_;
  std::function<void()> onExit_;
};

}  // namespace

WorkerCycle::WorkerCycle(Service& service, QObject* parent) : QObject(parent), service_(service) {
  TimerMain.setInterval(kTimerMainMs);
  TimerMain.setObjectName(QStringLiteral("TimerMain"));
  timerInstancia.setInterval(kTimerInstanciaMs);
  timerInstancia.setObjectName(QStringLiteral("timerInstancia"));
  connect(&TimerMain, &QTimer::timeout, this, &WorkerCycle::TimerMainTimer);
  connect(&timerInstancia, &QTimer::timeout, this, &WorkerCycle::timerInstanciaTimer);
  // A reconnection loop stops the heartbeat; it may run on this thread only.
  service_.guard.setHeartbeatTimerEnabled = [this](bool enabled) { setHeartbeatTimerEnabled(enabled); };
  // The reconnection stops the heartbeat and nothing but switching off starts it again: a
  // copy that reconnected while off-line would stop beating for good, and after 10 minutes
  // another machine could take its stores over while it still runs. Once the connection is
  // back (and this copy still owns its stores), an off-line copy beats again.
  service_.guard.afterReconnect = [this, verifica = service_.guard.afterReconnect] {
    if (verifica) verifica();
    if (!service_.online && !service_.vExecFechamento) setHeartbeatTimerEnabled(true);
  };
  service_.executaFechamentoAutomatico = [this] { return executaFechamentoAutomatico(); };
  service_.registry.switchOffline = [this] {
    service_.online = false;
    setTimerMainEnabled(false);
  };
}

bool WorkerCycle::runActive() const { return service_.vThreadExec; }

void WorkerCycle::setTimerMainEnabled(bool enabled) {
  if (enabled) {
    TimerMain.start();
  } else {
    TimerMain.stop();
  }
  timerMainArmed_ = enabled;
  Q_EMIT timersChanged(timerMainArmed_, timerInstanciaArmed_);
}

void WorkerCycle::setHeartbeatTimerEnabled(bool enabled) {
  if (enabled) {
    timerInstancia.start();
  } else {
    timerInstancia.stop();
  }
  timerInstanciaArmed_ = enabled;
  Q_EMIT timersChanged(timerMainArmed_, timerInstanciaArmed_);
}

void WorkerCycle::switchOn() {
  service_.online = true;
  catchingUp_ = false;
  TimerMain.setInterval(kTimerMainMs);
  bool pendente = false;
  try {
    pendente = service_.ValidaIniciodeDia && !service_.ValidaIniciodeDia();
  } catch (const common::ApplicationExit& e) {
    Q_EMIT applicationExitRequested(e.reason(), e.exitCode());
    return;
  } catch (const common::SilentAbort&) {
    // its message was shown already
  } catch (const std::exception& e) {
    service_.registraExcecaoNaoTratada(e);
  }
  setHeartbeatTimerEnabled(false);
  setTimerMainEnabled(true);
  if (service_.fechaCliCupom) service_.fechaCliCupom();
  Q_EMIT onlineChanged(true, pendente);
}

void WorkerCycle::switchOff() {
  service_.online = false;
  setHeartbeatTimerEnabled(true);
  setTimerMainEnabled(false);
  service_.guard.reconnecting = false;
  Q_EMIT onlineChanged(false, false);
}

bool WorkerCycle::executaFechamentoAutomatico() {
  const Preferences& p = service_.preferences;
  if (!p.TsDesligar) return false;
  // Compared as typed: "7" and "5" never match 07:05.
  if (p.nbHora + QLatin1Char(':') + p.nbMin != now().toString(QStringLiteral("HH:mm"))) return false;
  service_.vFechamentoAutomatico = true;
  return true;
}

void WorkerCycle::TimerMainTimer() {
  executaFechamentoAutomatico();
  if (service_.vFechamentoAutomatico) {
    setTimerMainEnabled(false);
    Q_EMIT closeRequested();
    return;
  }
  ThreadMainRun();
}

void WorkerCycle::ThreadMainRun() {
  if (service_.vThreadExec) return;  // never two runs at once, even when called directly
  catchingUp_ = false;
  try {
    RunGuard guard(service_.vThreadExec, [this] {
      TimerMain.setInterval(catchingUp_ ? 0 : kTimerMainMs);
      if (!service_.vExecFechamento) setTimerMainEnabled(true);
      Q_EMIT runFinished();
    });
    setTimerMainEnabled(false);
    Q_EMIT runStarted();
    common::LiberaMemoria(&service_.ui);
    if (service_.online && !service_.passRunning) {
      if (service_.runPass) {
        const QDateTime inicio = QDateTime::currentDateTime();
        QElapsedTimer duracao;
        duracao.start();
        service_.runPass();
        service_.status.passou(service_, inicio, duracao.elapsed());
        catchingUp_ = service_.catchUp && service_.catchUp();
      } else {
        service_.registry.atualizaVerificacao();
      }
      if (now() > service_.vDataProc) {
        if (service_.reprocessamentoAutomatico) service_.reprocessamentoAutomatico(service_.vDataProc.date());
        service_.vDataProc = now();
      }
    }
    common::LiberaMemoria(&service_.ui);
  } catch (const common::ApplicationExit& e) {
    setTimerMainEnabled(false);
    Q_EMIT applicationExitRequested(e.reason(), e.exitCode());
  } catch (const common::SilentAbort&) {
  } catch (const std::exception& e) {
    service_.registraExcecaoNaoTratada(e);
  }
}

void WorkerCycle::TsDesligarClick(bool on) {
  service_.preferences.TsDesligar = on;
  const Preferences& p = service_.preferences;
  const QString mensagem = on ? QStringLiteral("Programação de fechamento automático ativada. Horario: ") +
                                    p.nbHora + QLatin1Char(':') + p.nbMin + QLatin1Char('.')
                              : QStringLiteral("Programação de fechamento automático desativada");
  service_.recorder.registraLogOnline(0, 0, 0, 0, QStringLiteral("Pulso"), mensagem, QDate::currentDate());
}

void WorkerCycle::timerInstanciaTimer() {
  try {
    service_.registry.atualizaVerificacao();
  } catch (const common::ApplicationExit& e) {
    Q_EMIT applicationExitRequested(e.reason(), e.exitCode());
  } catch (const common::SilentAbort&) {
    // its message was shown already
  } catch (const std::exception& e) {
    service_.registraExcecaoNaoTratada(e);
  }
}

}  // namespace pulso::app
