/*
 * The sales window: a filter bar with two days, a table of registers and a bar chart in a vertical
 * splitter. atualiza calls the reader for the chosen period, rebuilds the table rows from vendas_
 * and selects the first row. That selection reaches mostraGrafico through currentRowChanged, and
 * mostraGrafico draws every register of the selected store and day. Table rows are appended in
 * vendas_ order and the view does not sort, so a row number is also an index into vendas_, which
 * mostraGrafico relies on.
 */
#include "sales_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

namespace pulso::vendas {

namespace {

// This light red fills every cell of a row whose difference is not zero.
const QColor kDiferenca(255, 205, 205);

// Cells cannot be edited, and numeric ones are right-aligned.
QStandardItem* celula(const QString& texto, bool numero) {
  auto* item = new QStandardItem(texto);
  item->setEditable(false);
  if (numero) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

JanelaVendas::JanelaVendas(Leitura le, const QDate& dia, QWidget* parent)
    : QMainWindow(parent), le_(std::move(le)) {
  setWindowTitle(QStringLiteral("Análise de Vendas - Pulso Zanthus"));
  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  auto* filtro = new QHBoxLayout;
  // Both ends of the period start on the day given by the caller.
  edtDe = new QDateEdit(dia, central);
  edtAte = new QDateEdit(dia, central);
  for (QDateEdit* e : {edtDe, edtAte}) {
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  }
  btnAtualizar = new QPushButton(QStringLiteral("Atualizar"), central);
  filtro->addWidget(new QLabel(QStringLiteral("De:"), central));
  filtro->addWidget(edtDe);
  filtro->addWidget(new QLabel(QStringLiteral("Até:"), central));
  filtro->addWidget(edtAte);
  filtro->addWidget(btnAtualizar);
  filtro->addStretch(1);
  lblResumo = new QLabel(central);
  filtro->addWidget(lblResumo);
  v->addLayout(filtro);

  // The six columns match the six cells that atualiza builds for each row; the model is parented
  // to the window.
  modelo = new QStandardItemModel(0, 6, this);
  modelo->setHorizontalHeaderLabels({QStringLiteral("Loja"), QStringLiteral("Dia"), QStringLiteral("PDV"),
                                     QStringLiteral("Itens vendidos"), QStringLiteral("Mapa resumo"),
                                     QStringLiteral("Diferença")});
  tabela = new QTableView(central);
  tabela->setModel(modelo);
  // Selection is limited to one whole row, so one store and day drive the chart at a time.
  tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela->verticalHeader()->hide();
  tabela->horizontalHeader()->setStretchLastSection(true);

  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("Vendas por PDV"));
  chart->legend()->setAlignment(Qt::AlignBottom);
  grafico = new QChartView(chart, central);
  grafico->setRenderHint(QPainter::Antialiasing);
  grafico->setMinimumHeight(220);

  auto* divisor = new QSplitter(Qt::Vertical, central);
  divisor->addWidget(tabela);
  divisor->addWidget(grafico);
  v->addWidget(divisor, 1);
  setCentralWidget(central);
  resize(900, 620);

  // The signals are connected before the first atualiza so that its selection of row 0 already
  // draws the chart.
  connect(btnAtualizar, &QPushButton::clicked, this, &JanelaVendas::atualiza);
  connect(tabela->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& atual) { mostraGrafico(atual.row()); });
  atualiza();
}

void JanelaVendas::atualiza() {
  // Without a reader the list is simply empty.
  vendas_ = le_ ? le_(edtDe->date(), edtAte->date()) : QList<VendaPdv>{};
  modelo->removeRows(0, modelo->rowCount());
  int divergentes = 0;
  for (const VendaPdv& v : vendas_) {
    QList<QStandardItem*> linha{celula(QString::number(v.loja) + QStringLiteral(" - ") + v.fantasia, false),
                                celula(v.dia.toString(QStringLiteral("dd/MM/yyyy")), false),
                                celula(QString::number(v.pdv), true),
                                celula(formataValor(v.itens), true),
                                celula(v.temMapa ? formataValor(v.mapa) : QStringLiteral("sem mapa"), true),
                                celula(formataValor(v.diferenca()), true)};
    // The comparison is made in exact cents: items of 1.234,56 against a map of 1.234,50 give a
    // difference of -6, so the row is highlighted and its difference cell is bold.
    if (v.diferenca() != 0) {
      ++divergentes;
      for (QStandardItem* c : linha) c->setBackground(kDiferenca);
      QFont negrito = linha.last()->font();
      negrito.setBold(true);
      linha.last()->setFont(negrito);
    }
    modelo->appendRow(linha);
  }
  tabela->resizeColumnsToContents();
  lblResumo->setText(QStringLiteral("%1 PDV(s), %2 com diferença").arg(vendas_.size()).arg(divergentes));
  // An empty list produces no selection change, so the chart is cleared by calling mostraGrafico
  // directly.
  if (!vendas_.isEmpty()) {
    tabela->setCurrentIndex(modelo->index(0, 0));
  } else {
    mostraGrafico(-1);
  }
}

void JanelaVendas::mostraGrafico(int linha) {
  QChart* chart = grafico->chart();
  // removeAllSeries deletes the old series, but removeAxis only detaches an axis, so each axis is
  // deleted here to avoid piling up axes on every redraw.
  chart->removeAllSeries();
  for (QAbstractAxis* eixo : chart->axes()) {
    chart->removeAxis(eixo);
    delete eixo;
  }
  // With no valid row the chart is left empty, and its title is not reset.
  if (linha < 0 || linha >= vendas_.size()) return;
  const VendaPdv& escolhida = vendas_.at(linha);
  auto* itens = new QBarSet(QStringLiteral("Itens vendidos"));
  auto* mapa = new QBarSet(QStringLiteral("Mapa resumo"));
  QStringList pdvs;
  double maior = 0.0;
  for (const VendaPdv& v : vendas_) {
    // Only registers of the selected store and day are drawn, in vendas_ order, which is ascending
    // register number.
    if (v.loja != escolhida.loja || v.dia != escolhida.dia) continue;
    pdvs << QStringLiteral("PDV ") + QString::number(v.pdv);
    *itens << v.itens / 100.0;
    *mapa << v.mapa / 100.0;
    maior = std::max({maior, v.itens / 100.0, v.mapa / 100.0});
  }
  auto* serie = new QBarSeries;
  serie->append(itens);
  serie->append(mapa);
  chart->addSeries(serie);
  chart->setTitle(QStringLiteral("Loja %1 - %2, %3")
                      .arg(escolhida.loja)
                      .arg(escolhida.fantasia, escolhida.dia.toString(QStringLiteral("dd/MM/yyyy"))));
  auto* eixoX = new QBarCategoryAxis;
  eixoX->append(pdvs);
  auto* eixoY = new QValueAxis;
  // The top of the axis gets 10% headroom, e.g. a tallest bar of 1500 gives 1650 before
  // applyNiceNumbers rounds the range. When every value is 0 the range is 0 to 1 so that it is
  // never empty.
  eixoY->setRange(0, maior > 0 ? maior * 1.1 : 1.0);
  eixoY->setLabelFormat(QStringLiteral("%.2f"));
  eixoY->applyNiceNumbers();
  chart->addAxis(eixoX, Qt::AlignBottom);
  chart->addAxis(eixoY, Qt::AlignLeft);
  // The series is attached to the axes only after both axes have been added to the chart.
  serie->attachAxis(eixoX);
  serie->attachAxis(eixoY);
}

}  // namespace pulso::vendas
