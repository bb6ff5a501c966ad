#include "sql/dialect.h"

#include "sql/query.h"

namespace pulso::sql {

// The rewriting is deliberately literal: callers write their Firebird texts knowing exactly
// what comes out for each kind (see the table in the tests), quirks included.
//
// The original works on an 8-bit copy of the text. Here the text stays UTF-16 and the
// case-insensitive searches run on a copy in which only ASCII letters are upper-cased, so
// every position is the same in both and the result equals the 8-bit one for every
// Latin-1 text, while characters beyond Latin-1 (in literals) are not turned into '?'.
//
// n = length - 1 bounds each loop; a loop runs at most n + 1 times and every repetition
// rewrites at most one occurrence, so every occurrence present in the text is handled.

namespace {

QString asciiUpper(const QString& s) {
  QString u = s;
  for (QChar& c : u) {
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  }
  return u;
}

qsizetype find(const QString& text, QLatin1StringView what) { return asciiUpper(text).indexOf(what); }

bool contains(const QString& text, QLatin1StringView what) { return find(text, what) >= 0; }

// Replaces the first occurrence; false when there was none.
bool replaceFirst(QString& text, QLatin1StringView what, QLatin1StringView by) {
  const qsizetype at = find(text, what);
  if (at < 0) return false;
  text.replace(at, what.size(), by);
  return true;
}

void replaceAll(QString& text, QLatin1StringView what, QLatin1StringView by, qsizetype n) {
  for (qsizetype i = 0; i <= n; ++i) {
    if (!replaceFirst(text, what, by)) break;
  }
}

// Blanks and control characters (everything up to the space) off both ends.
QString trimControl(const QString& s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s.at(b).unicode() <= 0x20) ++b;
  while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
  return s.mid(b, e - b);
}

void sqlServer(QString& text, qsizetype n) {
  if (asciiUpper(text.left(5)) == QLatin1String("SELEC")) return;
  for (qsizetype i = 0; i <= n; ++i) {
    bool changed = replaceFirst(text, QLatin1String("EXECUTE PROCEDURE"), QLatin1String("EXEC "));
    changed |= replaceFirst(text, QLatin1String("("), QLatin1String(" "));
    changed |= replaceFirst(text, QLatin1String(")"), QLatin1String(""));
    if (!changed) break;
  }
}

void oracle(QString& text, qsizetype n) {
  if (contains(text, QLatin1String("EXECU"))) {
    replaceAll(text, QLatin1String("EXECUTE PROCEDURE"), QLatin1String("BEGIN "), n);
    if (!text.endsWith(QLatin1Char(';'))) text += QLatin1Char(';');
    text += QLatin1String(" END;");
  }
  if (contains(text, QLatin1String("FROM STP"))) {
    replaceAll(text, QLatin1String("FROM STP"), QLatin1String("FROM TABLE(STP"), n);
  }
  if (contains(text, QLatin1String("FROM TABLE(STP"))) {
    if (contains(text, QLatin1String("GROUP BY"))) {
      if (!contains(text, QLatin1String(")GROUP BY")))
        text.insert(find(text, QLatin1String("GROUP BY")), QLatin1Char(')'));
    } else if (contains(text, QLatin1String("ORDER BY"))) {
      if (!contains(text, QLatin1String(")ORDER BY")))
        text.insert(find(text, QLatin1String("ORDER BY")), QLatin1Char(')'));
    } else {
      text = trimControl(text);
      for (int i = 0; i < 2 && !text.endsWith(QLatin1String("))")); ++i) text += QLatin1Char(')');
    }
  }
}

}  // namespace

QString AdaptaSQLText(const QString& text, DbKind erpDbKind) {
  QString out = text;
  const qsizetype n = out.size() - 1;
  switch (erpDbKind) {
    case DbKind::Firebird:
      out.remove(QStringLiteral("\r\n"));
      break;
    case DbKind::SqlServer:
      sqlServer(out, n);
      break;
    case DbKind::Oracle:
      oracle(out, n);
      break;
    case DbKind::None:
      break;
  }
  return out;
}

void AdaptaSQLQry(Query& qry, DbKind erpDbKind) { qry.setSql(AdaptaSQLText(qry.text(), erpDbKind)); }

}  // namespace pulso::sql
