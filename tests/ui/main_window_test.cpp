// The window under the offscreen platform, over a real service: its controls and texts, the
// on-line switch, waiting for a running pass, the shutdown time, the log filters,
// step-by-step debugging, the tray and the monitor. Screenshots of every tab go to
// <build>/screenshots/.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <atomic>

#include "app/worker_cycle.h"
#include "common/dates.h"
#include "db/nconf.h"
#include "log/log_filter.h"
#include "ui/snapshot_table_model.h"
#include "ui/toggle_switch.h"
#include "ui/window_runner.h"
#include "window_fixture.h"

namespace pulso {
namespace {

using test::waitUntil;
using test::WindowTest;

TEST_F(WindowTest, ControlsTextsAndScreenshotsOfEveryTab) {
  ui::MainWindow& w = *window;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Pulso Zanthus"));
  EXPECT_EQ(w.size(), QSize(980, 359));
  EXPECT_EQ(w.lblVersao->text(), QStringLiteral("Versão ") + test::ServiceDatabases::exeVersion());
  EXPECT_TRUE(w.lblIniDia->isHidden());
  EXPECT_EQ(w.lblIniDia->text(), QStringLiteral("Início de dia não realizado. "));
  EXPECT_EQ(w.lblIniDia->toolTip(), QStringLiteral("Clique duplo para mais informações"));
  EXPECT_FALSE(w.tsOnline->isChecked());
  // The red thumb marks the off-line state; OnlineSwitchRoundTrip checks that switching on turns
  // it green and switching off turns it back.
  EXPECT_EQ(w.tsOnline->thumbColor(), QColor(0xd0, 0x2b, 0x2b));

  QStringList tabs;
  for (int i = 0; i < w.pcAbas->count(); ++i) tabs << w.pcAbas->tabText(i);
  EXPECT_EQ(tabs, (QStringList{QStringLiteral("Principal"), QStringLiteral("Modo Depuração"),
                               QStringLiteral("Processos"), QStringLiteral("Monitoramento")}));
  QStringList processes;
  for (int i = 0; i < w.pcProcessos->count(); ++i) processes << w.pcProcessos->tabText(i);
  EXPECT_EQ(processes, (QStringList{QStringLiteral("Reprocessamento"), QStringLiteral("Manutenção"),
                                    QStringLiteral("Parâmetros")}));

  QStringList kinds;
  for (QRadioButton* b : w.rgTipoLogButtons) kinds << b->text();
  EXPECT_EQ(kinds,
            (QStringList{QStringLiteral("Todos"), QStringLiteral("Aviso Pulso"), QStringLiteral("Erro Pulso"),
                         QStringLiteral("Aviso Frente"), QStringLiteral("Erro Frente")}));
  EXPECT_TRUE(w.rgTipoLogButtons.first()->isChecked());
  EXPECT_EQ(w.lblFiltroLogSelec->toolTip(), QStringLiteral("Clique na coluna a qual deseja filtrar."));
  EXPECT_EQ(w.cpDataLog->date(), QDate::currentDate());
  const QStringList titles = {QStringLiteral("Tipo Log"),   QStringLiteral("Data Log"),
                              QStringLiteral("Loja"),       QStringLiteral("Data Cupom"),
                              QStringLiteral("PDV"),        QStringLiteral("Cupom Fiscal"),
                              QStringLiteral("Título"),     QStringLiteral("Ocorrência"),
                              QStringLiteral("Observação"), QStringLiteral("SQL")};
  // Widths in pixels, one per title in the same order. The title streamed after each check names
  // the column whose width differs.
  const QList<int> widths = {80, 113, 33, 75, 28, 78, 235, 293, 289, 248};
  for (int i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(w.logModel()->headerData(i, Qt::Horizontal).toString(), titles[i]);
    EXPECT_EQ(w.dbgLog->columnWidth(i), widths[i]) << titles[i].toStdString();
  }
  // Start-up wrote the registration line of the store, and the list shows it.
  ASSERT_TRUE(waitUntil([&] {
    // The log list is filled asynchronously after start-up, so the whole list is scanned on every
    // poll until the registration line shows up.
    for (int i = 0; i < w.logModel()->rowCount(); ++i) {
      if (w.logModel()->value(i, QStringLiteral("DES_EXCECAO")).toString() ==
          QStringLiteral("Abertura do PULSO.")) {
        return true;
      }
    }
    return false;
  }));

  EXPECT_EQ(w.CB_ModoDepuracao->text(), QStringLiteral("Ativar modo depuração?"));
  EXPECT_EQ(w.CB_depuraArquivo->text(), QStringLiteral("Depurar por arquivo?"));
  EXPECT_EQ(w.chkDepStep->text(), QStringLiteral("Step-By-Step"));
  // Both debug options and the advance button stay disabled until debug mode is ticked;
  // StepByStepHoldsEachStepUntilAvancar checks that ticking it enables them.
  EXPECT_FALSE(w.CB_depuraArquivo->isEnabled());
  EXPECT_FALSE(w.chkDepStep->isEnabled());
  EXPECT_FALSE(w.btnDepAvancar->isEnabled());
  EXPECT_EQ(w.btnAnaliseVendas->text(), QStringLiteral("Análise de Vendas"));
  EXPECT_EQ(w.Cb_IniciarOn->text(), QStringLiteral("Iniciar Online?"));
  EXPECT_EQ(w.chkEnviarEmail->text(), QStringLiteral("Encaminhar analise de críticas a Corvalente?"));
  EXPECT_EQ(w.CbCMC7->text(), QStringLiteral("Leitura de cheque por CMC7 ?"));
  EXPECT_EQ(w.chkMonitorBD->text(), QStringLiteral("Monitorar Atividade do Banco de Dados"));
  EXPECT_EQ(w.btnLimparMonitor->text(), QStringLiteral("Limpar Logs"));
  EXPECT_EQ(w.edtManProc->toolTip(), QStringLiteral("Selecione a Data"));
  QStringList reproc;
  for (QCheckBox* b : w.tipoReprocesso) reproc << b->text();
  EXPECT_EQ(reproc,
            (QStringList{QStringLiteral("Mapa-Resumo"), QStringLiteral("Total por ECF's"),
                         QStringLiteral("Total"), QStringLiteral("Recarga"), QStringLiteral("Abertura"),
                         QStringLiteral("Cupons que Não Subiram"), QStringLiteral("Cupom")}));
  // The store pickers list the POS stores, nothing chosen.
  ASSERT_EQ(w.NEdtLoja->count(), 1);
  // The store code is padded on the left to four characters before the name, and a current index
  // of -1 means no store is preselected.
  EXPECT_EQ(w.NEdtLoja->itemText(0), QStringLiteral("   1 - LOJA UM"));
  EXPECT_EQ(w.NEdtLoja->currentIndex(), -1);

  // The controls of the shell carry their names.
  for (const char* name : {"tsOnline", "lblInformacoes", "lblIniDia",        "ProgressBar1", "lblVersao",
                           "pcAbas",   "pcProcessos",    "btnAnaliseVendas", "TsDesligar",   "nbHora",
                           "nbMin",    "Cb_IniciarOn",   "chkEnviarEmail",   "CbCMC7",       "NEdtLoja",
                           "EdtLoja",  "edtExeProc",     "edtExeProcAte",    "edtManProc",   "cpDataLog"}) {
    // findChild looks each widget up by object name, so a renamed control fails here with its name
    // in the message.
    EXPECT_NE(w.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
  }

  // Off-line, the heartbeat beats and no run is armed.
  EXPECT_TRUE(controller->timerInstanciaArmed());
  // Off-line, only the instance timer is armed. Switching on swaps the two timers, as
  // OnlineSwitchRoundTrip checks.
  EXPECT_FALSE(controller->timerMainArmed());

  // Centred on the screen (within the width of the window frame).
  const QPoint offCentre =
      w.frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
  // The Manhattan length adds the absolute x and y offsets, so 8 pixels covers the frame that
  // frameGeometry adds around the client area.
  EXPECT_LE(offCentre.manhattanLength(), 8) << offCentre.x() << "," << offCentre.y();

  const QString dir = QStringLiteral(PULSO_BINARY_DIR) + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  // Pending events are processed before grab so that layout and painting of the tab just selected
  // have run and the picture shows it.
  auto shoot = [&](const QString& name) {
    QCoreApplication::processEvents();
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
  };
  shoot(QStringLiteral("1-principal"));
  w.pcAbas->setCurrentIndex(1);
  shoot(QStringLiteral("2-modo-depuracao"));
  w.pcAbas->setCurrentIndex(2);
  // Each Processos sub-tab is captured in turn. With the three tabs listed above, the files are
  // named 3-processos-1 to 3-processos-3.
  for (int i = 0; i < w.pcProcessos->count(); ++i) {
    w.pcProcessos->setCurrentIndex(i);
    shoot(QStringLiteral("3-processos-%1").arg(i + 1));
  }
  w.pcAbas->setCurrentIndex(3);
  shoot(QStringLiteral("4-monitoramento"));
}

TEST_F(WindowTest, OnlineSwitchRoundTrip) {
  ui::MainWindow& w = *window;
  // No day opening is recorded for today.
  controller->post([](app::Service& s) { s.ValidaIniciodeDia = [] { return false; }; });
  w.pcAbas->setCurrentIndex(w.tabIndex(QStringLiteral("Processos")));
  EXPECT_TRUE(w.lblIniDia->isHidden());
  // The day-opening check was replaced through post, so the first pass after switching on finds no
  // opening and shows the label. The window updates asynchronously, and the hidden Processos tab
  // is the sign that the switch took effect.
  w.tsOnline->click();
  ASSERT_TRUE(waitUntil([&] { return !w.tabVisible(QStringLiteral("Processos")); }));
  EXPECT_FALSE(w.lblIniDia->isHidden());
  EXPECT_TRUE(controller->online());
  EXPECT_EQ(w.tsOnline->thumbColor(), QColor(0x2e, 0xa0, 0x43));
  EXPECT_EQ(w.pcAbas->currentIndex(), w.tabIndex(QStringLiteral("Principal")));
  EXPECT_FALSE(w.cpDataLog->isEnabled());
  EXPECT_FALSE(w.edtFiltroLog->isEnabled());
  // Index 2 is "Erro Pulso" in the log kind list; like the other filters, it is locked while
  // on-line.
  EXPECT_FALSE(w.rgTipoLogButtons[2]->isEnabled());
  EXPECT_FALSE(w.dbgLog->isEnabled());
  EXPECT_FALSE(w.btnAnaliseVendas->isEnabled());
  EXPECT_TRUE(controller->timerMainArmed());
  EXPECT_FALSE(controller->timerInstanciaArmed());
  // Title clicks are ignored while on-line.
  const QString label = w.lblFiltroLogSelec->text();
  // Column 6 is Título. An unchanged label proves the click was ignored rather than moving the
  // filter to that column.
  w.gridTitleClicked(6);
  EXPECT_EQ(w.lblFiltroLogSelec->text(), label);

  // Switching off re-enables the log controls, clears the information text and the progress bar,
  // and swaps the timers back.
  w.tsOnline->click();
  ASSERT_TRUE(waitUntil([&] { return w.tabVisible(QStringLiteral("Processos")); }));
  EXPECT_FALSE(controller->online());
  EXPECT_EQ(w.tsOnline->thumbColor(), QColor(0xd0, 0x2b, 0x2b));
  EXPECT_TRUE(w.cpDataLog->isEnabled());
  EXPECT_TRUE(w.edtFiltroLog->isEnabled());
  EXPECT_TRUE(w.dbgLog->isEnabled());
  EXPECT_TRUE(w.btnAnaliseVendas->isEnabled());
  EXPECT_TRUE(w.lblInformacoes->text().isEmpty());
  EXPECT_EQ(w.ProgressBar1->value(), 0);
  EXPECT_FALSE(controller->timerMainArmed());
  EXPECT_TRUE(controller->timerInstanciaArmed());
}

TEST_F(WindowTest, SwitchingOffWaitsForTheRunningPass) {
  ui::MainWindow& w = *window;
  std::atomic<bool> entered{false};
  std::atomic<bool> reconnect{false};
  std::atomic<bool> reconnected{false};
  std::atomic<bool> release{false};
  std::atomic<int> passes{0};
  controller->post([&](app::Service& s) {
    // A 1 ms retry interval keeps the reconnection loop short when the fake pass calls it.
    s.guard.retryInterval = std::chrono::milliseconds(1);
    // The fake pass blocks until the test sets reconnect or release. This gives the test a pass
    // that is known to be running while it works the switch.
    s.runPass = [&] {
      ++passes;
      entered = true;
      while (!reconnect && !release) QThread::msleep(5);
      // The ERP connection is dropped first so that the reconnection really runs inside the pass.
      // The test then checks that its end does not re-enable the switch.
      if (reconnect) {
        // The pass lost the ERP connection: the reconnection disables the switch while it
        // loops and enables it when it is done.
        s.erp.disconnect();
        s.guard.tentativaReconexaoBD(0);
        reconnected = true;
      }
      while (!release) QThread::msleep(5);
    };
  });
  w.tsOnline->click();
  ASSERT_TRUE(waitUntil([&] { return controller->timerMainArmed(); }));
  // The main timer is fired by hand on the worker cycle, which starts exactly one pass; passes
  // counts it.
  controller->postCycle([](app::Service&, app::WorkerCycle& cycle) { cycle.TimerMainTimer(); });
  ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
  EXPECT_FALSE(controller->timerMainArmed());  // disarmed for the run

  // Switching off while a pass runs does not finish at once. The window waits with the switch
  // disabled and the waiting text shown until the pass returns.
  w.tsOnline->click();
  EXPECT_TRUE(w.waitingForRun());
  EXPECT_EQ(w.lblInformacoes->text(), QStringLiteral("Aguardando término de processos"));
  EXPECT_FALSE(w.tsOnline->isEnabled());
  EXPECT_FALSE(controller->online());  // the pass sees the switch off between coupons
  // Events are processed here so that a queued re-enable would already show before this check; the
  // switch must still be disabled.
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.tsOnline->isEnabled());
  EXPECT_FALSE(w.tabVisible(QStringLiteral("Processos")));
  // A reconnection ending inside the pass leaves the switch disabled while the window waits.
  reconnect = true;
  ASSERT_TRUE(waitUntil([&] { return reconnected.load(); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.tsOnline->isEnabled());
  EXPECT_EQ(w.lblInformacoes->text(), QStringLiteral("Aguardando término de processos"));

  // Once the pass returns, the window completes the switch-off: the switch is enabled, the text
  // cleared, Processos shown and the instance timer armed again.
  release = true;
  ASSERT_TRUE(waitUntil([&] { return w.tsOnline->isEnabled(); }));
  EXPECT_FALSE(w.waitingForRun());
  EXPECT_TRUE(w.lblInformacoes->text().isEmpty());
  EXPECT_TRUE(w.tabVisible(QStringLiteral("Processos")));
  EXPECT_FALSE(controller->timerMainArmed());
  EXPECT_TRUE(controller->timerInstanciaArmed());
  // Only one pass ran, so the disarmed main timer did not start another while the window waited.
  EXPECT_EQ(passes, 1);
}

TEST_F(WindowTest, ShutdownTimeClosesThroughTheClosingPathOnlyWhenTypedWithTwoDigits) {
  ui::MainWindow& w = *window;
  w.pcAbas->setCurrentIndex(w.tabIndex(QStringLiteral("Processos")));
  // Sub-tab 2 is Parâmetros, which holds the shutdown hour, minute and switch.
  w.pcProcessos->setCurrentIndex(2);
  std::atomic<int> runs{0};
  // This pass only counts its runs, so the test can tell a normal tick from a closing one.
  controller->post([&](app::Service& s) { s.runPass = [&] { ++runs; }; });
  // If the shutdown switch is on, it is turned off first so that the fields accept new text. Hour
  // and minute are then typed as keystrokes and the switch turned on, which locks the fields.
  auto schedule = [&](const QString& hora, const QString& minuto) {
    if (w.TsDesligar->isChecked()) w.TsDesligar->click();
    w.nbHora->clear();
    w.nbMin->clear();
    test::typeText(w.nbHora, hora);
    test::typeText(w.nbMin, minuto);
    w.TsDesligar->click();
    EXPECT_FALSE(w.nbHora->isEnabled());
  };
  // Every tick sees the same clock, 07:05:20 today, so whether it closes depends only on what was
  // typed.
  auto tickAt0705 = [&] {
    controller->postCycle([](app::Service&, app::WorkerCycle& cycle) {
      cycle.now = [] { return QDateTime(QDate::currentDate(), QTime(7, 5, 20)); };
      cycle.TimerMainTimer();
    });
  };
  w.tsOnline->click();
  // The single digits "7" and "5" do not trigger the close. The tick runs a normal pass and the
  // window stays open.
  schedule(QStringLiteral("7"), QStringLiteral("5"));
  tickAt0705();
  ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
  EXPECT_FALSE(closed);

  // With "07" and "05" the same tick closes the window instead of running a pass, so runs stays at
  // 1.
  schedule(QStringLiteral("07"), QStringLiteral("05"));
  tickAt0705();
  ASSERT_TRUE(waitUntil([&] { return closed; }));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(w.isVisible());
  const QStringList lines = dbs.logLines();
  EXPECT_TRUE(lines.contains(QStringLiteral("Programação de fechamento automático ativada. Horario: 7:5.")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Programação de fechamento automático desativada")));
  // The activation line records 7:5 from the first schedule. The close must be the last line
  // written.
  EXPECT_EQ(lines.last(), QStringLiteral("Fechamento do PULSO por programação."));
  // The closing path deletes this instance's rows from the registry table.
  EXPECT_TRUE(dbs.erp(QStringLiteral("SELECT * FROM TAB_INSTANCIA_ONLINE")).rows.isEmpty());
  QFile ini(dbs.configDir() + QStringLiteral("NRT_PULSO_ZANTHUS.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  // The ini file is compared byte for byte: the last typed hour and minute with their two digits,
  // followed by the other settings, none of which was ticked here.
  EXPECT_EQ(ini.readAll(), QByteArray("[NRT_PULSO_ZANTHUS]\nHora=07\nMinuto=05\nBotao=1\nIniAutomatico=0\n"
                                      "enviaEmail=0\nleChequeCMC7=0\n"));
}

// Closing switches off first: like the switch, it waits for the running pass, then the
// closing path writes its lines and deletes the registry rows.
TEST_F(WindowTest, ClosingWhileAPassRunsWaitsForItThenRunsTheClosingPath) {
  ui::MainWindow& w = *window;
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  // Holds the object name of the thread that ran the pass. It is written on that thread and read
  // only after the window has closed.
  QString runThread;
  controller->post([&](app::Service& s) {
    s.runPass = [&] {
      runThread = QThread::currentThread()->objectName();
      entered = true;
      while (!release) QThread::msleep(5);
    };
  });
  w.tsOnline->click();
  ASSERT_TRUE(waitUntil([&] { return controller->timerMainArmed(); }));
  controller->postCycle([](app::Service&, app::WorkerCycle& cycle) { cycle.TimerMainTimer(); });
  ASSERT_TRUE(waitUntil([&] { return entered.load(); }));

  // The first close is held back: the window stays visible and enters the same waiting state as
  // switching off.
  w.close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.waitingForRun());
  EXPECT_EQ(w.lblInformacoes->text(), QStringLiteral("Aguardando término de processos"));
  EXPECT_FALSE(w.tsOnline->isEnabled());
  EXPECT_FALSE(controller->online());  // the pass sees the switch off between coupons
  w.close();                           // refused while closing
  QCoreApplication::processEvents();
  // Any refused close event has been handled by now, and the window is still open.
  EXPECT_FALSE(closed);
  // The registry row is still present, so the closing path has not run yet.
  EXPECT_EQ(dbs.erp(QStringLiteral("SELECT * FROM TAB_INSTANCIA_ONLINE")).rows.size(), 1);

  // Releasing the pass ends the wait. Only then does the close go through, writing the final log
  // line and deleting the registry row.
  release = true;
  ASSERT_TRUE(waitUntil([&] { return closed; }));
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(runThread, QStringLiteral("ThreadMain"));
  EXPECT_EQ(dbs.logLines().last(), QStringLiteral("Fechamento do PULSO."));
  EXPECT_TRUE(dbs.erp(QStringLiteral("SELECT * FROM TAB_INSTANCIA_ONLINE")).rows.isEmpty());
}

// A double click on the day-opening label tells today and the store's last day opening, once
// the check has read it (switching on does).
TEST_F(WindowTest, DayOpeningLabelDoubleClickTellsTheLastDayOpening) {
  ui::MainWindow& w = *window;
  // Sends the double click straight to the label and returns a copy of the boxes the fixture has
  // collected so far, read under its mutex.
  auto doubleClick = [&] {
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.lblIniDia, &click);
    // Requests are served in order: when this one has run, so has the double click.
    std::atomic<bool> served{false};
    controller->post([&](app::Service&) { served = true; });
    EXPECT_TRUE(waitUntil([&] { return served.load(); }));
    QMutexLocker lock(&boxMutex);
    return boxes;
  };
  EXPECT_TRUE(doubleClick().isEmpty());  // nothing read yet

  // An opening made yesterday at 07:30 makes both dates in the message different from each other.
  const QDateTime abertura(QDate::currentDate().addDays(-1), QTime(7, 30));
  std::atomic<bool> seeded{false};
  // The opening is stored scrambled with the context's date key. The update is posted so that it
  // runs on the service thread, where that context is reached.
  controller->post([&](app::Service& s) {
    dbs.erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"),
            {db::ScrambleText(common::formatShortDateTime(abertura), s.saleRoad.ctx.dateKey)});
    seeded = true;
  });
  ASSERT_TRUE(waitUntil([&] { return seeded.load(); }));
  // Switching on runs the day-opening check, which reads the stored value. The label becoming
  // visible shows that the read has happened.
  w.tsOnline->click();
  ASSERT_TRUE(waitUntil([&] { return w.lblIniDia->isVisible(); }));
  // The message breaks its lines with \r and ends with a space and \r after the opening date and
  // time.
  EXPECT_EQ(doubleClick(),
            QStringList{QStringLiteral("Data atual: ") + common::formatShortDate(QDate::currentDate()) +
                        QStringLiteral("\rData do ultimo inicio de dia: ") +
                        common::formatShortDateTime(abertura) + QStringLiteral(" \r")});
}

// "Testar envio" follows the mail box; its test mail goes out on the service thread (here
// without mail settings, so one occurrence and nothing sent) and its box follows.
TEST_F(WindowTest, TestarEnvioFollowsTheMailBoxAndShowsItsBox) {
  ui::MainWindow& w = *window;
  EXPECT_EQ(w.btnTestarEnvio->text(), QStringLiteral("Testar envio"));
  // The button stays disabled until the mail box is ticked.
  EXPECT_FALSE(w.btnTestarEnvio->isEnabled());
  w.chkEnviarEmail->click();
  EXPECT_TRUE(w.btnTestarEnvio->isEnabled());
  // Without mail settings the test send records one occurrence saying the configuration is
  // incomplete, and the operator still gets the completion box.
  w.btnTestarEnvio->click();
  // The box is raised from the service thread, so the collected list is only read under the
  // fixture's mutex.
  ASSERT_TRUE(waitUntil([&] {
    QMutexLocker lock(&boxMutex);
    return !boxes.isEmpty();
  }));
  {
    QMutexLocker lock(&boxMutex);
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("Teste concluído. Verifique o LOG para certificar o resultado.")});
  }
  const QList<QVariantList> rows =
      dbs
          .erp(QStringLiteral(
              "SELECT DES_TEXTO FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'Encaminhamento de análise'"))
          .rows;
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.at(0).value(0).toString(), QStringLiteral("Configuração de envio incompleta"));
  // Unticking the mail box disables the button again.
  w.chkEnviarEmail->click();
  EXPECT_FALSE(w.btnTestarEnvio->isEnabled());
}

// The service's boxes: "\r" breaks lines, the text is shown as typed, an empty title is the
// application's.
TEST(ShowBox, ShowsTheServiceTextsAsTheyAreMeant) {
  // Each case pairs the title, text and icon passed in with what the QMessageBox then shows.
  struct Case {
    QString title;
    QString text;
    OperatorUi::Icon icon;
    QString shownTitle;
    QString shownText;
    QMessageBox::Icon shownIcon;
  };
  // The first case has an empty title, which becomes the application title, and each \r becomes a
  // line break. The third case turns \r\n into a single \n and keeps the bold markup as literal
  // text, because the format is plain.
  const Case cases[] = {
      {QString(), QStringLiteral("Divergência de Versão do Banco de Dados\rVersão BD  : 3.1.19\r\rfim"),
       OperatorUi::Icon::Warning, QStringLiteral("Pulso Zanthus"),
       QStringLiteral("Divergência de Versão do Banco de Dados\nVersão BD  : 3.1.19\n\nfim"),
       QMessageBox::Warning},
      {QStringLiteral("Informação"),
       QStringLiteral("Pulso já está em execução, Verifique no gerenciador de tarefas!"),
       OperatorUi::Icon::Information, QStringLiteral("Informação"),
       QStringLiteral("Pulso já está em execução, Verifique no gerenciador de tarefas!"),
       QMessageBox::Information},
      {QStringLiteral("Erro de conexão"), QStringLiteral("Erro: <b>x</b>\r\nfim"), OperatorUi::Icon::Error,
       QStringLiteral("Erro de conexão"), QStringLiteral("Erro: <b>x</b>\nfim"), QMessageBox::Critical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // showBox blocks in the modal box, so the answer is queued on the event loop beforehand. It
    // retries every 5 ms until the box is the active modal widget, copies what the box shows and
    // accepts it.
    std::function<void()> answer = [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(5, answer);
        return;
      }
      title = box->windowTitle();
      text = box->text();
      format = box->textFormat();
      icon = box->icon();
      box->accept();
    };
    QTimer::singleShot(0, answer);
    // The call returns only after the answer has accepted the box, so the captured values are
    // ready to compare.
    ui::showBox(nullptr, c.title, c.text, c.icon);
    EXPECT_EQ(title, c.shownTitle);
    EXPECT_EQ(text, c.shownText);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, c.shownIcon);
  }
}

// Fixture whose seed inserts three occurrences of kinds 1 to 3, one minute apart after 09:00 on a
// fixed day, at store 1 and PDV 2.
class WindowLogTest : public WindowTest {
 protected:
  void seed() override {
    const QDateTime t(day, QTime(9, 0));
    // The second row has a coupon date one day earlier and an apostrophe in its title. It is the
    // one row matched by the coupon-date filter and by a filter text containing a quote.
    const struct {
      int minute;
      int kind;
      int cupom;
      QDate dtaCupom;
      const char* titulo;
    } rows[] = {{1, 1, 501, day, "Aviso um"},
                {2, 2, 502, day.addDays(-1), "Erro de O'Brien"},
                {3, 3, 503, day, "Aviso frente"}};
    for (const auto& r : rows) {
      dbs.erp(
          QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, "
                         "NUM_CUPOM_FISCAL, DES_TITULO, NUM_TIPO) VALUES (1, ?, ?, 2, ?, ?, ?)"),
          {t.addSecs(60 * r.minute), r.dtaCupom, r.cupom, QString::fromUtf8(r.titulo), r.kind});
    }
  }
  // The titles in the order the list shows them.
  QStringList shownTitles() const {
    QStringList titles;
    for (int i = 0; i < window->logModel()->rowCount(); ++i) {
      titles << window->logModel()->value(i, QStringLiteral("DES_TITULO")).toString();
    }
    return titles;
  }
  const QDate day{2024, 3, 12};
};

TEST_F(WindowLogTest, FiltersByDayKindColumnAndCouponDate) {
  ui::MainWindow& w = *window;
  w.cpDataLog->setDate(day);
  // waitForList is the fixture's wait for the list to reload after the day or a filter changes.
  ASSERT_TRUE(waitForList());
  EXPECT_EQ(w.lblFiltroLogSelec->text(), QStringLiteral("Cupom Fiscal:"));
  // The newest occurrence comes first: minute 3, then 2, then 1.
  EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("Aviso frente"), QStringLiteral("Erro de O'Brien"),
                                        QStringLiteral("Aviso um")}));

  // Index 2 is "Erro Pulso" and matches only the row of kind 2.
  w.rgTipoLogButtons[2]->click();
  ASSERT_TRUE(waitForList());
  EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("Erro de O'Brien")});
  w.rgTipoLogButtons[0]->click();

  // The filter applies to the column whose title was clicked; the text is upper-cased.
  w.gridTitleClicked(6);
  EXPECT_EQ(w.lblFiltroLogSelec->text(), QStringLiteral("Título:"));
  // The lower-case text with a quote is upper-cased by the edit. It still finds the mixed-case
  // title, so the match ignores case and the quote is carried into the filter intact.
  test::typeText(w.edtFiltroLog, QStringLiteral("o'bri"));
  EXPECT_EQ(w.edtFiltroLog->text(), QStringLiteral("O'BRI"));
  ASSERT_TRUE(waitForList());
  EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("Erro de O'Brien")});

  // "Data Cupom": a partly typed date filters nothing, a complete one filters on it.
  w.gridTitleClicked(3);
  EXPECT_EQ(w.lblFiltroLogSelec->text(), QStringLiteral("Data Cupom:"));
  EXPECT_FALSE(w.edtFiltroLog->inputMask().isEmpty());
  // Four digits fill only the day and month of the mask, so no filter is applied and all three
  // rows stay.
  test::typeText(w.edtFiltroLog, QStringLiteral("1103"));
  ASSERT_TRUE(waitForList());
  EXPECT_EQ(shownTitles().size(), 3);
  // The year completes the date, which matches only the row whose coupon date is the day before.
  test::typeText(w.edtFiltroLog, QStringLiteral("2024"));
  EXPECT_EQ(w.edtFiltroLog->text(), QStringLiteral("11/03/2024"));
  ASSERT_TRUE(waitForList());
  EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("Erro de O'Brien")});

  // "Data Log" keeps the column but drops the mask; another day resets everything.
  w.gridTitleClicked(1);
  EXPECT_TRUE(w.edtFiltroLog->inputMask().isEmpty());
  // A new day resets the filter even though Data Log was clicked: the text empties and the column
  // goes back to NUM_CUPOM_FISCAL. Nothing was seeded for the day before.
  w.cpDataLog->setDate(day.addDays(-1));
  ASSERT_TRUE(waitForList());
  EXPECT_EQ(w.logFilter().column, QStringLiteral("NUM_CUPOM_FISCAL"));
  EXPECT_TRUE(w.edtFiltroLog->text().isEmpty());
  EXPECT_TRUE(shownTitles().isEmpty());
}

TEST_F(WindowTest, StepByStepHoldsEachStepUntilAvancar) {
  ui::MainWindow& w = *window;
  w.CB_ModoDepuracao->click();
  EXPECT_TRUE(w.chkDepStep->isEnabled());
  EXPECT_TRUE(w.CB_depuraArquivo->isEnabled());
  w.chkDepStep->click();
  // Set only after both steps have returned, so it shows whether the service thread is still held
  // in a step.
  std::atomic<bool> done{false};
  controller->post([&](app::Service& s) {
    s.debug.ModoDepuracao(QStringLiteral("1-Primeiro"));
    s.debug.ModoDepuracao(QStringLiteral("2-Segundo"));
    done = true;
  });
  auto memo = [&] { return w.memoDepuracao->toPlainText(); };
  ASSERT_TRUE(waitUntil(
      [&] { return w.btnDepAvancar->isEnabled() && memo().contains(QStringLiteral("1-Primeiro")); }));
  // The date, PDV and coupon fields are empty in the memo line because the steps carry only a
  // message.
  EXPECT_TRUE(memo().contains(QStringLiteral(" || Data: - PDV: - Cupom: - Mensagem: 1-Primeiro")));
  EXPECT_FALSE(memo().contains(QStringLiteral("2-Segundo")));
  // The service thread is blocked in the first step until Avançar is clicked.
  EXPECT_FALSE(done);

  w.btnDepAvancar->click();
  ASSERT_TRUE(waitUntil(
      [&] { return memo().contains(QStringLiteral("2-Segundo")) && w.btnDepAvancar->isEnabled(); }));
  EXPECT_FALSE(done);
  w.btnDepAvancar->click();
  // The second click lets the posted lambda finish; with no step waiting, the button disables.
  ASSERT_TRUE(waitUntil([&] { return done.load(); }));
  ASSERT_TRUE(waitUntil([&] { return !w.btnDepAvancar->isEnabled(); }));

  // Unticking debug mode unticks and disables its options.
  w.CB_ModoDepuracao->click();
  EXPECT_FALSE(w.chkDepStep->isChecked());
  EXPECT_FALSE(w.chkDepStep->isEnabled());
}

TEST_F(WindowTest, MinimisingGoesToTheTrayAndAbrirBringsItBack) {
  ui::MainWindow& w = *window;
  w.showMinimized();
  // Minimising hides the window into the tray; this happens asynchronously, hence the wait.
  ASSERT_TRUE(waitUntil([&] { return w.inTray(); }));
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.trayIcon->toolTip(), QStringLiteral("Pulso Zanthus"));
  // Restoring from the tray is synchronous and brings the window back visible and not minimised.
  w.restoreFromTray();
  EXPECT_FALSE(w.inTray());
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.isMinimized());
}

TEST_F(WindowTest, MonitorShowsTheStatementsOfTheErpConnection) {
  ui::MainWindow& w = *window;
  w.chkMonitorBD->click();
  // Choosing another kind reloads the list, and with monitoring on, that statement reaches the
  // memo.
  w.rgTipoLogButtons[1]->click();
  ASSERT_TRUE(waitUntil(
      [&] { return w.memoMonitor->toPlainText().contains(QStringLiteral("FROM TAB_OCORRENCIA_ONLINE")); }));
  // Clearing empties the memo at once.
  w.btnLimparMonitor->click();
  EXPECT_TRUE(w.memoMonitor->toPlainText().isEmpty());
  // Exactly two UNION ALL means the memo holds the single new statement written after the clear,
  // with no earlier text left.
  w.rgTipoLogButtons[2]->click();
  // The next statement shows the whole list again.
  ASSERT_TRUE(
      waitUntil([&] { return w.memoMonitor->toPlainText().count(QStringLiteral("UNION ALL")) == 2; }));
}

// What the pass finds while on-line reaches the window: the day-opening label follows the
// gate's answer, and each pass brings the occurrence view back to today.
TEST_F(WindowTest, PassTellsTheDayOpeningLabelAndTheLogDate) {
  ui::MainWindow& w = *window;
  // The date is set three days back so that the pass's return to today can be seen.
  w.cpDataLog->setDate(QDate::currentDate().addDays(-3));
  controller->post([](app::Service& s) {
    // labelInicioDia(true) shows the label, and atualizaDataLog moves the date picker back to
    // today.
    s.saleRoad.dayOpening.labelInicioDia(true);
    s.saleRoad.pass.atualizaDataLog();
  });
  EXPECT_TRUE(waitUntil([&] { return w.lblIniDia->isVisible(); }));
  EXPECT_TRUE(waitUntil([&] { return w.cpDataLog->date() == QDate::currentDate(); }));
  // With false, the label is hidden again.
  controller->post([](app::Service& s) { s.saleRoad.dayOpening.labelInicioDia(false); });
  EXPECT_TRUE(waitUntil([&] { return !w.lblIniDia->isVisible(); }));
}

}  // namespace
}  // namespace pulso
