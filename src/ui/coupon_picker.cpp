/*
 * Shows the coupons of one store, PDV and day as a checkable list and lets the user mark the ones
 * to process. CouponPicker first asks MaintenanceController for the day's PDVs, then for the
 * chosen PDV's coupons. Each answer arrives by signal and is dropped unless it matches loja_, dia_
 * and pdvPedido_, the question last asked. CouponListModel holds every coupon with its mark in
 * linhas_ and shows only the rows indexed by visiveis_, so the coupon-number filter hides rows
 * without losing their marks. A mark flips by clicking the check column or pressing space in the
 * grid.
 */
#include "ui/coupon_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

#include "app/maintenance_controller.h"
#include "common/dates.h"

namespace pulso::ui {

// ---- CouponListModel

void CouponListModel::abre(const QList<pass::CouponKey>& cupons) {
  // The list is sorted by coupon number; the stable sort keeps the incoming order for equal
  // numbers. Every mark starts cleared and any earlier filter is dropped.
  beginResetModel();
  linhas_.clear();
  for (const pass::CouponKey& c : cupons) linhas_.append({c, false});
  std::stable_sort(linhas_.begin(), linhas_.end(),
                   [](const Linha& a, const Linha& b) { return a.cupom.cupom < b.cupom.cupom; });
  filtro_.reset();
  aberta_ = true;
  refiltra();
  endResetModel();
}

// aberta_ false makes the picker ignore filter edits and clicks until the next abre().
void CouponListModel::fecha() {
  beginResetModel();
  linhas_.clear();
  filtro_.reset();
  aberta_ = false;
  refiltra();
  endResetModel();
}

// nullopt shows every row; a number that no coupon has shows an empty list.
void CouponListModel::filtra(std::optional<int> numero) {
  beginResetModel();
  filtro_ = numero;
  refiltra();
  endResetModel();
}

// The match is exact, not a prefix: typing "12" shows coupon 12 but not 123.
void CouponListModel::refiltra() {
  visiveis_.clear();
  for (int i = 0; i < linhas_.size(); ++i) {
    if (!filtro_ || linhas_.at(i).cupom.cupom == *filtro_) visiveis_.append(i);
  }
}

void CouponListModel::alterna(int row) {
  // row is a visible index; out-of-range rows are ignored. Only the check cell of that row is
  // reported as changed.
  if (row < 0 || row >= visiveis_.size()) return;
  Linha& l = linhas_[visiveis_.at(row)];
  l.marcado = !l.marcado;
  const QModelIndex cell = index(row, FlgReprocessa);
  Q_EMIT dataChanged(cell, cell, {Qt::CheckStateRole});
}

bool CouponListModel::marcado(int row) const {
  return row >= 0 && row < visiveis_.size() && linhas_.at(visiveis_.at(row)).marcado;
}

QList<pass::CouponKey> CouponListModel::marcados() const {
  QList<pass::CouponKey> lista;
  // Walks linhas_, so marks on rows hidden by the filter are included.
  for (const Linha& l : linhas_) {
    if (l.marcado) lista.append(l.cupom);
  }
  return lista;
}

int CouponListModel::marcadosVisiveis() const {
  int n = 0;
  // Counts only rows the current filter shows, unlike marcados().
  for (int i : visiveis_) n += linhas_.at(i).marcado ? 1 : 0;
  return n;
}

// No bounds check: row must be a valid visible index.
const pass::CouponKey& CouponListModel::cupom(int row) const { return linhas_.at(visiveis_.at(row)).cupom; }

int CouponListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(visiveis_.size());
}

int CouponListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant CouponListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= visiveis_.size()) return {};
  const Linha& l = linhas_.at(visiveis_.at(index.row()));
  // The check column answers only CheckStateRole; the other columns answer only DisplayRole.
  if (index.column() == FlgReprocessa) {
    // The mark is drawn as a check box only; it has no text.
    if (role == Qt::CheckStateRole) return l.marcado ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case NumCupom:
      return l.cupom.cupom;
    case CodLoja:
      return l.cupom.loja;
    case NumPdv:
      return l.cupom.pdv;
    case DataProc:
      return common::formatShortDateTime(l.cupom.dataProc);
    default:
      return {};
  }
}

QVariant CouponListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const QStringList titulos = {QStringLiteral(" "), QStringLiteral("Cupom"), QStringLiteral("Loja"),
                                      QStringLiteral("PDV"), QStringLiteral("Data")};
  // QStringList::value gives an empty title for an out-of-range section.
  return titulos.value(section);
}

Qt::ItemFlags CouponListModel::flags(const QModelIndex& index) const {
  // Read-only: the mark changes through the picker's toggle only.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- CouponPicker

CouponPicker::CouponPicker(app::ServiceController& controller, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CouponPicker"));
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  pnlRepCupom = new QLabel(QStringLiteral("Selecione o PDV e o(s) cupom(s) desejado(s) ao lado"), this);
  pnlRepCupom->setObjectName(QStringLiteral("pnlRepCupom"));
  pnlRepCupom->setWordWrap(true);
  pnlRepCupom->setFixedWidth(120);
  h->addWidget(pnlRepCupom);
  pnlGridCupom = new QWidget(this);
  pnlGridCupom->setObjectName(QStringLiteral("pnlGridCupom"));
  auto* v = new QVBoxLayout(pnlGridCupom);
  v->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("PDV:"), pnlGridCupom));
  dblkcmbRepCupom = new QComboBox(pnlGridCupom);
  dblkcmbRepCupom->setObjectName(QStringLiteral("dblkcmbRepCupom"));
  dblkcmbRepCupom->setMinimumWidth(60);
  top->addWidget(dblkcmbRepCupom);
  top->addWidget(new QLabel(QStringLiteral("Filtro Cupom:"), pnlGridCupom));
  edtFiltroRepCupom = new QLineEdit(pnlGridCupom);
  edtFiltroRepCupom->setObjectName(QStringLiteral("edtFiltroRepCupom"));
  // At most nine digits, so any accepted text fits an int (999999999 < 2147483647); an empty text
  // is allowed.
  edtFiltroRepCupom->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edtFiltroRepCupom));
  edtFiltroRepCupom->setFixedWidth(90);
  top->addWidget(edtFiltroRepCupom);
  top->addStretch(1);
  v->addLayout(top);
  model_ = new CouponListModel(this);
  dbgCuponsRep = new QTableView(pnlGridCupom);
  dbgCuponsRep->setObjectName(QStringLiteral("dbgCuponsRep"));
  dbgCuponsRep->setModel(model_);
  dbgCuponsRep->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgCuponsRep->setSelectionBehavior(QAbstractItemView::SelectItems);
  dbgCuponsRep->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgCuponsRep->verticalHeader()->setVisible(false);
  dbgCuponsRep->verticalHeader()->setDefaultSectionSize(18);
  const int larguras[] = {28, 90, 33, 42, 111};
  for (int i = 0; i < CouponListModel::ColumnCount; ++i) dbgCuponsRep->setColumnWidth(i, larguras[i]);
  // The picker watches the grid's key events to toggle marks with the space bar.
  dbgCuponsRep->installEventFilter(this);
  v->addWidget(dbgCuponsRep, 1);
  h->addWidget(pnlGridCupom, 1);

  // Messages go through this callable rather than calling QMessageBox at each site.
  messageBox = [this](const QString& text) { QMessageBox::information(this, QString(), text); };
  requests_ = new app::MaintenanceController(controller, this);
  connect(requests_, &app::MaintenanceController::pdvsCarregados, this, &CouponPicker::pdvsChegaram);
  connect(requests_, &app::MaintenanceController::cuponsCarregados, this, &CouponPicker::cuponsChegaram);
  // activated fires only on a user choice, not on setCurrentIndex, which is why pdvsChegaram
  // requests the first PDV's coupons itself.
  connect(dblkcmbRepCupom, &QComboBox::activated, this, [this] { dblkcmbRepCupomClick(); });
  connect(edtFiltroRepCupom, &QLineEdit::textChanged, this, &CouponPicker::edtFiltroRepCupomChange);
  connect(dbgCuponsRep, &QTableView::clicked, this, &CouponPicker::dbgCuponsRepCellClick);
}

bool CouponPicker::rdbRepCupomClick(bool checked, int loja, const QDate& dia) {
  // Unchecking closes the list; true is returned only when a PDV query was actually sent.
  if (!checked) {
    fecha();
    return false;
  }
  if (loja <= 0) {
    messageBox(QStringLiteral("Loja deve ser selecionada!"));
    return false;
  }
  if (!dia.isValid()) {
    messageBox(QStringLiteral("Data deve ser informada!"));
    return false;
  }
  // Clearing first, then storing loja_ and dia_, makes answers to any earlier question fail the
  // match in pdvsChegaram.
  fecha();
  loja_ = loja;
  dia_ = dia;
  requests_->buscaPdvs(loja, dia);
  return true;
}

void CouponPicker::pdvsChegaram(int loja, const QDate& dia, const QList<int>& pdvs) {
  if (loja != loja_ || dia != dia_) return;  // an answer to an older question
  // An empty answer closes the picker and signals semVendas, so loja_ returns to 0.
  if (pdvs.isEmpty()) {
    messageBox(QStringLiteral("Nenhuma venda encontrada conforme os critérios informados!"));
    fecha();
    Q_EMIT semVendas();
    return;
  }
  dblkcmbRepCupom->clear();
  // Each PDV number is also stored as item data, which dblkcmbRepCupomClick reads back.
  for (int pdv : pdvs) dblkcmbRepCupom->addItem(QString::number(pdv), pdv);
  dblkcmbRepCupom->setCurrentIndex(0);
  Q_EMIT pdvsCarregados();
  dblkcmbRepCupomClick();
}

void CouponPicker::dblkcmbRepCupomClick() {
  // After fecha() loja_ is 0, so a stray activation sends no query.
  if (dblkcmbRepCupom->currentIndex() < 0 || loja_ <= 0) return;
  model_->fecha();
  limpaFiltro();
  // pdvPedido_ records which PDV was asked, so cuponsChegaram can reject answers for a PDV chosen
  // earlier.
  pdvPedido_ = dblkcmbRepCupom->currentData().toInt();
  requests_->buscaCupons(loja_, pdvPedido_, dia_);
}

void CouponPicker::cuponsChegaram(int loja, int pdv, const QDate& dia, const QList<pass::CouponKey>& cupons) {
  // Only the answer to the latest store, PDV and day is shown.
  if (loja != loja_ || pdv != pdvPedido_ || dia != dia_) return;
  model_->abre(cupons);
  limpaFiltro();
  Q_EMIT cuponsCarregados();
}

void CouponPicker::fecha() {
  dblkcmbRepCupom->clear();
  model_->fecha();
  limpaFiltro();
  // Zeroing the stored question makes every pending answer fail its match.
  loja_ = 0;
  dia_ = QDate();
  pdvPedido_ = 0;
}

void CouponPicker::limpaFiltro() {
  // Clearing the line edit emits textChanged; the flag stops that from re-filtering, since the
  // callers reset the model themselves.
  limpandoFiltro_ = true;
  edtFiltroRepCupom->clear();
  limpandoFiltro_ = false;
}

void CouponPicker::edtFiltroRepCupomChange(const QString& text) {
  // Edits while the list is closed, or caused by limpaFiltro, are ignored.
  if (limpandoFiltro_ || !model_->aberta()) return;
  if (text.isEmpty()) {
    model_->filtra(std::nullopt);
    return;
  }
  // The text is a coupon number, never part of a filter expression.
  bool ok = false;
  const int numero = text.toInt(&ok);
  // The validator allows only digits, so ok is true for any non-empty text. -1 is the fallback
  // when a number cannot be read.
  model_->filtra(ok ? std::optional<int>(numero) : std::optional<int>(-1));
}

void CouponPicker::dbgCuponsRepCellClick(const QModelIndex& index) {
  // Only clicks on the check column of an open list toggle a mark.
  if (!model_->aberta() || !index.isValid() || index.column() != CouponListModel::FlgReprocessa) return;
  model_->alterna(index.row());
}

bool CouponPicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dbgCuponsRep && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    dbgCuponsRepCellClick(dbgCuponsRep->currentIndex());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Only marks on rows the current filter shows are counted.
int CouponPicker::verificaQtdCuponsRep() const { return model_->marcadosVisiveis(); }

}  // namespace pulso::ui
