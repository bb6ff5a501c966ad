#pragma once

#include <QFrame>
#include <QList>

#include "app/status_report.h"

class QHBoxLayout;
class QLabel;

namespace pulso::ui {

// The strip at the bottom of the window: the figures of the status file after every pass. Per
// store the unread coupons, the age of the oldest and the held ones; the last pass; the
// reconnections of the day. A store past the lateness threshold or with held coupons stands out,
// its tooltip saying what is wrong. It only shows what the service sends.
class StatusStrip : public QFrame {
  Q_OBJECT
 public:
  // Stores shown one by one; the others are counted in a last label whose tooltip lists them.
  static constexpr int kLojasVisiveis = 4;

  explicit StatusStrip(QWidget* parent = nullptr);

  void mostra(const app::RelatorioStatus& relatorio);

  QLabel* lblPassagem = nullptr;
  QLabel* lblReconexoes = nullptr;
  // One per store shown ("lblLoja" + the store code), then "lblOutrasLojas" when some are left out.
  QList<QFrame*> lojas() const { return lojas_; }
  QFrame* loja(int codigo) const;
  // The text of a store's label, and whether it is shown as needing attention.
  QString textoLoja(int codigo) const;
  bool emAlerta(int codigo) const;

 private:
  QFrame* novaLoja(const app::LojaStatus& loja, int limiteAtrasoMinutos);

  QHBoxLayout* lojasLayout_ = nullptr;
  QList<QFrame*> lojas_;
};

// The texts of the strip, for the window and the tests alike.
QString textoLojaStatus(const app::LojaStatus& loja);
QString dicaLojaStatus(const app::LojaStatus& loja, int limiteAtrasoMinutos);
QString textoPassagemStatus(const app::RelatorioStatus& relatorio);

}  // namespace pulso::ui
