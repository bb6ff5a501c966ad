// demo: sample ERP and POS databases with one day of unread sales, and the NCONF.XML that
// points the service at them.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "admin_command.h"
#include "admin_database.h"
#include "common/file_version.h"
#include "common/regional.h"
#include "sql/connection.h"
#include "sql/db_error.h"
#include "db/nconf.h"
#include "sql/query.h"
#include "db/reference_schema.h"
#include "demo_data.h"

namespace pulso::admin {

namespace {

const QString kDemoHelp = QStringLiteral(
    "Usage: pulso-admin demo DIR [--date dd/MM/yyyy] [--ini FILE]\n"
    "Creates DIR/erp.fdb and DIR/pos.fdb with the reference schemas and sample data: one store\n"
    "with three registers (two fiscal printers, one NFC-e), tax codes, banks, holidays, tender\n"
    "entities, payment conditions, customers and products, and one day of unread coupons\n"
    "(today, or --date) whose day opening is already recorded: sales paid in cash, by credit\n"
    "and debit card, by cheque and on a credit agreement, and customers paying their accounts\n"
    "at the registers; register 1 closed by its reduction Z and the NFC-e register's day\n"
    "closed, one of its notes issued under another key than its coupon's. Then\n"
    "writes DIR/NCONF.XML pointing at both (ERP kind 0, POS kind 1 = Firebird, on localhost).\n"
    "Keys and regional formats come from --ini FILE or the built-in ones. Existing files are\n"
    "never overwritten.");

// The ERP database version that the service accepts: the first three numbers of this build's
// own version, which the service shares.
QString acceptedDbVersion() {
  const QStringList parts = common::FN_BuscaVersaoExe().split(QLatin1Char('.'));
  if (parts.size() < 3) throw CommandFailure(QStringLiteral("this program carries no version information"));
  return parts.mid(0, 3).join(QLatin1Char('.'));
}

void insertRows(sql::Connection& connection, const QList<demo::TableRows>& tables) {
  sql::WriteScope scope(connection);
  for (const demo::TableRows& t : tables) {
    QStringList placeholders;
    for (const QString& column : t.columns) placeholders.append(QLatin1Char(':') + column);
    if (t.replaceAll) {
      sql::Query clear(&connection, QStringLiteral("DemoClear_%1").arg(t.table));
      clear.setSql(QStringLiteral("DELETE FROM %1").arg(t.table));
      clear.execSql();
    }
    sql::Query insert(&connection, QStringLiteral("Demo_%1").arg(t.table));
    insert.setSql(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(t.table, t.columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))));
    for (const QVariantList& row : t.rows) {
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

int runDemo(const QStringList& args) {
  QCommandLineParser parser;
  parser.addOption(QCommandLineOption(QStringLiteral("date"), QStringLiteral("Day of the sales."),
                                      QStringLiteral("dd/MM/yyyy")));
  addIniOption(parser);
  if (!parseCommandLine(parser, args, 1)) {
    printOut(kDemoHelp);
    return kExitOk;
  }
  const common::MachineSettings settings = settingsFrom(parser);
  common::setRegional(settings.regional);
  QDate day = QDate::currentDate();
  if (parser.isSet(QStringLiteral("date"))) {
    day = QDate::fromString(parser.value(QStringLiteral("date")), QStringLiteral("dd/MM/yyyy"));
    if (!day.isValid()) throw UsageError(QStringLiteral("--date wants dd/MM/yyyy"));
  }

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
    ~Cleanup() {
      if (keep) return;
      for (const QString& file : files) QFile::remove(file);
    }
  } cleanup;
  cleanup.files << erpFile;
  db::createReferenceDatabase(db::SchemaSide::Erp, erpFile);
  cleanup.files << posFile;
  db::createReferenceDatabase(db::SchemaSide::Pos, posFile);
  {
    auto erp = openFirebirdFile(erpFile);
    insertRows(*erp, demo::erpTables(dbVersion));
    // The day is opened before its first sale.
    writeStoreDate(*erp, demo::kStore, QStringLiteral("DTA_ABRE_DIA"), QDateTime(day, QTime(6, 0)), settings);
  }
  {
    auto pos = openFirebirdFile(posFile);
    insertRows(*pos, demo::posTables(day));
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
  if (const auto error = db::writeNConf(dir.path(), nconf, settings.configKey)) throw CommandFailure(*error);
  cleanup.keep = true;

  printOut(QStringLiteral("Created %1").arg(erpFile));
  printOut(QStringLiteral("Created %1").arg(posFile));
  printOut(QStringLiteral("Wrote %1 (day %2)")
               .arg(dir.filePath(QStringLiteral("NCONF.XML")), day.toString(settings.regional.shortDate)));
  return kExitOk;
}

}  // namespace

QList<Command> demoCommands() {
  return {{QStringLiteral("demo"), QStringLiteral("sample databases with a day of sales, and NCONF.XML"),
           kDemoHelp, runDemo}};
}

}  // namespace pulso::admin
