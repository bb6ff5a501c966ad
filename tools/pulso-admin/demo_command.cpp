// demo: sample ERP and POS databases with one day of unread sales, and the NCONF.XML that
// points the service at them.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <stdexcept>

#include "admin_command.h"
#include "admin_database.h"
#include "common/file_version.h"
#include "common/regional.h"
#include "db/nconf.h"
#include "db/reference_schema.h"
#include "demo_backlog.h"
#include "demo_data.h"
#include "sql/connection.h"
#include "sql/db_error.h"
#include "sql/query.h"

namespace pulso::admin {

namespace {

// Printed by runDemo when parseCommandLine returns false, and handed to demoCommands as the demo
// command's help.
const QString kDemoHelp = QStringLiteral(
    "Usage: pulso-admin demo DIR [--date dd/MM/yyyy] [--ini FILE]\n"
    "                            [--coupons N] [--stores S] [--registers R] [--items K] [--seed X]\n"
    "Creates DIR/erp.fdb and DIR/pos.fdb with the reference schemas and sample data: one store\n"
    "with three registers (two fiscal printers, one NFC-e), tax codes, banks, holidays, tender\n"
    "entities, payment conditions, customers and products, and one day of unread coupons\n"
    "(today, or --date) whose day opening is already recorded: sales paid in cash, by credit\n"
    "and debit card, by cheque and on a credit agreement, and customers paying their accounts\n"
    "at the registers; register 1 closed by its reduction Z and the NFC-e register's day\n"
    "closed, one of its notes issued under another key than its coupon's. Then\n"
    "writes DIR/NCONF.XML pointing at both (ERP kind 0, POS kind 1 = Firebird, on localhost).\n"
    "Keys and regional formats come from --ini FILE or the built-in ones. Existing files are\n"
    "never overwritten.\n"
    "\n"
    "A backlog instead of the demo day: --coupons N unread coupons (default: as many as the\n"
    "demo day has) spread over --stores S stores (default 1) of --registers R registers each\n"
    "(default 2), copies of the demo day's sales and account receipts with their tenders, each\n"
    "sale with --items K items on average (default: the items of the sale it copies), drawn\n"
    "from --seed X (default 1): the same options always give the same coupons. Every store's\n"
    "day is opened, so every coupon passes the gates.");

// One backlog option as the parser learns it: its name, its help description and the name of its
// value.
struct BacklogOption {
  const char* name;
  const char* description;
  const char* value;
};
// runDemo registers each entry with the parser, and backlogShape treats any of them being set as a
// request for a backlog. Each value is still read by name in backlogShape, so a new entry here
// also needs its own reading there.
const BacklogOption kBacklogOptions[] = {
    {"coupons", "Unread coupons of the backlog.", "N"},
    {"stores", "Stores of the backlog.", "S"},
    {"registers", "Registers per store.", "R"},
    {"items", "Mean items per sale.", "K"},
    {"seed", "Seed of the backlog's random choices.", "X"},
};

// Returns the fallback unchanged when the option is absent, without checking it against `most`.
// Otherwise the value must parse as an int from 1 to `most`: with most 999, "--stores 3" gives 3,
// while "--stores 0", "--stores 1000" or "--stores x" throw UsageError.
int positiveOption(const QCommandLineParser& parser, const QString& name, int fallback, int most) {
  if (!parser.isSet(name)) return fallback;
  bool ok = false;
  const int value = parser.value(name).toInt(&ok);
  if (!ok || value < 1 || value > most)
    throw UsageError(QStringLiteral("--%1 wants a whole number from 1 to %2").arg(name).arg(most));
  return value;
}

// The backlog the options ask for; none when no backlog option was given.
std::optional<demo::BacklogShape> backlogShape(const QCommandLineParser& parser, const QDate& day) {
  // Any single backlog option switches to a backlog. For example, "--seed 5" alone gives the demo
  // day's coupon count, 1 store, 2 registers, items 0.0 and seed 5.
  bool wanted = false;
  for (const BacklogOption& o : kBacklogOptions) wanted = wanted || parser.isSet(QString::fromLatin1(o.name));
  if (!wanted) return std::nullopt;
  demo::BacklogShape shape;
  // The fallback is an argument, so demoDayCouponCount runs even when --coupons is given.
  shape.coupons = positiveOption(parser, QStringLiteral("coupons"), demo::demoDayCouponCount(day), 10000000);
  shape.stores = positiveOption(parser, QStringLiteral("stores"), 1, 999);
  shape.registers = positiveOption(parser, QStringLiteral("registers"), 2, 999);
  // Without --items the shape keeps items at 0.0, which means each copy keeps its model's items.
  // When given, any real number from 1 to 1000 is accepted, 2.5 for instance, since it is a mean.
  if (parser.isSet(QStringLiteral("items"))) {
    bool ok = false;
    shape.items = parser.value(QStringLiteral("items")).toDouble(&ok);
    if (!ok || shape.items < 1.0 || shape.items > 1000.0)
      throw UsageError(QStringLiteral("--items wants a number from 1 to 1000"));
  }
  if (parser.isSet(QStringLiteral("seed"))) {
    bool ok = false;
    // Any unsigned 64-bit value, 0 included, is accepted. Negative or non-numeric text fails
    // toULongLong's check.
    shape.seed = parser.value(QStringLiteral("seed")).toULongLong(&ok);
    if (!ok) throw UsageError(QStringLiteral("--seed wants a whole number"));
  }
  return shape;
}

// The ERP database version that the service accepts: the first three numbers of this build's
// own version, which the service shares.
QString acceptedDbVersion() {
  const QStringList parts = common::FN_BuscaVersaoExe().split(QLatin1Char('.'));
  if (parts.size() < 3) throw CommandFailure(QStringLiteral("this program carries no version information"));
  return parts.mid(0, 3).join(QLatin1Char('.'));
}

void insertRows(sql::Connection& connection, const QList<demo::TableRows>& tables) {
  // Every table goes into the one write scope, and commit is reached only after all rows are in.
  // Any throw skips it.
  sql::WriteScope scope(connection);
  for (const demo::TableRows& t : tables) {
    QStringList placeholders;
    for (const QString& column : t.columns) placeholders.append(QLatin1Char(':') + column);
    // Tables marked replaceAll lose whatever rows they already hold before the demo rows go in.
    if (t.replaceAll) {
      sql::Query clear(&connection, QStringLiteral("DemoClear_%1").arg(t.table));
      clear.setSql(QStringLiteral("DELETE FROM %1").arg(t.table));
      clear.execSql();
    }
    sql::Query insert(&connection, QStringLiteral("Demo_%1").arg(t.table));
    // Column names serve both as the column list and as named parameters. Table T with columns A
    // and B gives "INSERT INTO T (A, B) VALUES (:A, :B)".
    insert.setSql(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(t.table, t.columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))));
    for (const QVariantList& row : t.rows) {
      // QList::value gives a default-constructed QVariant past the row's end, so a row shorter
      // than the columns still binds every parameter.
      for (qsizetype i = 0; i < t.columns.size(); ++i) insert.setParam(t.columns.at(i), row.value(i));
      try {
        insert.execSql();
      } catch (const sql::DbError& e) {
        throw CommandFailure(QStringLiteral("cannot fill %1: %2").arg(t.table, e.message()));
      }
    }
  }
  scope.commit();
}

// The order matters. Options, date and backlog shape are checked before any folder or file is
// made. Existing targets are refused and the version is read before either database is created.
// NCONF.XML is written last.
int runDemo(const QStringList& args) {
  QCommandLineParser parser;
  parser.addOption(QCommandLineOption(QStringLiteral("date"), QStringLiteral("Day of the sales."),
                                      QStringLiteral("dd/MM/yyyy")));
  addIniOption(parser);
  for (const BacklogOption& o : kBacklogOptions) {
    parser.addOption(QCommandLineOption(QString::fromLatin1(o.name), QString::fromLatin1(o.description),
                                        QString::fromLatin1(o.value)));
  }
  // A false result means only help is wanted. The help is printed and the exit counts as success.
  if (!parseCommandLine(parser, args, 1)) {
    printOut(kDemoHelp);
    return kExitOk;
  }
  const common::MachineSettings settings = settingsFrom(parser);
  // Set before the NCONF decimal separator and the printed day are read from it.
  common::setRegional(settings.regional);
  QDate day = QDate::currentDate();
  if (parser.isSet(QStringLiteral("date"))) {
    // The text must match dd/MM/yyyy exactly. An impossible day such as the 31st of February gives
    // an invalid QDate and a UsageError.
    day = QDate::fromString(parser.value(QStringLiteral("date")), QStringLiteral("dd/MM/yyyy"));
    if (!day.isValid()) throw UsageError(QStringLiteral("--date wants dd/MM/yyyy"));
  }
  // Parsed before mkpath, so a bad backlog option leaves the disk untouched.
  const std::optional<demo::BacklogShape> backlog = backlogShape(parser, day);

  const QDir dir(parser.positionalArguments().first());
  if (!QDir().mkpath(dir.path()))
    throw CommandFailure(QStringLiteral("cannot create the folder %1").arg(dir.path()));
  const QString erpFile = QFileInfo(dir.filePath(QStringLiteral("erp.fdb"))).absoluteFilePath();
  const QString posFile = QFileInfo(dir.filePath(QStringLiteral("pos.fdb"))).absoluteFilePath();
  for (const QString& file : {erpFile, posFile, dir.filePath(QStringLiteral("NCONF.XML"))}) {
    if (QFileInfo::exists(file))
      throw CommandFailure(QStringLiteral("%1 already exists; not overwritten").arg(file));
  }
  const QString dbVersion = acceptedDbVersion();

  // A demo that stops half-way leaves nothing behind: a later run must not find half-filled
  // databases and refuse them as existing.
  struct Cleanup {
    QStringList files;
    bool keep = false;
    // Runs on every exit from runDemo, throws included, and removes each listed file unless keep
    // was set.
    ~Cleanup() {
      if (keep) return;
      for (const QString& file : files) QFile::remove(file);
    }
  } cleanup;
  // Each path is listed before its database is created, so a failure during creation still removes
  // the partial file. When the POS creation fails, the ERP file is removed too.
  cleanup.files << erpFile;
  db::createReferenceDatabase(db::SchemaSide::Erp, erpFile);
  cleanup.files << posFile;
  db::createReferenceDatabase(db::SchemaSide::Pos, posFile);
  // Stays 0 for the plain demo day; it is printed only for a backlog.
  int coupons = 0;
  try {
    auto erp = openFirebirdFile(erpFile);
    insertRows(*erp, backlog ? demo::backlogErpTables(dbVersion, *backlog) : demo::erpTables(dbVersion));
    // The day is opened before its first sale, in every store.
    for (int store = 1; store <= (backlog ? backlog->stores : 1); ++store) {
      writeStoreDate(*erp, store, QStringLiteral("DTA_ABRE_DIA"), QDateTime(day, QTime(6, 0)), settings);
    }
    auto pos = openFirebirdFile(posFile);
    if (backlog) {
      insertRows(*pos, demo::backlogPosTables(day, *backlog));
      // The POS reference rows (stores, registers, taxes) are inserted first, then the coupons
      // written against them.
      coupons = demo::writeBacklogCoupons(*pos, day, *backlog);
    } else {
      insertRows(*pos, demo::posTables(day));
    }
  } catch (const sql::DbError& e) {
    throw CommandFailure(QStringLiteral("cannot fill the demo databases: %1").arg(e.message()));
  } catch (const std::logic_error& e) {
    throw CommandFailure(QStringLiteral("cannot make the backlog: %1").arg(QString::fromUtf8(e.what())));
  }

  // The ERP kind 0 reads the database path alone when the host is "localhost"; the POS kind 1
  // (Firebird) is read the same way. The embedded engine checks no password.
  const QString decimal = QString(common::regional().decimalSeparator);
  const QMap<QString, QString> nconf = {
      {QStringLiteral("CAMPO_01"), QStringLiteral("localhost")},
      {QStringLiteral("CAMPO_03"), QStringLiteral("0")},
      {QStringLiteral("CAMPO_05"), erpFile},
      {QStringLiteral("CAMPO_07"), QStringLiteral("libfbclient.so.2")},
      {QStringLiteral("CAMPO_13"), QStringLiteral("SYSDBA")},
      {QStringLiteral("CAMPO_14"), QStringLiteral("masterkey")},
      {QStringLiteral("CAMPO_19"), QStringLiteral("1")},
      {QStringLiteral("CAMPO_20"), QStringLiteral("300") + decimal + QStringLiteral("00")},
      {QStringLiteral("CAMPO_21"), QStringLiteral("1")},
      {QStringLiteral("CAMPO_44"), QStringLiteral("localhost")},
      {QStringLiteral("CAMPO_45"), posFile},
      {QStringLiteral("CAMPO_46"), QStringLiteral("1")},
      {QStringLiteral("CAMPO_47"), QStringLiteral("SYSDBA")},
      {QStringLiteral("CAMPO_48"), QStringLiteral("masterkey")},
      // The stock-adjustment code of returned items.
      {QStringLiteral("CAMPO_49"), QStringLiteral("7")},
  };
  // writeNConf returns an error text on failure. The throw leaves cleanup.keep false, so both
  // databases are removed.
  if (const auto error = db::writeNConf(dir.path(), nconf, settings.configKey)) throw CommandFailure(*error);
  // Set only after the last step that can fail, so from here on the files stay.
  cleanup.keep = true;

  printOut(QStringLiteral("Created %1").arg(erpFile));
  printOut(QStringLiteral("Created %1").arg(posFile));
  if (backlog) {
    printOut(QStringLiteral("Backlog: %1 unread coupons over %2 store(s) of %3 register(s)")
                 .arg(coupons)
                 .arg(backlog->stores)
                 .arg(backlog->registers));
  }
  printOut(QStringLiteral("Wrote %1 (day %2)")
               .arg(dir.filePath(QStringLiteral("NCONF.XML")), day.toString(settings.regional.shortDate)));
  return kExitOk;
}

}  // namespace

// Registers the single demo command, with its one-line summary, its help and runDemo as its
// handler.
QList<Command> demoCommands() {
  return {{QStringLiteral("demo"), QStringLiteral("sample databases with a day of sales, and NCONF.XML"),
           kDemoHelp, runDemo}};
}

}  // namespace pulso::admin
