// The sales-analysis companion over the demo ERP after a real pass: its figures per register
// agree with the ERP's own summary procedure, its session cannot write, and its window
// renders (a screenshot under the offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardItemModel>
#include <cmath>

#include "common/machine_settings.h"
#include "db/erp_data_module.h"
#include "sales_figures.h"
#include "sales_window.h"
#include "sql/query.h"
#include "support/process_runner.h"
#include "support/recording_operator_ui.h"
#include "support/temp_dir.h"

namespace pulso {
namespace {

// One demo folder for the file: the demo databases with their day posted by one pass.
class SalesAnalysisTest : public ::testing::Test {
 protected:
  // Made by the first case that needs it; a failure fails that case (not a silent skip).
  static void preparaDemo() {
    // Runs once per suite. pronto_ is set only after both programs exit with 0, so after a failed
    // ASSERT the next case tries again in the same temporary folder.
    if (pronto_) return;
    if (!tmp_) tmp_ = new test::TempDir;
    demo_ = tmp_->path() + QStringLiteral("/demo");
    // Builds the demo databases, then runs one headless pass over them so that the demo day is
    // posted.
    const test::ProcessRun made =
        test::runBinary(QStringLiteral("pulso-admin"), {QStringLiteral("demo"), demo_});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const test::ProcessRun pass = test::runBinary(
        QStringLiteral("nrt_pulso"),
        {QStringLiteral("--config-dir"), demo_, QStringLiteral("--headless"), QStringLiteral("--once")});
    ASSERT_EQ(pass.exitCode, 0) << pass.output.toStdString();
    pronto_ = true;
  }
  // Also resets pronto_, so a repeated run of the suite prepares a fresh folder.
  static void TearDownTestSuite() {
    delete tmp_;
    tmp_ = nullptr;
    pronto_ = false;
  }

  void SetUp() override {
    preparaDemo();
    // An ASSERT inside the static helper only returns from it, so the fatal failure is checked
    // here before any use of the demo folder.
    if (HasFatalFailure()) return;
    const common::MachineSettings machine =
        common::MachineSettings::load(demo_ + QStringLiteral("/NRT_PULSO_ZANTHUS.ini"));
    erp = std::make_unique<db::ErpDataModule>(demo_ + QLatin1Char('/'), machine.configKey, ui);
    QString erro;
    // Opens the read-only session; erro carries the reason if it fails.
    ASSERT_TRUE(vendas::ConectaSomenteLeitura(*erp, &erro)) << erro.toStdString();
    dia = vendas::UltimoDiaComVendas(*erp);
    ASSERT_TRUE(dia.isValid());
  }

  static test::TempDir* tmp_;
  static QString demo_;
  static bool pronto_;
  test::RecordingOperatorUi ui;
  std::unique_ptr<db::ErpDataModule> erp;
  QDate dia;
};

test::TempDir* SalesAnalysisTest::tmp_ = nullptr;
QString SalesAnalysisTest::demo_;
bool SalesAnalysisTest::pronto_ = false;

// Rounds to the nearest cent, not truncating: 6.4999999 becomes 650, which is what the figures
// hold.
qint64 centavos(const sql::Field& f) { return std::llround(f.asFloat() * 100.0); }

TEST_F(SalesAnalysisTest, FiguresPerRegisterAgreeWithTheErpsSummaryProcedure) {
  const QList<vendas::VendaPdv> vendas = vendas::VendasPorPdv(*erp, dia, dia);
  ASSERT_FALSE(vendas.isEmpty());
  int comMapaEItens = 0;
  for (const vendas::VendaPdv& v : vendas) {
    SCOPED_TRACE(QStringLiteral("loja %1 pdv %2").arg(v.loja).arg(v.pdv).toStdString());
    EXPECT_EQ(v.dia, dia);
    EXPECT_FALSE(v.fantasia.isEmpty());
    if (v.temMapa && v.temItens) ++comMapaEItens;
    // Each register's map and item totals are checked against the ERP procedure's row for the same
    // store, day and register.
    sql::Query resumo = erp->query(QStringLiteral("QryResumo"));
    resumo.setSql(QStringLiteral(
        "SELECT OUT_TOTAL_MR, OUT_TOTAL_ITENS FROM STP_RESUMO_VENDAS(:pLOJA, :pDATA) WHERE OUT_PDV = :PDV"));
    resumo.setParam(QStringLiteral("pLOJA"), v.loja);
    resumo.setParam(QStringLiteral("pDATA"), dia);
    resumo.setParam(QStringLiteral("PDV"), v.pdv);
    resumo.open();
    ASSERT_FALSE(resumo.isEmpty());
    EXPECT_EQ(v.mapa, centavos(resumo.field(QStringLiteral("OUT_TOTAL_MR"))));
    EXPECT_EQ(v.itens, centavos(resumo.field(QStringLiteral("OUT_TOTAL_ITENS"))));
  }
  // The demo day's registers closed with a map and sold items.
  EXPECT_GT(comMapaEItens, 0);
}

TEST_F(SalesAnalysisTest, ItsSessionCannotWrite) {
  sql::Query escrita = erp->query(QStringLiteral("QryEscrita"));
  escrita.setSql(QStringLiteral("UPDATE TAB_LOJA SET DES_FANTASIA = 'X'"));
  // Any write on this session must throw.
  EXPECT_THROW(escrita.execSql(), std::exception);
  sql::Query leitura = erp->query(QStringLiteral("QryLeitura"));
  leitura.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM TAB_LOJA WHERE DES_FANTASIA = 'X'"));
  leitura.open();
  // No row was changed by the failed update.
  EXPECT_EQ(leitura.field(QStringLiteral("N")).asInteger(), 0);
}

TEST_F(SalesAnalysisTest, WindowShowsEveryRegisterAndHighlightsDifferences) {
  // The window gets a loader that reads the same figures for any range, and opens on the demo day.
  vendas::JanelaVendas janela(
      [this](const QDate& de, const QDate& ate) { return vendas::VendasPorPdv(*erp, de, ate); }, dia);
  janela.show();
  QApplication::processEvents();
  ASSERT_EQ(janela.modelo->rowCount(), janela.vendas().size());
  for (int i = 0; i < janela.vendas().size(); ++i) {
    const bool difere = janela.vendas().at(i).diferenca() != 0;
    // Column 5 holds the difference. It has a background brush exactly when the difference is not
    // zero.
    EXPECT_EQ(janela.modelo->item(i, 5)->background().style() != Qt::NoBrush, difere) << i;
    EXPECT_EQ(janela.modelo->item(i, 5)->text(), vendas::formataValor(janela.vendas().at(i).diferenca()));
  }
  const QString arquivo =
      QStringLiteral(PULSO_BINARY_DIR) + QStringLiteral("/screenshots/analise_vendas.png");
  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  EXPECT_TRUE(janela.grab().save(arquivo)) << arquivo.toStdString();
}

TEST(SalesAnalysisMoney, CentsAsTheStoresWriteThem) {
  EXPECT_EQ(vendas::formataValor(0), QStringLiteral("0,00"));
  EXPECT_EQ(vendas::formataValor(650), QStringLiteral("6,50"));
  EXPECT_EQ(vendas::formataValor(-4025), QStringLiteral("-40,25"));
  // Cents with a comma before the last two digits and dots between thousands: 123456789 becomes
  // 1.234.567,89. A minus sign stays in front, even under one real, as in -0,05.
  EXPECT_EQ(vendas::formataValor(123456789), QStringLiteral("1.234.567,89"));
  EXPECT_EQ(vendas::formataValor(-5), QStringLiteral("-0,05"));
}

}  // namespace
}  // namespace pulso
