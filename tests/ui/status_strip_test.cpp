// The status strip at the bottom of the window: after a real pass over the test databases it
// shows what the status file says, and a late store or one with held coupons stands out with a
// tooltip saying why. A screenshot goes to <build>/screenshots/.
#include "ui/status_strip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <atomic>

#include "app/service.h"
#include "app/worker_cycle.h"
#include "common/dates.h"
#include "db/nconf.h"
#include "pass/held_coupons.h"
#include "ui/snapshot_table_model.h"
#include "ui/toggle_switch.h"
#include "window_fixture.h"

namespace pulso {
namespace {

using test::waitUntil;

class StatusStripTest : public test::WindowTest {
 protected:
  void seed() override {
    // Store 1: a coupon waiting for three hours (past the default hour) and the held one; store 2:
    // one coupon of a minute ago.
    unread(1, 40, now.addSecs(-3 * 3600));
    unread(1, 50, heldDay);
    unread(2, 60, now.addSecs(-60));
  }
  void unread(int store, int coupon, const QDateTime& when) const {
    dbs.pos(QStringLiteral("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, LV) VALUES (?, 1, ?, ?, 0)"),
            {store, coupon, when});
  }

  const QDateTime now = QDateTime::currentDateTime();
  // Five minutes ago, whole seconds as both databases keep it.
  const QDateTime heldDay = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() - 300);
};

TEST_F(StatusStripTest, APassShowsUnreadLateAndHeldCouponsPerStore) {
  ui::MainWindow& w = *window;
  ui::StatusStrip& strip = *w.pnlStatus;
  EXPECT_EQ(w.findChild<ui::StatusStrip*>(QStringLiteral("pnlStatus")), &strip);
  EXPECT_EQ(strip.lblPassagem->text(), QStringLiteral("Aguardando a primeira passagem"));
  EXPECT_TRUE(strip.lojas().isEmpty());

  std::atomic<bool> held{false};
  controller->post([&](app::Service& s) {
    // The last day opening two days ago: the pass leaves every coupon of the seed unread.
    dbs.erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"),
            {db::ScrambleText(
                common::formatShortDateTime(QDateTime(QDate::currentDate().addDays(-2), QTime(7, 30))),
                s.saleRoad.ctx.dateKey)});
    s.saleRoad.retidos.retem({1, 1, 50, heldDay},
                             QStringLiteral("ProcessaItens: Erro: Quantidade '' do item 1 não é válida"));
    held = true;
  });
  ASSERT_TRUE(waitUntil([&] { return held.load(); }));
  int reports = 0;
  app::RelatorioStatus report;
  QObject::connect(controller.get(), &app::ServiceController::statusReport, window.get(),
                   [&](const app::RelatorioStatus& r) {
                     report = r;
                     ++reports;
                   });

  w.tsOnline->click();
  ASSERT_TRUE(waitUntil([&] { return controller->timerMainArmed(); }));
  controller->postCycle([](app::Service&, app::WorkerCycle& cycle) { cycle.TimerMainTimer(); });
  ASSERT_TRUE(waitUntil([&] { return reports == 1 && strip.loja(1) != nullptr; }));

  // The figures of the report, as the file has them.
  ASSERT_EQ(report.lojas.size(), 2) << QJsonDocument(report.toJson()).toJson().toStdString();
  EXPECT_EQ(report.lojas.at(0).naoLidos, 2);
  EXPECT_EQ(report.lojas.at(0).retidos, 1);
  EXPECT_TRUE(report.lojas.at(0).emAtraso);
  EXPECT_FALSE(report.lojas.at(1).precisaAtencao());

  // Store 1 is late and holds a coupon: it comes first, stands out and says why.
  ASSERT_EQ(strip.lojas().size(), 2);
  EXPECT_EQ(strip.lojas().first(), strip.loja(1));
  EXPECT_TRUE(strip.emAlerta(1));
  EXPECT_EQ(strip.textoLoja(1), QStringLiteral("Loja 1: 2 não lido(s), há 3h00m, 1 retido(s)"));
  const QString dica = strip.loja(1)->toolTip();
  EXPECT_TRUE(dica.contains(
      QStringLiteral("Em atraso: o cupom não lido mais antigo passou do limite de 60 minutos.")))
      << dica.toStdString();
  EXPECT_TRUE(dica.contains(QStringLiteral("1 cupom(ns) retido(s)"))) << dica.toStdString();
  EXPECT_TRUE(dica.contains(QStringLiteral("PDV 1, cupom 50"))) << dica.toStdString();
  EXPECT_TRUE(dica.contains(QStringLiteral("Quantidade '' do item 1"))) << dica.toStdString();
  // Store 2 is on time and holds nothing.
  EXPECT_FALSE(strip.emAlerta(2));
  EXPECT_TRUE(strip.textoLoja(2).startsWith(QStringLiteral("Loja 2: 1 não lido(s), há 0h0")))
      << strip.textoLoja(2).toStdString();
  EXPECT_FALSE(strip.loja(2)->toolTip().contains(QStringLiteral("atraso")));

  EXPECT_TRUE(strip.lblPassagem->text().startsWith(
      QStringLiteral("Última passagem: %1").arg(report.inicio.time().toString(QStringLiteral("HH:mm:ss")))))
      << strip.lblPassagem->text().toStdString();
  EXPECT_TRUE(strip.lblPassagem->text().contains(
      QStringLiteral("lote %1, avançados %2").arg(report.lote).arg(report.avancados)))
      << strip.lblPassagem->text().toStdString();
  EXPECT_EQ(strip.lblReconexoes->text(), QStringLiteral("Reconexões hoje: 0"));

  // The held coupon's list above the strip follows the same pass.
  ASSERT_TRUE(waitUntil([&] { return w.retidosModel()->rowCount() == 1; }));
  const QString dir = QStringLiteral(PULSO_BINARY_DIR) + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  QCoreApplication::processEvents();
  const QString file = dir + QStringLiteral("/5-barra-de-status.png");
  EXPECT_TRUE(w.grab().save(file)) << file.toStdString();

  // The held coupon released and the old coupon read: the next pass shows store 1 plain again.
  controller->post([](app::Service& s) { s.saleRoad.retidos.liberaTodos(); });
  dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 1 WHERE M00AD = 40"));
  controller->postCycle([](app::Service&, app::WorkerCycle& cycle) { cycle.TimerMainTimer(); });
  ASSERT_TRUE(waitUntil([&] { return reports == 2; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(strip.emAlerta(1));
  EXPECT_TRUE(strip.textoLoja(1).startsWith(QStringLiteral("Loja 1: 1 não lido(s), há 0h0")))
      << strip.textoLoja(1).toStdString();
  EXPECT_FALSE(strip.loja(1)->toolTip().contains(QStringLiteral("retido")))
      << strip.loja(1)->toolTip().toStdString();
}

// More stores than the strip has room for: those that need the operator are shown, the rest
// counted in a last label whose tooltip lists them.
TEST(StatusStripLayout, StoresNeedingAttentionAreNeverHidden) {
  ui::StatusStrip strip;
  app::RelatorioStatus r;
  r.completa = true;
  r.limiteAtrasoMinutos = 60;
  for (int loja = 1; loja <= 6; ++loja) {
    app::LojaStatus l;
    l.loja = loja;
    l.naoLidos = loja;
    l.idadeMaisAntigoSegundos = 60;
    l.maisAntigoNaoLido = QDateTime::currentDateTime().addSecs(-60);
    if (loja == 6) l.retidos = 2;
    r.lojas << l;
  }
  strip.mostra(r);
  ASSERT_EQ(strip.lojas().size(), ui::StatusStrip::kLojasVisiveis);
  EXPECT_EQ(strip.lojas().first(), strip.loja(6));
  EXPECT_TRUE(strip.emAlerta(6));
  QFrame* resto = strip.lojas().last();
  EXPECT_EQ(resto->objectName(), QStringLiteral("lblOutrasLojas"));
  EXPECT_EQ(resto->findChild<QLabel*>()->text(),
            QStringLiteral("+%1 loja(s)").arg(6 - (ui::StatusStrip::kLojasVisiveis - 1)));
  EXPECT_TRUE(resto->toolTip().contains(QStringLiteral("Loja 5: 5 não lido(s)")))
      << resto->toolTip().toStdString();

  // Nothing pending, and a failure to count, say so.
  r.lojas.clear();
  r.erro = QStringLiteral("connection lost");
  strip.mostra(r);
  QCoreApplication::processEvents();
  QStringList names;
  for (QFrame* f : strip.lojas()) names << f->objectName();
  EXPECT_EQ(names, (QStringList{QStringLiteral("lblSemPendencias"), QStringLiteral("lblErroStatus")}));
  EXPECT_EQ(strip.lojas().last()->toolTip(), QStringLiteral("connection lost"));
}

}  // namespace
}  // namespace pulso
