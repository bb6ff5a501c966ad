// The "Manutenção" tab and the coupon picker over a real service: the kind boxes' rule, a
// marking run sent to the service thread with its confirmation and box, and the picker's
// registers, coupons, marks and filter. Screenshots of both, filled, go to the build tree.
#include "ui/maintenance_tab.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

#include "ui/coupon_picker.h"
#include "ui/window_fixture.h"

namespace pulso::test {
namespace {

using posting::TipoManutencao;

// The day of every seeded sale except register 5's, which falls one day later. It is also the day
// typed into the tab and given to the picker, so a run "up to this day" must leave register 5's
// coupon alone.
const QDate kDia{2024, 3, 14};

// Saves a grab of the widget as <build>/screenshots/<name>.png. Pending events are processed first
// so that layout and painting from the filling just done appear in the picture. ASSERT_TRUE inside
// a void helper only returns from the helper, so a failed mkpath skips the save but does not stop
// the calling test.
void screenshot(QWidget& widget, const QString& name) {
  const QString dir = QStringLiteral(PULSO_BINARY_DIR) + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  QCoreApplication::processEvents();
  const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
}

// WindowTest with five unread POS sales. It adds helpers that read the LV flags back from the POS
// database and copy the message-box texts the window recorded.
class MaintenanceWindowTest : public WindowTest {
 protected:
  void seed() override {
    // Register 2 sold coupons 12, 10 and 1234 on the day; register 3 coupon 40; register 5
    // only the day after.
    const struct {
      int pdv;
      int cupom;
      QDate dia;
    } vendas[] = {{2, 12, kDia}, {2, 10, kDia}, {2, 1234, kDia}, {3, 40, kDia}, {5, 50, kDia.addDays(1)}};
    for (const auto& v : vendas) {
      // Each sale goes in as store 1 (M00ZA), register (M00AC), coupon (M00AD) and midnight of its
      // day (M00AF), with LV 0 so that every coupon starts unread.
      dbs.pos(QStringLiteral(
                  "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (1, ?, ?, ?, 1110, 0)"),
              {v.pdv, v.cupom, QDateTime(v.dia, QTime(0, 0))});
    }
  }

  // Rows are ordered by coupon number, not by insertion: 10, 12, 40, 50, 1234. So index 3 is
  // register 5's coupon 50 of the following day, and the last entry is 1234.
  QList<int> flags() const {
    QList<int> lista;
    for (const QVariantList& r : dbs.pos(QStringLiteral("SELECT LV FROM ZAN_M00 ORDER BY M00AD")).rows)
      lista << r.value(0).toInt();
    return lista;
  }
  // Copies the recorded box texts while holding boxMutex, so the test compares a stable list
  // instead of one still being appended to.
  QStringList shownBoxes() {
    QMutexLocker lock(&boxMutex);
    return boxes;
  }
};

// ---- the tab

TEST_F(MaintenanceWindowTest, KindBoxesFollowTheirClickRule) {
  ui::MaintenanceTab& tab = *window->maintenanceTab;
  QStringList titulos;
  // tipoManutencao holds the seven kind boxes in display order. Indices 1, 3 and 6 below stand for
  // Produtos, Total and the divergent-key box only because of this order.
  for (QCheckBox* b : tab.tipoManutencao) titulos << b->text();
  EXPECT_EQ(titulos, (QStringList{QStringLiteral("Mapa-Resumo"), QStringLiteral("Produtos"),
                                  QStringLiteral("Financeiro"), QStringLiteral("Total"),
                                  QStringLiteral("SAT/NFCe"), QStringLiteral("Cancelamento SAT/NFCe"),
                                  QStringLiteral("Chave Divergente Zanthus (NFCe)")}));
  for (const char* nome :
       {"GbTipoMan", "RadioButton5", "RadioButton10", "ckbChaveDivNfce", "btnExeMan", "btnCancMan"})
    EXPECT_NE(tab.findChild<QWidget*>(QLatin1String(nome)), nullptr) << nome;
  // Cancel stays disabled until a run is in progress.
  EXPECT_FALSE(tab.btnCancMan->isEnabled());

  QCheckBox* produtos = tab.tipoManutencao[1];
  QCheckBox* total = tab.tipoManutencao[3];
  QCheckBox* chave = tab.tipoManutencao[6];
  // Among the first six boxes a click keeps only one checked: checking Total clears Produtos, and
  // tipoEscolhido reports Total.
  produtos->click();
  total->click();
  EXPECT_FALSE(produtos->isChecked());
  EXPECT_EQ(tab.tipoEscolhido(), TipoManutencao::Total);
  // The seventh box unchecks nothing, and takes Execute to the fiscal-document way.
  chave->click();
  EXPECT_TRUE(total->isChecked());
  EXPECT_EQ(tab.tipoEscolhido(), TipoManutencao::ChaveDivergenteNfce);
  // Any of the six unchecks it.
  produtos->click();
  EXPECT_FALSE(chave->isChecked());
  EXPECT_FALSE(total->isChecked());
  EXPECT_EQ(tab.tipoEscolhido(), TipoManutencao::Produtos);
}

TEST_F(MaintenanceWindowTest, AMarkingRunGoesToTheServiceAndTheTabComesBack) {
  ui::MainWindow& w = *window;
  ui::MaintenanceTab& tab = *w.maintenanceTab;
  // Makes the maintenance page the visible one inside "Processos" so that the screenshot shows the
  // filled tab.
  w.pcAbas->setCurrentIndex(w.tabIndex(QStringLiteral("Processos")));
  w.pcProcessos->setCurrentWidget(&tab);
  // The store combo must list exactly one store (the seeded store 1) before index 0 is picked.
  ASSERT_EQ(tab.EdtLoja->count(), 1);
  tab.EdtLoja->setCurrentIndex(0);
  tab.edtManProc->setDate(kDia);
  tab.tipoManutencao[1]->click();  // "Produtos"
  screenshot(w, QStringLiteral("manutencao-preenchida"));

  QStringList perguntas;
  // Replaces the modal confirmation so the run never blocks. Only the text up to the first '!' is
  // recorded, so the comparison at the end does not depend on what follows it. Returning true lets
  // the run go ahead.
  tab.confirmBox = [&](const QString& caption, const QString& text) {
    perguntas << caption + QStringLiteral(" | ") + text.section(QLatin1Char('!'), 0, 0);
    return true;
  };
  bool terminou = false;
  posting::ResultadoManutencao resultado;
  // The tab is the context object, so the lambda runs on the tab's thread while waitUntil
  // processes events. The result is copied there before the flag is set.
  QObject::connect(&tab, &ui::MaintenanceTab::manutencaoTerminada, &tab,
                   [&](const posting::ResultadoManutencao& r) {
                     resultado = r;
                     terminou = true;
                   });
  tab.btnExeMan->click();
  // While the service thread works, Execute and the kind group are locked and Cancel is offered.
  EXPECT_FALSE(tab.btnExeMan->isEnabled());
  EXPECT_FALSE(tab.GbTipoMan->isEnabled());
  EXPECT_TRUE(tab.btnCancMan->isEnabled());
  // Processes events until manutencaoTerminada arrives; fails the test if it never does.
  ASSERT_TRUE(waitUntil([&] { return terminou; }));

  EXPECT_TRUE(resultado.executada);
  EXPECT_EQ(resultado.falhas, 0);
  // Every coupon of the day and before is read (10, 12, 40, 1234); 50, of the day after, is not.
  EXPECT_EQ(flags(), (QList<int>{1, 1, 1, 0, 1}));
  EXPECT_EQ(perguntas,
            (QStringList{QStringLiteral("i-Nortica Elora - ATENÇÃO | Ao continuar a operação todos os "
                                        "cupons anterior e referente a data informada serão marcados "
                                        "como Processados")}));
  EXPECT_TRUE(shownBoxes().contains(QStringLiteral("Processo Concluído com Sucesso.")));
  EXPECT_TRUE(tab.btnExeMan->isEnabled());
  EXPECT_TRUE(tab.GbTipoMan->isEnabled());
  EXPECT_FALSE(tab.btnCancMan->isEnabled());
  // A completed run resets the date field to today, unlike a refused run, which keeps the chosen
  // day.
  EXPECT_EQ(tab.edtManProc->date(), QDate::currentDate());
}

TEST_F(MaintenanceWindowTest, ARunTheOperatorCancelsChangesNothingAndUnlocksTheTab) {
  ui::MaintenanceTab& tab = *window->maintenanceTab;
  tab.EdtLoja->setCurrentIndex(0);
  tab.edtManProc->setDate(kDia);
  tab.tipoManutencao[3]->click();  // "Total"
  // The operator answers no, so the run ends with executada false and writes no LV flag.
  tab.confirmBox = [](const QString&, const QString&) { return false; };
  bool terminou = false;
  posting::ResultadoManutencao resultado;
  QObject::connect(&tab, &ui::MaintenanceTab::manutencaoTerminada, &tab,
                   [&](const posting::ResultadoManutencao& r) {
                     resultado = r;
                     terminou = true;
                   });
  tab.btnExeMan->click();
  ASSERT_TRUE(waitUntil([&] { return terminou; }));
  EXPECT_FALSE(resultado.executada);
  EXPECT_EQ(flags(), (QList<int>{0, 0, 0, 0, 0}));
  // A refused confirmation shows no message box, not even the success one.
  EXPECT_TRUE(shownBoxes().isEmpty()) << shownBoxes().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(tab.btnExeMan->isEnabled());
  EXPECT_FALSE(tab.btnCancMan->isEnabled());
  // The day stays as chosen: nothing ran.
  EXPECT_EQ(tab.edtManProc->date(), kDia);
}

// ---- the picker

class CouponPickerTest : public MaintenanceWindowTest {
 protected:
  // Builds the picker on the running controller only if the window fixture started. Its message
  // hook is replaced by a recorder. cargas counts cuponsCarregados signals and semVendas notes a
  // load that found nothing.
  void SetUp() override {
    MaintenanceWindowTest::SetUp();
    if (HasFatalFailure()) return;
    picker = std::make_unique<ui::CouponPicker>(*controller);
    picker->resize(420, 200);
    picker->messageBox = [this](const QString& text) { mensagens << text; };
    QObject::connect(picker.get(), &ui::CouponPicker::cuponsCarregados, picker.get(), [this] { ++cargas; });
    QObject::connect(picker.get(), &ui::CouponPicker::semVendas, picker.get(), [this] { semVendas = true; });
    picker->show();
  }
  void TearDown() override {
    // The picker, built on *controller, is destroyed before the base fixture's teardown runs.
    picker.reset();
    MaintenanceWindowTest::TearDown();
  }

  // Coupon numbers of the rows the model currently shows, so the result reflects the filter.
  QList<int> numeros() const {
    QList<int> lista;
    for (int r = 0; r < picker->cupons()->rowCount(); ++r) lista << picker->cupons()->cupom(r).cupom;
    return lista;
  }
  // Sorted so that the comparisons do not depend on the order in which cuponsMarcados returns the
  // keys.
  QList<int> marcados() const {
    QList<int> lista;
    for (const pass::CouponKey& k : picker->cuponsMarcados()) lista << k.cupom;
    std::sort(lista.begin(), lista.end());
    return lista;
  }
  // Sends a press and a release to the grid's viewport at the centre of the cell, as a real click
  // would. sendEvent delivers both synchronously, so the mark has changed by the time the function
  // returns.
  void clica(int row, int column) {
    QTableView* grid = picker->dbgCuponsRep;
    const QPoint p = grid->visualRect(picker->cupons()->index(row, column)).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(t, p, grid->viewport()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(grid->viewport(), &e);
    }
  }
  // Makes the cell current, then sends a Space key release to the view itself. A release, not a
  // press, is what the picker reacts to.
  void espaco(int row, int column) {
    picker->dbgCuponsRep->setCurrentIndex(picker->cupons()->index(row, column));
    QKeyEvent e(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(picker->dbgCuponsRep, &e);
  }
  // Returns false when rdbRepCupomClick refuses (no store or no day), without waiting. Otherwise
  // it waits for either a new load (cargas above its earlier value) or the no-sales signal, so it
  // also returns true for a day with no sales.
  bool abre(int loja, const QDate& dia) {
    const int antes = cargas;
    if (!picker->rdbRepCupomClick(true, loja, dia)) return false;
    return waitUntil([&] { return cargas > antes || semVendas; });
  }

  std::unique_ptr<ui::CouponPicker> picker;
  QStringList mensagens;
  int cargas = 0;
  bool semVendas = false;
};

TEST_F(CouponPickerTest, RegistersOfTheDayTheirCouponsMarksAndTheFilter) {
  ASSERT_TRUE(abre(1, kDia));
  // The registers that sold on the day; the first one's coupons, in order, none marked.
  QStringList pdvs;
  for (int i = 0; i < picker->dblkcmbRepCupom->count(); ++i) pdvs << picker->dblkcmbRepCupom->itemText(i);
  // Only registers 2 and 3 sold on kDia; register 5 sold the day after and is absent.
  EXPECT_EQ(pdvs, (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
  // Coupons come sorted ascending even though 12 was inserted before 10.
  EXPECT_EQ(numeros(), (QList<int>{10, 12, 1234}));
  EXPECT_EQ(picker->verificaQtdCuponsRep(), 0);
  QStringList titulos;
  for (int c = 0; c < ui::CouponListModel::ColumnCount; ++c)
    titulos << picker->cupons()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_EQ(titulos, (QStringList{QStringLiteral(" "), QStringLiteral("Cupom"), QStringLiteral("Loja"),
                                  QStringLiteral("PDV"), QStringLiteral("Data")}));
  // The check-box column is 28 pixels wide and the date column 111.
  EXPECT_EQ(picker->dbgCuponsRep->columnWidth(0), 28);
  EXPECT_EQ(picker->dbgCuponsRep->columnWidth(4), 111);

  // A click on the check-box column flips the mark; on another column nothing.
  clica(0, ui::CouponListModel::FlgReprocessa);
  // Clicking row 1's coupon-number column leaves coupon 12 unmarked, so only 10 is marked.
  clica(1, ui::CouponListModel::NumCupom);
  EXPECT_EQ(marcados(), (QList<int>{10}));
  // The space bar acts as a click on the selected column.
  espaco(1, ui::CouponListModel::NumCupom);
  EXPECT_EQ(marcados(), (QList<int>{10}));
  espaco(2, ui::CouponListModel::FlgReprocessa);
  EXPECT_EQ(marcados(), (QList<int>{10, 1234}));
  // The mark column answers CheckStateRole only and has no display text.
  EXPECT_EQ(picker->cupons()->data(picker->cupons()->index(2, 0), Qt::CheckStateRole), QVariant(Qt::Checked));
  EXPECT_FALSE(picker->cupons()->data(picker->cupons()->index(2, 0), Qt::DisplayRole).isValid());
  screenshot(*picker, QStringLiteral("seletor-de-cupons"));

  // The filter is a number: only that coupon is shown, and the count follows it.
  typeText(picker->edtFiltroRepCupom, QStringLiteral("1234"));
  EXPECT_EQ(numeros(), (QList<int>{1234}));
  // verificaQtdCuponsRep counts marked rows among those shown. With 10 and 1234 marked and only
  // 1234 shown, it returns 1. Cleared, it returns 2.
  EXPECT_EQ(picker->verificaQtdCuponsRep(), 1);
  // The field takes digits only: pasted filter syntax leaves a number that matches no coupon.
  picker->edtFiltroRepCupom->clear();
  typeText(picker->edtFiltroRepCupom, QStringLiteral("1' OR '1'='1"));
  EXPECT_EQ(picker->edtFiltroRepCupom->text(), QStringLiteral("111"));
  EXPECT_TRUE(numeros().isEmpty());
  // Cleared: every coupon again, marks kept.
  picker->edtFiltroRepCupom->clear();
  EXPECT_EQ(numeros(), (QList<int>{10, 12, 1234}));
  EXPECT_EQ(picker->verificaQtdCuponsRep(), 2);
  const QList<pass::CouponKey> chaves = picker->cuponsMarcados();
  ASSERT_EQ(chaves.size(), 2);
  EXPECT_EQ(chaves.first().loja, 1);
  EXPECT_EQ(chaves.first().pdv, 2);
  // The marked keys carry store 1, register 2 and the sale day at midnight, exactly as seeded.
  EXPECT_EQ(chaves.first().dataProc, QDateTime(kDia, QTime(0, 0)));

  // Another register: its coupons, no marks, filter emptied.
  typeText(picker->edtFiltroRepCupom, QStringLiteral("12"));
  const int antes = cargas;
  picker->dblkcmbRepCupom->setCurrentIndex(1);
  // The reload is requested through dblkcmbRepCupomClick after the index change, and the test
  // waits for a new cuponsCarregados.
  picker->dblkcmbRepCupomClick();
  ASSERT_TRUE(waitUntil([&] { return cargas > antes; }));
  EXPECT_EQ(numeros(), (QList<int>{40}));
  EXPECT_TRUE(picker->cuponsMarcados().isEmpty());
  EXPECT_TRUE(picker->edtFiltroRepCupom->text().isEmpty());

  // Unchecking "Cupom" closes both lists.
  EXPECT_FALSE(picker->rdbRepCupomClick(false, 1, kDia));
  EXPECT_EQ(picker->dblkcmbRepCupom->count(), 0);
  EXPECT_EQ(picker->cupons()->rowCount(), 0);
  // The whole sequence above produced no picker message.
  EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(QLatin1Char('|')).toStdString();
}

// Store 0 stands for no store chosen, and a null QDate for no day. Each refusal returns false and
// shows exactly one message.
TEST_F(CouponPickerTest, CheckingCupomNeedsAStoreADayAndSales) {
  const struct {
    const char* caso;
    int loja;
    QDate dia;
    const char* mensagem;
  } cases[] = {
      {"no store", 0, kDia, "Loja deve ser selecionada!"},
      {"no day", 1, QDate(), "Data deve ser informada!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caso);
    mensagens.clear();
    EXPECT_FALSE(picker->rdbRepCupomClick(true, c.loja, c.dia));
    EXPECT_EQ(mensagens, QStringList{QString::fromUtf8(c.mensagem)});
  }
  // A day without sales in the store.
  mensagens.clear();
  // Two days after kDia the store has no sales. abre still returns true, through the semVendas
  // signal, and the register list stays empty.
  ASSERT_TRUE(abre(1, kDia.addDays(2)));
  EXPECT_TRUE(semVendas);
  EXPECT_EQ(mensagens,
            QStringList{QStringLiteral("Nenhuma venda encontrada conforme os critérios informados!")});
  EXPECT_EQ(picker->dblkcmbRepCupom->count(), 0);
}

}  // namespace
}  // namespace pulso::test
