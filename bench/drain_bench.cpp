// The drain against its floor. For each backlog size (pulso-admin demo, fixed seed) the real
// service drains it as an operator runs it (nrt_pulso --headless --drain, a process of its own:
// wall time, CPU time and peak memory come from the kernel's account of that process). The
// floor is the write discipline alone: the very ERP rows that drain wrote, inserted again into
// the database as it was before the drain, one transaction each, through the same Firebird
// backend. The ratio is the drain's rate over the floor's rate for the same coupons.
//
// A measure, not a test: nothing here fails on a slow machine. scripts/bench runs it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "sql/backend.h"
#include "sql/firebird_backend.h"

extern char** environ;

namespace {

using pulso::sql::Backend;

const QString kBin = QStringLiteral(PULSO_BIN_DIR);

// Rows the ERP's own triggers write as a side effect of another insert; the floor gets them
// the same way, from the same triggers.
const QStringList kTriggerTables = {QStringLiteral("TAB_CUPOM_PDV")};

void out(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

std::unique_ptr<Backend> openDb(const QString& path) {
  pulso::sql::FirebirdSettings settings;
  settings.database = path;
  settings.user = QStringLiteral("SYSDBA");
  settings.password = QStringLiteral("x");
  auto backend = pulso::sql::makeFirebirdBackend(settings);
  backend->open();
  return backend;
}

qint64 value(Backend& db, const QString& sql) {
  return db.execute(sql, {}).rows.value(0).value(0).toLongLong();
}

struct ChildRun {
  int exitCode = -1;
  double wallSeconds = 0;
  double cpuSeconds = 0;
  qint64 peakRssKb = 0;
};

// Runs a program to its end: wall time, the CPU time the kernel accounts to it, its peak memory.
ChildRun runMeasured(const QString& program, const QStringList& args) {
  QList<QByteArray> storage{program.toLocal8Bit()};
  for (const QString& a : args) storage << a.toLocal8Bit();
  std::vector<char*> argv;
  for (QByteArray& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The kernel's peak for a child that was spawned from this process counts this process's
  // memory too (it is carried over at exec), so the peak is read from the child's own
  // /proc/PID/status (VmHWM, its address space only) while it runs.
  const QString statusFile = QStringLiteral("/proc/%1/status").arg(pid);
  int status = 0;
  rusage usage{};
  for (;;) {
    QFile proc(statusFile);
    if (proc.open(QIODevice::ReadOnly)) {
      for (const QByteArray& line : proc.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
          run.peakRssKb = std::max(run.peakRssKb, line.mid(6).trimmed().split(' ').value(0).toLongLong());
        }
      }
    }
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid || done < 0) break;
    QThread::msleep(50);
  }
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return run;
}

QStringList userTables(Backend& db) {
  QStringList tables;
  for (const QVariantList& r :
       db.execute(
             QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                            "AND RDB$VIEW_BLR IS NULL ORDER BY 1"),
             {})
           .rows) {
    tables << r.value(0).toString();
  }
  return tables;
}

// The columns an insert can name (computed ones cannot).
QStringList writableColumns(Backend& db, const QString& table) {
  QStringList columns;
  for (const QVariantList& r :
       db.execute(
             QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                            "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = ? AND "
                            "F.RDB$COMPUTED_BLR IS NULL ORDER BY RF.RDB$FIELD_POSITION"),
             {table})
           .rows) {
    columns << r.value(0).toString();
  }
  return columns;
}

QString rowKey(const QVariantList& row) {
  QStringList parts;
  for (const QVariant& v : row) parts << (v.isNull() ? QStringLiteral("<null>") : v.toString());
  return parts.join(QChar(0x1f));
}

struct Floor {
  qint64 rows = 0;
  double seconds = 0;
  QString tables;  // "TAB_X 123, ..." for the report's footnote
};

// The rows `after` holds and `before` does not, inserted into `before` one transaction each.
Floor measureFloor(const QString& afterPath, const QString& beforePath) {
  auto after = openDb(afterPath);
  auto before = openDb(beforePath);
  struct Table {
    QString name;
    QString insert;
    QList<QVariantList> rows;
  };
  QList<Table> work;
  for (const QString& table : userTables(*after)) {
    if (kTriggerTables.contains(table)) continue;
    const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table);
    const qint64 had = value(*before, count);
    if (value(*after, count) <= had) continue;
    const QStringList columns = writableColumns(*after, table);
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table);
    QSet<QString> old;
    if (had > 0) {
      for (const QVariantList& r : before->execute(select, {}).rows) old.insert(rowKey(r));
    }
    Table t{table,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")),
                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            {}};
    for (const QVariantList& r : after->execute(select, {}).rows) {
      if (!old.contains(rowKey(r))) t.rows << r;
    }
    work << t;
  }
  after.reset();

  Floor floor;
  QStringList parts;
  QElapsedTimer timer;
  timer.start();
  for (const Table& t : work) {
    for (const QVariantList& row : t.rows) {
      before->begin();
      before->execute(t.insert, row);
      before->commit();
    }
    floor.rows += t.rows.size();
    parts << QStringLiteral("%1 %2").arg(t.name).arg(t.rows.size());
  }
  floor.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  floor.tables = parts.join(QStringLiteral(", "));
  return floor;
}

struct Result {
  int backlog = 0;
  qint64 coupons = 0;
  qint64 items = 0;
  qint64 unreadAfter = 0;
  qint64 errors = 0;
  ChildRun drain;
  Floor floor;

  double couponsPerSecond() const { return drain.wallSeconds > 0 ? coupons / drain.wallSeconds : 0; }
  double floorCouponsPerSecond() const { return floor.seconds > 0 ? coupons / floor.seconds : 0; }
  double ratio() const {
    return floorCouponsPerSecond() > 0 ? couponsPerSecond() / floorCouponsPerSecond() : 0;
  }
};

std::optional<Result> measure(int backlog, const QString& shape, QString* error) {
  QTemporaryDir tmp;
  const QString dir = tmp.path() + QStringLiteral("/backlog");
  QProcess admin;
  admin.setProcessChannelMode(QProcess::MergedChannels);
  QStringList args{QStringLiteral("demo"), dir, QStringLiteral("--coupons"), QString::number(backlog)};
  args += shape.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  admin.start(kBin + QStringLiteral("/pulso-admin"), args);
  if (!admin.waitForFinished(600000) || admin.exitCode() != 0) {
    *error = QStringLiteral("pulso-admin demo failed: ") + QString::fromUtf8(admin.readAll());
    return std::nullopt;
  }
  const QString erp = dir + QStringLiteral("/erp.fdb");
  const QString floorCopy = tmp.path() + QStringLiteral("/floor.fdb");
  if (!QFile::copy(erp, floorCopy)) {
    *error = QStringLiteral("cannot copy the ERP database");
    return std::nullopt;
  }

  Result r;
  r.backlog = backlog;
  r.drain = runMeasured(
      kBin + QStringLiteral("/nrt_pulso"),
      {QStringLiteral("--headless"), QStringLiteral("--drain"), QStringLiteral("--config-dir"), dir});
  if (r.drain.exitCode != 0) {
    *error = QStringLiteral("nrt_pulso --drain ended with %1; see %2/nrt_pulso.log")
                 .arg(r.drain.exitCode)
                 .arg(dir);
    tmp.setAutoRemove(false);
    return std::nullopt;
  }
  {
    auto pos = openDb(dir + QStringLiteral("/pos.fdb"));
    auto erpDb = openDb(erp);
    r.coupons = value(*pos, QStringLiteral("SELECT COUNT(*) FROM ZAN_M00 WHERE LV = 1"));
    r.unreadAfter = value(*pos, QStringLiteral("SELECT COUNT(*) FROM ZAN_M00 WHERE LV = 0"));
    r.items = value(*erpDb, QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV"));
    r.errors = value(*erpDb, QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE NUM_TIPO = 2"));
  }
  r.floor = measureFloor(erp, floorCopy);
  return r;
}

QString machine() {
  QString cpu;
  QFile info(QStringLiteral("/proc/cpuinfo"));
  if (info.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : info.readAll().split('\n')) {
      if (line.startsWith("model name")) {
        cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
        break;
      }
    }
  }
  QFile load(QStringLiteral("/proc/loadavg"));
  QString loadavg =
      load.open(QIODevice::ReadOnly) ? QString::fromUtf8(load.readAll()).section(u' ', 0, 2) : QString();
  return QStringLiteral("%1, %2 logical CPUs, %3; load average %4")
      .arg(cpu.isEmpty() ? QSysInfo::currentCpuArchitecture() : cpu)
      .arg(QThread::idealThreadCount())
      .arg(QSysInfo::prettyProductName(), loadavg);
}

QString num(double v, int decimals) { return QString::number(v, 'f', decimals); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The drain of a backlog against its floor."));
  parser.addHelpOption();
  parser.addOption({QStringLiteral("sizes"), QStringLiteral("Backlog sizes (default 1000,5000,20000)."),
                    QStringLiteral("N,N,..."), QStringLiteral("1000,5000,20000")});
  parser.addOption({QStringLiteral("repeat"), QStringLiteral("Runs per size; the fastest drain is reported."),
                    QStringLiteral("R"), QStringLiteral("1")});
  parser.addOption({QStringLiteral("shape"), QStringLiteral("Other pulso-admin demo options of the backlog."),
                    QStringLiteral("OPTIONS"), QStringLiteral("--stores 2 --registers 4 --seed 1")});
  parser.process(app);

  QList<int> sizes;
  for (const QString& s : parser.value(QStringLiteral("sizes")).split(QLatin1Char(','), Qt::SkipEmptyParts))
    sizes << s.toInt();
  const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());
  const QString shape = parser.value(QStringLiteral("shape"));

  // The service runs one copy per executable name on a machine, through a lock file in the
  // runtime directory; a drain measured here must neither wait for nor stop another copy that
  // someone else runs on a shared machine. Each drain gets a runtime directory of its own.
  QTemporaryDir runtime;
  if (runtime.isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

  out(QStringLiteral("Drain benchmark, %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
  out(QStringLiteral("Machine: %1").arg(machine()));
  out(QStringLiteral("Build: %1; embedded Firebird; backlog: pulso-admin demo --coupons N %2; best of %3")
          .arg(QStringLiteral(PULSO_BUILD_TYPE), shape)
          .arg(repeat));
  out(QString());
  out(QStringLiteral(
      "| backlog | coupons/s | items/s | ms/coupon | CPU share | peak RSS MB | drain s | floor rows | "
      "floor s | floor coupons/s | ratio |"));
  out(QStringLiteral("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"));

  QList<Result> results;
  for (const int size : sizes) {
    // The disk is shared: each run measures the drain and then its floor, and the fastest of
    // each is kept, so both come from the quietest moments seen.
    std::optional<Result> best;
    for (int i = 0; i < repeat; ++i) {
      QString error;
      const std::optional<Result> r = measure(size, shape, &error);
      if (!r) {
        out(QStringLiteral("backlog %1: %2").arg(size).arg(error));
        return 1;
      }
      if (!best) {
        best = r;
        continue;
      }
      if (r->drain.wallSeconds < best->drain.wallSeconds) {
        const Floor floor = best->floor;
        best = r;
        best->floor = floor;
      }
      if (r->floor.seconds < best->floor.seconds) best->floor = r->floor;
    }
    const Result& r = *best;
    results << r;
    out(QStringLiteral("| %1 | %2 | %3 | %4 | %5 % | %6 | %7 | %8 | %9 | %10 | %11 |")
            .arg(r.backlog)
            .arg(num(r.couponsPerSecond(), 1), num(r.items / r.drain.wallSeconds, 1),
                 num(1000.0 * r.drain.wallSeconds / std::max<qint64>(r.coupons, 1), 2),
                 num(100.0 * r.drain.cpuSeconds / r.drain.wallSeconds, 0), num(r.drain.peakRssKb / 1024.0, 1),
                 num(r.drain.wallSeconds, 1))
            .arg(r.floor.rows)
            .arg(num(r.floor.seconds, 1), num(r.floorCouponsPerSecond(), 1), num(r.ratio(), 2)));
    if (r.unreadAfter != 0 || r.errors != 0 || r.coupons != r.backlog) {
      out(QStringLiteral(
              "  backlog %1: %2 coupons read, %3 left unread, %4 error occurrences: not a clean drain")
              .arg(r.backlog)
              .arg(r.coupons)
              .arg(r.unreadAfter)
              .arg(r.errors));
    }
  }
  out(QString());
  out(QStringLiteral("Load average at the end: %1")
          .arg(machine().section(QStringLiteral("load average "), 1)));
  out(QStringLiteral("Floor rows: %1").arg(results.isEmpty() ? QString() : results.last().floor.tables));

  // The targets, stated, never enforced.
  const auto find = [&](int size) -> const Result* {
    for (const Result& r : results)
      if (r.backlog == size) return &r;
    return nullptr;
  };
  for (const Result& r : results) {
    out(QStringLiteral("Target ratio >= 0.70 at %1: %2 (%3)")
            .arg(r.backlog)
            .arg(num(r.ratio(), 2), r.ratio() >= 0.7 ? QStringLiteral("met") : QStringLiteral("missed")));
  }
  const Result* small = find(1000);
  const Result* large = find(20000);
  if (small && large) {
    const double rss = 100.0 * (large->drain.peakRssKb - small->drain.peakRssKb) / small->drain.peakRssKb;
    out(QStringLiteral("Target peak RSS at 20000 within 5 % of 1000: %1 % (%2)")
            .arg(num(rss, 1), rss <= 5.0 ? QStringLiteral("met") : QStringLiteral("missed")));
    const double growth = large->drain.wallSeconds / small->drain.wallSeconds;
    out(QStringLiteral("Target 20000 takes at most 22x the time of 1000: %1x (%2)")
            .arg(num(growth, 1), growth <= 22.0 ? QStringLiteral("met") : QStringLiteral("missed")));
  }
  return 0;
}
