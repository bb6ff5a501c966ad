/*
 * Remembers the results of read-only statements on tables the caller declares fixed, between
 * begin() and end(). tokens() reduces a statement to upper-cased words and marks, and tablesOf()
 * reads from them the tables it reads and writes and whether it is volatile. kindOf() turns that
 * into a kind, cached per exact text. The caller asks find() before running a statement and
 * reports the outcome to ran() afterwards, which stores a look-up's answer or drops every answer
 * when a fixed table may have been written.
 */
#include "sql/lookup_cache.h"

#include <QDateTime>

namespace pulso::sql {

namespace {

// Caps both the answers and the statement kinds; reaching it drops the whole hash rather than one
// entry.
constexpr qsizetype kMostAnswers = 4096;

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The words and marks of a statement, strings and comments left out (a string that names the
// clock is reported as the word NOW).
QStringList tokens(const QString& sql) {
  QStringList out;
  const qsizetype n = sql.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = sql.at(i);
    const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
    if (c.isSpace()) {
      ++i;
    } else if (c == u'-' && next == u'-') {
      while (i < n && sql.at(i) != u'\n' && sql.at(i) != u'\r') ++i;
    } else if (c == u'/' && next == u'*') {
      // An unclosed block comment swallows the rest of the text.
      const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else if (c == u'\'') {
      const qsizetype end = sql.indexOf(u'\'', i + 1);
      // Strings yield no token of their own; ' today ' trims and upper-cases to TODAY and so is
      // reported as NOW, which makes the statement volatile.
      const QString text = sql.mid(i + 1, (end < 0 ? n : end) - i - 1).trimmed().toUpper();
      if (text == u"NOW" || text == u"TODAY" || text == u"TOMORROW" || text == u"YESTERDAY")
        out << QStringLiteral("NOW");
      i = end < 0 ? n : end + 1;
    } else if (c == u'"') {
      const qsizetype end = sql.indexOf(u'"', i + 1);
      // A quoted identifier becomes a plain upper-cased word, so "Banks" matches a fixed table
      // given as banks.
      out << sql.mid(i + 1, (end < 0 ? n : end) - i - 1).toUpper();
      i = end < 0 ? n : end + 1;
    } else if (isWordStart(c)) {
      qsizetype j = i + 1;
      while (j < n && isWordChar(sql.at(j))) ++j;
      out << sql.mid(i, j - i).toUpper();
      i = j;
    } else {
      // Every other character, such as '.', ',' or '(', is a one-character token, which tableAt
      // and the FROM-list loop test for.
      out << QString(c);
      ++i;
    }
  }
  return out;
}

const QSet<QString>& volatileWords() {
  static const QSet<QString> words{
      QStringLiteral("CURRENT_DATE"), QStringLiteral("CURRENT_TIME"),   QStringLiteral("CURRENT_TIMESTAMP"),
      QStringLiteral("LOCALTIME"),    QStringLiteral("LOCALTIMESTAMP"), QStringLiteral("NOW"),
      QStringLiteral("GEN_ID"),       QStringLiteral("NEXT"),           QStringLiteral("GEN_UUID"),
      QStringLiteral("GETDATE"),      QStringLiteral("SYSDATE"),        QStringLiteral("SYSTIMESTAMP"),
      QStringLiteral("NEWID"),        QStringLiteral("RAND"),           QStringLiteral("RANDOM")};
  return words;
}

// Words after which a FROM list goes on with another clause, not with an alias.
const QSet<QString>& clauseWords() {
  static const QSet<QString> words{
      QStringLiteral("WHERE"), QStringLiteral("JOIN"),  QStringLiteral("INNER"), QStringLiteral("LEFT"),
      QStringLiteral("RIGHT"), QStringLiteral("FULL"),  QStringLiteral("OUTER"), QStringLiteral("CROSS"),
      QStringLiteral("ON"),    QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("HAVING"),
      QStringLiteral("UNION"), QStringLiteral("PLAN"),  QStringLiteral("ROWS"),  QStringLiteral("FOR"),
      QStringLiteral("WITH"),  QStringLiteral("AS"),    QStringLiteral("SET"),   QStringLiteral("VALUES")};
  return words;
}

bool isName(const QString& token) {
  // A one-character token is a name only if it is a letter or '_', so marks like ',' or '(' never
  // are.
  return !token.isEmpty() && (isWordStart(token.at(0)) || token.size() > 1);
}

}  // namespace

StatementTables tablesOf(const QString& sql) {
  StatementTables t;
  const QStringList w = tokens(sql);
  if (w.isEmpty()) return t;
  // Only a statement whose first word is SELECT can be a look-up; one starting with WITH is not.
  t.query = w.first() == u"SELECT";
  // Reads a table name at w[i] (qualified names keep their last part); returns the index after
  // it, or i when there is none.
  const auto tableAt = [&](qsizetype i, QStringList& into) -> qsizetype {
    if (i >= w.size() || !isName(w.at(i)) || w.at(i) == u"(") return i;
    QString name = w.at(i++);
    // "S.T" arrives as the tokens S, '.' and T, and only T is kept.
    while (i + 1 < w.size() && w.at(i) == u"." && isName(w.at(i + 1))) {
      name = w.at(i + 1);
      i += 2;
    }
    into << name;
    // A read name followed by '(' is taken as a selectable procedure, whose output may differ on
    // each call.
    if (&into == &t.read && i < w.size() && w.at(i) == u"(") t.volatile_ = true;  // a procedure
    return i;
  };
  for (qsizetype i = 0; i < w.size(); ++i) {
    const QString& word = w.at(i);
    if (volatileWords().contains(word)) t.volatile_ = true;
    if (word == u"FOR" && i + 1 < w.size() && w.at(i + 1) == u"UPDATE") t.query = false;
    if (word == u"WITH" && i + 1 < w.size() && w.at(i + 1) == u"LOCK") t.query = false;
    if (word == u"INTO" || (word == u"UPDATE" && i == 0) ||
        (word == u"FROM" && i > 0 && w.at(i - 1) == u"DELETE")) {
      // Minus one because the loop increments i; written tables are not followed by alias or list
      // handling.
      i = tableAt(i + 1, t.written) - 1;
      continue;
    }
    if (word == u"FROM" || word == u"JOIN") {
      qsizetype j = tableAt(i + 1, t.read);
      // A FROM list: "A a, B b".
      while (word == u"FROM" && j > i + 1) {
        // For "FROM A a, B b WHERE" the alias a is skipped, ',' leads to B, b is skipped, and
        // WHERE is a clause word, so the loop stops there.
        if (j < w.size() && isName(w.at(j)) && !clauseWords().contains(w.at(j))) ++j;  // alias
        if (j < w.size() && w.at(j) == u"AS" && j + 1 < w.size()) j += 2;
        if (j >= w.size() || w.at(j) != u",") break;
        const qsizetype k = tableAt(j + 1, t.read);
        if (k == j + 1) break;
        j = k;
      }
      // When no table followed, j is i + 1 and i stays where it was.
      i = std::max(i, j - 1);
    }
  }
  return t;
}

void LookupCache::begin(const QStringList& fixedTables) {
  fixed_.clear();
  // Upper-cased to match the tokens.
  for (const QString& table : fixedTables) fixed_.insert(table.toUpper());
  answers_.clear();
  active_ = true;
}

void LookupCache::end() {
  active_ = false;
  answers_.clear();
}

LookupCache::Kind LookupCache::kindOf(const QString& sql) {
  if (const auto it = kinds_.constFind(sql); it != kinds_.constEnd()) return *it;
  const StatementTables t = tablesOf(sql);
  Kind kind = Kind::Other;
  if (t.query) {
    // A look-up must read at least one table, every table it reads must be fixed, and it must not
    // be volatile.
    bool fixed = !t.volatile_ && !t.read.isEmpty();
    for (const QString& table : t.read) fixed = fixed && fixed_.contains(table);
    kind = fixed ? Kind::Lookup : Kind::Other;
  } else {
    // A statement that names no table it writes (a procedure, a block, DDL) may write any.
    bool writesFixed = t.written.isEmpty();
    for (const QString& table : t.written) writesFixed = writesFixed || fixed_.contains(table);
    kind = writesFixed ? Kind::WritesFixed : Kind::Other;
  }
  if (kinds_.size() > kMostAnswers) kinds_.clear();
  kinds_.insert(sql, kind);
  return kind;
}

QString LookupCache::keyOf(const QString& sql, const QVariantList& params) {
  QString key = sql;
  for (const QVariant& v : params) {
    // The separator and the type id keep parameters apart, so the integer 1 and the string "1"
    // give different keys.
    key += QChar(0x1e);
    key += QString::number(v.typeId());
    key += u':';
    if (v.isNull()) {
      key += u'N';
      continue;
    }
    switch (v.typeId()) {
      case QMetaType::QDateTime:
        // Milliseconds are kept so times that differ only below a second do not share a key.
        key += v.toDateTime().toString(Qt::ISODateWithMs);
        break;
      case QMetaType::QTime:
        key += v.toTime().toString(Qt::ISODateWithMs);
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        // Seventeen significant digits tell any two distinct doubles apart.
        key += QString::number(v.toDouble(), 'g', 17);
        break;
      case QMetaType::QByteArray:
        key += QString::fromLatin1(v.toByteArray().toHex());
        break;
      default:
        key += v.toString();
        break;
    }
  }
  return key;
}

std::optional<ResultData> LookupCache::find(const QString& sql, const QVariantList& params) {
  if (!active_ || kindOf(sql) != Kind::Lookup) return std::nullopt;
  const auto it = answers_.constFind(keyOf(sql, params));
  if (it == answers_.constEnd()) return std::nullopt;
  // Not reset by begin(), so the count runs across passes.
  ++hits_;
  return *it;
}

void LookupCache::ran(const QString& sql, const QVariantList& params, const ResultData& result) {
  if (!active_) return;
  switch (kindOf(sql)) {
    case Kind::Lookup:
      if (answers_.size() >= kMostAnswers) answers_.clear();
      answers_.insert(keyOf(sql, params), result);
      break;
    case Kind::WritesFixed:
      // Drops the answers for every fixed table, not only the one written.
      answers_.clear();
      break;
    case Kind::Other:
      break;
  }
}

}  // namespace pulso::sql
