#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "sql/backend.h"

namespace pulso::sql {

// What a statement text touches, read from its words outside strings and comments.
struct StatementTables {
  bool query = false;      // a plain SELECT (no FOR UPDATE / WITH LOCK)
  bool volatile_ = false;  // reads the clock, a generator or a procedure: never the same twice
  QStringList read;        // tables after FROM / JOIN (and in FROM lists), upper-cased
  QStringList written;     // tables after INSERT INTO / UPDATE / DELETE FROM / MERGE INTO, upper-cased
};
StatementTables tablesOf(const QString& sql);

// The answers to look-ups in tables the caller holds as fixed for a while (a pass: tender
// entities, movement types, tax codes, banks, registers, versions). While active, a query that
// reads only such tables is answered from memory when the same text met the same values
// before; a statement that writes one of them forgets everything. Nothing else is kept.
class LookupCache {
 public:
  void begin(const QStringList& fixedTables);
  void end();
  bool active() const { return active_; }

  // The remembered answer, when there is one.
  std::optional<ResultData> find(const QString& sql, const QVariantList& params);
  // After a statement ran: remembers a look-up's answer, or forgets everything when the
  // statement wrote a fixed table (or could have: an unknown statement kind).
  void ran(const QString& sql, const QVariantList& params, const ResultData& result);
  void clear() { answers_.clear(); }

  qint64 hits() const { return hits_; }

 private:
  enum class Kind { Lookup, Other, WritesFixed };
  Kind kindOf(const QString& sql);
  static QString keyOf(const QString& sql, const QVariantList& params);

  bool active_ = false;
  QSet<QString> fixed_;
  QHash<QString, Kind> kinds_;  // by statement text
  QHash<QString, ResultData> answers_;
  qint64 hits_ = 0;
};

}  // namespace pulso::sql
