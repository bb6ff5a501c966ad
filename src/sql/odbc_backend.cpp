#include "sql/odbc_backend.h"

#include <QLibrary>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

#include "sql/db_error.h"

// The ODBC API's types and constants only: the one call made directly is resolved at run time
// from the driver manager Qt's ODBC driver has loaded, so nothing links against it.
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace pulso::sql {

namespace {

QString uniqueConnectionName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("pulso_odbc_%1").arg(++counter);
}

QString scrub(QString text, const QString& password) {
  static const QRegularExpression pwd(QStringLiteral("(PWD|PASSWORD)\\s*=\\s*(\\{[^}]*\\}|[^;]*)"),
                                      QRegularExpression::CaseInsensitiveOption);
  text.replace(pwd, QStringLiteral("\\1=****"));
  if (!password.isEmpty()) text.replace(password, QStringLiteral("****"));
  return text;
}

QString fullText(const QSqlError& e) {
  return e.nativeErrorCode() + QLatin1Char(' ') + e.driverText() + QLatin1Char(' ') + e.databaseText();
}

// Whether the driver itself holds the session for dead (SQL_ATTR_CONNECTION_DEAD, a local check
// without a round trip). It recognises a loss whatever the driver's message names: a link that
// broke inside a transaction may be reported only as the failure of the driver's own next step
// ("internal SAVEPOINT failed").
bool driverSaysConnectionDead(const QSqlDatabase& db) {
  using GetConnectAttr = decltype(&SQLGetConnectAttr);
  static const GetConnectAttr getConnectAttr = []() -> GetConnectAttr {
#ifdef Q_OS_WIN
    QLibrary manager(QStringLiteral("odbc32"));
#else
    QLibrary manager(QStringLiteral("odbc"), 2);
#endif
    return reinterpret_cast<GetConnectAttr>(manager.resolve("SQLGetConnectAttr"));
  }();
  if (!getConnectAttr || !db.driver()) return false;
  const QVariant handle = db.driver()->handle();
  // Qt documents the type name "SQLHANDLE"; Qt 6.4 reports the typedef's own, "void*".
  if (!handle.isValid() ||
      (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0)) {
    return false;
  }
  SQLHANDLE hdbc = *static_cast<const SQLHANDLE*>(handle.constData());
  if (!hdbc) return false;
  SQLUINTEGER dead = SQL_CD_FALSE;
  const SQLRETURN r = getConnectAttr(hdbc, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr);
  return SQL_SUCCEEDED(r) && dead == SQL_CD_TRUE;
}

class OdbcBackend final : public Backend {
 public:
  explicit OdbcBackend(OdbcSettings settings)
      : settings_(std::move(settings)), name_(uniqueConnectionName()) {}
  ~OdbcBackend() override { close(); }

  void open() override {
    close();
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
      registered_ = true;
      if (!db.isValid()) {
        fail(QStringLiteral("The ODBC driver of Qt (QODBC) is not available"), DbError::Kind::ConnectFailed);
      }
      db.setDatabaseName(settings_.connectionString);
      db.setUserName(settings_.user);
      db.setPassword(settings_.password);
      db.setConnectOptions(
          QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(std::max(1, settings_.loginTimeoutSeconds)) +
          (settings_.readOnly ? QStringLiteral(";SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY") : QString()));
      db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
      if (!db.open()) {
        const QSqlError e = db.lastError();
        fail(QStringLiteral("Could not connect to %1").arg(describe()), DbError::Kind::ConnectFailed, e);
      }
      if (settings_.readCommitted) setReadCommitted(db);
    }
    lost_ = false;
  }

  void close() noexcept override {
    if (!registered_) return;
    {
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    registered_ = false;
    inTransaction_ = false;
  }

  bool isOpen() const override {
    if (!registered_ || lost_) return false;
    return QSqlDatabase::database(name_, false).isOpen();
  }

  bool inTransaction() const override { return isOpen() && inTransaction_; }

  void begin() override {
    QSqlDatabase db = session();
    if (!db.transaction())
      fail(QStringLiteral("Could not start a transaction"), DbError::Kind::Other, db.lastError());
    inTransaction_ = true;
  }

  void commit() override {
    QSqlDatabase db = session();
    const bool ok = db.commit();
    inTransaction_ = false;
    if (!ok) fail(QStringLiteral("Commit failed"), DbError::Kind::Other, db.lastError());
  }

  void rollback() override {
    QSqlDatabase db = session();
    const bool ok = db.rollback();
    inTransaction_ = false;
    if (!ok) fail(QStringLiteral("Rollback failed"), DbError::Kind::Other, db.lastError());
  }

  // Outside a transaction the driver is in autocommit mode: each statement commits on its own.
  ResultData execute(const QString& sql, const QVariantList& params) override {
    QSqlDatabase db = session();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    bool ok = false;
    if (params.isEmpty()) {
      ok = q.exec(sql);
    } else {
      ok = q.prepare(sql);
      if (ok) {
        for (const QVariant& v : params) q.addBindValue(v);
        ok = q.exec();
      }
    }
    if (!ok) fail(QString(), DbError::Kind::Other, q.lastError());

    ResultData out;
    if (q.isSelect()) {
      out.hasResultSet = true;
      const QSqlRecord rec = q.record();
      for (int i = 0; i < rec.count(); ++i) out.columns.append(rec.fieldName(i));
      while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
          const QVariant v = q.value(i);
          row.append(v.isNull() ? QVariant() : v);
        }
        out.rows.append(row);
      }
      if (q.lastError().isValid()) fail(QString(), DbError::Kind::Other, q.lastError());
    } else {
      out.rowsAffected = q.numRowsAffected();
    }
    return out;
  }

  QString describe() const override {
    QString d = QStringLiteral("ODBC ") + scrub(settings_.connectionString, settings_.password);
    if (!settings_.user.isEmpty()) d += QStringLiteral(" user ") + settings_.user;
    return d;
  }

 private:
  QSqlDatabase session() {
    if (!registered_) throw DbError(QStringLiteral("Connection is not open"), DbError::Kind::ConnectionLost);
    if (lost_)
      throw DbError(QStringLiteral("Connection to the database was lost"), DbError::Kind::ConnectionLost);
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.isOpen()) throw DbError(QStringLiteral("Connection is not open"), DbError::Kind::ConnectionLost);
    return db;
  }

  QString errorText(const QSqlError& e) const {
    QString t = e.databaseText();
    const QString driver = e.driverText();
    if (!driver.isEmpty() && !t.contains(driver))
      t = t.isEmpty() ? driver : driver + QStringLiteral(": ") + t;
    return scrub(t, settings_.password);
  }

  [[noreturn]] void fail(const QString& context, DbError::Kind kind, const QSqlError& e = QSqlError()) {
    if (e.isValid() && kind != DbError::Kind::ConnectFailed) {
      if (isOdbcConnectionLoss(fullText(e)) ||
          driverSaysConnectionDead(QSqlDatabase::database(name_, false))) {
        kind = DbError::Kind::ConnectionLost;
        lost_ = true;
        inTransaction_ = false;
      } else if (kind == DbError::Kind::Other && isOdbcUpdateConflict(fullText(e))) {
        kind = DbError::Kind::UpdateConflict;
      }
    }
    QString msg = e.isValid() ? errorText(e) : QString();
    if (!context.isEmpty()) msg = msg.isEmpty() ? context : context + QStringLiteral(": ") + msg;
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    throw DbError(scrub(msg, settings_.password), kind, ok ? code : 0);
  }

  // Read committed is the default of both engines; say so explicitly where the driver lets
  // us, and carry on where it does not.
  static void setReadCommitted(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"))) {
      q.exec(QStringLiteral("ALTER SESSION SET ISOLATION_LEVEL = READ COMMITTED"));
    }
  }

  OdbcSettings settings_;
  QString name_;
  bool registered_ = false;
  bool lost_ = false;
  bool inTransaction_ = false;
};

}  // namespace

// Qt's ODBC driver reports the native error number, not the SQLSTATE, so the drivers' own
// texts for a broken link are recognised as well: SQLSTATE class 08 where a driver prints
// it, FreeTDS's read/write failures, Microsoft's TCP provider and Oracle's lost-channel
// errors.
bool isOdbcConnectionLoss(const QString& errorText) {
  static const QRegularExpression state08(QStringLiteral("(^|[^0-9A-Z])08[0-9A-Z]{3}([^0-9A-Z]|$)"));
  static const QRegularExpression phrases(
      QStringLiteral("Communication link failure|Read from the server failed|Write to the server failed|"
                     "TCP Provider|forcibly closed|connection is (busy|dead|broken)|"
                     "ORA-0(3113|3114|3135|1012|2396)|ORA-12(152|537|541|543|547|560|570|571)"),
      QRegularExpression::CaseInsensitiveOption);
  return state08.match(errorText).hasMatch() || phrases.match(errorText).hasMatch();
}

// Deadlock victims, serialization failures and lock waits that ran out, in the words of SQL
// Server (1205, 3960, 1222), Oracle (ORA-00060, ORA-08177, ORA-00054, ORA-30006) and
// PostgreSQL.
bool isOdbcUpdateConflict(const QString& errorText) {
  static const QRegularExpression phrases(
      QStringLiteral("deadlock|serialize access|update conflict|"
                     "Lock request time out period exceeded|could not obtain lock|lock timeout|"
                     "ORA-0(0060|8177|0054)|ORA-30006"),
      QRegularExpression::CaseInsensitiveOption);
  return phrases.match(errorText).hasMatch();
}

std::unique_ptr<Backend> makeOdbcBackend(const OdbcSettings& settings) {
  return std::make_unique<OdbcBackend>(settings);
}

}  // namespace pulso::sql
