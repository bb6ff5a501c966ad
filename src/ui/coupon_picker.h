#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "pass/coupon_key.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace pulso::app {
class MaintenanceController;
class ServiceController;
}  // namespace pulso::app

namespace pulso::ui {

// The coupon list of the picker (CdsCuponsRep): one register's coupons of a day, ordered by
// number, each with its mark. The marks live here only; a filter by number hides rows
// without touching their marks.
class CouponListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { FlgReprocessa, NumCupom, CodLoja, NumPdv, DataProc, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  // Opening fetches anew: every mark is cleared.
  void abre(const QList<pass::CouponKey>& cupons);
  void fecha();
  bool aberta() const { return aberta_; }
  // Only the coupon with this number is shown; nothing removes the filter.
  void filtra(std::optional<int> numero);

  // Flips the mark of a shown row.
  void alterna(int row);
  bool marcado(int row) const;
  // The marked coupons, filter or not.
  QList<pass::CouponKey> marcados() const;
  // The marked coupons among those shown.
  int marcadosVisiveis() const;
  const pass::CouponKey& cupom(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void refiltra();

  struct Linha {
    pass::CouponKey cupom;
    bool marcado = false;
  };
  QList<Linha> linhas_;
  QList<int> visiveis_;
  std::optional<int> filtro_;
  bool aberta_ = false;
};

// The coupon picker of the "Cupom" reprocessing: the registers that sold in the store on the
// day, the chosen register's coupons with check boxes and a filter by number. The lists come
// from the service thread.
class CouponPicker : public QWidget {
  Q_OBJECT
 public:
  explicit CouponPicker(app::ServiceController& controller, QWidget* parent = nullptr);

  // Controls by their names, for the tests.
  QLabel* pnlRepCupom = nullptr;
  QWidget* pnlGridCupom = nullptr;
  QComboBox* dblkcmbRepCupom = nullptr;
  QLineEdit* edtFiltroRepCupom = nullptr;
  QTableView* dbgCuponsRep = nullptr;
  CouponListModel* cupons() const { return model_; }

  // The "Cupom" box was clicked (after the kind rule); false when it must end unchecked.
  // Checked: needs a store and a day, then asks for the registers that sold.
  bool rdbRepCupomClick(bool checked, int loja, const QDate& dia);
  // A register was chosen: its coupons are fetched anew, with no marks.
  void dblkcmbRepCupomClick();
  // Closes both lists.
  void fecha();

  // The number of marked coupons shown (the filter applies).
  int verificaQtdCuponsRep() const;
  // The marked coupons, what the "Cupom" run reverses and resets.
  QList<pass::CouponKey> cuponsMarcados() const { return model_->marcados(); }
  int loja() const { return loja_; }
  QDate dia() const { return dia_; }

  // Shows a plain message; a message box unless a test sets another.
  std::function<void(const QString& text)> messageBox;

 Q_SIGNALS:
  // No register sold in the store on the day: the "Cupom" box must be unchecked.
  void semVendas();
  void pdvsCarregados();
  void cuponsCarregados();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pdvsChegaram(int loja, const QDate& dia, const QList<int>& pdvs);
  void cuponsChegaram(int loja, int pdv, const QDate& dia, const QList<pass::CouponKey>& cupons);
  void edtFiltroRepCupomChange(const QString& text);
  void dbgCuponsRepCellClick(const QModelIndex& index);
  void limpaFiltro();

  app::MaintenanceController* requests_ = nullptr;
  CouponListModel* model_ = nullptr;
  int loja_ = 0;
  QDate dia_;
  int pdvPedido_ = 0;
  bool limpandoFiltro_ = false;
};

}  // namespace pulso::ui
