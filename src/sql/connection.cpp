// How a connection's name/value settings reach the backend (defaultBackendFactory):
//
// Firebird/InterBase (DbKind::Firebird), our own backend over the client library:
//   DataBase     -> database ("path" embedded, "host:path" or "host/port:path" via a server)
//   User_Name    -> user
//   Password     -> password
//   RoleName     -> role
//   VendorLib    -> client library (falls back to the system's libfbclient.so.2)
//   SQLDialect   -> dialect (default 3)
//   Charset      -> connection character set when not empty (default UTF8)
//   LockTimeout  -> seconds a statement waits on a lock, when present;
//                   otherwise WaitOnLocks: "False" = no wait (0), anything else = wait
//                   without limit (-1)
//   Transactions are always read committed, record versions.
//   ReadOnly     -> "True": every transaction is read-only (also for SQL Server and Oracle,
//                   whose session is then opened in read-only access mode)
//
// SQL Server (DbKind::SqlServer), ODBC through Qt's QODBC:
//   "DRIVER={<OdbcDriver, default FreeTDS>};SERVER=<HostName>;[PORT=<Port>;]DATABASE=<DataBase>;"
//   followed by "TDS_Version=7.4;" only for the FreeTDS driver. HostName is passed as it
//   stands, also "host,port" and "host\instance".
//   User_Name / Password -> login (never part of the connection string)
//   LoginTimeout -> seconds before a silent server fails the open (default 10)
//
// Oracle (DbKind::Oracle), ODBC through Qt's QODBC:
//   "DRIVER={<OdbcDriver, default Oracle>};DBQ=<DataBase>;"
//   User_Name / Password -> login; LoginTimeout as for SQL Server.
//
// A value holding ';', '{' or '}' is written in braces so that it cannot add keys to the
// connection string. Settings the engines need not be told (BlobSize, LocaleCode,
// LongStrings, FetchAll, ...) are kept in the parameters and ignored: every result is
// fetched completely, blobs have no size limit and numerics are exact.
//
// Transactions: startTransaction() while one is active throws "Transaction already active";
// commit() and rollback() without an active transaction do nothing, which is what the write
// discipline's "commit if a transaction is active" needs.

#include "sql/connection.h"

#include <QRegularExpression>

#include "sql/db_error.h"
#include "sql/firebird_backend.h"
#include "sql/odbc_backend.h"

namespace pulso::sql {

namespace {

QString odbcValue(const QString& v) {
  if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}')))
    return v;
  QString escaped = v;
  escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
  return QLatin1Char('{') + escaped + QLatin1Char('}');
}

int intParam(const ConnectionParams& p, const QString& key, int def) {
  bool ok = false;
  const int v = p.value(key).trimmed().toInt(&ok);
  return ok ? v : def;
}

QString driverParam(const ConnectionParams& p, const QString& def) {
  const QString d = p.value(QStringLiteral("OdbcDriver")).trimmed();
  return d.isEmpty() ? def : d;
}

// Removes the password (and any PWD= key a driver echoes) from a message.
QString scrub(QString message, const QString& password) {
  static const QRegularExpression pwd(QStringLiteral("(PWD|PASSWORD)\\s*=\\s*(\\{[^}]*\\}|[^;]*)"),
                                      QRegularExpression::CaseInsensitiveOption);
  message.replace(pwd, QStringLiteral("\\1=****"));
  if (!password.isEmpty()) message.replace(password, QStringLiteral("****"));
  return message;
}

// "ReadOnly" = "True": a session that cannot write.
bool readOnlyParam(const ConnectionParams& p) {
  return p.value(QStringLiteral("ReadOnly")).trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) ==
         0;
}

}  // namespace

BackendFactory Connection::defaultBackendFactory() {
  return [](DbKind kind, const ConnectionParams& p,
            const std::function<void(const QString&)>& log) -> std::unique_ptr<Backend> {
    switch (kind) {
      case DbKind::Firebird: {
        FirebirdSettings s;
        s.database = p.value(QStringLiteral("DataBase"));
        s.user = p.value(QStringLiteral("User_Name"));
        s.password = p.value(QStringLiteral("Password"));
        s.role = p.value(QStringLiteral("RoleName"));
        s.clientLibrary = p.value(QStringLiteral("VendorLib"));
        s.dialect = intParam(p, QStringLiteral("SQLDialect"), 3);
        const QString charset = p.value(QStringLiteral("Charset")).trimmed();
        if (!charset.isEmpty()) s.charset = charset;
        if (p.contains(QStringLiteral("LockTimeout"))) {
          s.lockTimeoutSeconds = intParam(p, QStringLiteral("LockTimeout"), -1);
        } else {
          const bool noWait = p.value(QStringLiteral("WaitOnLocks"))
                                  .trimmed()
                                  .compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
          s.lockTimeoutSeconds = noWait ? 0 : -1;
        }
        s.connectTimeoutSeconds = intParam(p, QStringLiteral("ConnectTimeout"), s.connectTimeoutSeconds);
        s.sessionTimeoutSeconds = intParam(p, QStringLiteral("SessionTimeout"), s.sessionTimeoutSeconds);
        s.readOnly = readOnlyParam(p);
        return makeFirebirdBackend(s, log);
      }
      case DbKind::SqlServer: {
        OdbcSettings s;
        const QString driver = driverParam(p, QStringLiteral("FreeTDS"));
        s.connectionString = QStringLiteral("DRIVER={%1};SERVER=%2;")
                                 .arg(driver, odbcValue(p.value(QStringLiteral("HostName"))));
        const QString port = p.value(QStringLiteral("Port")).trimmed();
        if (!port.isEmpty()) s.connectionString += QStringLiteral("PORT=%1;").arg(odbcValue(port));
        s.connectionString +=
            QStringLiteral("DATABASE=%1;").arg(odbcValue(p.value(QStringLiteral("DataBase"))));
        if (driver.compare(QLatin1String("FreeTDS"), Qt::CaseInsensitive) == 0) {
          s.connectionString += QStringLiteral("TDS_Version=7.4;");
        }
        s.user = p.value(QStringLiteral("User_Name"));
        s.password = p.value(QStringLiteral("Password"));
        s.loginTimeoutSeconds =
            intParam(p, QStringLiteral("LoginTimeout"), intParam(p, QStringLiteral("ConnectTimeout"), 10));
        s.readOnly = readOnlyParam(p);
        return makeOdbcBackend(s);
      }
      case DbKind::Oracle: {
        OdbcSettings s;
        s.connectionString = QStringLiteral("DRIVER={%1};DBQ=%2;")
                                 .arg(driverParam(p, QStringLiteral("Oracle")),
                                      odbcValue(p.value(QStringLiteral("DataBase"))));
        s.user = p.value(QStringLiteral("User_Name"));
        s.password = p.value(QStringLiteral("Password"));
        s.loginTimeoutSeconds =
            intParam(p, QStringLiteral("LoginTimeout"), intParam(p, QStringLiteral("ConnectTimeout"), 10));
        s.readOnly = readOnlyParam(p);
        return makeOdbcBackend(s);
      }
      case DbKind::None:
        break;
    }
    throw DbError(QStringLiteral("No database client configured"), DbError::Kind::ConnectFailed);
  };
}

Connection::Connection(QString connectionName)
    : name_(std::move(connectionName)), factory_(defaultBackendFactory()) {}

Connection::~Connection() { close(); }

void Connection::configure(DbKind client, const ConnectionParams& params) {
  client_ = client;
  params_ = params;
}

// Opening always starts a new session: an open one is closed first, so new settings take
// effect. A failure leaves the connection closed.
void Connection::open() {
  close();
  lookups_.clear();
  const QString password = params_.value(QStringLiteral("Password"));
  if (client_ == DbKind::None) {
    throw DbError(QStringLiteral("No database client configured"), DbError::Kind::ConnectFailed);
  }
  try {
    std::unique_ptr<Backend> backend = factory_(client_, params_, log_);
    if (!backend)
      throw DbError(QStringLiteral("No database client configured"), DbError::Kind::ConnectFailed);
    backend->open();
    backend_ = std::move(backend);
  } catch (const DbError& e) {
    throw DbError(scrub(e.message(), password), DbError::Kind::ConnectFailed, e.sqlCode());
  } catch (const std::exception& e) {
    throw DbError(scrub(QString::fromLocal8Bit(e.what()), password), DbError::Kind::ConnectFailed);
  }
}

void Connection::close() noexcept {
  if (backend_) {
    backend_->close();
    backend_.reset();
  }
}

bool Connection::connected() const { return backend_ && backend_->isOpen(); }

bool Connection::inTransaction() const { return backend_ && backend_->inTransaction(); }

void Connection::startTransaction() {
  requireBackend();
  if (backend_->inTransaction()) throw DbError(QStringLiteral("Transaction already active"));
  backend_->begin();
}

void Connection::commit() {
  if (!inTransaction()) return;
  backend_->commit();
}

void Connection::rollback() {
  if (!inTransaction()) return;
  backend_->rollback();
}

void Connection::discardTransaction() noexcept {
  try {
    rollback();
  } catch (const std::exception&) {
  }
}

ResultData Connection::execute(const QString& sql, const QVariantList& params) {
  if (lookups_.active() && backend_) {
    if (std::optional<ResultData> known = lookups_.find(sql, params)) return std::move(*known);
  }
  if (tracer_) tracer_(sql, params);
  requireBackend();
  try {
    ResultData result = backend_->execute(sql, params);
    lookups_.ran(sql, params, result);
    return result;
  } catch (const DbError&) {
    throw;
  } catch (const std::exception& e) {
    throw DbError(QString::fromLocal8Bit(e.what()));
  }
}

void Connection::requireBackend() const {
  if (!backend_) {
    throw DbError(QStringLiteral("Connection '%1' is not open").arg(name_), DbError::Kind::ConnectionLost);
  }
}

// ---------------------------------------------------------------------------------------

WriteScope::WriteScope(Connection& connection) : connection_(connection) {
  if (!connection_.inTransaction()) {
    connection_.startTransaction();
    began_ = true;
  }
}

WriteScope::~WriteScope() {
  if (!began_ || done_) return;
  try {
    connection_.rollback();
  } catch (...) {
    // The session may be gone already (that is often why we are unwinding); a rollback
    // that cannot reach the engine has nothing left to undo.
  }
}

void WriteScope::commit() {
  connection_.commit();
  done_ = true;
}

}  // namespace pulso::sql
