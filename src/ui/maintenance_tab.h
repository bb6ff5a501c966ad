#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "posting/maintenance/maintenance.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;

namespace pulso::app {
class MaintenanceController;
class ServiceController;
}  // namespace pulso::app

namespace pulso::ui {

// The "Manutenção" tab: a store, a day and one kind; "Executar" sends the run to the service
// thread and the controls stay locked until it has ended.
class MaintenanceTab : public QWidget {
  Q_OBJECT
 public:
  explicit MaintenanceTab(app::ServiceController& controller, QWidget* parent = nullptr);

  // Controls by their names, for the window and the tests.
  QComboBox* EdtLoja = nullptr;
  QDateEdit* edtManProc = nullptr;
  QGroupBox* GbTipoMan = nullptr;
  QList<QCheckBox*> tipoManutencao;  // RadioButton5 .. RadioButton10, ckbChaveDivNfce
  QPushButton* btnExeMan = nullptr;
  QPushButton* btnCancMan = nullptr;

  // The kind Execute takes from the boxes ticked now: "SAT/NFCe", then "Cancelamento
  // SAT/NFCe", then "Chave Divergente Zanthus (NFCe)", then the marking kind.
  std::optional<posting::TipoManutencao> tipoEscolhido() const;
  bool executando() const { return executando_; }

  // Answers a confirmation box; a warning box with OK and Cancel unless a test sets another.
  std::function<bool(const QString& caption, const QString& text)> confirmBox;

  void btnExeManClick();

 Q_SIGNALS:
  void manutencaoTerminada(const pulso::posting::ResultadoManutencao& resultado);

 private:
  void RadioButton5Click(QCheckBox* box, bool checked);
  void terminou(const posting::ResultadoManutencao& resultado);
  void travaControles(bool travado);

  app::MaintenanceController* requests_ = nullptr;
  bool executando_ = false;
};

}  // namespace pulso::ui
