/*
 * Connects the POS database from the NCONF.XML values and fills the two POS store lists. ConectaBD
 * opens a ConfigSession and reads the database kind code from CAMPO_46. It checks the
 * configuration with nconfPosProblems, builds the driver parameters through settingsForKind (host
 * CAMPO_44, database CAMPO_45), then adds timeouts and the CAMPO_47/CAMPO_48 credentials before
 * configuring and opening the connection. Any failure leaves its text in vErroFrente, and
 * BD_KWConnected mirrors the returned result. Each store-list method replaces its query's text,
 * reopens it and adds the DESCRICAO column.
 */
#include "db/pos_data_module.h"

#include "common/operator_ui.h"
#include "db/config_session.h"
#include "db/store_description.h"
#include "sql/db_error.h"

namespace pulso::db {

namespace {

// Closes the query before replacing its text so it can be reopened with the new statement.
// DESCRICAO is added after every open because the records are fetched anew, and both POS lists use
// " - " as the separator.
void fillStoreList(sql::Query& qry, const QString& sql) {
  qry.close();
  qry.setSql(sql);
  qry.open();
  addDescricaoColumn(qry.records(), QStringLiteral(" - "));
}

}  // namespace

PosDataModule::PosDataModule(QString configDir, quint16 configKey, OperatorUi& ui)
    : DataModule(QStringLiteral("ZConnectFrtRtg")),
      configDir_(std::move(configDir)),
      configKey_(configKey),
      ui_(ui) {}

sql::ConnectionParams PosDataModule::settingsForKind(sql::DbKind kind, const NConfStore& conf) {
  const QString host = conf.read(QStringLiteral("CAMPO_44"));
  const QString database = conf.read(QStringLiteral("CAMPO_45"));
  sql::ConnectionParams p;
  switch (kind) {
    case sql::DbKind::Firebird:
      p[QStringLiteral("SQLDialect")] = QStringLiteral("3");
      // Firebird takes the server inside the database string. Host "srv1" and database
      // "C:\dados\pdv.fdb" give "srv1:C:\dados\pdv.fdb", while an empty host or "localhost" leaves
      // the path as it is.
      p[QStringLiteral("DataBase")] = host == QLatin1String("localhost") || host.isEmpty()
                                          ? database
                                          : host + QLatin1Char(':') + database;
      p[QStringLiteral("IsolationLevel")] = QStringLiteral("ReadCommited");
      p[QStringLiteral("WaitOnLocks")] = QStringLiteral("True");
      break;
    case sql::DbKind::SqlServer:
      p[QStringLiteral("HostName")] = host;
      p[QStringLiteral("DataBase")] = database;
      p[QStringLiteral("BlobSize")] = QStringLiteral("-1");
      p[QStringLiteral("EnableBCD")] = QStringLiteral("True");
      p[QStringLiteral("LongStrings")] = QStringLiteral("True");
      p[QStringLiteral("FetchAll")] = QStringLiteral("True");
      break;
    case sql::DbKind::Oracle:
      // Oracle gets an empty host name and only the database value from the file;
      // addOracleSettings adds its further entries to the same map.
      p[QStringLiteral("HostName")] = QString();
      p[QStringLiteral("DataBase")] = database;
      addOracleSettings(p);
      break;
    default:
      break;
  }
  return p;
}

bool PosDataModule::ConectaBD() {
  const ConfigSession session(configDir_, configKey_, ui_, ConfigSession::Box::Error);
  const NConfStore& conf = session.conf();
  try {
    conf.read(QStringLiteral("CAMPO_44"));
    const sql::DbKind kind = sql::posKindFromCode(nconfInteger(conf.read(QStringLiteral("CAMPO_46")), 0));
    // The kind is recorded before the checks, so posDbKind follows CAMPO_46 even when the attempt
    // is refused. Closing first means a refused attempt leaves no earlier connection open.
    posDbKind = kind;
    connection().close();
    if (const QStringList problems = nconfPosProblems(conf); !problems.isEmpty()) {
      // Problems are joined with carriage returns into one message, and no connection is tried.
      vErroFrente = problems.join(QLatin1Char('\r'));
      BD_KWConnected = false;
      return false;
    }
    sql::ConnectionParams params = settingsForKind(kind, conf);
    params[QStringLiteral("ConnectTimeout")] = QString::number(timeouts.connectSeconds);
    params[QStringLiteral("SessionTimeout")] = QString::number(timeouts.sessionSeconds);
    // Credentials are passed only when the kind names a real database.
    if (kind != sql::DbKind::None) {
      params[QStringLiteral("User_Name")] = conf.read(QStringLiteral("CAMPO_47"));
      params[QStringLiteral("Password")] = conf.read(QStringLiteral("CAMPO_48"));
    }
    connection().configure(kind, params);
    connection().open();
  } catch (const sql::DbError& e) {
    vErroFrente = e.message();
  } catch (const std::exception& e) {
    vErroFrente = QString::fromLocal8Bit(e.what());
  }
  // Exceptions only leave their text in vErroFrente. The result comes from the connection's own
  // state, not from whether an exception occurred.
  BD_KWConnected = connection().connected();
  return BD_KWConnected;
}

void PosDataModule::AbreCliVerifCGC() {
  fillStoreList(
      QryVerifCGC,
      QStringLiteral("SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.NUM_CGC, TAB_LOJA.DES_LOJA, "
                     "TAB_LOJA.DES_FANTASIA FROM TAB_LOJA WHERE FLG_ATIVO = 'S' ORDER BY COD_LOJA"));
}

void PosDataModule::AbreCliMonoLoja() {
  fillStoreList(QryMonoLoja, QStringLiteral("SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.NUM_CGC, TAB_LOJA.DES_LOJA, "
                                            "TAB_LOJA.DES_FANTASIA FROM TAB_LOJA ORDER BY COD_LOJA"));
}

}  // namespace pulso::db
