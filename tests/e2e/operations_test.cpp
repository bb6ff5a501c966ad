// What an operator runs beside the service: the status file after a pass, and the comparison
// of two ERP databases the fault runs rely on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "sql/backend.h"
#include "sql/firebird_backend.h"
#include "support/process_runner.h"
#include "support/test_databases.h"

namespace pulso {
namespace {

// Runs the service and pulso-admin as separate processes over two demo directories, a and b, and
// checks what an operator sees afterwards. The fixture builds both directories with twenty demo
// coupons each; once runs a single headless pass configured from one directory, and compare runs
// compare-erp over a's and b's ERP files. Between runs, tests change the databases directly
// through an embedded backend, held in a block that ends before the next process is started. Exit
// codes carry the verdict: 0 when status is found or the databases match, 1 when the status file
// is missing or the databases differ.
std::unique_ptr<sql::Backend> openErp(const QString& file) { return test::openEmbedded(file); }

class Operations : public ::testing::Test {
 protected:
  // Both directories exist before any test body runs. An ASSERT here ends the test, and the tool's
  // output is attached to show why demo failed.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
      const test::ProcessRun made = test::runBinary(
          QStringLiteral("pulso-admin"),
          {QStringLiteral("demo"), tmp.filePath(name), QStringLiteral("--coupons"), QStringLiteral("20")});
      ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    }
  }
  // The process runs one pass and ends, so its exit code and the files it leaves can be checked
  // right after the call.
  test::ProcessRun once(const QString& name) {
    return test::runBinary(QStringLiteral("nrt_pulso"),
                           {QStringLiteral("--config-dir"), tmp.filePath(name), QStringLiteral("--headless"),
                            QStringLiteral("--once")});
  }
  // The argument order is fixed: a is the reference and b is the side the tests alter.
  test::ProcessRun compare() {
    return test::runBinary(QStringLiteral("pulso-admin"),
                           {QStringLiteral("compare-erp"), tmp.filePath(QStringLiteral("a/erp.fdb")),
                            tmp.filePath(QStringLiteral("b/erp.fdb"))});
  }
  // Each test gets its own directory, and QTemporaryDir removes it when the fixture is destroyed,
  // so no state carries over between tests.
  QTemporaryDir tmp;
};

TEST_F(Operations, APassLeavesAStatusFileThatPulsoAdminPrints) {
  const test::ProcessRun run = once(QStringLiteral("a"));
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  // The pass must leave the status file in the config directory before pulso-admin status has
  // anything to read.
  ASSERT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("a/nrt_pulso.status.json"))));
  const test::ProcessRun status = test::runBinary(
      QStringLiteral("pulso-admin"), {QStringLiteral("status"), tmp.filePath(QStringLiteral("a"))});
  ASSERT_EQ(status.exitCode, 0) << status.output.toStdString();
  // These texts come from pulso-admin's status output and must change together with it.
  EXPECT_TRUE(status.output.contains(QStringLiteral("Pulso 3.1.20.5"))) << status.output.toStdString();
  EXPECT_TRUE(status.output.contains(QStringLiteral("Última passagem: início ")))
      << status.output.toStdString();
  EXPECT_TRUE(status.output.contains(QStringLiteral("lote 20"))) << status.output.toStdString();

  // Directory b has had no pass, so status finds no file: it exits 1, and the message names the
  // file it looked for.
  const test::ProcessRun none = test::runBinary(
      QStringLiteral("pulso-admin"), {QStringLiteral("status"), tmp.filePath(QStringLiteral("b"))});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(none.output.contains(QStringLiteral("nrt_pulso.status.json"))) << none.output.toStdString();
}

// A coupon whose item the register left without a quantity is held by the pass; the status
// file counts it for its store and pulso-admin shows it in its column and in the list below.
TEST_F(Operations, StatusShowsTheHeldCouponsOfEachStore) {
  // The key of the first coupon line is kept as QVariants so it can be bound as statement
  // parameters and later formatted into the expected text.
  QVariant loja;
  QVariant pdv;
  QVariant cupom;
  {
    auto pos = openErp(tmp.filePath(QStringLiteral("a/pos.fdb")));
    const sql::ResultData first = pos->execute(
        QStringLiteral("SELECT FIRST 1 M00ZA, M00AC, M00AD FROM ZAN_M03 ORDER BY M00ZA, M00AC, M00AD"), {});
    ASSERT_EQ(first.rows.size(), 1);
    loja = first.rows[0][0];
    pdv = first.rows[0][1];
    cupom = first.rows[0][2];
    // Zeroing this column of the chosen item is what makes the pass hold the coupon.
    pos->execute(QStringLiteral("UPDATE ZAN_M03 SET M03AO = 0 WHERE M00ZA = ? AND M00AC = ? AND M00AD = ?"),
                 {loja, pdv, cupom});
  }
  // The pass starts only after the block above has ended and its connection is gone.
  const test::ProcessRun run = once(QStringLiteral("a"));
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  const test::ProcessRun status = test::runBinary(
      QStringLiteral("pulso-admin"), {QStringLiteral("status"), tmp.filePath(QStringLiteral("a"))});
  ASSERT_EQ(status.exitCode, 0) << status.output.toStdString();
  const QString out = status.output;
  EXPECT_TRUE(out.contains(QStringLiteral("Retidos"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("Cupons retidos:"))) << out.toStdString();
  // The held-list line starts with two spaces. The trailing ", " stops, for example, cupom 1 from
  // matching a line for cupom 12.
  EXPECT_TRUE(out.contains(
      QStringLiteral("  loja %1, pdv %2, cupom %3, ").arg(loja.toInt()).arg(pdv.toInt()).arg(cupom.toInt())))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("(ZAN_M03.M03AO) não é válida"))) << out.toStdString();
  // The store's row (store, unread, oldest, age, held): the held coupon is also still unread.
  bool row = false;
  // Splitting on spaces and dropping the empty cells ignores column padding. The store's row is
  // the one whose first cell is the store and whose fifth cell, the held count, is 1.
  for (const QString& line : out.split(QLatin1Char('\n'))) {
    const QStringList cells = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (cells.size() >= 5 && cells.at(0) == loja.toString() && cells.at(4) == QStringLiteral("1")) row = true;
  }
  EXPECT_TRUE(row) << out.toStdString();
}

TEST_F(Operations, CompareErpCountsLostAndDoubledRowsAndMoneyPerCoupon) {
  // Two identical demos given one pass each must compare equal: exit 0 and zero counts.
  ASSERT_EQ(once(QStringLiteral("a")).exitCode, 0);
  ASSERT_EQ(once(QStringLiteral("b")).exitCode, 0);
  test::ProcessRun same = compare();
  EXPECT_EQ(same.exitCode, 0) << same.output.toStdString();
  EXPECT_TRUE(same.output.contains(QStringLiteral("lost 0, doubled 0"))) << same.output.toStdString();

  {
    // Only b is changed, so every difference is charged against b.
    auto b = openErp(tmp.filePath(QStringLiteral("b/erp.fdb")));
    // One item of one coupon lost, and another coupon's tender paid twice.
    b->execute(
        QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE RDB$DB_KEY = (SELECT FIRST 1 RDB$DB_KEY FROM "
                       "TAB_PRODUTO_PDV ORDER BY NUM_CUPOM_FISCAL)"),
        {});
    // MAX picks the highest coupon number. Every tender line of that coupon gains 1, which changes
    // money while the row count stays the same.
    b->execute(QStringLiteral(
                   "UPDATE TAB_CUPOM_FINALIZADORA SET VAL_LIQUIDO = VAL_LIQUIDO + 1 WHERE NUM_CUPOM_FISCAL = "
                   "(SELECT MAX(NUM_CUPOM_FISCAL) FROM TAB_CUPOM_FINALIZADORA)"),
               {});
  }
  // Any difference makes the comparison exit 1. The DELETE and the UPDATE each show up in the
  // totals and in a line naming their table.
  const test::ProcessRun differs = compare();
  EXPECT_EQ(differs.exitCode, 1) << differs.output.toStdString();
  EXPECT_TRUE(differs.output.contains(QStringLiteral("lost 1, doubled 1"))) << differs.output.toStdString();
  EXPECT_TRUE(differs.output.contains(QStringLiteral("TAB_PRODUTO_PDV, loja ")))
      << differs.output.toStdString();
  EXPECT_TRUE(differs.output.contains(QStringLiteral("TAB_CUPOM_FINALIZADORA, loja ")))
      << differs.output.toStdString();
}

}  // namespace
}  // namespace pulso
