// The "Cupons retidos" group of the log tab: the coupons the pass holds, read through the
// service thread, and "Tentar novamente" releasing them.
#include <gtest/gtest.h>

#include <QPushButton>
#include <atomic>

#include "app/service.h"
#include "pass/held_coupons.h"
#include "ui/snapshot_table_model.h"
#include "window_fixture.h"

namespace pulso {
namespace {

using test::waitUntil;
using test::WindowTest;

TEST_F(WindowTest, HeldCouponsAreListedAndTentarNovamenteReleasesThem) {
  ui::MainWindow& w = *window;
  // Set by the posted lambda once the coupon is held. It is atomic because the lambda runs on the
  // service thread while the test thread polls it.
  std::atomic<bool> retido{false};
  controller->post([&](app::Service& s) {
    s.saleRoad.retidos.retem(
        {1, 2, 777, QDateTime(QDate(2024, 3, 12), QTime(9, 0))},
        QStringLiteral("ProcessaItens: Erro: Quantidade '' do item 1 (ZAN_M03.M03AO) não é válida"));
    retido = true;
  });
  // The hold must be recorded before the search is requested, or the search could read an empty
  // list.
  ASSERT_TRUE(waitUntil([&] { return retido.load(); }));
  controller->pesquisaCuponsRetidos();
  ASSERT_TRUE(waitUntil([&] { return w.retidosModel()->rowCount() == 1; }));
  EXPECT_EQ(w.retidosModel()->value(0, QStringLiteral("CUPOM")).toInt(), 777);
  EXPECT_EQ(w.retidosModel()->value(0, QStringLiteral("PDV")).toInt(), 2);
  EXPECT_TRUE(
      w.retidosModel()->value(0, QStringLiteral("MOTIVO")).toString().contains(QLatin1String("M03AO")));
  EXPECT_TRUE(w.btnTentarRetidos->isEnabled());

  // Retrying releases every held coupon, so the list empties and the button disables because
  // nothing is left to retry.
  w.btnTentarRetidos->click();
  ASSERT_TRUE(waitUntil([&] { return w.retidosModel()->rowCount() == 0; }));
  EXPECT_FALSE(w.btnTentarRetidos->isEnabled());
  // The held row stays in the table with FLG_RETIDO set to N, so releasing marks the coupon
  // instead of deleting its row.
  const auto linhas = dbs.erp(QStringLiteral("SELECT FLG_RETIDO FROM TAB_CUPOM_RETIDO_ONLINE")).rows;
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_EQ(linhas[0][0].toString(), QStringLiteral("N"));
}

}  // namespace
}  // namespace pulso
