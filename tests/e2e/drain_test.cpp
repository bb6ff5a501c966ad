// nrt_pulso --headless --drain over a backlog of several batches made by pulso-admin: passes
// follow each other until nothing the gates let through is left, every coupon is posted once,
// and a backlog the gates hold back ends the drain instead of spinning over it.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "sql/backend.h"
#include "sql/firebird_backend.h"
#include "support/test_databases.h"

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

std::unique_ptr<sql::Backend> openDb(const QString& file) { return test::openEmbedded(file); }

qint64 value(sql::Backend& db, const QString& sql) {
  return db.execute(sql, {}).rows.value(0).value(0).toLongLong();
}

// 350 coupons: three full batches of 100 and the rest, over two stores of two registers.
constexpr int kCoupons = 350;

class Drain : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    dir = tmp.path() + QStringLiteral("/backlog");
    const ProcessResult made = runProgram(
        QStringLiteral("pulso-admin"),
        {QStringLiteral("demo"), dir, QStringLiteral("--coupons"), QString::number(kCoupons),
         QStringLiteral("--stores"), QStringLiteral("2"), QStringLiteral("--registers"), QStringLiteral("2"),
         QStringLiteral("--items"), QStringLiteral("2.5"), QStringLiteral("--seed"), QStringLiteral("16")});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
  }

  ProcessResult drain() {
    return runProgram(QStringLiteral("nrt_pulso"), {QStringLiteral("--headless"), QStringLiteral("--drain"),
                                                    QStringLiteral("--config-dir"), dir});
  }

  void openDay(const QDate& day) {
    for (const char* store : {"1", "2"}) {
      const ProcessResult r = runProgram(
          QStringLiteral("pulso-admin"),
          {QStringLiteral("open-day"), dir + QStringLiteral("/erp.fdb"), QString::fromLatin1(store),
           QDateTime(day, QTime(6, 0)).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))});
      ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    }
  }

  qint64 unread() {
    auto pos = openDb(dir + QStringLiteral("/pos.fdb"));
    return value(*pos, QStringLiteral("SELECT COUNT(*) FROM ZAN_M00 WHERE LV = 0"));
  }

  QTemporaryDir tmp;
  QString dir;
};

TEST_F(Drain, PostsEveryBatchOnceAndStopsWhereTheGatesHoldTheRest) {
  // The day not opened yet: the first batch is full but nothing in it may move, so the drain
  // ends after one pass, leaving everything unread.
  openDay(QDate::currentDate().addDays(-1));
  const ProcessResult held = drain();
  ASSERT_EQ(held.exitCode, 0) << held.output.toStdString();
  EXPECT_TRUE(held.output.contains(QStringLiteral("Drenagem concluída: 0 cupons lidos em 1 passagens")))
      << held.output.toStdString();
  EXPECT_EQ(unread(), kCoupons);

  openDay(QDate::currentDate());
  const ProcessResult run = drain();
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(
      run.output.contains(QStringLiteral("Drenagem concluída: %1 cupons lidos em 4 passagens").arg(kCoupons)))
      << run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("não lidos no início: %1").arg(kCoupons)));
  EXPECT_TRUE(run.output.contains(QStringLiteral("Pulso encerrado.")));
  // The progress also goes to the run's log file.
  QFile log(dir + QStringLiteral("/nrt_pulso.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Drenagem concluída")));
  EXPECT_EQ(unread(), 0);

  // Every coupon once in the fiscal document register (tender exchanges are not registered),
  // every item once in the ERP, no error.
  auto erp = openDb(dir + QStringLiteral("/erp.fdb"));
  auto pos = openDb(dir + QStringLiteral("/pos.fdb"));
  const qint64 registered = value(*pos, QStringLiteral("SELECT COUNT(*) FROM ZAN_M00 WHERE M00AE <> 148"));
  EXPECT_GT(registered, 0);
  EXPECT_EQ(value(*erp, QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM")), registered);
  EXPECT_EQ(value(*erp, QStringLiteral("SELECT COUNT(DISTINCT COD_LOJA || '/' || NUM_PDV || '/' || NUM_SEQ) "
                                       "FROM TAB_SEQ_CUPOM")),
            registered);
  for (const char* store : {"1", "2"}) {
    SCOPED_TRACE(store);
    const QString items =
        QStringLiteral("SELECT COUNT(*), CAST(SUM(%1) * 100 AS BIGINT) FROM %2 WHERE %3 = ") +
        QString::fromLatin1(store);
    const QVariantList posted =
        erp->execute(items.arg(QStringLiteral("VAL_TOTAL_PRODUTO"), QStringLiteral("TAB_PRODUTO_PDV"),
                               QStringLiteral("COD_LOJA")),
                     {})
            .rows.value(0);
    const QVariantList sold =
        pos->execute(items.arg(QStringLiteral("M03AP"), QStringLiteral("ZAN_M03"), QStringLiteral("M00ZA")),
                     {})
            .rows.value(0);
    EXPECT_GT(sold.value(0).toLongLong(), 0);
    EXPECT_EQ(posted, sold);
  }
  EXPECT_EQ(value(*erp, QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE NUM_TIPO = 2")), 0);
  erp.reset();
  pos.reset();

  // Nothing left: one pass, nothing posted again.
  const ProcessResult again = drain();
  ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
  EXPECT_TRUE(again.output.contains(QStringLiteral("Drenagem concluída: 0 cupons lidos em 1 passagens")));
  auto after = openDb(dir + QStringLiteral("/erp.fdb"));
  EXPECT_EQ(value(*after, QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM")), registered);
}

TEST(DrainOptions, DrainNeedsHeadlessAndExcludesOnce) {
  EXPECT_EQ(runProgram(QStringLiteral("nrt_pulso"), {QStringLiteral("--drain")}).exitCode, 2);
  EXPECT_EQ(runProgram(QStringLiteral("nrt_pulso"),
                       {QStringLiteral("--headless"), QStringLiteral("--drain"), QStringLiteral("--once")})
                .exitCode,
            2);
}

}  // namespace
}  // namespace pulso
