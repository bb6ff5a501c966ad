#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "app/service_controller.h"
#include "pass/coupon_key.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace pulso::ui {

class CouponPicker;

// The "Reprocessamento" tab: store, period, one kind and its options; "Executar" sends the
// request to the service thread and the memo shows what the run writes. The kind boxes follow
// the rules of which options, lists and panels each kind uses.
class ReprocessTab : public QWidget {
  Q_OBJECT
 public:
  explicit ReprocessTab(app::ServiceController& controller, QWidget* parent = nullptr);

  QComboBox* NEdtLoja = nullptr;
  QDateEdit* edtExeProc = nullptr;
  QDateEdit* edtExeProcAte = nullptr;
  QList<QCheckBox*> tipoReprocesso;  // RdbMapa .. rdbRepCupom, by kind number
  QCheckBox* CB_DeletaMapa = nullptr;
  QCheckBox* Flg_DeletaFinanc = nullptr;
  QListWidget* CbxListECF = nullptr;
  QWidget* pnlLogRep = nullptr;
  QPlainTextEdit* memoLogRep = nullptr;
  CouponPicker* seletorCupons = nullptr;  // pnlRepCupom, pnlGridCupom
  QPushButton* btnExeProc = nullptr;
  QPushButton* btnCancProc = nullptr;

  // The OK/Cancel question of a run (a modal box; tests answer it themselves).
  std::function<bool(const QString& pergunta)> pergunta;
  // A message box of the tab itself.
  std::function<void(const QString& texto)> mensagem;

  // desmarcaChecksReprocesso.
  void desmarcaChecksReprocesso();
  // btnExeProcClick.
  void btnExeProcClick();
  // The request the controls describe.
  posting::ReprocessRequest pedido() const;
  bool executando() const { return executando_; }

 Q_SIGNALS:
  void execucaoTerminada(const pulso::posting::ReprocessOutcome& saida);

 private:
  void controleChecksReprocesso(int indiceChk, bool marcado);
  void RdbTotalECFClick();
  void setControlesHabilitados(bool habilitados);
  int tipoMarcado() const;

  app::ServiceController& controller_;
  bool executando_ = false;
  bool aplicando_ = false;
};

}  // namespace pulso::ui
