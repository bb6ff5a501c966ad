// The "Reprocessamento" tab over a real service: the kind boxes and what each one enables, the
// register list of "Total por ECF's" read from the POS database, and a run that goes to the
// service thread, asks its question on the window's thread and writes its memo, leaving the
// unchecked register as it was.
#include "ui/reprocess_tab.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/coupon_picker.h"
#include "ui/window_fixture.h"

namespace pulso::test {
namespace {

// Positions in tipoReprocesso of the kinds the tests use by name; 3, 4 and 5 appear as bare
// numbers in the case table.
constexpr int kMapa = 0;
constexpr int kTotalEcf = 1;
constexpr int kTotal = 2;
constexpr int kCupom = 6;

// Seeds registers 1 and 2, each with one coupon already read (LV 1) and a matching ERP sequence
// row, plus today's ERP log line.
class ReprocessTabTest : public WindowTest {
 protected:
  void seed() override {
    // Registers 1 and 2 sold today; both coupons posted and read.
    for (const int pdv : {1, 2}) {
      // Register 1 gets coupon 101 and register 2 gets coupon 201.
      const int cupom = 100 * pdv + 1;
      dbs.pos(QStringLiteral(
                  "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (1, ?, ?, ?, 1110, 1)"),
              {pdv, cupom, QDateTime(QDate::currentDate(), QTime(0, 0))});
      dbs.erp(QStringLiteral(
                  "INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (1, ?, ?, ?)"),
              {QDate::currentDate(), pdv, cupom});
    }
    dbs.erp(QStringLiteral("INSERT INTO TAB_LOG_VENDA (COD_LOJA, DTA_VENDA, DES_OBSERVACAO) VALUES (1, ?, "
                           "'PROCESSADO ON-LINE')"),
            {QDate::currentDate()});
  }
  ui::ReprocessTab& tab() { return *window->reprocessTab; }
  // LV of the register's coupon. Each seeded register has one row, so the first row is that
  // coupon.
  int lv(int pdv) const {
    return dbs.pos(QStringLiteral("SELECT LV FROM ZAN_M00 WHERE M00AC = ?"), {pdv})
        .rows.value(0)
        .value(0)
        .toInt();
  }
  void escolheLoja() { tab().NEdtLoja->setCurrentIndex(0); }
  QStringList mensagens;
  QStringList perguntas;

  // Shows pcAbas page 2 and replaces the tab's message and question hooks with recorders. The
  // question is always answered yes.
  void prepara() {
    window->pcAbas->setCurrentIndex(2);
    tab().mensagem = [this](const QString& t) { mensagens << t; };
    tab().pergunta = [this](const QString& t) {
      perguntas << t;
      return true;
    };
  }
};

TEST_F(ReprocessTabTest, EachKindEnablesItsOptionsListsAndPanels) {
  prepara();
  ui::ReprocessTab& t = tab();
  escolheLoja();
  struct Caso {
    int tipo;
    bool mapa;
    bool financeiro;
    bool log;
  };
  // Per kind: whether the map option and the financial option are enabled, and whether the log
  // panel shows. The coupon picker shows, and the end date locks, only for the Cupom kind.
  for (const Caso& c :
       {Caso{kMapa, true, false, true}, Caso{kTotal, true, true, true}, Caso{3, false, false, true},
        Caso{4, false, false, true}, Caso{5, false, false, true}, Caso{kCupom, false, true, false}}) {
    SCOPED_TRACE(c.tipo);
    // Checked before each click to show that choosing a kind clears the options.
    t.CB_DeletaMapa->setChecked(true);
    t.tipoReprocesso.at(c.tipo)->click();
    EXPECT_EQ(t.CB_DeletaMapa->isEnabled(), c.mapa);
    EXPECT_EQ(t.Flg_DeletaFinanc->isEnabled(), c.financeiro);
    EXPECT_FALSE(t.CB_DeletaMapa->isChecked()) << "options are cleared with every kind";
    EXPECT_EQ(t.pnlLogRep->isVisible(), c.log);
    EXPECT_EQ(t.seletorCupons->isVisible(), c.tipo == kCupom);
    EXPECT_EQ(t.edtExeProcAte->isEnabled(), c.tipo != kCupom);
    int marcados = 0;
    for (QCheckBox* b : t.tipoReprocesso) marcados += b->isChecked() ? 1 : 0;
    // Kinds are exclusive: after any click exactly one box is checked.
    EXPECT_EQ(marcados, 1);
  }
  // Changing the start day unchecks the kind and copies the day.
  t.edtExeProc->setDate(QDate::currentDate().addDays(-3));
  for (QCheckBox* b : t.tipoReprocesso) EXPECT_FALSE(b->isChecked());
  EXPECT_EQ(t.edtExeProcAte->date(), QDate::currentDate().addDays(-3));
  EXPECT_TRUE(t.edtExeProcAte->isEnabled());
  EXPECT_FALSE(t.pnlLogRep->isVisible());
}

TEST_F(ReprocessTabTest, TotalPorEcfListsTheRegistersThatSoldAndReversesOnlyTheCheckedOne) {
  prepara();
  ui::ReprocessTab& t = tab();
  // Without a store, the kind refuses with a message and does not stay checked.
  t.tipoReprocesso.at(kTotalEcf)->click();
  EXPECT_EQ(mensagens, QStringList{QStringLiteral("Loja deve ser selecionada!")});
  EXPECT_FALSE(t.tipoReprocesso.at(kTotalEcf)->isChecked());

  escolheLoja();
  t.tipoReprocesso.at(kTotalEcf)->click();
  // The register list is filled from the POS database off the window thread, so the test waits
  // until both registers appear.
  ASSERT_TRUE(waitUntil([&] { return t.CbxListECF->count() == 2; }));
  EXPECT_EQ(t.CbxListECF->item(0)->text(), QStringLiteral("1"));
  EXPECT_EQ(t.CbxListECF->item(1)->text(), QStringLiteral("2"));
  // Only register 2 is checked, together with the financial-delete option.
  t.CbxListECF->item(1)->setCheckState(Qt::Checked);
  t.Flg_DeletaFinanc->setChecked(true);

  bool terminou = false;
  posting::ReprocessOutcome saida;
  QObject::connect(&t, &ui::ReprocessTab::execucaoTerminada, &t, [&](const posting::ReprocessOutcome& s) {
    saida = s;
    terminou = true;
  });
  t.btnExeProc->click();
  EXPECT_FALSE(t.btnExeProc->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return terminou; }));
  EXPECT_FALSE(saida.recusado);
  EXPECT_EQ(saida.erros, 0);
  EXPECT_EQ(perguntas, QStringList{QStringLiteral("Confirma cancelamento da Leitura de Vendas?")});
  EXPECT_TRUE(t.memoLogRep->toPlainText().contains(QStringLiteral("PDV: 002 Concluído.")))
      << t.memoLogRep->toPlainText().toStdString();
  // Register 2's coupon is set back to unread; register 1's keeps LV 1.
  EXPECT_EQ(lv(2), 0);
  EXPECT_EQ(lv(1), 1);
  EXPECT_TRUE(t.btnExeProc->isEnabled());
  EXPECT_EQ(t.NEdtLoja->currentIndex(), -1) << "the store picker is cleared after a run";
  // The success box may arrive after execucaoTerminada, so it is waited for separately.
  EXPECT_TRUE(waitUntil([&] { return boxes.contains(QStringLiteral("Processo Concluído com Sucesso.")); }));

  const QString dir = QStringLiteral(PULSO_BINARY_DIR) + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  // Refills the form for the screenshot. The kind is unchecked and the store re-picked because the
  // run cleared the store. The memo is saved first and put back after the reload, so the picture
  // shows this run's log beside a filled form.
  t.tipoReprocesso.at(kTotalEcf)->setChecked(false);
  const QString memo = t.memoLogRep->toPlainText();
  escolheLoja();
  t.tipoReprocesso.at(kTotalEcf)->click();
  ASSERT_TRUE(waitUntil([&] { return t.CbxListECF->count() == 2; }));
  t.CbxListECF->item(1)->setCheckState(Qt::Checked);
  t.memoLogRep->setPlainText(memo);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/3-processos-reprocessamento-preenchido.png")));
}

TEST_F(ReprocessTabTest, CupomReversesAndResetsExactlyTheMarkedCoupon) {
  prepara();
  ui::ReprocessTab& t = tab();
  escolheLoja();
  bool cupons = false;
  QObject::connect(t.seletorCupons, &ui::CouponPicker::cuponsCarregados, &t, [&] { cupons = true; });
  t.tipoReprocesso.at(kCupom)->click();
  ASSERT_TRUE(waitUntil([&] { return cupons; }));
  // With register 1 first in the picker, its one coupon, 101, is the only row.
  ASSERT_EQ(t.seletorCupons->cupons()->rowCount(), 1);
  // Marks row 0, coupon 101.
  t.seletorCupons->cupons()->alterna(0);
  bool terminou = false;
  posting::ReprocessOutcome saida;
  QObject::connect(&t, &ui::ReprocessTab::execucaoTerminada, &t, [&](const posting::ReprocessOutcome& s) {
    saida = s;
    terminou = true;
  });
  t.btnExeProc->click();
  ASSERT_TRUE(waitUntil([&] { return terminou; }));
  EXPECT_FALSE(saida.recusado) << boxes.join(u'|').toStdString();
  EXPECT_EQ(saida.erros, 0);
  // Register 1 comes first in the picker: its coupon 101 only.
  EXPECT_EQ(lv(1), 0);
  EXPECT_EQ(lv(2), 1);
  // Of the two sequence rows, only coupon 201's is left.
  EXPECT_EQ(dbs.erp(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM")).rows.value(0).value(0).toInt(), 1);
  EXPECT_FALSE(t.tipoReprocesso.at(kCupom)->isChecked()) << "a Cupom run unchecks the kinds";
}

TEST_F(ReprocessTabTest, ARunWhileOnLineIsRefused) {
  prepara();
  // The service is put on line first; a run then ends without a question and without touching LV.
  controller->setOnline(true);
  ASSERT_TRUE(waitUntil([&] { return controller->online(); }));
  escolheLoja();
  tab().tipoReprocesso.at(kTotal)->setChecked(true);
  bool terminou = false;
  QObject::connect(&tab(), &ui::ReprocessTab::execucaoTerminada, &tab(),
                   [&](const posting::ReprocessOutcome&) { terminou = true; });
  tab().btnExeProc->click();
  ASSERT_TRUE(waitUntil([&] { return terminou; }));
  EXPECT_TRUE(boxes.contains(QStringLiteral("Aplicação é preciso estar OFF!")));
  EXPECT_TRUE(perguntas.isEmpty());
  EXPECT_EQ(lv(1), 1);
  EXPECT_EQ(lv(2), 1);
  controller->setOnline(false);
  // The controller goes back off line with no run active before the fixture's teardown.
  ASSERT_TRUE(waitUntil([&] { return !controller->online() && !controller->runActive(); }));
}

}  // namespace
}  // namespace pulso::test
