// compare-erp: two ERP databases that posted the same coupons, table by table: rows and money
// per coupon, to the cent. The fault runs (scripts/chaos) compare a run that was cut with a
// clean one.
#include <QMap>
#include <QSet>
#include <cmath>

#include "admin_command.h"
#include "admin_database.h"
#include "sql/db_error.h"

namespace pulso::admin {

namespace {

const QString kCompareHelp = QStringLiteral(
    "Usage: pulso-admin compare-erp CLEAN OTHER [--ignore TABLE]...\n"
    "Compares every table of the ERP database OTHER with CLEAN, which posted the same coupons\n"
    "without faults. A table with a coupon key (COD_LOJA, NUM_PDV and NUM_CUPOM_FISCAL, NUM_CUPOM\n"
    "or NUM_SEQ) is compared per coupon, any other as a whole: the number of rows and the sum of\n"
    "every money column\n"
    "(NUMERIC/DECIMAL and VAL_* columns) to the cent. The service's own logs (*_ONLINE) are left\n"
    "out. Prints each difference and a last line \"lost N, doubled M\": rows or money OTHER lacks\n"
    "or has in excess. Exit code 0 when both are 0, 1 otherwise.");

// One user table to compare: its money columns and, when it has a coupon key, the coupon number
// column that groups its rows.
struct Table {
  QString name;
  QStringList money;
  QString coupon;  // the coupon number column; empty: compared as a whole
};

// Row count and money sums (in cents) of one group of rows.
struct Figures {
  qint64 rows = 0;
  // One sum per money column, in the order of Table::money.
  QList<qint64> cents;
};

// Lists the user tables of db, leaving out system tables and views, and skips *_ONLINE tables and
// ignored names; names match exactly, so the ignore list must already be upper case. A column
// counts as money when it has one of three exact types with a negative scale, or one of two other
// types and a VAL_ prefix. The coupon column is the first of NUM_CUPOM_FISCAL, NUM_CUPOM and
// NUM_SEQ that exists, and only when COD_LOJA and NUM_PDV exist too.
QList<Table> tablesOf(sql::Connection& db, const QSet<QString>& ignored) {
  const sql::ResultData relations = db.execute(QStringLiteral(
      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND "
      "RDB$VIEW_BLR IS NULL ORDER BY 1"));
  QList<Table> tables;
  for (const QVariantList& relation : relations.rows) {
    Table table{relation.at(0).toString(), {}, {}};
    if (table.name.endsWith(QLatin1String("_ONLINE")) || ignored.contains(table.name)) continue;
    const sql::ResultData fields = db.execute(
        QStringLiteral(
            "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SCALE, 0) "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"),
        {table.name});
    QSet<QString> names;
    for (const QVariantList& field : fields.rows) {
      const QString name = field.at(0).toString();
      const int type = field.at(1).toInt();
      const int scale = field.at(2).toInt();
      names.insert(name);
      const bool exact = scale < 0 && (type == 7 || type == 8 || type == 16);
      const bool floating = (type == 10 || type == 27) && name.startsWith(QLatin1String("VAL_"));
      if (exact || floating) table.money << name;
    }
    if (names.contains(QStringLiteral("COD_LOJA")) && names.contains(QStringLiteral("NUM_PDV"))) {
      for (const char* column : {"NUM_CUPOM_FISCAL", "NUM_CUPOM", "NUM_SEQ"}) {
        if (names.contains(QLatin1String(column))) {
          table.coupon = QLatin1String(column);
          break;
        }
      }
    }
    tables << table;
  }
  return tables;
}

// Builds one aggregate query per table. With a coupon column it groups by store, register and
// coupon; without one it selects three constant zeros, so the whole table falls under the single
// key "loja 0, PDV 0, cupom 0". COUNT(*) comes first, so index 3 is the row count and the sums
// start at index 4.
QMap<QString, Figures> figuresOf(sql::Connection& db, const Table& table) {
  QString select = QStringLiteral("SELECT ");
  select += table.coupon.isEmpty() ? QStringLiteral("0, 0, 0, ")
                                   : QStringLiteral("COD_LOJA, NUM_PDV, %1, ").arg(table.coupon);
  select += QStringLiteral("COUNT(*)");
  for (const QString& column : table.money) select += QStringLiteral(", SUM(\"%1\")").arg(column);
  select += QStringLiteral(" FROM \"%1\"").arg(table.name);
  if (!table.coupon.isEmpty()) select += QStringLiteral(" GROUP BY COD_LOJA, NUM_PDV, %1").arg(table.coupon);
  QMap<QString, Figures> figures;
  for (const QVariantList& row : db.execute(select).rows) {
    const QString key = QStringLiteral("loja %1, PDV %2, cupom %3")
                            .arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString());
    Figures f;
    f.rows = row.at(3).toLongLong();
    // Each sum becomes cents with llround, so 19.99 becomes 1999; a null SUM reads as 0.
    for (qsizetype i = 4; i < row.size(); ++i) f.cents << std::llround(row.at(i).toDouble() * 100.0);
    // A whole-table query on an empty table still returns one row with count 0; dropping it makes
    // an empty table match one that has no group.
    if (f.rows > 0) figures.insert(key, f);
  }
  return figures;
}

int runCompare(const QStringList& args) {
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("ignore"), QStringLiteral("Leave TABLE out."), QStringLiteral("TABLE")});
  if (!parseCommandLine(parser, args, 2)) {
    printOut(kCompareHelp);
    return kExitOk;
  }
  QSet<QString> ignored;
  // Upper case, to match the trimmed system names that tablesOf compares exactly.
  for (const QString& t : parser.values(QStringLiteral("ignore"))) ignored.insert(t.toUpper());
  try {
    const auto clean = openFirebirdFile(parser.positionalArguments().at(0));
    const auto other = openFirebirdFile(parser.positionalArguments().at(1));
    qint64 lost = 0;
    qint64 doubled = 0;
    int compared = 0;
    // The table list comes from CLEAN only, so a table that exists only in OTHER is not compared.
    for (const Table& table : tablesOf(*clean, ignored)) {
      ++compared;
      const QMap<QString, Figures> expected = figuresOf(*clean, table);
      QMap<QString, Figures> found;
      // A table that OTHER cannot read counts every expected group as lost, and the comparison
      // goes on with the next table.
      try {
        found = figuresOf(*other, table);
      } catch (const sql::DbError& e) {
        printOut(QStringLiteral("%1: cannot be read in the other database: %2").arg(table.name, e.message()));
        lost += expected.size();
        continue;
      }
      // Keys from both sides, CLEAN's first, so groups that only OTHER has are reported too.
      QStringList keys = expected.keys();
      for (const QString& key : found.keys()) {
        if (!expected.contains(key)) keys << key;
      }
      for (const QString& key : keys) {
        // A missing group counts as zero rows and zero cents, so a coupon absent from OTHER shows
        // each of its figures as short.
        const Figures want = expected.value(key, Figures{0, QList<qint64>(table.money.size(), 0)});
        const Figures got = found.value(key, Figures{0, QList<qint64>(table.money.size(), 0)});
        QStringList differences;
        // less and more are separate flags: fewer rows with a larger sum raises both counters for
        // one group.
        bool less = got.rows < want.rows;
        bool more = got.rows > want.rows;
        if (got.rows != want.rows)
          differences << QStringLiteral("rows %1 instead of %2").arg(got.rows).arg(want.rows);
        for (qsizetype i = 0; i < table.money.size(); ++i) {
          if (got.cents.value(i) == want.cents.value(i)) continue;
          less = less || got.cents.value(i) < want.cents.value(i);
          more = more || got.cents.value(i) > want.cents.value(i);
          differences << QStringLiteral("%1 %2 instead of %3")
                             .arg(table.money.at(i))
                             .arg(static_cast<double>(got.cents.value(i)) / 100.0, 0, 'f', 2)
                             .arg(static_cast<double>(want.cents.value(i)) / 100.0, 0, 'f', 2);
        }
        if (differences.isEmpty()) continue;
        // lost and doubled count groups with a shortfall or an excess, not rows or cents.
        if (less) ++lost;
        if (more) ++doubled;
        // A table without a coupon column is reported as "whole table" instead of its zero key.
        printOut(QStringLiteral("%1, %2: %3")
                     .arg(table.name, table.coupon.isEmpty() ? QStringLiteral("whole table") : key,
                          differences.join(QStringLiteral("; "))));
      }
    }
    printOut(QStringLiteral("tables %1, lost %2, doubled %3").arg(compared).arg(lost).arg(doubled));
    return lost == 0 && doubled == 0 ? kExitOk : kExitFailure;
  } catch (const sql::DbError& e) {
    throw CommandFailure(e.message());
  }
}

}  // namespace

// Registers compare-erp with its one-line summary, full help and runner.
QList<Command> compareCommands() {
  return {{QStringLiteral("compare-erp"),
           QStringLiteral("compare two ERP databases: rows and money per coupon to the cent"), kCompareHelp,
           runCompare}};
}

}  // namespace pulso::admin
