#pragma once

#include <QDate>
#include <QList>
#include <QMainWindow>

#include "sales_figures.h"

class QChart;
class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace pulso::vendas {

// Per store and day, each register's posted items beside its summary map, the difference
// highlighted; the chart shows the registers of the selected store and day.
class JanelaVendas : public QMainWindow {
  Q_OBJECT
 public:
  // `le` reads the figures of a period (the window never writes anything anywhere).
  using Leitura = std::function<QList<VendaPdv>(const QDate& de, const QDate& ate)>;
  JanelaVendas(Leitura le, const QDate& dia, QWidget* parent = nullptr);

  void atualiza();
  const QList<VendaPdv>& vendas() const { return vendas_; }

  QDateEdit* edtDe = nullptr;
  QDateEdit* edtAte = nullptr;
  QPushButton* btnAtualizar = nullptr;
  QTableView* tabela = nullptr;
  QStandardItemModel* modelo = nullptr;
  QChartView* grafico = nullptr;
  QLabel* lblResumo = nullptr;

 private:
  void mostraGrafico(int linha);

  Leitura le_;
  QList<VendaPdv> vendas_;
};

}  // namespace pulso::vendas
