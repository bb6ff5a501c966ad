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
// and reopens the string, which leaves the scan in the same state. Everything but the
// parameters is copied in runs, not character by character: statements are long and many.
ParsedSql parseNamedParameters(const QString& sql) {
  enum class State { Code, String, Identifier, LineComment, BlockComment };
  ParsedSql out;
  out.positional.reserve(sql.size());
  State state = State::Code;
  const qsizetype n = sql.size();
  const QChar* text = sql.constData();
  qsizetype copied = 0;  // sql[copied, i) still to be copied
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    const QChar next = i + 1 < n ? text[i + 1] : QChar();
    switch (state) {
      case State::Code:
        if (c == QLatin1Char('\'')) {
          state = State::String;
        } else if (c == QLatin1Char('"')) {
          state = State::Identifier;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
          state = State::LineComment;
          ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
          state = State::BlockComment;
          ++i;
        } else if (c == QLatin1Char(':')) {
          if (next == QLatin1Char(':')) {
            ++i;
          } else if (isNameStart(next)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j])) ++j;
            out.positional.append(text + copied, i - copied);
            out.positional += QLatin1Char('?');
            out.order.append(QStringView(text + i + 1, j - i - 1).toString().toUpper());
            copied = j;
            i = j - 1;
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
          ++i;
        }
        break;
    }
  }
  out.positional.append(text + copied, n - copied);
  return out;
}

Query::Query(Connection* connection, QString name) : connection_(connection), name_(std::move(name)) {}

// Like the ERP's string lists: a break after the last line does not add an empty line.
void Query::setSql(const QString& text) {
  lines_.clear();
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
    lines_.append(text.mid(start, i - start));
    if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < n) lines_.append(text.mid(start));
}

QString Query::text() const { return lines_.join(QStringLiteral("\r\n")); }

void Query::setParam(const QString& name, const QVariant& value) { params_.insert(name.toUpper(), value); }

QVariant Query::param(const QString& name) const { return params_.value(name.toUpper()); }

void Query::clearParams() { params_.clear(); }

// The parsed text is kept with the lines it came from: a statement opened again and again
// (the detail record sets, once per coupon) is parsed once. Lines left untouched share their
// data with the kept copy, so the check is a pointer comparison; edited ones are compared.
const ParsedSql& Query::parsed() const {
  if (!parsedValid_ || parsedLines_ != lines_) {
    parsed_ = parseNamedParameters(text());
    parsedLines_ = lines_;
    parsedValid_ = true;
  }
  return parsed_;
}

QStringList Query::paramNames() const {
  QStringList names;
  for (const QString& n : parsed().order) {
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
  const ParsedSql& p = parsed();
  const QVariantList values = boundValues(p.order);
  const ResultData data = connection_->execute(p.positional, values);
  active_ = true;
  records_.assign(data.columns, data.rows);
}

qint64 Query::execSql() {
  if (!connection_) throw DbError(QStringLiteral("Query '%1' has no connection").arg(name_));
  const ParsedSql& p = parsed();
  const QVariantList values = boundValues(p.order);
  return connection_->execute(p.positional, values).rowsAffected;
}

void Query::close() {
  active_ = false;
  records_.clear();
}

void CriaSQLQry(QueryPtr& qry, Connection& connection) { qry = std::make_unique<Query>(&connection); }

void LimpaSQLQry(QueryPtr& qry) { qry.reset(); }

}  // namespace pulso::sql
