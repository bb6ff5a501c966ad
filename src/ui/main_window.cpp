/*
 * Builds the main window and connects it to the ServiceController: user actions go to the
 * controller, and its signals fill the grids, labels, progress bar and memos. The log grid's query
 * state lives in filter_ (day, column, text, kind). The date picker, kind radio buttons, filter
 * field and grid titles edit it, and every query goes through pesquisaLogOnline, which does
 * nothing while updatingFilter_ is set so that resetting controls in code sends no extra queries.
 * waiting_ keeps the on-line switch disabled and the waiting text shown until the service reports
 * off-line. closeAllowed_ is set only by the controller's closed or applicationExit signals; it is
 * what lets closeEvent accept. The child reprocess and maintenance tabs expose their controls, and
 * this window copies them into its own fields.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/maintenance_tab.h"
#include "ui/reprocess_tab.h"
#include "ui/snapshot_table_model.h"
#include "ui/status_strip.h"
#include "ui/toggle_switch.h"

namespace pulso::ui {

namespace {

const QString kTitle = QStringLiteral("Pulso Zanthus");
// Shown while waiting_ is set: written by onlineSwitchClicked and closeEvent, and put back by the
// statusLine handler whenever the service clears the line.
const QString kAguardando = QStringLiteral("Aguardando término de processos");
// Input mask for the filter field: each "0" takes a required digit, the slashes are fixed, and
// blanks show as underscores. gridTitleClicked applies it only for the DTA_CUPOM column.
const QString kDateMask = QStringLiteral("00/00/0000;_");  // "99/99/9999;1": digits, literals kept

// Starts on today's date with a calendar popup. This matches filter_.day, which the constructor
// also sets to today.
QDateEdit* datePicker(QWidget* parent) {
  auto* edit = new QDateEdit(QDate::currentDate(), parent);
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  return edit;
}

// Paints a 32x32 icon: a transparent background, a green antialiased disc inset 2 px on each side,
// and a bold white 18 px letter centred over it. buildTray paints it twice, once for the tray and
// once for the window.
QIcon trayPicture() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x2e, 0xa0, 0x43));
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 28, 28);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(18);
  p.setFont(f);
  p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("P"));
  return QIcon(pixmap);
}

}  // namespace

// The window flags leave out a maximize button and the size is fixed. Every builder runs before
// the connections below, because they use widgets the builders create (pcProcessos, lblIniDia,
// memoDepuracao, btnDepAvancar).
MainWindow::MainWindow(app::ServiceController& controller, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      controller_(controller) {
  setWindowTitle(kTitle);
  setObjectName(QStringLiteral("FrmPrincipal"));
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("clientArea"));
  central->setAutoFillBackground(true);
  QPalette white = central->palette();
  white.setColor(QPalette::Window, Qt::white);
  central->setPalette(white);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setSpacing(2);
  layout->addWidget(buildTopBar());
  pcAbas = new QTabWidget(central);
  pcAbas->setObjectName(QStringLiteral("pcAbas"));
  pcAbas->addTab(buildLogTab(), QStringLiteral("Principal"));
  pcAbas->addTab(buildDebugTab(), QStringLiteral("Modo Depuração"));
  processesPage_ = buildProcessesTab();
  pcAbas->addTab(processesPage_, QStringLiteral("Processos"));
  pcAbas->addTab(buildMonitorTab(), QStringLiteral("Monitoramento"));
  layout->addWidget(pcAbas, 1);
  pnlStatus = new StatusStrip(central);
  layout->addWidget(pnlStatus);
  layout->addWidget(buildBottomBar());
  setCentralWidget(central);
  // Fixed size, centred on the primary screen's available area; the centring is skipped when Qt
  // reports no primary screen.
  setFixedSize(kClientWidth, kClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
  }
  buildTray();

  filter_.day = QDate::currentDate();
  connect(pcAbas, &QTabWidget::currentChanged, this, [this] { mainTabChanged(); });
  connect(pcProcessos, &QTabWidget::currentChanged, this, [this] { processTabChanged(); });

  connect(&controller_, &app::ServiceController::startupFinished, this, &MainWindow::startupFinished);
  connect(&controller_, &app::ServiceController::onlineChanged, this, &MainWindow::onlineChanged);
  // The pending start-of-day label follows the service's flag directly, with no check here.
  connect(&controller_, &app::ServiceController::inicioDiaPendente, lblIniDia, &QLabel::setVisible);
  connect(&controller_, &app::ServiceController::logDateToday, this, [this] {
    // setDate emits dateChanged only when the date really changes, which resets the filter and
    // queries once. When the picker already shows today, nothing happens.
    if (cpDataLog->date() != QDate::currentDate()) cpDataLog->setDate(QDate::currentDate());
  });
  connect(&controller_, &app::ServiceController::logLoaded, this, &MainWindow::logLoaded);
  connect(&controller_, &app::ServiceController::statusReport, pnlStatus, &StatusStrip::mostra);
  // While the window waits for the run to end, clearing the status line (a reconnection that
  // succeeded, the end of a step) brings the waiting text back instead of an empty line.
  connect(&controller_, &app::ServiceController::statusLine, this, [this](const QString& text) {
    lblInformacoes->setText(waiting_ && text.isEmpty() ? kAguardando : text);
  });
  connect(&controller_, &app::ServiceController::progress, this, [this](int value, int maximum) {
    // A maximum of 0 or less becomes 100, because a QProgressBar whose range is 0..0 turns into a
    // busy indicator.
    ProgressBar1->setMaximum(maximum > 0 ? maximum : 100);
    ProgressBar1->setValue(value);
  });
  connect(&controller_, &app::ServiceController::debugLine, memoDepuracao, &QPlainTextEdit::appendPlainText);
  connect(&controller_, &app::ServiceController::advanceEnabled, btnDepAvancar, &QPushButton::setEnabled);
  // A reconnection disables the switch while it loops and enables it when done; while the
  // window waits for the run to end (switching off, closing) the switch stays disabled.
  connect(&controller_, &app::ServiceController::onlineSwitchEnabled, this,
          [this](bool enabled) { tsOnline->setEnabled(enabled && !waiting_ && !controller_.closing()); });
  connect(&controller_, &app::ServiceController::monitorEntries, this, &MainWindow::monitorEntries);
  // closeAllowed_ must be set before close(), or closeEvent would treat this as a user request and
  // start the closing path again.
  connect(&controller_, &app::ServiceController::closed, this, [this] {
    closeAllowed_ = true;
    close();
  });
  connect(&controller_, &app::ServiceController::applicationExit, this, [this] {
    closeAllowed_ = true;
    close();
  });
}

MainWindow::~MainWindow() = default;

// A 41 px bar: the switch, the status label (stretch 1), the start-of-day warning, the progress
// bar and the version label.
QWidget* MainWindow::buildTopBar() {
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("topBar"));
  bar->setFixedHeight(41);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(6, 4, 6, 4);
  tsOnline = new ToggleSwitch(bar);
  tsOnline->setObjectName(QStringLiteral("tsOnline"));
  tsOnline->setToolTip(QStringLiteral("On-line"));
  connect(tsOnline, &QAbstractButton::clicked, this, &MainWindow::onlineSwitchClicked);
  lblInformacoes = new QLabel(bar);
  lblInformacoes->setObjectName(QStringLiteral("lblInformacoes"));
  lblInformacoes->setAlignment(Qt::AlignCenter);
  lblIniDia = new QLabel(QStringLiteral("Início de dia não realizado. "), bar);
  lblIniDia->setObjectName(QStringLiteral("lblIniDia"));
  lblIniDia->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  lblIniDia->setToolTip(QStringLiteral("Clique duplo para mais informações"));
  // Hidden until the service reports a pending start of day. The event filter lets a double-click
  // on it reach eventFilter.
  lblIniDia->hide();
  lblIniDia->installEventFilter(this);
  ProgressBar1 = new QProgressBar(bar);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setFixedWidth(150);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  lblVersao = new QLabel(QStringLiteral("Versão "), bar);
  lblVersao->setObjectName(QStringLiteral("lblVersao"));
  lblVersao->setStyleSheet(QStringLiteral("color: grey;"));
  h->addWidget(tsOnline);
  h->addWidget(lblInformacoes, 1);
  h->addWidget(lblIniDia);
  h->addWidget(ProgressBar1);
  h->addWidget(lblVersao);
  return bar;
}

// Builds the log tab: the date and kind filters, the free-text filter, the occurrence grid, and
// the retained-coupons box under the grid.
QWidget* MainWindow::buildLogTab() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(4, 4, 4, 4);
  v->setSpacing(3);
  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(QStringLiteral("Data:"), page));
  cpDataLog = datePicker(page);
  cpDataLog->setObjectName(QStringLiteral("cpDataLog"));
  filters->addWidget(cpDataLog);
  auto* kinds = new QGroupBox(QStringLiteral("Tipo de Log:"), page);
  kinds->setObjectName(QStringLiteral("rgTipoLog"));
  auto* kh = new QHBoxLayout(kinds);
  kh->setContentsMargins(6, 0, 6, 0);
  rgTipoLog = new QButtonGroup(this);
  const QStringList kindTitles = {QStringLiteral("Todos"), QStringLiteral("Aviso Pulso"),
                                  QStringLiteral("Erro Pulso"), QStringLiteral("Aviso Frente"),
                                  QStringLiteral("Erro Frente")};
  for (int i = 0; i < kindTitles.size(); ++i) {
    auto* b = new QRadioButton(kindTitles.at(i), kinds);
    rgTipoLog->addButton(b, i);
    rgTipoLogButtons.append(b);
    kh->addWidget(b);
  }
  rgTipoLogButtons.first()->setChecked(true);
  filters->addWidget(kinds, 1);
  lblFiltroLogSelec = new QLabel(QStringLiteral("Cupom Fiscal"), page);
  lblFiltroLogSelec->setObjectName(QStringLiteral("lblFiltroLogSelec"));
  lblFiltroLogSelec->setToolTip(QStringLiteral("Clique na coluna a qual deseja filtrar."));
  filters->addWidget(lblFiltroLogSelec);
  edtFiltroLog = new QLineEdit(page);
  edtFiltroLog->setObjectName(QStringLiteral("edtFiltroLog"));
  edtFiltroLog->setFixedWidth(160);
  filters->addWidget(edtFiltroLog);
  v->addLayout(filters);

  logModel_ = new SnapshotTableModel(log::occurrenceGridColumns(), this);
  dbgLog = new QTableView(page);
  dbgLog->setObjectName(QStringLiteral("dbgLog"));
  dbgLog->setModel(logModel_);
  dbgLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgLog->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgLog->verticalHeader()->setDefaultSectionSize(18);
  dbgLog->verticalHeader()->setVisible(false);
  dbgLog->horizontalHeader()->setSectionsClickable(true);
  // gridTitleClicked picks the filter field by section index in occurrenceGridColumns, so the
  // grid's columns must keep that order.
  for (int i = 0; i < log::occurrenceGridColumns().size(); ++i) {
    dbgLog->setColumnWidth(i, log::occurrenceGridColumns().at(i).width);
  }
  connect(dbgLog->horizontalHeader(), &QHeaderView::sectionClicked, this, &MainWindow::gridTitleClicked);
  v->addWidget(dbgLog, 1);

  // The coupons the pass gave up on stay unread until the next start; the operator sees them
  // here and may have them tried again at once.
  auto* retidos = new QGroupBox(QStringLiteral("Cupons retidos"), page);
  retidos->setObjectName(QStringLiteral("gbCuponsRetidos"));
  auto* rh = new QHBoxLayout(retidos);
  rh->setContentsMargins(4, 2, 4, 2);
  // Each entry is a title, a field name and a width in pixels; the loop below applies the widths.
  retidosModel_ = new SnapshotTableModel({{QStringLiteral("Cupom"), QStringLiteral("CUPOM"), 70},
                                          {QStringLiteral("Loja"), QStringLiteral("LOJA"), 40},
                                          {QStringLiteral("PDV"), QStringLiteral("PDV"), 40},
                                          {QStringLiteral("Data Cupom"), QStringLiteral("DATA"), 120},
                                          {QStringLiteral("Tentativas"), QStringLiteral("TENTATIVAS"), 65},
                                          {QStringLiteral("Última tentativa"), QStringLiteral("ULTIMA"), 120},
                                          {QStringLiteral("Motivo"), QStringLiteral("MOTIVO"), 400}},
                                         this);
  dbgCuponsRetidos = new QTableView(retidos);
  dbgCuponsRetidos->setObjectName(QStringLiteral("dbgCuponsRetidos"));
  dbgCuponsRetidos->setModel(retidosModel_);
  dbgCuponsRetidos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgCuponsRetidos->verticalHeader()->setDefaultSectionSize(18);
  dbgCuponsRetidos->verticalHeader()->setVisible(false);
  dbgCuponsRetidos->setFixedHeight(62);
  for (int i = 0; i < retidosModel_->gridColumns().size(); ++i) {
    dbgCuponsRetidos->setColumnWidth(i, retidosModel_->gridColumns().at(i).width);
  }
  rh->addWidget(dbgCuponsRetidos, 1);
  btnTentarRetidos = new QPushButton(QStringLiteral("Tentar novamente"), retidos);
  btnTentarRetidos->setObjectName(QStringLiteral("btnTentarRetidos"));
  // Disabled until cuponsRetidosLoaded brings at least one row, and disabled again whenever a load
  // comes back empty.
  btnTentarRetidos->setEnabled(false);
  rh->addWidget(btnTentarRetidos, 0, Qt::AlignTop);
  v->addWidget(retidos);
  // Passes true, unlike the plain refreshes after startup and after each run.
  connect(btnTentarRetidos, &QPushButton::clicked, this, [this] { controller_.pesquisaCuponsRetidos(true); });
  connect(&controller_, &app::ServiceController::cuponsRetidosLoaded, this,
          [this](const app::TableSnapshot& rows) {
            retidosModel_->setSnapshot(rows);
            btnTentarRetidos->setEnabled(!rows.rows.isEmpty());
          });
  // The retained list is reloaded after every run, since a run can add or clear retained coupons.
  connect(&controller_, &app::ServiceController::runFinished, this,
          [this] { controller_.pesquisaCuponsRetidos(); });

  connect(cpDataLog, &QDateEdit::dateChanged, this, [this] { dateChanged(); });
  connect(edtFiltroLog, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The field takes capitals only, as the filter compares with the upper-cased column.
    const QString upper = text.toUpper();
    // setText re-enters this slot with the upper-case text, and the nested call runs the query.
    // This outer call returns, so typing "a" gives one query for "A". The cursor is restored
    // because setText moves it to the end.
    if (upper != text) {
      const int cursor = edtFiltroLog->cursorPosition();
      edtFiltroLog->setText(upper);
      edtFiltroLog->setCursorPosition(cursor);
      return;
    }
    // Set while dateChanged, gridTitleClicked or onlineChanged clear the field, so their clear()
    // does not query by itself.
    if (updatingFilter_) return;
    filter_.text = edtFiltroLog->text();
    pesquisaLogOnline();
  });
  // idClicked fires only on user clicks, not on setChecked, so the resets that check the first
  // button send no query from here.
  connect(rgTipoLog, &QButtonGroup::idClicked, this, [this](int id) {
    filter_.kind = id;
    pesquisaLogOnline();
  });
  return page;
}

// Builds the debug tab. The sub-options stay disabled until debug mode is on, and btnDepAvancar is
// enabled only by the advanceEnabled signal.
QWidget* MainWindow::buildDebugTab() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(4, 4, 4, 4);
  auto* row = new QHBoxLayout;
  CB_ModoDepuracao = new QCheckBox(QStringLiteral("Ativar modo depuração?"), page);
  CB_depuraArquivo = new QCheckBox(QStringLiteral("Depurar por arquivo?"), page);
  chkDepStep = new QCheckBox(QStringLiteral("Step-By-Step"), page);
  btnDepAvancar = new QPushButton(QStringLiteral("Avançar"), page);
  btnLimparDepuracao = new QPushButton(QStringLiteral("Limpar"), page);
  btnAnaliseVendas = new QPushButton(QStringLiteral("Análise de Vendas"), page);
  btnAnaliseVendas->setObjectName(QStringLiteral("btnAnaliseVendas"));
  CB_depuraArquivo->setEnabled(false);
  chkDepStep->setEnabled(false);
  btnDepAvancar->setEnabled(false);
  row->addWidget(CB_ModoDepuracao);
  row->addWidget(CB_depuraArquivo);
  row->addWidget(chkDepStep);
  row->addWidget(btnDepAvancar);
  row->addWidget(btnLimparDepuracao);
  row->addStretch(1);
  row->addWidget(btnAnaliseVendas);
  v->addLayout(row);
  memoDepuracao = new QPlainTextEdit(page);
  memoDepuracao->setObjectName(QStringLiteral("memoDepuracao"));
  memoDepuracao->setReadOnly(true);
  v->addWidget(memoDepuracao, 1);
  auto* note = new QLabel(
      QStringLiteral("*Atenção: Opção utilizada somente por desenvolvedores da corvalente."), page);
  note->setStyleSheet(QStringLiteral("color: red;"));
  v->addWidget(note);

  // Both sub-options are unchecked on every toggle. If one was checked, its toggled handler sends
  // the off state to the controller before setDebugMode runs.
  connect(CB_ModoDepuracao, &QCheckBox::toggled, this, [this](bool on) {
    CB_depuraArquivo->setEnabled(on);
    chkDepStep->setEnabled(on);
    CB_depuraArquivo->setChecked(false);
    chkDepStep->setChecked(false);
    controller_.setDebugMode(on);
  });
  connect(CB_depuraArquivo, &QCheckBox::toggled, this, [this](bool on) { controller_.setDebugToFile(on); });
  connect(chkDepStep, &QCheckBox::toggled, this, [this](bool on) { controller_.setStepByStep(on); });
  connect(btnDepAvancar, &QPushButton::clicked, this, [this] { controller_.avancar(); });
  connect(btnLimparDepuracao, &QPushButton::clicked, memoDepuracao, &QPlainTextEdit::clear);
  connect(btnAnaliseVendas, &QPushButton::clicked, this, [this] { controller_.abreAnaliseVendas(); });
  return page;
}

// Builds the processes tab from three inner tabs. The maintenance tab's controls are copied into
// this window's fields right after it is built, because startupFinished, mainTabChanged and
// processTabChanged reach them through these fields.
QWidget* MainWindow::buildProcessesTab() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(2, 2, 2, 2);
  pcProcessos = new QTabWidget(page);
  pcProcessos->setObjectName(QStringLiteral("pcProcessos"));
  pcProcessos->addTab(buildReprocessTab(), QStringLiteral("Reprocessamento"));
  maintenanceTab = new MaintenanceTab(controller_, page);
  tipoManutencao = maintenanceTab->tipoManutencao;
  edtManProc = maintenanceTab->edtManProc;
  EdtLoja = maintenanceTab->EdtLoja;
  btnExeMan = maintenanceTab->btnExeMan;
  btnCancMan = maintenanceTab->btnCancMan;
  pcProcessos->addTab(maintenanceTab, QStringLiteral("Manutenção"));
  pcProcessos->addTab(buildParametersTab(), QStringLiteral("Parâmetros"));
  v->addWidget(pcProcessos);
  return page;
}

// Created with this window as parent; addTab reparents it into pcProcessos. The aliases let the
// same handlers reset its kind boxes, date and store picker.
QWidget* MainWindow::buildReprocessTab() {
  reprocessTab = new ReprocessTab(controller_, this);
  NEdtLoja = reprocessTab->NEdtLoja;
  edtExeProc = reprocessTab->edtExeProc;
  edtExeProcAte = reprocessTab->edtExeProcAte;
  tipoReprocesso = reprocessTab->tipoReprocesso;
  CB_DeletaMapa = reprocessTab->CB_DeletaMapa;
  Flg_DeletaFinanc = reprocessTab->Flg_DeletaFinanc;
  CbxListECF = reprocessTab->CbxListECF;
  memoLogRep = reprocessTab->memoLogRep;
  btnExeProc = reprocessTab->btnExeProc;
  btnCancProc = reprocessTab->btnCancProc;
  return reprocessTab;
}

// Builds the parameters tab: the automatic shutdown switch and time, and the start options.
QWidget* MainWindow::buildParametersTab() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(8, 8, 8, 8);
  auto* shutdown = new QGroupBox(QStringLiteral("Fechamento automático"), page);
  auto* sh = new QHBoxLayout(shutdown);
  TsDesligar = new ToggleSwitch(shutdown);
  TsDesligar->setObjectName(QStringLiteral("TsDesligar"));
  // Allows zero to two digits, so an empty box is accepted. Both time boxes share this one
  // validator.
  auto* twoDigits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), this);
  nbHora = new QLineEdit(shutdown);
  nbHora->setObjectName(QStringLiteral("nbHora"));
  nbMin = new QLineEdit(shutdown);
  nbMin->setObjectName(QStringLiteral("nbMin"));
  for (QLineEdit* box : {nbHora, nbMin}) {
    box->setMaxLength(2);
    box->setValidator(twoDigits);
    box->setFixedWidth(32);
    box->setAlignment(Qt::AlignCenter);
  }
  sh->addWidget(TsDesligar);
  sh->addWidget(new QLabel(QStringLiteral("Horário:"), shutdown));
  sh->addWidget(nbHora);
  sh->addWidget(new QLabel(QStringLiteral(":"), shutdown));
  sh->addWidget(nbMin);
  sh->addStretch(1);
  v->addWidget(shutdown);
  Cb_IniciarOn = new QCheckBox(QStringLiteral("Iniciar Online?"), page);
  chkEnviarEmail = new QCheckBox(QStringLiteral("Encaminhar analise de críticas a Corvalente?"), page);
  CbCMC7 = new QCheckBox(QStringLiteral("Leitura de cheque por CMC7 ?"), page);
  Cb_IniciarOn->setObjectName(QStringLiteral("Cb_IniciarOn"));
  chkEnviarEmail->setObjectName(QStringLiteral("chkEnviarEmail"));
  CbCMC7->setObjectName(QStringLiteral("CbCMC7"));
  btnTestarEnvio = new QPushButton(QStringLiteral("Testar envio"), page);
  btnTestarEnvio->setObjectName(QStringLiteral("btnTestarEnvio"));
  btnTestarEnvio->setEnabled(false);
  auto* mail = new QHBoxLayout;
  mail->addWidget(chkEnviarEmail);
  mail->addWidget(btnTestarEnvio);
  mail->addStretch(1);
  v->addWidget(Cb_IniciarOn);
  v->addLayout(mail);
  v->addWidget(CbCMC7);
  v->addStretch(1);

  connect(TsDesligar, &QAbstractButton::clicked, this, &MainWindow::shutdownSwitchClicked);
  for (QLineEdit* box : {nbHora, nbMin}) {
    // textEdited fires only on user edits, so startupFinished filling the boxes with setText sends
    // nothing back. Each keystroke sends both boxes' current texts.
    connect(box, &QLineEdit::textEdited, this,
            [this] { controller_.setShutdownTime(nbHora->text(), nbMin->text()); });
  }
  for (QCheckBox* box : {Cb_IniciarOn, chkEnviarEmail, CbCMC7}) {
    // clicked, unlike toggled, does not fire for setChecked. Loading preferences therefore does
    // not write them back, but the toggled connection below still updates the test button.
    connect(box, &QCheckBox::clicked, this, [this] { startOptionsChanged(); });
  }
  connect(chkEnviarEmail, &QCheckBox::toggled, btnTestarEnvio, &QWidget::setEnabled);
  connect(btnTestarEnvio, &QPushButton::clicked, this, [this] { controller_.testarEnvio(); });
  return page;
}

// Builds the monitor tab: an on/off check box forwarded to the controller, a clear button, and a
// read-only memo that showMonitor fills.
QWidget* MainWindow::buildMonitorTab() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(4, 4, 4, 4);
  auto* row = new QHBoxLayout;
  chkMonitorBD = new QCheckBox(QStringLiteral("Monitorar Atividade do Banco de Dados"), page);
  btnLimparMonitor = new QPushButton(QStringLiteral("Limpar Logs"), page);
  row->addWidget(chkMonitorBD);
  row->addStretch(1);
  row->addWidget(btnLimparMonitor);
  v->addLayout(row);
  memoMonitor = new QPlainTextEdit(page);
  memoMonitor->setObjectName(QStringLiteral("memoMonitor"));
  memoMonitor->setReadOnly(true);
  v->addWidget(memoMonitor, 1);
  connect(chkMonitorBD, &QCheckBox::toggled, this, [this](bool on) { controller_.setMonitorEnabled(on); });
  connect(btnLimparMonitor, &QPushButton::clicked, memoMonitor, &QPlainTextEdit::clear);
  return page;
}

// A plain footer of two labels with a stretch between them; nothing in it is interactive.
QWidget* MainWindow::buildBottomBar() {
  auto* bar = new QWidget(this);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(4, 0, 4, 2);
  auto* name = new QLabel(QStringLiteral("Integração Zanthus - iNortica ERP"), bar);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  auto* site = new QLabel(QStringLiteral("www.corvalente.com.br"), bar);
  site->setStyleSheet(QStringLiteral("color: #708090;"));
  h->addWidget(name);
  h->addStretch(1);
  h->addWidget(site);
  return bar;
}

// The tray icon is created hidden and shown only by minimizeToTray. Its "Abrir" menu entry and a
// double-click restore the window; a single click does nothing.
void MainWindow::buildTray() {
  trayIcon = new QSystemTrayIcon(trayPicture(), this);
  auto* menu = new QMenu(this);
  QAction* open = menu->addAction(QStringLiteral("Abrir"));
  connect(open, &QAction::triggered, this, &MainWindow::restoreFromTray);
  trayIcon->setContextMenu(menu);
  connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) restoreFromTray();
  });
  setWindowIcon(trayPicture());
}

// Linear search on the tab titles; returns -1 when no tab has that title.
int MainWindow::tabIndex(const QString& title) const {
  for (int i = 0; i < pcAbas->count(); ++i) {
    if (pcAbas->tabText(i) == title) return i;
  }
  return -1;
}

// False both for an unknown title and for a tab that exists but is hidden.
bool MainWindow::tabVisible(const QString& title) const {
  const int i = tabIndex(title);
  return i >= 0 && pcAbas->isTabVisible(i);
}

// Each store row gives its column 1 as the shown text and its column 0 as item data. Index -1
// leaves both pickers with no store chosen. The time boxes are locked while automatic shutdown is
// on, as in shutdownSwitchClicked.
void MainWindow::startupFinished(const app::StartupView& view) {
  controller_.pesquisaCuponsRetidos();
  setWindowTitle(kTitle);
  lblVersao->setText(QStringLiteral("Versão ") + view.versao);
  for (QComboBox* picker : {NEdtLoja, EdtLoja}) {
    picker->clear();
    for (const QVariantList& row : view.stores.rows) picker->addItem(row.value(1).toString(), row.value(0));
    picker->setCurrentIndex(-1);
  }
  const app::Preferences& p = view.preferences;
  nbHora->setText(p.nbHora);
  nbMin->setText(p.nbMin);
  TsDesligar->setChecked(p.TsDesligar);
  nbHora->setEnabled(!p.TsDesligar);
  nbMin->setEnabled(!p.TsDesligar);
  Cb_IniciarOn->setChecked(p.Cb_IniciarOn);
  chkEnviarEmail->setChecked(p.chkEnviarEmail);
  CbCMC7->setChecked(p.CbCMC7);
  pcAbas->setCurrentIndex(0);
}

// Switching on only asks the service. The switch's final state comes back through onlineChanged.
void MainWindow::onlineSwitchClicked(bool on) {
  if (on) {
    controller_.setOnline(true);
    return;
  }
  // Switching off waits for the running pass; the service says when it is over.
  if (controller_.runActive()) {
    // Stays set until onlineChanged reports off-line; until then the status and switch handlers
    // keep the waiting text and the disabled switch.
    waiting_ = true;
    lblInformacoes->setText(kAguardando);
    tsOnline->setEnabled(false);
  }
  controller_.setOnline(false);
}

// On-line: shows the Principal tab, hides Processos, and resets the log filter to today with no
// text and kind 0, all with the filter controls locked. Off-line: clears waiting_ and unlocks
// everything.
void MainWindow::onlineChanged(bool online, bool inicioDiaPendente) {
  tsOnline->setChecked(online);
  tsOnline->update();
  if (online) {
    if (inicioDiaPendente) lblIniDia->show();
    pcAbas->setCurrentIndex(tabIndex(QStringLiteral("Principal")));
    pcAbas->setTabVisible(tabIndex(QStringLiteral("Processos")), false);
    // The list follows the day with no filter while on-line.
    updatingFilter_ = true;
    edtFiltroLog->clear();
    rgTipoLogButtons.first()->setChecked(true);
    filter_.text.clear();
    filter_.kind = 0;
    // When the day changes, setDate runs dateChanged synchronously, and that query goes out
    // because dateChanged clears updatingFilter_ before it queries. The explicit query below
    // covers the same-day case, so each transition sends exactly one query.
    const bool dayChanges = cpDataLog->date() != QDate::currentDate();
    cpDataLog->setDate(QDate::currentDate());
    updatingFilter_ = false;
    if (!dayChanges) pesquisaLogOnline();
    setFilterControlsEnabled(false);
    btnAnaliseVendas->setEnabled(false);
    return;
  }
  waiting_ = false;
  tsOnline->setEnabled(true);
  setFilterControlsEnabled(true);
  lblInformacoes->clear();
  pcAbas->setTabVisible(tabIndex(QStringLiteral("Processos")), true);
  ProgressBar1->setValue(0);
  btnAnaliseVendas->setEnabled(true);
}

// Header clicks are switched too, although gridTitleClicked also ignores them while on-line.
void MainWindow::setFilterControlsEnabled(bool enabled) {
  cpDataLog->setEnabled(enabled);
  for (QRadioButton* b : rgTipoLogButtons) b->setEnabled(enabled);
  edtFiltroLog->setEnabled(enabled);
  dbgLog->horizontalHeader()->setSectionsClickable(enabled);
  dbgLog->setEnabled(enabled);
}

// A new day resets the filter to the coupon number column with an empty text and no mask, then
// sends one query with the new day.
void MainWindow::dateChanged() {
  updatingFilter_ = true;
  lblFiltroLogSelec->setText(QStringLiteral("Cupom Fiscal:"));
  edtFiltroLog->setInputMask(QString());
  edtFiltroLog->clear();
  rgTipoLogButtons.first()->setChecked(true);
  updatingFilter_ = false;
  filter_.day = cpDataLog->date();
  filter_.column = QStringLiteral("NUM_CUPOM_FISCAL");
  filter_.text.clear();
  filter_.kind = 0;
  pesquisaLogOnline();
}

void MainWindow::gridTitleClicked(int column) {
  if (controller_.online()) return;  // title clicks are ignored while on-line
  const QList<log::LogColumn>& columns = log::occurrenceGridColumns();
  // Each clicked section selects its own field by index; an index outside the list is ignored.
  if (column < 0 || column >= columns.size()) return;
  const log::LogColumn& c = columns.at(column);
  const bool hadText = !filter_.text.isEmpty();
  updatingFilter_ = true;
  // The occurrence date and kind columns keep the current filter column and text. Any other column
  // clears the text and becomes the filter column: with "123" typed, clicking PDV clears it and
  // queries once, through the check below.
  if (c.field != QLatin1String("DTA_OCORRENCIA") && c.field != QLatin1String("DES_TIPO_OCORRENCIA")) {
    edtFiltroLog->clear();
    lblFiltroLogSelec->setText(c.title + QLatin1Char(':'));
    filter_.column = c.field;
    filter_.text.clear();
  }
  edtFiltroLog->setInputMask(c.field == QLatin1String("DTA_CUPOM") ? kDateMask : QString());
  updatingFilter_ = false;
  // Clearing the text is a change of the filter like any other.
  if (hadText && filter_.text.isEmpty()) pesquisaLogOnline();
}

// The single gate for log queries; it skips them while controls are being reset in code.
void MainWindow::pesquisaLogOnline() {
  if (updatingFilter_) return;
  controller_.pesquisaLogOnline(filter_);
}

void MainWindow::logLoaded(const app::TableSnapshot& rows, const log::LogFilter&) {
  logModel_->setSnapshot(rows);
  // While on-line the newest list keeps its first row selected; off-line the selection is left to
  // the user.
  if (controller_.online() && logModel_->rowCount() > 0) dbgLog->selectRow(0);
}

// Any change of main tab unchecks every reprocess and maintenance kind box and moves both start
// dates back to today.
void MainWindow::mainTabChanged() {
  for (QCheckBox* box : tipoReprocesso) box->setChecked(false);
  for (QCheckBox* box : tipoManutencao) box->setChecked(false);
  edtExeProc->setDate(QDate::currentDate());
  edtManProc->setDate(QDate::currentDate());
}

void MainWindow::processTabChanged() {
  NEdtLoja->setCurrentIndex(-1);
  EdtLoja->setCurrentIndex(-1);
}

// The time boxes are locked while the switch is on, and the current texts go with the switch
// state.
void MainWindow::shutdownSwitchClicked(bool on) {
  nbHora->setEnabled(!on);
  nbMin->setEnabled(!on);
  controller_.setShutdownSwitch(on, nbHora->text(), nbMin->text());
}

void MainWindow::startOptionsChanged() {
  controller_.setStartOptions(Cb_IniciarOn->isChecked(), chkEnviarEmail->isChecked(), CbCMC7->isChecked());
}

void MainWindow::monitorEntries(const QStringList& entries) {
  // Statements come in bursts: the view is redrawn once per burst with the latest list.
  monitorEntries_ = entries;
  // A zero-delay single shot runs once control returns to the event loop. Signals that arrive
  // before then only replace monitorEntries_, so three bursts in a row give one redraw showing the
  // third list.
  if (monitorPending_) return;
  monitorPending_ = true;
  QTimer::singleShot(0, this, &MainWindow::showMonitor);
}

void MainWindow::showMonitor() {
  // Cleared before drawing, so a signal that arrives after this point schedules a new redraw.
  monitorPending_ = false;
  memoMonitor->setPlainText(monitorEntries_.join(QLatin1Char('\n')));
  memoMonitor->verticalScrollBar()->setValue(memoMonitor->verticalScrollBar()->maximum());
}

void MainWindow::minimizeToTray() {
  // Set before hide() so the state change this causes does not schedule a second minimize in
  // changeEvent.
  inTray_ = true;
  hide();
  trayIcon->setToolTip(kTitle);
  trayIcon->show();
  trayIcon->showMessage(kTitle, kTitle);
}

void MainWindow::restoreFromTray() {
  // Cleared first so a later minimize goes to the tray again; showNormal leaves the minimized
  // state, so changeEvent schedules nothing.
  inTray_ = false;
  trayIcon->hide();
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Only a change into the minimized state, and only when the window is not already in the tray,
  // sends it there.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !inTray_) {
    // Hiding inside the state change confuses some window managers; do it right after.
    QTimer::singleShot(0, this, &MainWindow::minimizeToTray);
  }
}

// A user close is refused; the window closes only after the controller emits closed or
// applicationExit, which set closeAllowed_ and call close() again.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (closeAllowed_) {
    trayIcon->hide();
    event->accept();
    return;
  }
  // The closing path runs on the service thread; the window closes when it is over. A
  // second request while closing is refused.
  event->ignore();
  // A close request during the closing path is ignored, so closeService runs once.
  if (controller_.closing()) return;
  // Closing switches off first, which waits for the running pass like the switch does.
  if (controller_.runActive()) {
    waiting_ = true;
    lblInformacoes->setText(kAguardando);
  }
  // The switch is disabled even with no run active, because closing switches the service off.
  tsOnline->setEnabled(false);
  controller_.closeService();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A double-click on the start-of-day label is consumed and sent to the controller; every other
  // event takes the default handling.
  if (watched == lblIniDia && event->type() == QEvent::MouseButtonDblClick) {
    controller_.lblIniDiaDblClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace pulso::ui
