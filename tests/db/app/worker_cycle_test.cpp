// The worker cycle against real databases: the shutdown rule, one run and its timers, the
// daily reprocessing day, the heartbeat of an empty pass, and a failing run.
#include "app/worker_cycle.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "app/service.h"
#include "common/control_signals.h"
#include "db/service_test_fixture.h"
#include "support/recording_operator_ui.h"

namespace pulso {
namespace {

class WorkerCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbs.addStore(1, QStringLiteral("11222333000181"), QStringLiteral("LOJA UM"));
    test::connectService(service);
    service.registry.verificaTodasLojas(0);
  }
  test::ServiceDatabases dbs;
  test::RecordingOperatorUi ui;
  app::Service service{dbs.configDir(), test::ServiceDatabases::kKey, ui};
  app::WorkerCycle cycle{service};
};

TEST_F(WorkerCycleTest, ShutdownTimeMatchesOnlyTheTwoDigitTextOfTheCurrentMinute) {
  struct Case {
    bool on;
    QString hora;
    QString minuto;
    QTime now;
    bool closes;
  };
  const Case cases[] = {
      {true, QStringLiteral("07"), QStringLiteral("05"), QTime(7, 5, 0), true},
      {true, QStringLiteral("07"), QStringLiteral("05"), QTime(7, 5, 59), true},
      {true, QStringLiteral("7"), QStringLiteral("5"), QTime(7, 5, 0), false},
      {true, QStringLiteral("07"), QStringLiteral("5"), QTime(7, 5, 0), false},
      {true, QStringLiteral("07"), QStringLiteral("05"), QTime(7, 6, 0), false},
      {true, QStringLiteral("23"), QStringLiteral("30"), QTime(23, 30, 10), true},
      {true, QStringLiteral("00"), QStringLiteral("00"), QTime(0, 0, 5), true},
      {false, QStringLiteral("07"), QStringLiteral("05"), QTime(7, 5, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.hora + QLatin1Char(':') + c.minuto + QLatin1Char(' ') + c.now.toString()).toStdString());
    service.vFechamentoAutomatico = false;
    service.preferences.TsDesligar = c.on;
    service.preferences.nbHora = c.hora;
    service.preferences.nbMin = c.minuto;
    cycle.now = [&] { return QDateTime(QDate::currentDate(), c.now); };
    EXPECT_EQ(cycle.executaFechamentoAutomatico(), c.closes);
    EXPECT_EQ(service.vFechamentoAutomatico, c.closes);
  }
}

TEST_F(WorkerCycleTest, TimerTickAtTheShutdownTimeAsksForClosingInsteadOfARun) {
  int passes = 0;
  service.runPass = [&] { ++passes; };
  service.online = true;
  cycle.switchOn();
  service.preferences = {QStringLiteral("07"), QStringLiteral("05"), true, false, false, false};
  cycle.now = [] { return QDateTime(QDate::currentDate(), QTime(7, 5, 30)); };
  int closeRequests = 0;
  QObject::connect(&cycle, &app::WorkerCycle::closeRequested, [&] { ++closeRequests; });
  cycle.TimerMainTimer();
  EXPECT_EQ(closeRequests, 1);
  EXPECT_EQ(passes, 0);
  EXPECT_FALSE(cycle.timerMainArmed());
}

TEST_F(WorkerCycleTest, SwitchingOnAndOffMovesBetweenTheTwoTimers) {
  cycle.setHeartbeatTimerEnabled(true);
  bool cuponsFechados = false;
  service.fechaCliCupom = [&] { cuponsFechados = true; };
  service.ValidaIniciodeDia = [] { return false; };
  QList<std::pair<bool, bool>> online;
  QObject::connect(&cycle, &app::WorkerCycle::onlineChanged, [&](bool on, bool pendente) {
    online.append({on, pendente});
  });
  cycle.switchOn();
  EXPECT_TRUE(service.online);
  EXPECT_TRUE(cycle.timerMainArmed());
  EXPECT_FALSE(cycle.timerInstanciaArmed());
  EXPECT_TRUE(cuponsFechados);
  // On-line, and the day opening is missing.
  EXPECT_EQ(online, (QList<std::pair<bool, bool>>{{true, true}}));

  service.guard.reconnecting = true;
  cycle.switchOff();
  EXPECT_FALSE(service.online);
  EXPECT_FALSE(cycle.timerMainArmed());
  EXPECT_TRUE(cycle.timerInstanciaArmed());
  EXPECT_FALSE(service.guard.reconnecting);
}

TEST_F(WorkerCycleTest, ARunDisarmsTheTimerRunsThePassThenTheDailyReprocessingAndReArms) {
  const QDateTime start = QDateTime::currentDateTime();
  service.vDataProc = start.addDays(-1);
  QDateTime clock = start;
  cycle.now = [&] { return clock; };
  QList<QDate> reprocessed;
  bool armedDuringPass = true;
  bool execDuringPass = false;
  int passes = 0;
  service.runPass = [&] {
    ++passes;
    armedDuringPass = cycle.timerMainArmed();
    execDuringPass = service.vThreadExec;
  };
  service.reprocessamentoAutomatico = [&](const QDate& d) { reprocessed << d; };
  service.online = true;
  cycle.switchOn();

  cycle.ThreadMainRun();
  EXPECT_EQ(passes, 1);
  EXPECT_FALSE(armedDuringPass);
  EXPECT_TRUE(execDuringPass);
  EXPECT_FALSE(service.vThreadExec);
  EXPECT_TRUE(cycle.timerMainArmed());
  EXPECT_EQ(service.vDataProc, start);

  clock = start.addSecs(60);
  cycle.ThreadMainRun();
  // The first run reprocesses yesterday, every later run the day of the previous one.
  EXPECT_EQ(reprocessed, (QList<QDate>{start.date().addDays(-1), start.date()}));

  // Off-line, or while a pass runs elsewhere, a run does no pass.
  service.online = false;
  cycle.ThreadMainRun();
  service.online = true;
  service.passRunning = true;
  cycle.ThreadMainRun();
  service.passRunning = false;
  EXPECT_EQ(passes, 2);
}

// Catching up: after a pass that took a full batch and moved on, the next run starts at once,
// from the event loop; the first pass that does not re-arms the usual 10 s. Between two such
// runs switching off and the shutdown time are heard as after a pause.
TEST_F(WorkerCycleTest, AFullBatchIsFollowedAtOnceAndTheSwitchAndShutdownTimeAreHeardBetween) {
  enum class Entre { Nada, Desliga, HorarioDeFechar };
  struct Case {
    const char* nome;
    Entre entre;
    int passes;
    bool armado;
    int fechamentos;
  };
  const Case cases[] = {
      {"lotes cheios até o último", Entre::Nada, 3, true, 0},
      {"desligado depois do primeiro", Entre::Desliga, 1, false, 0},
      {"horário de fechamento depois do primeiro", Entre::HorarioDeFechar, 1, false, 1},
  };
  cycle.now = [] { return QDateTime(QDate::currentDate(), QTime(7, 5, 30)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    int passes = 0;
    int fechamentos = 0;
    service.runPass = [&] { ++passes; };
    service.catchUp = [&] { return passes < 3; };  // two full batches, then the rest
    service.preferences = {QStringLiteral("07"), QStringLiteral("05"), false, false, false, false};
    service.vFechamentoAutomatico = false;
    service.online = true;
    cycle.switchOn();
    EXPECT_EQ(cycle.timerMainInterval(), app::WorkerCycle::kTimerMainMs);

    QEventLoop loop;
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto a = QObject::connect(&cycle, &app::WorkerCycle::runFinished, [&] {
      EXPECT_EQ(cycle.timerMainInterval(), cycle.catchingUp() ? 0 : app::WorkerCycle::kTimerMainMs);
      if (passes == 1 && c.entre == Entre::Desliga) cycle.switchOff();
      if (passes == 1 && c.entre == Entre::HorarioDeFechar) service.preferences.TsDesligar = true;
      // The run after this one would start at once; give it the time to (not) come.
      if (!cycle.catchingUp() || c.entre != Entre::Nada) guarda.start(300);
    });
    const auto b = QObject::connect(&cycle, &app::WorkerCycle::closeRequested, [&] {
      ++fechamentos;
      loop.quit();
    });
    QTimer::singleShot(0, &cycle, &app::WorkerCycle::TimerMainTimer);
    loop.exec();
    QObject::disconnect(a);
    QObject::disconnect(b);

    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(cycle.timerMainArmed(), c.armado);
    EXPECT_EQ(fechamentos, c.fechamentos);
    if (c.armado) {
      EXPECT_EQ(cycle.timerMainInterval(), app::WorkerCycle::kTimerMainMs);
    }
    cycle.switchOff();
  }
}

TEST_F(WorkerCycleTest, EmptyPassBeatsAndAFailingRunIsRecordedAndTheCycleGoesOn) {
  const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
  dbs.erp(QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET HRA_ULT_VERIFICACAO = ?"), {old});
  service.runPass = nullptr;  // a run without a pass
  service.online = true;
  cycle.ThreadMainRun();
  EXPECT_GT(
      dbs.erp(QStringLiteral("SELECT HRA_ULT_VERIFICACAO FROM TAB_INSTANCIA_ONLINE")).rows[0][0].toDateTime(),
      old.addSecs(600));

  service.runPass = [] { throw std::runtime_error("falhou"); };
  cycle.ThreadMainRun();
  EXPECT_FALSE(service.vThreadExec);
  EXPECT_TRUE(cycle.timerMainArmed());
  const sql::ResultData rows =
      dbs.erp(QStringLiteral("SELECT DES_TITULO, DES_EXCECAO FROM TAB_OCORRENCIA_ONLINE"));
  ASSERT_EQ(rows.rows.size(), 1);
  EXPECT_EQ(rows.rows[0][0].toString(), QStringLiteral("Exceção não tratada"));
  // The class as the code names it, not as the compiler encodes it.
  EXPECT_EQ(rows.rows[0][1].toString(), QStringLiteral("std::runtime_error Mensagem: falhou"));
}

// A reconnection stops the heartbeat. Off-line nothing else would start it again, so the copy
// would stop beating and lose its stores to another machine after 10 minutes.
TEST_F(WorkerCycleTest, HeartbeatComesBackAfterAReconnectionWhileOffline) {
  service.guard.retryInterval = std::chrono::milliseconds(1);
  struct Case {
    const char* name;
    bool online;
    bool takenOver;  // another machine registered the store meanwhile
    bool heartbeat;
  };
  const Case cases[] = {
      {"off-line", false, false, true},
      {"on-line: switching off starts it", true, false, false},
      {"taken over: the application ends", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.online) {
      cycle.switchOn();
    } else {
      cycle.switchOff();
    }
    ASSERT_EQ(cycle.timerInstanciaArmed(), !c.online);
    if (c.takenOver) {
      dbs.erp(
          QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET NUM_IP = '10.9.9.9', DES_USUARIO_SO = 'outro'"));
    }
    service.erp.disconnect();
    if (c.takenOver) {
      EXPECT_THROW(service.guard.ReconectarBase(1), common::ApplicationExit);
    } else {
      service.guard.ReconectarBase(1);
    }
    EXPECT_TRUE(service.erp.connected());
    EXPECT_EQ(cycle.timerInstanciaArmed(), c.heartbeat);
    EXPECT_EQ(cycle.timerMainArmed(), c.online);
  }
}

TEST_F(WorkerCycleTest, ShutdownSwitchWritesItsLogLines) {
  service.preferences.nbHora = QStringLiteral("18");
  service.preferences.nbMin = QStringLiteral("45");
  cycle.TsDesligarClick(true);
  cycle.TsDesligarClick(false);
  EXPECT_EQ(dbs.logLines().mid(1),  // after the registration's own line
            (QStringList{QStringLiteral("Programação de fechamento automático ativada. Horario: 18:45."),
                         QStringLiteral("Programação de fechamento automático desativada")}));
}

}  // namespace
}  // namespace pulso
