/*
 * Builds and opens the ERP connection from NCONF.XML, then loads the caches and store lists the
 * service keeps on it. ConectaBD reads defaults and connection values through a ConfigSession and
 * builds per-kind settings with settingsForKind. It then validates the file and opens the
 * connection: failures come back as false with vErro set, while file faults and the withdrawn
 * library end in an exception. CarregaCaches and the Abre/Busca methods run on that connection, so
 * they depend on ConectaBD having opened it.
 */
#include "db/erp_data_module.h"

#include "common/control_signals.h"
#include "common/message_boxes.h"
#include "common/operator_ui.h"
#include "db/config_session.h"
#include "db/store_description.h"
#include "sql/db_error.h"

namespace pulso::db {

namespace {

const QString kWithdrawnLibrary = QStringLiteral(
    "Parâmetro LIBNAME_GST refere-se a dbexpint.dll que está em desuso a partir desta versão.\r"
    "Favor, contactar o administrador do sistema.");

}  // namespace

ErpDataModule::ErpDataModule(QString configDir, quint16 configKey, OperatorUi& ui)
    : DataModule(QStringLiteral("NRT_GST")),
      configDir_(std::move(configDir)),
      configKey_(configKey),
      ui_(ui) {}

// Both CAMPO_01 and CAMPO_05 are read for every kind, but Oracle puts only the database name into
// the settings. For example, host "srv" with database "/data/x.fdb" gives the Firebird DataBase
// "srv:/data/x.fdb".
sql::ConnectionParams ErpDataModule::settingsForKind(sql::DbKind kind, const NConfStore& conf) {
  const QString host = conf.read(QStringLiteral("CAMPO_01"));
  const QString database = conf.read(QStringLiteral("CAMPO_05"));
  sql::ConnectionParams p;
  switch (kind) {
    case sql::DbKind::Firebird:
      p[QStringLiteral("SQLDialect")] = QStringLiteral("3");
      // Only the exact text "localhost" marks a local database: any other host, also
      // "LOCALHOST", goes in front of the path.
      p[QStringLiteral("DataBase")] =
          host == QLatin1String("localhost") ? database : host + QLatin1Char(':') + database;
      p[QStringLiteral("BlobSize")] = QStringLiteral("-1");
      p[QStringLiteral("ErrorResourceFile")] = QString();
      p[QStringLiteral("LocaleCode")] = QStringLiteral("0000");
      p[QStringLiteral("IsolationLevel")] = QStringLiteral("ReadCommited");
      p[QStringLiteral("WaitOnLocks")] = QStringLiteral("True");
      p[QStringLiteral("Charset")] = QString();
      p[QStringLiteral("CharLength")] = QStringLiteral("1");
      p[QStringLiteral("EnableBCD")] = QStringLiteral("True");
      p[QStringLiteral("OptimizedNumerics")] = QStringLiteral("True");
      p[QStringLiteral("LongStrings")] = QStringLiteral("True");
      p[QStringLiteral("UseQuoteChar")] = QStringLiteral("True");
      p[QStringLiteral("FetchAll")] = QStringLiteral("False");
      break;
    case sql::DbKind::SqlServer:
      p[QStringLiteral("HostName")] = host;
      p[QStringLiteral("DataBase")] = database;
      p[QStringLiteral("BlobSize")] = QStringLiteral("-1");
      p[QStringLiteral("ErrorResourceFile")] = QString();
      p[QStringLiteral("IsolationLevel")] = QStringLiteral("ReadCommited");
      break;
    case sql::DbKind::Oracle:
      p[QStringLiteral("DataBase")] = database;
      addOracleSettings(p);
      break;
    default:
      break;  // an unknown kind configures nothing; opening then fails
  }
  return p;
}

// Order matters here. Defaults and erpDbKind are updated before validation, so they change even
// when the attempt fails. The connection is closed before new settings are built, so a failed
// attempt leaves it closed rather than on the old session.
bool ErpDataModule::ConectaBD(int Tipo) {
  (void)Tipo;  // the service has a single ERP connection; every caller passes 0
  // The store stays open only until this function leaves, whether by return or by the SilentAbort
  // throw.
  const ConfigSession session(configDir_, configKey_, ui_, ConfigSession::Box::Warning);
  const NConfStore& conf = session.conf();

  defaults.CodTrocaNconf = conf.read(QStringLiteral("CAMPO_49"));
  // Each value falls back to its default (1, 1, 300.0) on empty or malformed text.
  // nconfDefaultedValues reports which non-empty ones did.
  defaults.StatusCli = static_cast<qint16>(nconfInteger(conf.read(QStringLiteral("CAMPO_19")), 1));
  defaults.CodStPdv = nconfInteger(conf.read(QStringLiteral("CAMPO_21")), 1);
  // The value is parsed with the regional decimal separator, so "250,5" reads as 250.5 only where
  // that separator is a comma.
  defaults.CrPadrao = nconfDecimal(conf.read(QStringLiteral("CAMPO_20")), 300.0);
  conf.read(QStringLiteral("CAMPO_01"));

  // Empty or non-numeric text maps as code 0 here. Validation below accepts the empty case but
  // reports non-numeric text, so such a file stops before opening.
  const sql::DbKind kind = sql::erpKindFromCode(nconfInteger(conf.read(QStringLiteral("CAMPO_03")), 0));
  erpDbKind = kind;
  connection().close();
  connection().setConnectionName(QStringLiteral("NRT_GST"));
  sql::ConnectionParams params = settingsForKind(kind, conf);

  // The match ignores case and finds the name anywhere in the value, so "C:\Drivers\DBEXPINT.DLL"
  // also aborts. The check runs before validation.
  const QString driverLibrary = conf.read(QStringLiteral("CAMPO_06"));
  if (driverLibrary.toLower().contains(QLatin1String("dbexpint.dll"))) {
    common::Alerta(ui_, kWithdrawnLibrary);
    throw common::SilentAbort();
  }
  params[QStringLiteral("LibraryName")] = driverLibrary;
  // On Windows CAMPO_06 names a driver DLL; here an ODBC driver registered in odbcinst.ini
  // may be named instead, which the SQL Server and Oracle kinds then use.
  if ((kind == sql::DbKind::SqlServer || kind == sql::DbKind::Oracle) && !driverLibrary.isEmpty() &&
      !driverLibrary.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
    // A value such as "MyDriver" has no ".dll" ending and also goes to OdbcDriver; a value ending
    // in ".dll" does not.
    params[QStringLiteral("OdbcDriver")] = driverLibrary;
  }

  // The debug lines are written once per object and are not repeated on later reconnections.
  if (!defaultsReported_) {
    defaultsReported_ = true;
    for (const QString& line : nconfDefaultedValues(conf)) ui_.debugOutput(line);
  }
  // A configuration that cannot name a database says which value is wrong, instead of letting
  // the client library fail on a path made of empty parts.
  if (const QStringList problems = nconfErpProblems(conf); !problems.isEmpty()) {
    // The problems are joined with "\r", the same break the file's other message texts use.
    vErro = problems.join(QLatin1Char('\r'));
    return false;
  }
  // Read from timeouts on each attempt, so a change takes effect on the next ConectaBD.
  params[QStringLiteral("ConnectTimeout")] = QString::number(timeouts.connectSeconds);
  params[QStringLiteral("SessionTimeout")] = QString::number(timeouts.sessionSeconds);

  // Exceptions from reading, configure, open or the context call leave their text in vErro. The
  // result is whatever connected() reports afterwards.
  try {
    params[QStringLiteral("VendorLib")] = conf.read(QStringLiteral("CAMPO_07"));
    const QString oracleUser = conf.read(QStringLiteral("CAMPO_08"));
    const QString oraclePassword = conf.read(QStringLiteral("CAMPO_09"));
    // These are kept on the object for every kind, even though Oracle logs in with CAMPO_08 and
    // CAMPO_09 instead.
    erpUserName = conf.read(QStringLiteral("CAMPO_13"));
    erpPassword = conf.read(QStringLiteral("CAMPO_14"));
    if (kind == sql::DbKind::Oracle) {
      params[QStringLiteral("User_Name")] = oracleUser;
      params[QStringLiteral("Password")] = oraclePassword;
    } else if (kind != sql::DbKind::None) {
      params[QStringLiteral("User_Name")] = erpUserName;
      params[QStringLiteral("Password")] = erpPassword;
    }
    if (somenteLeitura) params[QStringLiteral("ReadOnly")] = QStringLiteral("True");
    connection().configure(kind, params);
    connection().open();
    if (kind == sql::DbKind::Oracle) {
      // Tags the session so the ERP's triggers know the on-line service wrote the rows.
      connection().execute(QStringLiteral("begin SET_USUARIO.set_value_in_context('ONLINE'); end;"));
    }
  } catch (const sql::DbError& e) {
    vErro = e.message();
  } catch (const std::exception& e) {
    vErro = QString::fromLocal8Bit(e.what());
  }
  return connection().connected();
}

// Each block opens a local statement, copies every row into a freshly assigned RecordSet with
// fixed columns, and leaves that set on its first row. A second call rebuilds all three caches.
void ErpDataModule::CarregaCaches() {
  {
    sql::Query qryTribut = query(QStringLiteral("qryTribut"));
    qryTribut.setSql(QStringLiteral(
        "SELECT COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR FROM TAB_TRIBUTACAO "
        "WHERE COD_TRIBUTACAO_PDV IS NOT NULL"));
    qryTribut.open();
    // The column order differs from the SELECT (COD_BC_MR comes before VAL_ICMS), and appendRow
    // follows this cache order.
    taxCodeCache =
        sql::RecordSet(QStringList{QStringLiteral("COD_TRIBUTACAO"), QStringLiteral("COD_TRIBUTACAO_PDV"),
                                   QStringLiteral("TIPO_TRIBUTACAO"), QStringLiteral("COD_BC_MR"),
                                   QStringLiteral("VAL_ICMS")},
                       {});
    for (qryTribut.first(); !qryTribut.eof(); qryTribut.next()) {
      bool ok = false;
      // The code is read as trimmed text. Anything that is not an integer, for example "T1", is
      // stored as 0.
      const int pdvCode =
          qryTribut.field(QStringLiteral("COD_TRIBUTACAO_PDV")).asString().trimmed().toInt(&ok);
      taxCodeCache.appendRow(
          {qryTribut.field(QStringLiteral("COD_TRIBUTACAO")).asInteger(),
           static_cast<qint16>(ok ? pdvCode : 0),
           static_cast<qint16>(qryTribut.field(QStringLiteral("TIPO_TRIBUTACAO")).asInteger()),
           static_cast<qint16>(qryTribut.field(QStringLiteral("COD_BC_MR")).asInteger()),
           qryTribut.field(QStringLiteral("VAL_ICMS")).asFloat()});
    }
    taxCodeCache.first();
  }
  {
    sql::Query qryBanco = query(QStringLiteral("QryBanco"));
    qryBanco.setSql(QStringLiteral("SELECT COD_BANCO FROM TAB_BANCO"));
    qryBanco.open();
    bankCache = sql::RecordSet(QStringList{QStringLiteral("COD_BANCO")}, {});
    for (qryBanco.first(); !qryBanco.eof(); qryBanco.next()) {
      bankCache.appendRow({qryBanco.field(QStringLiteral("COD_BANCO")).asInteger()});
    }
    bankCache.first();
  }
  {
    sql::Query qryEntid = query(QStringLiteral("QryEntid"));
    qryEntid.setSql(QStringLiteral(
        "SELECT TAB_ENTIDADE.COD_ENTIDADE, TAB_ENTIDADE_LOJA.NUM_CONDICAO, TAB_ENTIDADE_LOJA.COD_CONDICAO, "
        "TAB_ENTIDADE_LOJA.DES_TECLA, TAB_ENTIDADE.COD_CATEGORIA, TAB_ENTIDADE.COD_SUBCATEGORIA, "
        "TAB_ENTIDADE.COD_CATEGORIA_RECEB, TAB_ENTIDADE.COD_SUBCATEGORIA_RECEB, TAB_ENTIDADE.COD_CONTA, "
        "TAB_ENTIDADE.NUM_TIPO, TAB_ENTIDADE_LOJA.NUM_DIA_BASE FROM TAB_ENTIDADE INNER JOIN "
        "TAB_ENTIDADE_LOJA ON "
        "TAB_ENTIDADE.COD_ENTIDADE = TAB_ENTIDADE_LOJA.COD_ENTIDADE ORDER BY COD_ENTIDADE"));
    qryEntid.open();
    const QStringList columns{QStringLiteral("COD_ENTIDADE"),  QStringLiteral("NUM_CONDICAO"),
                              QStringLiteral("COD_CONDICAO"),  QStringLiteral("DES_TECLA"),
                              QStringLiteral("COD_CATEGORIA"), QStringLiteral("COD_SUBCATEGORIA"),
                              QStringLiteral("COD_CONTA"),     QStringLiteral("NUM_TIPO")};
    entityCache = sql::RecordSet(columns, {});
    for (qryEntid.first(); !qryEntid.eof(); qryEntid.next()) {
      QVariantList row;
      for (const QString& column : columns) {
        // DES_TECLA is cut to its first 25 characters; the other columns keep the driver's value
        // as it is.
        if (column == QLatin1String("DES_TECLA")) {
          row.append(qryEntid.field(column).asString().left(25));
        } else {
          row.append(qryEntid.field(column).value());
        }
      }
      entityCache.appendRow(row);
    }
    entityCache.first();
  }
}

// The statement is rebuilt on every call and lists only stores with FLG_DESATIVADA = 'N'. The LEFT
// JOIN keeps stores that have no parameter row, with their parameter columns null.
void ErpDataModule::AbreCliLoja() {
  QryLoja.close();
  QryLoja.setSql(QStringLiteral(
      "SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.DES_LOJA, TAB_LOJA.NUM_CGC, TAB_LOJA.COD_CIDADE, "
      "TAB_LOJA.DES_SIGLA, "
      "TAB_PARAMETRO_LOJA.FLG_ONLINE, TAB_PARAMETRO_LOJA.QTD_PDV, TAB_LOJA.TIPO_LOJA, TAB_LOJA.NUM_VER_BD_R, "
      "TAB_PARAMETRO_LOJA.NUM_DIA_VM, TAB_PARAMETRO_LOJA.TIPO_REDE_ONLINE, "
      "TAB_PARAMETRO_LOJA.TRUNCA_VAL_DEB_ICMS "
      "FROM TAB_LOJA LEFT JOIN TAB_PARAMETRO_LOJA ON TAB_PARAMETRO_LOJA.COD_LOJA = TAB_LOJA.COD_LOJA "
      "WHERE TAB_LOJA.FLG_DESATIVADA = 'N' ORDER BY TAB_LOJA.COD_LOJA"));
  QryLoja.open();
  addDescricaoColumn(QryLoja.records(), QStringLiteral("  -  "));
}

// Every store with that CNPJ comes back, ordered by COD_LOJA; no match gives an empty result.
QString TextoVerifCGCNortica() {
  return QStringLiteral(
      "SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.NUM_CGC, TAB_LOJA.DES_LOJA, TAB_LOJA.DES_FANTASIA, "
      "TAB_LOJA.NUM_VER_BD_R "
      "FROM TAB_LOJA WHERE NUM_CGC = :NUM_CGC ORDER BY COD_LOJA");
}

// The comparison is exact, so "12.345.678/0001-00" must arrive as "12345678000100".
void ErpDataModule::BuscaLojaNortica(const QString& cnpjDigits) {
  QryVerifCGCNortica.close();
  QryVerifCGCNortica.setSql(TextoVerifCGCNortica());
  QryVerifCGCNortica.setParam(QStringLiteral("NUM_CGC"), cnpjDigits);
  QryVerifCGCNortica.open();
}

// Any std::exception reads as 0, the same value an empty table gives.
int ErpDataModule::RetornaCliAVista() {
  try {
    sql::Query qry = query(QStringLiteral("QryParametroEmpresa"));
    qry.setSql(QStringLiteral("SELECT COD_PARCEIRO FROM TAB_PARAMETRO_EMPRESA"));
    qry.open();
    return qry.isEmpty() ? 0 : qry.field(QStringLiteral("COD_PARCEIRO")).asInteger();
  } catch (const std::exception&) {
    return 0;
  }
}

// The client columns are renamed to COD_PARCEIRO, DES_PARCEIRO and NUM_CGC_CPF. An unknown code
// leaves the set empty.
void ErpDataModule::AbreCliCliAvista(int codCliente) {
  QryCliAvista.close();
  QryCliAvista.setSql(QStringLiteral(
      "SELECT TAB_CLIENTE.COD_CLIENTE AS COD_PARCEIRO, TAB_CLIENTE.DES_CLIENTE AS DES_PARCEIRO, "
      "TAB_CLIENTE.NUM_CGC AS NUM_CGC_CPF FROM TAB_CLIENTE WHERE COD_CLIENTE = :COD_CLIENTE"));
  QryCliAvista.setParam(QStringLiteral("COD_CLIENTE"), codCliente);
  QryCliAvista.open();
}

}  // namespace pulso::db
