/*
 * Builds the reprocessing tab and turns its controls into a ReprocessRequest for the
 * ServiceController. Each kind box reports its toggles to controleChecksReprocesso, which keeps at
 * most one kind ticked. From that kind's kOpcoes row it enables the delete options and chooses
 * which of the PDV list, the log panel and the coupon picker to show. Changing the store or a date
 * unticks every kind. btnExeProcClick locks the controls and passes callbacks that write log
 * lines, ask questions and unlock the tab at the end; each one checks a QPointer before it touches
 * the tab.
 */
#include "ui/reprocess_tab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/coupon_picker.h"

namespace pulso::ui {

namespace {

using posting::TipoReprocesso;

QDateEdit* datePicker(QWidget* parent) {
  auto* edit = new QDateEdit(QDate::currentDate(), parent);
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  return edit;
}

constexpr int kMapa = 0;
constexpr int kTotalEcf = 1;
constexpr int kCupom = 6;

// Which options each kind may use: "Deleta Mapa Resumo?", "Deleta Financeiro?".
struct Opcoes {
  bool mapa;
  bool financeiro;
};
// Indexed by kind number, one row per box: row 1 (RdbTotalECF) allows both deletions, rows 3 to 5
// allow neither, and row 6 (rdbRepCupom) allows only the financial one.
constexpr Opcoes kOpcoes[] = {{true, false},  {true, true},   {true, true}, {false, false},
                              {false, false}, {false, false}, {false, true}};

}  // namespace

ReprocessTab::ReprocessTab(app::ServiceController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  pergunta = [this](const QString& texto) {
    return QMessageBox::question(this, QString(), texto, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
  };
  mensagem = [this](const QString& texto) { QMessageBox::information(this, QString(), texto); };

  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(4, 4, 4, 4);
  auto* left = new QVBoxLayout;
  auto* storeRow = new QHBoxLayout;
  storeRow->addWidget(new QLabel(QStringLiteral("Loja: "), this));
  NEdtLoja = new QComboBox(this);
  NEdtLoja->setObjectName(QStringLiteral("NEdtLoja"));
  NEdtLoja->setMinimumWidth(220);
  storeRow->addWidget(NEdtLoja, 1);
  left->addLayout(storeRow);
  auto* period = new QHBoxLayout;
  period->addWidget(new QLabel(QStringLiteral("Período:"), this));
  edtExeProc = datePicker(this);
  edtExeProc->setObjectName(QStringLiteral("edtExeProc"));
  edtExeProcAte = datePicker(this);
  edtExeProcAte->setObjectName(QStringLiteral("edtExeProcAte"));
  period->addWidget(edtExeProc);
  period->addWidget(new QLabel(QStringLiteral("Até"), this));
  period->addWidget(edtExeProcAte);
  period->addStretch(1);
  left->addLayout(period);
  auto* kinds = new QGroupBox(QStringLiteral("Tipo Reprocesso"), this);
  kinds->setObjectName(QStringLiteral("gbTipoReproc"));
  auto* kg = new QGridLayout(kinds);
  kg->setContentsMargins(6, 2, 6, 2);
  kg->setVerticalSpacing(1);
  const char* const nomes[] = {"RdbMapa",     "RdbTotalECF",  "RdbTotal",   "rdbRecarga",
                               "rdbAbertura", "rdbCooNSubiu", "rdbRepCupom"};
  // There are seven boxes, 0 through kCupom, so a box's position in tipoReprocesso equals its kind
  // number and its kOpcoes row.
  for (int i = 0; i <= kCupom; ++i) {
    auto* box = new QCheckBox(posting::legendaTipoReprocesso(static_cast<TipoReprocesso>(i)), kinds);
    box->setObjectName(QString::fromLatin1(nomes[i]));
    tipoReprocesso.append(box);
    kg->addWidget(box, i % 4, i / 4);
    // toggled also fires on setChecked from code, so a box unticked by the program goes through
    // the same rules as a click.
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) { controleChecksReprocesso(i, on); });
  }
  left->addWidget(kinds);
  auto* options = new QGroupBox(QStringLiteral("Opcionais: "), this);
  auto* oh = new QHBoxLayout(options);
  oh->setContentsMargins(6, 2, 6, 2);
  CB_DeletaMapa = new QCheckBox(QStringLiteral("Deleta Mapa Resumo?"), options);
  CB_DeletaMapa->setObjectName(QStringLiteral("CB_DeletaMapa"));
  Flg_DeletaFinanc = new QCheckBox(QStringLiteral("Deleta Financeiro?"), options);
  Flg_DeletaFinanc->setObjectName(QStringLiteral("Flg_DeletaFinanc"));
  oh->addWidget(CB_DeletaMapa);
  oh->addWidget(Flg_DeletaFinanc);
  left->addWidget(options);
  auto* buttons = new QHBoxLayout;
  btnExeProc = new QPushButton(QStringLiteral("Executar"), this);
  btnExeProc->setObjectName(QStringLiteral("btnExeProc"));
  btnCancProc = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancProc->setObjectName(QStringLiteral("btnCancProc"));
  buttons->addStretch(1);
  buttons->addWidget(btnExeProc);
  buttons->addWidget(btnCancProc);
  left->addLayout(buttons);
  left->addStretch(1);
  h->addLayout(left, 3);

  CbxListECF = new QListWidget(this);
  CbxListECF->setObjectName(QStringLiteral("CbxListECF"));
  CbxListECF->setFixedWidth(90);
  CbxListECF->hide();
  h->addWidget(CbxListECF);

  seletorCupons = new CouponPicker(controller_, this);
  seletorCupons->messageBox = [this](const QString& texto) { mensagem(texto); };
  seletorCupons->hide();
  h->addWidget(seletorCupons, 4);
  connect(seletorCupons, &CouponPicker::semVendas, this,
          [this] { tipoReprocesso.at(kCupom)->setChecked(false); });

  pnlLogRep = new QWidget(this);
  pnlLogRep->setObjectName(QStringLiteral("pnlLogRep"));
  auto* logPanel = new QVBoxLayout(pnlLogRep);
  logPanel->setContentsMargins(0, 0, 0, 0);
  auto* logTitle = new QHBoxLayout;
  logTitle->addWidget(new QLabel(QStringLiteral("LOG de reprocessamento"), pnlLogRep), 1);
  auto* clear = new QPushButton(QStringLiteral("Limpar"), pnlLogRep);
  clear->setObjectName(QStringLiteral("btnLimparLogRep"));
  clear->setToolTip(QStringLiteral("Limpar LOG"));
  logTitle->addWidget(clear);
  logPanel->addLayout(logTitle);
  memoLogRep = new QPlainTextEdit(pnlLogRep);
  memoLogRep->setObjectName(QStringLiteral("memoLogRep"));
  memoLogRep->setReadOnly(true);
  logPanel->addWidget(memoLogRep, 1);
  connect(clear, &QPushButton::clicked, memoLogRep, &QPlainTextEdit::clear);
  pnlLogRep->hide();
  h->addWidget(pnlLogRep, 4);

  connect(btnExeProc, &QPushButton::clicked, this, &ReprocessTab::btnExeProcClick);
  connect(edtExeProc, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    // Picking a new start day turns the period into that single day. That change also reaches the
    // end date's own handler.
    desmarcaChecksReprocesso();
    edtExeProcAte->setDate(d);
  });
  connect(edtExeProcAte, &QDateEdit::dateChanged, this, [this] { desmarcaChecksReprocesso(); });
  connect(NEdtLoja, &QComboBox::currentIndexChanged, this, [this] {
    if (!executando_) desmarcaChecksReprocesso();
  });
}

int ReprocessTab::tipoMarcado() const {
  for (int i = 0; i < tipoReprocesso.size(); ++i) {
    if (tipoReprocesso.at(i)->isChecked()) return i;
  }
  return -1;
}

void ReprocessTab::desmarcaChecksReprocesso() {
  for (QCheckBox* box : tipoReprocesso) box->setChecked(false);
}

void ReprocessTab::controleChecksReprocesso(int indiceChk, bool marcado) {
  // Unticking the other boxes below re-enters this method through their toggled signals. This flag
  // makes those nested calls return at once, so only the box the operator touched applies its
  // rules.
  if (aplicando_) return;
  aplicando_ = true;
  if (marcado) {
    for (int i = 0; i < tipoReprocesso.size(); ++i) {
      if (i != indiceChk) tipoReprocesso.at(i)->setChecked(false);
    }
  }
  // The options are cleared on every change, so a deletion ticked for one kind never carries over
  // to another.
  CB_DeletaMapa->setChecked(false);
  Flg_DeletaFinanc->setChecked(false);
  if (marcado) {
    CB_DeletaMapa->setEnabled(kOpcoes[indiceChk].mapa);
    Flg_DeletaFinanc->setEnabled(kOpcoes[indiceChk].financeiro);
  } else {
    // Unchecking "Cupom" leaves the map option disabled, as the window always did.
    CB_DeletaMapa->setEnabled(indiceChk != kCupom);
    Flg_DeletaFinanc->setEnabled(true);
  }
  // For Total ECF both the PDV list and the log panel show, for Cupom only the picker, and for any
  // other kind only the log panel. Unticking any box hides all three.
  CbxListECF->setVisible(marcado && indiceChk == kTotalEcf);
  pnlLogRep->setVisible(marcado && indiceChk != kCupom);
  seletorCupons->setVisible(marcado && indiceChk == kCupom);
  if (indiceChk == kCupom) {
    // The coupon kind works on one day, so its end date is locked to the start date while the box
    // is ticked.
    edtExeProcAte->setEnabled(!marcado);
    if (marcado) {
      // Without the blocker, the end date's dateChanged would run desmarcaChecksReprocesso and
      // untick the coupon box that was just ticked.
      const QSignalBlocker bloqueio(edtExeProcAte);
      edtExeProcAte->setDate(edtExeProc->date());
    }
  }
  // The flag is cleared before the follow-up calls because they may untick the box. That untick
  // must run these rules again so the panels get hidden.
  aplicando_ = false;
  if (marcado && indiceChk == kTotalEcf) RdbTotalECFClick();
  if (indiceChk == kCupom) {
    const int loja = NEdtLoja->currentIndex() < 0 ? 0 : NEdtLoja->currentData().toInt();
    // When the picker's rdbRepCupomClick returns false for a tick, the box is unticked, which runs
    // this method again with marcado false.
    if (!seletorCupons->rdbRepCupomClick(marcado, loja, edtExeProc->date()) && marcado) {
      tipoReprocesso.at(kCupom)->setChecked(false);
    }
  }
}

void ReprocessTab::RdbTotalECFClick() {
  CbxListECF->clear();
  if (NEdtLoja->currentIndex() < 0) {
    mensagem(QStringLiteral("Loja deve ser selecionada!"));
    NEdtLoja->setFocus();
    tipoReprocesso.at(kTotalEcf)->setChecked(false);
    return;
  }
  QPointer<ReprocessTab> eu(this);
  controller_.buscaPdvs(
      NEdtLoja->currentData().toInt(), edtExeProc->date(), edtExeProcAte->date(),
      [eu](const QList<int>& pdvs) {
        // A late answer is dropped if the tab is gone or the operator has unticked Total ECF in
        // the meantime.
        if (!eu || !eu->tipoReprocesso.at(kTotalEcf)->isChecked()) return;
        if (pdvs.isEmpty()) {
          eu->mensagem(QStringLiteral("Nenhuma venda encontrada conforme os critérios informados!"));
          eu->tipoReprocesso.at(kTotalEcf)->setChecked(false);
          return;
        }
        for (const int pdv : pdvs) {
          auto* item = new QListWidgetItem(QString::number(pdv), eu->CbxListECF);
          // Each PDV comes in unticked, and pedido sends only the ones the operator ticks.
          item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
          item->setCheckState(Qt::Unchecked);
        }
      });
}

posting::ReprocessRequest ReprocessTab::pedido() const {
  posting::ReprocessRequest r;
  r.loja = NEdtLoja->currentIndex() < 0 ? 0 : NEdtLoja->currentData().toInt();
  r.inicio = edtExeProc->date();
  r.fim = edtExeProcAte->date();
  const int tipo = tipoMarcado();
  if (tipo >= 0) r.tipo = static_cast<TipoReprocesso>(tipo);
  // A ticked option counts only while it is enabled, that is, while the current kind allows it.
  r.deletaMapa = CB_DeletaMapa->isEnabled() && CB_DeletaMapa->isChecked();
  r.deletaFinanceiro = Flg_DeletaFinanc->isEnabled() && Flg_DeletaFinanc->isChecked();
  for (int i = 0; i < CbxListECF->count(); ++i) {
    const QListWidgetItem* item = CbxListECF->item(i);
    // For example, items "3" and "7" with only "7" ticked give pdvs {7}.
    if (item->checkState() == Qt::Checked) r.pdvs.append(item->text().toInt());
  }
  if (tipo == kCupom) {
    if (seletorCupons->dblkcmbRepCupom->currentIndex() >= 0) {
      // For coupons the PDV list is replaced by the single PDV chosen in the picker's combo, when
      // it has one.
      r.pdvs = {seletorCupons->dblkcmbRepCupom->currentData().toInt()};
    }
    r.cupons = seletorCupons->cuponsMarcados();
  }
  return r;
}

void ReprocessTab::setControlesHabilitados(bool habilitados) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{CbxListECF, edtExeProc, btnExeProc, btnCancProc, NEdtLoja}) {
    w->setEnabled(habilitados);
  }
  // The kind boxes share one group box as their parent, so disabling that parent disables all
  // seven at once.
  for (QCheckBox* box : tipoReprocesso) box->parentWidget()->setEnabled(habilitados);
}

void ReprocessTab::btnExeProcClick() {
  if (executando_) return;
  memoLogRep->clear();
  const posting::ReprocessRequest r = pedido();
  executando_ = true;
  setControlesHabilitados(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QPointer<ReprocessTab> eu(this);
  app::ServiceController::ReprocessCallbacks callbacks;
  callbacks.logLine = [eu](const QString& linha) {
    if (eu)
      eu->memoLogRep->appendPlainText(QString(linha).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  };
  // With the tab gone or no pergunta set, every question is answered as Cancel.
  callbacks.confirma = [eu](const QString& texto) { return eu && eu->pergunta && eu->pergunta(texto); };
  // The kind is taken at click time, so fim still knows it even after the boxes have changed.
  const bool cupom = r.tipo == TipoReprocesso::Cupom;
  callbacks.fim = [eu, cupom](const posting::ReprocessOutcome& saida) {
    // The cursor is restored before the QPointer check because the override cursor belongs to the
    // application. It would stay on if the tab had been destroyed.
    QApplication::restoreOverrideCursor();
    if (!eu) return;
    eu->executando_ = false;
    eu->setControlesHabilitados(true);
    // Clearing the store also unticks the kinds through the store combo's handler, since
    // executando_ is already false at this point.
    eu->NEdtLoja->setCurrentIndex(-1);
    if (cupom) {
      eu->pnlLogRep->hide();
      eu->desmarcaChecksReprocesso();
    }
    Q_EMIT eu->execucaoTerminada(saida);
  };
  controller_.reprocessa(r, callbacks);
}

}  // namespace pulso::ui
