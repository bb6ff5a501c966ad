#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace pulso::sql {

// What one statement gave back: the columns and every row (fully fetched), or, for a
// statement without a result set, the number of rows it changed.
struct ResultData {
  bool hasResultSet = false;
  QStringList columns;       // names as the engine reports them (aliases win)
  QList<QVariantList> rows;  // one QVariant per column; SQL NULL is a null QVariant
  qint64 rowsAffected = -1;  // -1 when unknown
};

// One session with one database engine. Not thread-safe: a backend is used from one thread.
// Every method reports failures by throwing DbError.
//
// Values: integers come back as qint64 (or int), exact numerics (NUMERIC/DECIMAL) as double,
// DATE as QDate, TIMESTAMP as QDateTime, TIME as QTime, texts and text blobs as QString
// (CHAR keeps its padding), binary blobs as QByteArray. A parameter is converted to the type
// the engine expects for it; a value that cannot be converted (the text "abc" for an
// INTEGER) is an error, never a silent 0.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual void open() = 0;
  virtual void close() noexcept = 0;
  // False once the engine reported the session lost, even before close() is called.
  virtual bool isOpen() const = 0;

  virtual bool inTransaction() const = 0;
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;

  // Runs one statement with '?' placeholders bound in order. Without an active transaction
  // the statement runs in a transaction of its own that is committed at once (and rolled
  // back when it fails). A statement with no placeholders is sent as it stands, so DDL and
  // procedure bodies pass through untouched.
  virtual ResultData execute(const QString& sql, const QVariantList& params) = 0;

  // A short description for logs and the database monitor: engine and database, never the
  // password.
  virtual QString describe() const = 0;
};

}  // namespace pulso::sql
