#include "sql/query.h"

#include "sql/connection.h"
#include "sql/db_error.h"

namespace pulso::sql {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

// ':NAME' outside quoted strings ('...'), quoted identifiers ("..."), line comments (-- to
// the end of the line) and block comments (/* */) becomes '?'. "::" and a ':' not followed
// by a name start are kept as they stand. A doubled quote inside a string ('it''s') closes
// and reopens the string, which leaves the scan in the same state.
ParsedSql parseNamedParameters(const QString& sql) {
  enum class State { Code, String, Identifier, LineComment, BlockComment };
  ParsedSql out;
  out.positional.reserve(sql.size());
  State state = State::Code;
  const qsizetype n = sql.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = sql.at(i);
    const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
    switch (state) {
      case State::Code:
        if (c == QLatin1Char('\'')) {
          state = State::String;
        } else if (c == QLatin1Char('"')) {
          state = State::Identifier;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
          state = State::LineComment;
          out.positional += c;
          out.positional += next;
          ++i;
          continue;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
          state = State::BlockComment;
          out.positional += c;
          out.positional += next;
          ++i;
          continue;
        } else if (c == QLatin1Char(':')) {
          if (next == QLatin1Char(':')) {
            out.positional += QLatin1String("::");
            ++i;
            continue;
          }
          if (isNameStart(next)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j))) ++j;
            out.order.append(sql.mid(i + 1, j - i - 1).toUpper());
            out.positional += QLatin1Char('?');
            i = j - 1;
            continue;
          }
        }
        break;
      case State::String:
        if (c == QLatin1Char('\'')) state = State::Code;
        break;
      case State::Identifier:
        if (c == QLatin1Char('"')) state = State::Code;
        break;
      case State::LineComment:
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) state = State::Code;
        break;
      case State::BlockComment:
        if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
          state = State::Code;
          out.positional += c;
          out.positional += next;
          ++i;
          continue;
        }
        break;
    }
    out.positional += c;
  }
  return out;
}

Query::Query(Connection* connection, QString name) : connection_(connection), name_(std::move(name)) {}

// Like the ERP's string lists: a break after the last line does not add an empty line.
void Query::setSql(const QString& text) {
  lines_.clear();
  if (text.isEmpty()) return;
  QString line;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      lines_.append(line);
      line.clear();
      if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
      continue;
    }
    line += c;
  }
  if (!line.isEmpty()) lines_.append(line);
}

QString Query::text() const { return lines_.join(QStringLiteral("\r\n")); }

void Query::setParam(const QString& name, const QVariant& value) { params_.insert(name.toUpper(), value); }

QVariant Query::param(const QString& name) const { return params_.value(name.toUpper()); }

void Query::clearParams() { params_.clear(); }

QStringList Query::paramNames() const {
  QStringList names;
  for (const QString& n : parseNamedParameters(text()).order) {
    if (!names.contains(n)) names.append(n);
  }
  return names;
}

QVariantList Query::boundValues(const QStringList& order) const {
  QVariantList values;
  values.reserve(order.size());
  for (const QString& name : order) {
    const auto it = params_.constFind(name);
    if (it == params_.constEnd()) throw DbError(QStringLiteral("Parameter '%1' has no value").arg(name));
    values.append(*it);
  }
  return values;
}

void Query::open() {
  close();
  if (!connection_) throw DbError(QStringLiteral("Query '%1' has no connection").arg(name_));
  const ParsedSql parsed = parseNamedParameters(text());
  const QVariantList values = boundValues(parsed.order);
  const ResultData data = connection_->execute(parsed.positional, values);
  active_ = true;
  records_.assign(data.columns, data.rows);
}

qint64 Query::execSql() {
  if (!connection_) throw DbError(QStringLiteral("Query '%1' has no connection").arg(name_));
  const ParsedSql parsed = parseNamedParameters(text());
  const QVariantList values = boundValues(parsed.order);
  return connection_->execute(parsed.positional, values).rowsAffected;
}

void Query::close() {
  active_ = false;
  records_.clear();
}

void CriaSQLQry(QueryPtr& qry, Connection& connection) { qry = std::make_unique<Query>(&connection); }

void LimpaSQLQry(QueryPtr& qry) { qry.reset(); }

}  // namespace pulso::sql
