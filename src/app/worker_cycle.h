#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>

namespace pulso::app {

class Service;

// The timer-driven cycle of the service, living on the service thread: TimerMain starts one
// worker run 10 s after the previous run ended (a run disarms it first and re-arms it last,
// so runs never overlap), timerInstancia keeps the heartbeat while off-line, and the
// automatic shutdown time asks for the closing path.
//
// Catching up: a run whose pass took a full batch and moved coupons on re-arms TimerMain at
// 0 ms instead of 10 s, so a backlog drains at the speed of the pass rather than 100 coupons
// every 10 s. The next run still starts from the event loop, so switching off, closing and
// the shutdown time are heard between the two runs exactly as after a pause.
//
// The worker run executes on the service thread itself. An operator's request (switching
// off, closing) queued to that thread therefore runs only after the current run has ended,
// which is the "wait for the running pass" the operator sees.
class WorkerCycle : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTimerMainMs = 10000;
  static constexpr int kTimerInstanciaMs = 180000;

  explicit WorkerCycle(Service& service, QObject* parent = nullptr);

  // tsOnlineClick. Going on-line arms TimerMain and stops the heartbeat timer; going off-line
  // does the reverse. The switch state itself (Service::online) is set by the caller first,
  // so a running pass sees it between coupons.
  void switchOn();
  void switchOff();

  // TimerMainTimer: the shutdown check, then one run.
  void TimerMainTimer();
  // ThreadMainRun: one worker run.
  void ThreadMainRun();
  // True (and vFechamentoAutomatico set) when the shutdown switch is on and the typed
  // "hour:minute" equals the current time as "HH:mm".
  bool executaFechamentoAutomatico();
  // TsDesligarClick: the shutdown switch changed (the operational log line).
  void TsDesligarClick(bool on);
  // timerInstanciaTimer: the heartbeat.
  void timerInstanciaTimer();

  void setHeartbeatTimerEnabled(bool enabled);
  bool timerMainArmed() const { return timerMainArmed_; }
  // The pause before the next run: 0 while catching up, else kTimerMainMs.
  int timerMainInterval() const { return TimerMain.interval(); }
  bool catchingUp() const { return catchingUp_; }
  bool timerInstanciaArmed() const { return timerInstanciaArmed_; }
  bool runActive() const;

  // The clock the shutdown rule and the daily reprocessing read (tests set it).
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 Q_SIGNALS:
  // The shutdown time was reached: the owner runs the closing path.
  void closeRequested();
  // A run (or a reconnection inside it) decided that the application must end, without the
  // closing bookkeeping (another copy owns the stores now).
  void applicationExitRequested(const QString& reason, int exitCode);
  void onlineChanged(bool online, bool inicioDiaPendente);
  void runStarted();
  void runFinished();
  void timersChanged(bool timerMain, bool timerInstancia);

 private:
  void setTimerMainEnabled(bool enabled);

  Service& service_;
  QTimer TimerMain;
  QTimer timerInstancia;
  std::atomic<bool> timerMainArmed_{false};
  std::atomic<bool> timerInstanciaArmed_{false};
  bool catchingUp_ = false;
};

}  // namespace pulso::app
