/*
 * Opens a Firebird database for the tool and writes a store's opening or closing moment into
 * TAB_LOJA. openFirebirdFile fills in the connection parameters and opens the connection before
 * returning it. writeStoreDate formats the moment with the machine's short date-time, scrambles it
 * with the date key and updates one row inside a WriteScope. It commits only when a row was
 * changed.
 */
#include "admin_database.h"

#include <QFileInfo>

#include "admin_command.h"
#include "db/nconf.h"
#include "sql/query.h"

namespace pulso::admin {

std::unique_ptr<sql::Connection> openFirebirdFile(const QString& database) {
  // A plain path must exist: otherwise the engine's own message is an I/O error that hides
  // the simple cause.
  const bool remote = database.contains(QLatin1Char(':')) && !QFileInfo(database).isAbsolute();
  if (!remote && !QFileInfo(database).isFile()) {
    throw CommandFailure(QStringLiteral("database file not found: %1").arg(database));
  }
  auto connection = std::make_unique<sql::Connection>(QStringLiteral("pulso-admin"));
  sql::ConnectionParams params;
  params.insert(QStringLiteral("DataBase"), remote ? database : QFileInfo(database).absoluteFilePath());
  params.insert(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
  params.insert(QStringLiteral("SQLDialect"), QStringLiteral("3"));
  connection->configure(sql::DbKind::Firebird, params);
  connection->open();
  return connection;
}

QString writeStoreDate(sql::Connection& connection, int store, const QString& column, const QDateTime& moment,
                       const common::MachineSettings& settings) {
  // Only these two names pass, which also limits the column name placed into the SQL text below.
  if (column != QLatin1String("DTA_ABRE_DIA") && column != QLatin1String("DTA_FECH_EST")) {
    throw CommandFailure(QStringLiteral("not a store date column: %1").arg(column));
  }
  const QString text = moment.toString(settings.regional.shortDateTime());
  sql::Query update(&connection, QStringLiteral("UpdStoreDate"));
  update.setSql(QStringLiteral("UPDATE TAB_LOJA SET %1 = :VALOR WHERE COD_LOJA = :COD_LOJA").arg(column));
  update.setParam(QStringLiteral("VALOR"), db::ScrambleText(text, settings.dateKey));
  update.setParam(QStringLiteral("COD_LOJA"), store);
  sql::WriteScope scope(connection);
  // No updated row means no store has that code; the throw comes before the commit.
  if (update.execSql() == 0)
    throw CommandFailure(QStringLiteral("store %1 not found in TAB_LOJA").arg(store));
  scope.commit();
  return text;
}

}  // namespace pulso::admin
