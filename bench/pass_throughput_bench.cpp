// Throughput of one integration pass over the demo day, grown to a given number of unread
// coupons: how many coupons and items one pass posts per second on embedded Firebird. And of
// the summary map step alone over a number of unread reductions Z: maps written per second.
//
// Every iteration gets databases of its own (made by pulso-admin, as an operator makes them),
// so each pass finds the same backlog. Only the pass itself is timed; making the databases,
// growing the day and starting the service are not.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <optional>

#include "app/service.h"
#include "common/machine_settings.h"
#include "common/operator_ui.h"
#include "common/regional.h"
#include "sql/backend.h"
#include "sql/firebird_backend.h"

namespace {

using pulso::OperatorUi;
using pulso::app::Service;
using pulso::sql::Backend;

// Boxes are acknowledged at once and nothing is printed, so the benchmark's report stays
// readable; error boxes are counted, since a pass that fails is no measure of throughput.
class QuietOperatorUi : public OperatorUi {
 public:
  void messageBox(const QString& /*title*/, const QString& text, Icon icon) override {
    if (icon == Icon::Error) {
      ++errorBoxes;
      lastError = text;
    }
  }
  void setStatusLine(const QString& /*text*/) override {}
  void setProgress(int /*value*/, int /*maximum*/) override {}
  void debugOutput(const QString& /*line*/) override {}
  void processEvents() override {}
  void setOnlineSwitchEnabled(bool /*enabled*/) override {}
  void occurrencesChanged() override {}

  int errorBoxes = 0;
  QString lastError;
};

std::unique_ptr<Backend> openEmbedded(const QString& path) {
  pulso::sql::FirebirdSettings settings;
  settings.database = path;
  settings.user = QStringLiteral("SYSDBA");
  settings.password = QStringLiteral("x");
  auto backend = pulso::sql::makeFirebirdBackend(settings);
  backend->open();
  return backend;
}

qint64 count(Backend& db, const QString& sql) {
  return db.execute(sql, {}).rows.value(0).value(0).toLongLong();
}

// The demo's POS tables that hold a coupon, and the columns that carry the coupon's number
// (M00AD, and M00_TRN, which the demo sets to it) or a register-wide record number that
// should not repeat either.
struct CouponTable {
  QString name;
  QStringList renumbered;
};

const CouponTable kCouponTables[] = {
    {QStringLiteral("ZAN_M00"), {QStringLiteral("M00AD"), QStringLiteral("M00_TRN")}},
    {QStringLiteral("ZAN_M01"), {QStringLiteral("M00AD")}},
    {QStringLiteral("ZAN_M02"), {QStringLiteral("M00AD"), QStringLiteral("M02AB")}},
    {QStringLiteral("ZAN_M03"), {QStringLiteral("M00AD")}},
    {QStringLiteral("ZAN_M04"),
     {QStringLiteral("M00AD"), QStringLiteral("M00_TRN"), QStringLiteral("M04AB")}},
};

QStringList columnsOf(Backend& db, const QString& table) {
  QStringList columns;
  const pulso::sql::ResultData rows = db.execute(
      QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                     "ORDER BY RDB$FIELD_POSITION"),
      {table});
  for (const QVariantList& row : rows.rows) columns << row.value(0).toString();
  return columns;
}

// Copies the unread coupons of the demo day, each copy under new numbers, until the POS
// holds `target` unread coupons. A copy keeps everything else: its items, tenders, printed
// document and non-fiscal lines, its day and register.
std::optional<QString> growUnreadCoupons(const QString& posPath, int target) {
  auto pos = openEmbedded(posPath);
  const QList<QVariantList> originals =
      pos->execute(QStringLiteral("SELECT M00ZA, M00AC, M00AD, M00AF FROM ZAN_M00 WHERE LV = 0 "
                                  "ORDER BY M00AF, M00AC, M00AD"),
                   {})
          .rows;
  if (originals.isEmpty()) return QStringLiteral("the demo day has no unread coupon");
  qint64 highest = 0;
  for (const QVariantList& key : originals) highest = std::max(highest, key.value(2).toLongLong());
  // Copy k of a coupon is numbered k * step above it, clear of every original number.
  const qint64 step = (highest / 1000 + 1) * 1000;

  struct Statement {
    QString sql;
    qsizetype renumbered = 0;
  };
  QList<Statement> copies;
  for (const CouponTable& t : kCouponTables) {
    QStringList selected;
    const QStringList columns = columnsOf(*pos, t.name);
    for (const QString& c : columns) {
      selected << (t.renumbered.contains(c) ? c + QStringLiteral(" + CAST(? AS INTEGER)") : c);
    }
    copies.append({QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 "
                                  "WHERE M00ZA = ? AND M00AC = ? AND M00AD = ? AND M00AF = ?")
                       .arg(t.name, columns.join(QStringLiteral(", ")), selected.join(QStringLiteral(", "))),
                   t.renumbered.size()});
  }

  pos->begin();
  qint64 unread = originals.size();
  for (qint64 k = 1; unread < target; ++k) {
    for (const QVariantList& key : originals) {
      if (unread >= target) break;
      for (const Statement& s : copies) {
        QVariantList params;
        for (qsizetype i = 0; i < s.renumbered; ++i) params << QVariant(k * step);
        params << key;
        pos->execute(s.sql, params);
      }
      ++unread;
    }
  }
  pos->commit();
  const qint64 counted = count(*pos, QStringLiteral("SELECT COUNT(*) FROM ZAN_M00 WHERE LV = 0"));
  if (counted != target) {
    return QStringLiteral("the POS holds %1 unread coupons instead of %2").arg(counted).arg(target);
  }
  return std::nullopt;
}

// Copies register 1's reduction Z of the demo day, with its rate slots, to the days before
// it until `target` closings of that register are unread.
std::optional<QString> growClosings(const QString& posPath, int target) {
  auto pos = openEmbedded(posPath);
  pos->begin();
  for (const QString& table : {QStringLiteral("ZAN_M05"), QStringLiteral("ZAN_M06")}) {
    QStringList selected;
    const QStringList columns = columnsOf(*pos, table);
    for (const QString& c : columns) {
      selected << (c == QStringLiteral("M00AF") ? QStringLiteral("DATEADD(%1 DAY TO M00AF)") : c);
    }
    // Each copy is made from the demo day's own row, not from the copies made before it.
    const QString copy =
        QStringLiteral(
            "INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE M00AC = 1 AND M00AF = "
            "(SELECT MAX(M00AF) FROM %1 WHERE M00AC = 1)")
            .arg(table, columns.join(QStringLiteral(", ")), selected.join(QStringLiteral(", ")));
    // The day offset is our own number, written into the text.
    for (int k = 1; k < target; ++k) pos->execute(copy.arg(-k), {});
  }
  pos->commit();
  const qint64 counted =
      count(*pos, QStringLiteral("SELECT COUNT(*) FROM ZAN_M05 WHERE M00AC = 1 AND LV = 0"));
  if (counted != target) {
    return QStringLiteral("the POS holds %1 unread closings instead of %2").arg(counted).arg(target);
  }
  return std::nullopt;
}

// The rows a pass leaves behind, read before and after it.
struct Posted {
  qint64 coupons = 0;      // marked read on the POS
  qint64 items = 0;        // TAB_PRODUTO_PDV
  qint64 occurrences = 0;  // TAB_OCORRENCIA_ONLINE

  static Posted read(const QString& dir) {
    auto erp = openEmbedded(dir + QStringLiteral("/erp.fdb"));
    auto pos = openEmbedded(dir + QStringLiteral("/pos.fdb"));
    return {count(*pos, QStringLiteral("SELECT COUNT(*) FROM ZAN_M00 WHERE LV = 1")),
            count(*erp, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV")),
            count(*erp, QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE"))};
  }
};

// One demo folder grown to `unread` coupons with a started, on-line service over it.
class PassRun {
 public:
  std::optional<QString> prepare(int unread, int closings = 1) {
    if (!tmp_.isValid()) return QStringLiteral("no temporary folder");
    dir_ = tmp_.path() + QStringLiteral("/demo");
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    admin.start(QStringLiteral(PULSO_BIN_DIR "/pulso-admin"), {QStringLiteral("demo"), dir_});
    if (!admin.waitForFinished(120000) || admin.exitStatus() != QProcess::NormalExit ||
        admin.exitCode() != 0) {
      return QStringLiteral("pulso-admin demo failed: ") + QString::fromUtf8(admin.readAll());
    }
    try {
      if (auto error = growUnreadCoupons(dir_ + QStringLiteral("/pos.fdb"), unread)) return error;
      if (auto error = growClosings(dir_ + QStringLiteral("/pos.fdb"), closings)) return error;
      before = Posted::read(dir_);
    } catch (const std::exception& e) {
      return QStringLiteral("growing the demo day failed: ") + QString::fromUtf8(e.what());
    }

    // As the headless runner starts it.
    const QString configDir = dir_ + QLatin1Char('/');
    const auto machine =
        pulso::common::MachineSettings::load(configDir + QStringLiteral("NRT_PULSO_ZANTHUS.ini"));
    pulso::common::setRegional(machine.regional);
    service = std::make_unique<Service>(configDir, machine.configKey, ui);
    service->versaoExe = [] { return QStringLiteral(PULSO_VERSION); };
    bool started = false;
    try {
      started = service->start();
    } catch (const std::exception& e) {
      return QStringLiteral("start-up ended: ") + QString::fromUtf8(e.what());
    }
    if (!started || ui.errorBoxes > 0) return QStringLiteral("start-up failed: ") + ui.lastError;
    service->online = true;
    return std::nullopt;
  }

  // Closes the service's connections so the counts read what the pass committed.
  Posted finish() {
    service.reset();
    return Posted::read(dir_);
  }

  const QString& dir() const { return dir_; }

  QuietOperatorUi ui;
  std::unique_ptr<Service> service;
  Posted before;

 private:
  QTemporaryDir tmp_;
  QString dir_;
};

void BM_PassThroughput(benchmark::State& state) {
  const int unread = static_cast<int>(state.range(0));
  qint64 coupons = 0;
  qint64 items = 0;
  qint64 occurrences = 0;
  int errorBoxes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<PassRun>();
    if (auto error = run->prepare(unread)) {
      state.SkipWithError(error->toStdString().c_str());
      break;
    }
    state.ResumeTiming();

    run->service->runPass();

    state.PauseTiming();
    errorBoxes += run->ui.errorBoxes;
    const Posted before = run->before;
    Posted after;
    try {
      after = run->finish();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    coupons += after.coupons - before.coupons;
    items += after.items - before.items;
    occurrences += after.occurrences - before.occurrences;
    run.reset();
    state.ResumeTiming();
  }
  using benchmark::Counter;
  state.counters["coupons/s"] = Counter(static_cast<double>(coupons), Counter::kIsRate);
  state.counters["items/s"] = Counter(static_cast<double>(items), Counter::kIsRate);
  // Per pass: a pass posts at most one batch, so a larger backlog does not mean more coupons.
  state.counters["coupons"] = Counter(static_cast<double>(coupons), Counter::kAvgIterations);
  state.counters["items"] = Counter(static_cast<double>(items), Counter::kAvgIterations);
  // Anything but zero here means the pass met failures and the rates are not of a clean day.
  state.counters["occurrences"] = Counter(static_cast<double>(occurrences), Counter::kAvgIterations);
  state.counters["error_boxes"] = Counter(static_cast<double>(errorBoxes), Counter::kAvgIterations);
}

// 100 unread coupons fill one batch; 400 leave three batches behind the first.
BENCHMARK(BM_PassThroughput)
    ->ArgName("unread")
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_SummaryMaps(benchmark::State& state) {
  const int closings = static_cast<int>(state.range(0));
  qint64 maps = 0;
  qint64 occurrences = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<PassRun>();
    // The demo day's coupons stay unread: no pass runs here, only the map step.
    if (auto error = run->prepare(18, closings)) {
      state.SkipWithError(error->toStdString().c_str());
      break;
    }
    state.ResumeTiming();

    run->service->saleRoad.pass.mapaResumo.ExecutaFrtRtgMR();

    state.PauseTiming();
    const Posted before = run->before;
    Posted after;
    try {
      after = run->finish();
      auto erp = openEmbedded(run->dir() + QStringLiteral("/erp.fdb"));
      maps += count(*erp, QStringLiteral("SELECT COUNT(*) FROM TAB_MR"));
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    occurrences += after.occurrences - before.occurrences;
    run.reset();
    state.ResumeTiming();
  }
  using benchmark::Counter;
  state.counters["maps/s"] = Counter(static_cast<double>(maps), Counter::kIsRate);
  state.counters["maps"] = Counter(static_cast<double>(maps), Counter::kAvgIterations);
  state.counters["occurrences"] = Counter(static_cast<double>(occurrences), Counter::kAvgIterations);
}

BENCHMARK(BM_SummaryMaps)
    ->ArgName("closings")
    ->Arg(30)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Qt's SQL drivers and the service's timers need an application object.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
