/*
 * Breaks an isql-style Firebird script into statements and runs them on a Backend. splitSqlScript
 * scans character by character, ignores terminators inside comments and quotes, and handles SET
 * TERM itself. runSqlScript then drops isql-only commands and turns COMMIT and ROLLBACK into calls
 * on the backend. It opens a transaction before any statement that needs one and commits after
 * DDL. An engine error rolls back the open work and is rethrown with the statement's first line in
 * front.
 */
#include "sql/sql_script.h"

#include <QRegularExpression>

#include "sql/db_error.h"

namespace pulso::sql {
namespace {

const QRegularExpression& setTermPattern() {
  // Matches a finished statement, which no longer holds its terminator. "SET TERM ^ ;" ends at ';'
  // and leaves "SET TERM ^", whose capture "^" becomes the new terminator.
  static const QRegularExpression pattern(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// isql's client-side commands: they mean nothing to the engine.
const QRegularExpression& isqlCommandPattern() {
  static const QRegularExpression pattern(
      QStringLiteral("^(SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|LIST|BAIL|HEADING|WARNINGS|WNG|STATS|PLAN|"
                     "PLANONLY|COUNT|TIME|BLOBDISPLAY|BLOB|ROWCOUNT|SQLDA_DISPLAY|EXEC_PATH_DISPLAY)\\b|"
                     "SHOW\\s|INPUT\\s|OUTPUT\\b|CONNECT\\s|CREATE\\s+DATABASE\\s)"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

const QRegularExpression& ddlPattern() {
  // Statements that start with these words are committed as soon as they run.
  static const QRegularExpression pattern(
      QStringLiteral("^(CREATE|ALTER|DROP|RECREATE|DECLARE|COMMENT|GRANT|REVOKE|SET\\s+GENERATOR|"
                     "SET\\s+STATISTICS)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// The first line, trimmed, labels a statement in the log and in error messages.
QString firstLine(const QString& statement) { return statement.section(u'\n', 0, 0).trimmed(); }

}  // namespace

QStringList splitSqlScript(const QString& script) {
  QStringList statements;
  QString terminator = QStringLiteral(";");
  QString current;
  bool significant = false;  // current holds something besides blanks and comments
  const qsizetype n = script.size();

  auto finish = [&]() {
    // A statement made only of blanks and comments is discarded. A SET TERM statement updates the
    // terminator instead of being returned.
    const QString statement = current.trimmed();
    current.clear();
    const bool hadContent = significant;
    significant = false;
    if (!hadContent || statement.isEmpty()) return;
    const auto term = setTermPattern().match(statement);
    if (term.hasMatch()) {
      terminator = term.captured(1);
      return;
    }
    statements << statement;
  };

  qsizetype i = 0;
  while (i < n) {
    const QChar c = script[i];
    if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
      const qsizetype end = script.indexOf(u'\n', i);
      const qsizetype stop = end < 0 ? n : end;
      // A comment is kept inside a statement that has begun, but dropped while only leading blanks
      // and comments have been read.
      if (significant) current += script.mid(i, stop - i);
      i = stop;
      continue;
    }
    if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
      const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
      const qsizetype stop = end < 0 ? n : end + 2;
      if (significant) current += script.mid(i, stop - i);
      i = stop;
      continue;
    }
    if (c == u'\'' || c == u'"') {
      // A doubled quote inside the string is part of it; the scan simply closes and reopens.
      const qsizetype end = script.indexOf(c, i + 1);
      // An unclosed quote, like an unclosed block comment, runs to the end of the script.
      const qsizetype stop = end < 0 ? n : end + 1;
      current += script.mid(i, stop - i);
      significant = true;
      i = stop;
      continue;
    }
    // Compared case-insensitively, so a word terminator matches in any case. Near the end of the
    // script mid() returns a shorter text, which never matches.
    if (script.mid(i, terminator.size()).compare(terminator, Qt::CaseInsensitive) == 0) {
      i += terminator.size();  // before finish(), which may change the terminator
      finish();
      continue;
    }
    if (!significant && c.isSpace()) {
      ++i;
      continue;
    }
    significant = true;
    current += c;
    ++i;
  }
  finish();
  return statements;
}

void runSqlScript(Backend& backend, const QString& script, LogSink log) {
  static const QRegularExpression commitPattern(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                                QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression rollbackPattern(QStringLiteral("^ROLLBACK(\\s+WORK)?$"),
                                                  QRegularExpression::CaseInsensitiveOption);
  for (const QString& statement : splitSqlScript(script)) {
    if (isqlCommandPattern().match(statement).hasMatch()) continue;
    if (commitPattern.match(statement).hasMatch()) {
      // A COMMIT or ROLLBACK with no open transaction is skipped rather than sent to the engine.
      if (backend.inTransaction()) backend.commit();
      continue;
    }
    if (rollbackPattern.match(statement).hasMatch()) {
      if (backend.inTransaction()) backend.rollback();
      continue;
    }
    if (log) log(firstLine(statement));
    try {
      // A transaction is opened lazily, so statements after a commit start a new one.
      if (!backend.inTransaction()) backend.begin();
      backend.execute(statement, {});
      if (ddlPattern().match(statement).hasMatch() && backend.inTransaction()) backend.commit();
    } catch (const DbError& e) {
      // The rollback is skipped when the connection is no longer open.
      if (backend.isOpen() && backend.inTransaction()) {
        try {
          backend.rollback();
        } catch (const DbError&) {
          // The statement's own failure is the one worth reporting.
        }
      }
      // The kind and SQL code of the engine error are kept, so callers can still tell errors
      // apart.
      throw DbError(firstLine(statement) + QStringLiteral("\r\n") + e.message(), e.kind(), e.sqlCode());
    }
  }
  // Work left open by the last statements that were not DDL is committed here.
  if (backend.inTransaction()) backend.commit();
}

}  // namespace pulso::sql
