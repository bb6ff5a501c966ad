/*
 * Builds the maintenance tab and hands its request to a MaintenanceController that the tab owns.
 * The constructor lays out the store, the day, seven kind boxes and the two buttons, then routes
 * the controller's finish signal to terminou. A click on Executar reads the controls into a
 * PedidoManutencao, sets executando_ and locks the controls. terminou clears the flag, unlocks the
 * controls and re-emits the result to whoever holds the tab. The controller's confirmation goes
 * through the tab's own confirmBox, so a test can replace that function after construction.
 */
#include "ui/maintenance_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/maintenance_controller.h"

namespace pulso::ui {

using posting::TipoManutencao;

MaintenanceTab::MaintenanceTab(app::ServiceController& controller, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tsManutencao"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Loja : "), this));
  EdtLoja = new QComboBox(this);
  EdtLoja->setObjectName(QStringLiteral("EdtLoja"));
  EdtLoja->setMinimumWidth(220);
  top->addWidget(EdtLoja);
  top->addSpacing(12);
  top->addWidget(new QLabel(QStringLiteral("Data:"), this));
  edtManProc = new QDateEdit(QDate::currentDate(), this);
  edtManProc->setCalendarPopup(true);
  edtManProc->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  edtManProc->setObjectName(QStringLiteral("edtManProc"));
  edtManProc->setToolTip(QStringLiteral("Selecione a Data"));
  top->addWidget(edtManProc);
  top->addStretch(1);
  v->addLayout(top);
  GbTipoMan = new QGroupBox(QStringLiteral("Tipo Manutenção"), this);
  GbTipoMan->setObjectName(QStringLiteral("GbTipoMan"));
  auto* kg = new QGridLayout(GbTipoMan);
  kg->setContentsMargins(6, 2, 6, 2);
  const QStringList names = {QStringLiteral("RadioButton5"),   QStringLiteral("RadioButton6"),
                             QStringLiteral("RadioButton7"),   QStringLiteral("RadioButton8"),
                             QStringLiteral("RadioButton9"),   QStringLiteral("RadioButton10"),
                             QStringLiteral("ckbChaveDivNfce")};
  for (int i = 0; i < names.size(); ++i) {
    auto* box = new QCheckBox(posting::NomeTipoManutencao(static_cast<TipoManutencao>(i)), GbTipoMan);
    box->setObjectName(names.at(i));
    tipoManutencao.append(box);
    // Four rows per column: boxes 0 to 3 fill the first column and boxes 4 to 6 the second, so i =
    // 5 lands in row 1, column 1.
    kg->addWidget(box, i % 4, i / 4);
    // The seventh box has no rule of its own: it unchecks nothing, the six uncheck it.
    if (i < 6) connect(box, &QCheckBox::clicked, this, [this, box](bool on) { RadioButton5Click(box, on); });
  }
  v->addWidget(GbTipoMan);
  auto* buttons = new QHBoxLayout;
  btnExeMan = new QPushButton(QStringLiteral("Executar"), this);
  btnExeMan->setObjectName(QStringLiteral("btnExeMan"));
  btnCancMan = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancMan->setObjectName(QStringLiteral("btnCancMan"));
  btnCancMan->setEnabled(false);
  buttons->addStretch(1);
  buttons->addWidget(btnExeMan);
  buttons->addWidget(btnCancMan);
  v->addLayout(buttons);
  v->addStretch(1);

  confirmBox = [this](const QString& caption, const QString& text) {
    return QMessageBox::warning(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel) == QMessageBox::Ok;
  };
  requests_ = new app::MaintenanceController(controller, this);
  // The lambda reads confirmBox when it is called, not when it is built, so a replacement set
  // later is used. If confirmBox is empty the answer is false, the same as Cancel.
  requests_->confirmBox = [this](const QString& caption, const QString& text) {
    return confirmBox && confirmBox(caption, text);
  };
  connect(requests_, &app::MaintenanceController::manutencaoTerminada, this, &MaintenanceTab::terminou);
  connect(btnExeMan, &QPushButton::clicked, this, &MaintenanceTab::btnExeManClick);
}

void MaintenanceTab::RadioButton5Click(QCheckBox* box, bool checked) {
  // Only a tick clears the other boxes; unticking a box leaves the rest as they are.
  if (!checked) return;
  for (QCheckBox* other : tipoManutencao) {
    if (other != box && other->isChecked()) other->setChecked(false);
  }
}

std::optional<TipoManutencao> MaintenanceTab::tipoEscolhido() const {
  for (TipoManutencao t : {TipoManutencao::SatNfce, TipoManutencao::CancelamentoSatNfce,
                           TipoManutencao::ChaveDivergenteNfce, TipoManutencao::MapaResumo,
                           TipoManutencao::Produtos, TipoManutencao::Financeiro, TipoManutencao::Total}) {
    // Ticking the seventh box clears nothing, so it can stay ticked beside one of the six. This
    // fixed order then decides which kind wins, and with no box ticked the result is empty.
    if (tipoManutencao.at(static_cast<int>(t))->isChecked()) return t;
  }
  return std::nullopt;
}

void MaintenanceTab::travaControles(bool travado) {
  GbTipoMan->setEnabled(!travado);
  EdtLoja->setEnabled(!travado);
  edtManProc->setEnabled(!travado);
  btnExeMan->setEnabled(!travado);
  btnCancMan->setEnabled(travado);
}

void MaintenanceTab::btnExeManClick() {
  // A second click while a run is pending is ignored until terminou clears the flag.
  if (executando_) return;
  posting::PedidoManutencao pedido;
  pedido.tipo = tipoEscolhido();
  pedido.dia = edtManProc->date();
  // With no store chosen the request carries store 0.
  pedido.loja = EdtLoja->currentIndex() >= 0 ? EdtLoja->currentData().toInt() : 0;
  executando_ = true;
  travaControles(true);
  // "Cancelar" is there for the marking run only, and does nothing.
  btnCancMan->setEnabled(!pedido.tipo || !posting::EhTipoDocumentoFiscal(*pedido.tipo));
  requests_->executaManutencao(pedido);
}

void MaintenanceTab::terminou(const posting::ResultadoManutencao& resultado) {
  executando_ = false;
  travaControles(false);
  // After a marking run the day is chosen anew.
  if (resultado.marcacao && resultado.executada) edtManProc->setDate(QDate::currentDate());
  Q_EMIT manutencaoTerminada(resultado);
}

}  // namespace pulso::ui
