#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "app/service_controller.h"
#include "log/log_filter.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QWidget;

namespace pulso::ui {

class MaintenanceTab;
class ReprocessTab;
class SnapshotTableModel;
class StatusStrip;
class ToggleSwitch;

// TFrmPrincipal: the status bar on top, the tabs, the bottom bar and the tray icon. It shows
// what the service sends and passes the operator's actions to the controller; it never
// touches a database.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 980;
  static constexpr int kClientHeight = 359;

  explicit MainWindow(app::ServiceController& controller, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Controls by their names, for the tests.
  ToggleSwitch* tsOnline = nullptr;
  QLabel* lblInformacoes = nullptr;
  QLabel* lblIniDia = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* lblVersao = nullptr;
  QTabWidget* pcAbas = nullptr;
  QTabWidget* pcProcessos = nullptr;
  // "Principal"
  QDateEdit* cpDataLog = nullptr;
  QButtonGroup* rgTipoLog = nullptr;
  QList<QRadioButton*> rgTipoLogButtons;
  QLabel* lblFiltroLogSelec = nullptr;
  QLineEdit* edtFiltroLog = nullptr;
  QTableView* dbgLog = nullptr;
  // "Cupons retidos": the coupons the pass holds, and the button that has them tried again.
  QTableView* dbgCuponsRetidos = nullptr;
  QPushButton* btnTentarRetidos = nullptr;
  // "Modo Depuração"
  QCheckBox* CB_ModoDepuracao = nullptr;
  QCheckBox* CB_depuraArquivo = nullptr;
  QCheckBox* chkDepStep = nullptr;
  QPushButton* btnDepAvancar = nullptr;
  QPlainTextEdit* memoDepuracao = nullptr;
  QPushButton* btnLimparDepuracao = nullptr;
  QPushButton* btnAnaliseVendas = nullptr;
  // "Reprocessamento"
  QComboBox* NEdtLoja = nullptr;
  QDateEdit* edtExeProc = nullptr;
  QDateEdit* edtExeProcAte = nullptr;
  QList<QCheckBox*> tipoReprocesso;  // RdbMapa .. rdbRepCupom
  QCheckBox* CB_DeletaMapa = nullptr;
  QCheckBox* Flg_DeletaFinanc = nullptr;
  QListWidget* CbxListECF = nullptr;
  QPlainTextEdit* memoLogRep = nullptr;
  QPushButton* btnExeProc = nullptr;
  QPushButton* btnCancProc = nullptr;
  ReprocessTab* reprocessTab = nullptr;
  // "Manutenção"
  MaintenanceTab* maintenanceTab = nullptr;
  QList<QCheckBox*> tipoManutencao;  // RadioButton5 .. RadioButton10, ckbChaveDivNfce
  QDateEdit* edtManProc = nullptr;
  QComboBox* EdtLoja = nullptr;
  QPushButton* btnExeMan = nullptr;
  QPushButton* btnCancMan = nullptr;
  // "Parâmetros"
  ToggleSwitch* TsDesligar = nullptr;
  QLineEdit* nbHora = nullptr;
  QLineEdit* nbMin = nullptr;
  QCheckBox* Cb_IniciarOn = nullptr;
  QCheckBox* chkEnviarEmail = nullptr;
  QPushButton* btnTestarEnvio = nullptr;
  QCheckBox* CbCMC7 = nullptr;
  // "Monitoramento"
  QCheckBox* chkMonitorBD = nullptr;
  QPlainTextEdit* memoMonitor = nullptr;
  QPushButton* btnLimparMonitor = nullptr;

  // The strip at the bottom: the figures of the status file after every pass.
  StatusStrip* pnlStatus = nullptr;

  QSystemTrayIcon* trayIcon = nullptr;

  SnapshotTableModel* logModel() const { return logModel_; }
  SnapshotTableModel* retidosModel() const { return retidosModel_; }
  const log::LogFilter& logFilter() const { return filter_; }
  bool inTray() const { return inTray_; }
  bool waitingForRun() const { return waiting_; }
  int tabIndex(const QString& title) const;
  bool tabVisible(const QString& title) const;

  // The tray icon's double click and its "Abrir" item.
  void restoreFromTray();
  // A click on a title of the occurrence grid.
  void gridTitleClicked(int column);

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildTopBar();
  QWidget* buildLogTab();
  QWidget* buildDebugTab();
  QWidget* buildProcessesTab();
  QWidget* buildReprocessTab();
  QWidget* buildParametersTab();
  QWidget* buildMonitorTab();
  QWidget* buildBottomBar();
  void buildTray();

  void startupFinished(const app::StartupView& view);
  void onlineSwitchClicked(bool on);
  void onlineChanged(bool online, bool inicioDiaPendente);
  void logLoaded(const app::TableSnapshot& rows, const log::LogFilter& filter);
  void dateChanged();
  void pesquisaLogOnline();
  void setFilterControlsEnabled(bool enabled);
  void mainTabChanged();
  void processTabChanged();
  void shutdownSwitchClicked(bool on);
  void startOptionsChanged();
  void monitorEntries(const QStringList& entries);
  void showMonitor();
  void minimizeToTray();

  app::ServiceController& controller_;
  SnapshotTableModel* logModel_ = nullptr;
  SnapshotTableModel* retidosModel_ = nullptr;
  log::LogFilter filter_;
  bool updatingFilter_ = false;
  bool inTray_ = false;
  bool waiting_ = false;
  bool closeAllowed_ = false;
  QStringList monitorEntries_;
  bool monitorPending_ = false;
  QWidget* processesPage_ = nullptr;
};

}  // namespace pulso::ui
