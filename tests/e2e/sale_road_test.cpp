// The road of the demo's sale coupons: pulso-admin makes a day of unread sales, one headless
// pass posts them into the ERP and marks them read, and a second pass posts nothing again.
#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include "db/backend.h"
#include "db/firebird_backend.h"

namespace pulso {
namespace {

const QString kBin = QStringLiteral(PULSO_BIN_DIR);

struct ProcessResult {
  int exitCode = -1;
  QString output;
};

ProcessResult runProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(kBin + QLatin1Char('/') + program, args);
  p.waitForFinished(300000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

std::unique_ptr<db::Backend> openDb(const QString& file) {
  db::FirebirdSettings settings;
  settings.database = file;
  settings.user = QStringLiteral("SYSDBA");
  settings.password = QStringLiteral("x");
  auto backend = db::makeFirebirdBackend(settings);
  backend->open();
  return backend;
}

// The demo's coupons (store 1): register, number, item lines and the amount of its items.
struct DemoCoupon {
  int pdv;
  int coupon;
  int items;
  double total;
};
const DemoCoupon kDemoCoupons[] = {
    {1, 101, 2, 41.88}, {1, 102, 3, 64.61}, {1, 103, 2, 44.88}, {1, 104, 2, 44.29},
    {2, 201, 1, 63.48}, {2, 202, 3, 69.77}, {2, 203, 1, 33.96},
};
constexpr int kDemoStore = 1;

class SaleRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    demo = tmp.path() + QStringLiteral("/demo");
    const ProcessResult made = runProgram(QStringLiteral("pulso-admin"), {QStringLiteral("demo"), demo});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
  }

  ProcessResult runOnce() {
    return runProgram(QStringLiteral("nrt_pulso"), {QStringLiteral("--config-dir"), demo,
                                                    QStringLiteral("--headless"), QStringLiteral("--once")});
  }

  // What the pass left in both databases.
  void expectDemoDayPosted() {
    auto erp = openDb(demo + QStringLiteral("/erp.fdb"));
    auto pos = openDb(demo + QStringLiteral("/pos.fdb"));
    const QDate today = QDate::currentDate();
    int items = 0;
    for (const DemoCoupon& c : kDemoCoupons) {
      SCOPED_TRACE(c.coupon);
      items += c.items;
      const auto posted =
          erp->execute(QStringLiteral("SELECT COUNT(*), SUM(VAL_TOTAL_PRODUTO) FROM TAB_PRODUTO_PDV "
                                      "WHERE COD_LOJA = ? AND DTA_SAIDA = ? AND NUM_PDV = ? AND "
                                      "NUM_CUPOM_FISCAL = ?"),
                       {kDemoStore, today, c.pdv, c.coupon});
      EXPECT_EQ(posted.rows[0][0].toInt(), c.items);
      EXPECT_NEAR(posted.rows[0][1].toDouble(), c.total, 0.005);
      const auto registered =
          erp->execute(QStringLiteral("SELECT FLG_CANCELADO FROM TAB_SEQ_CUPOM WHERE COD_LOJA = ? "
                                      "AND DTA_SEQ = ? AND NUM_PDV = ? AND NUM_SEQ = ?"),
                       {kDemoStore, today, c.pdv, c.coupon});
      ASSERT_EQ(registered.rows.size(), 1);
      EXPECT_EQ(registered.rows[0][0].toString(), QStringLiteral("N"));
      const auto read =
          pos->execute(QStringLiteral("SELECT LV FROM ZAN_M00 WHERE M00ZA = ? AND M00AC = ? AND M00AD = ?"),
                       {kDemoStore, c.pdv, c.coupon});
      ASSERT_EQ(read.rows.size(), 1);
      EXPECT_EQ(read.rows[0][0].toInt(), 1);
    }
    EXPECT_EQ(erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV"), {}).rows[0][0].toInt(),
              items);
    EXPECT_EQ(erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM"), {}).rows[0][0].toInt(),
              int(std::size(kDemoCoupons)));
    const auto saleLog =
        erp->execute(QStringLiteral("SELECT COD_LOJA, DTA_VENDA, DES_OBSERVACAO FROM TAB_LOG_VENDA"), {})
            .rows;
    ASSERT_EQ(saleLog.size(), 1);
    EXPECT_EQ(saleLog[0][0].toInt(), kDemoStore);
    EXPECT_EQ(saleLog[0][1].toDate(), today);
    EXPECT_EQ(saleLog[0][2].toString(), QStringLiteral("PROCESSADO ON-LINE"));
  }

  QTemporaryDir tmp;
  QString demo;
};

QStringList summary(int items, int coupons, int saleLog, int read) {
  return {QStringLiteral("Linhas gravadas na passagem:"),
          QStringLiteral("  itens (TAB_PRODUTO_PDV): %1").arg(items),
          QStringLiteral("  cupons registrados (TAB_SEQ_CUPOM): %1").arg(coupons),
          QStringLiteral("  log de vendas (TAB_LOG_VENDA): %1").arg(saleLog),
          QStringLiteral("  cupons marcados como lidos (ZAN_M00.LV = 1): %1").arg(read)};
}

void expectSummary(const QString& output, const QStringList& lines) {
  for (const QString& line : lines) {
    EXPECT_TRUE(output.contains(line + QLatin1Char('\n'))) << "missing \"" << line.toStdString() << "\" in\n"
                                                           << output.toStdString();
  }
}

TEST_F(SaleRoad, OnePassPostsTheDemoDayAndASecondPostsNothingTwice) {
  const ProcessResult first = runOnce();
  ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
  expectSummary(first.output, summary(14, 7, 1, 7));
  expectDemoDayPosted();

  const ProcessResult second = runOnce();
  ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
  expectSummary(second.output, summary(0, 0, 0, 0));
  expectDemoDayPosted();
}

}  // namespace
}  // namespace pulso
