#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "sql/record_set.h"

namespace pulso::sql {

class Connection;

// The result of parsing a text with named parameters.
struct ParsedSql {
  QString positional;  // ':NAME' replaced by '?'
  QStringList order;   // upper-cased name of each '?', in order (repeats included)
};
ParsedSql parseNamedParameters(const QString& sql);

// A statement with named parameters (":COD_LOJA"), held as lines of text like the ERP's
// query components. Parameter names are matched without regard to case, every occurrence of
// a repeated name takes the same value, and placeholders inside quotes or comments are left
// alone. The text goes to the engine with positional placeholders.
class Query {
 public:
  explicit Query(Connection* connection = nullptr, QString name = {});

  const QString& name() const { return name_; }
  Connection* connection() const { return connection_; }
  void setConnection(Connection* connection) { connection_ = connection; }

  // The lines of the text. Editing them closes nothing by itself; parameter values are kept
  // for names that still occur.
  QStringList& sql() { return lines_; }
  const QStringList& sql() const { return lines_; }
  void setSql(const QString& text);  // split at CR LF, CR or LF
  void addLine(const QString& line) { lines_.append(line); }
  void clearSql() { lines_.clear(); }
  // The lines joined by CR LF (no break after the last line).
  QString text() const;

  void setParam(const QString& name, const QVariant& value);  // null QVariant = SQL NULL
  QVariant param(const QString& name) const;
  void clearParams();
  // The distinct parameter names of the current text, upper-cased, in order of first use.
  QStringList paramNames() const;

  // Runs the text and fetches every row into records(); the cursor is on the first row.
  // Throws DbError, also for a parameter of the text that was never set.
  void open();
  // Runs the text for its effect; returns the rows changed (-1 when unknown).
  qint64 execSql();
  void close();  // drops the records
  bool active() const { return active_; }

  RecordSet& records() { return records_; }
  const RecordSet& records() const { return records_; }
  Field field(const QString& name) const { return records_.field(name); }
  bool eof() const { return records_.eof(); }
  bool isEmpty() const { return records_.isEmpty(); }
  void next() { records_.next(); }
  void first() { records_.first(); }

 private:
  QVariantList boundValues(const QStringList& order) const;
  const ParsedSql& parsed() const;

  Connection* connection_;
  QString name_;
  QStringList lines_;
  QMap<QString, QVariant> params_;  // upper-cased names
  RecordSet records_;
  bool active_ = false;
  // The parsed text and the lines it was parsed from.
  mutable QStringList parsedLines_;
  mutable ParsedSql parsed_;
  mutable bool parsedValid_ = false;
};

// Ad-hoc statements on a connection. CriaSQLQry/LimpaSQLQry keep the ERP's pairing; the
// unique_ptr frees the statement on every exit even where LimpaSQLQry is not reached.
using QueryPtr = std::unique_ptr<Query>;
void CriaSQLQry(QueryPtr& qry, Connection& connection);
void LimpaSQLQry(QueryPtr& qry);

}  // namespace pulso::sql
