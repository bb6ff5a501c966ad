#pragma once

// A service whose ERP and POS sessions are recording fakes of a chosen kind, for the statement
// texts a routine sends to a SQL Server or Oracle database (none exists here). Each session
// answers the reads it is scripted for, by a fragment of the text, and records everything it
// receives: the text as the engine gets it (named parameters turned into '?') and the values.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

#include "app/service.h"
#include "sql/backend.h"
#include "sql/db_error.h"
#include "sql/query.h"
#include "support/recording_operator_ui.h"

namespace pulso::posting::test {

// The answer to every statement whose text contains `fragment` (the first rule that matches).
// Without columns the statement has no result set and changed `rowsAffected` rows.
struct Answer {
  QString fragment;
  QStringList columns;
  QList<QVariantList> rows;
  qint64 rowsAffected = 1;
};

struct Session {
  struct Statement {
    QString sql;
    QVariantList params;
  };
  QList<Statement> statements;
  QStringList calls;  // begin, execute, commit, rollback
  QList<Answer> answers;
  QStringList unanswered;       // reads no rule answered (each one failed in the routine)
  bool upperCaseNames = false;  // Oracle reports unquoted column names in capitals
  bool inTransaction = false;
  bool open = false;

  QStringList texts() const {
    QStringList t;
    for (const Statement& s : statements) t << s.sql;
    return t;
  }
  // The values bound to the first statement with exactly this text.
  QVariantList paramsOf(const QString& sql) const {
    for (const Statement& s : statements) {
      if (s.sql == sql) return s.params;
    }
    return {};
  }
  void clear() {
    statements.clear();
    calls.clear();
    unanswered.clear();
  }
};

class ScriptedBackend final : public sql::Backend {
 public:
  explicit ScriptedBackend(std::shared_ptr<Session> s) : s_(std::move(s)) {}
  void open() override { s_->open = true; }
  void close() noexcept override { s_->open = false; }
  bool isOpen() const override { return s_->open; }
  bool inTransaction() const override { return s_->inTransaction; }
  void begin() override {
    s_->calls << QStringLiteral("begin");
    s_->inTransaction = true;
  }
  void commit() override {
    s_->calls << QStringLiteral("commit");
    s_->inTransaction = false;
  }
  void rollback() override {
    s_->calls << QStringLiteral("rollback");
    s_->inTransaction = false;
  }
  sql::ResultData execute(const QString& sql, const QVariantList& params) override {
    s_->calls << QStringLiteral("execute");
    s_->statements.append({sql, params});
    sql::ResultData r;
    for (const Answer& a : s_->answers) {
      if (!sql.contains(a.fragment)) continue;
      if (a.columns.isEmpty()) {
        r.rowsAffected = a.rowsAffected;
      } else {
        r.hasResultSet = true;
        r.columns = a.columns;
        if (s_->upperCaseNames) {
          for (QString& c : r.columns) c = c.toUpper();
        }
        r.rows = a.rows;
      }
      return r;
    }
    // A read nobody scripted would answer with made-up columns: the test must say what it reads.
    if (sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive)) {
      s_->unanswered << sql;
      throw sql::DbError(QStringLiteral("no answer scripted for: ") + sql);
    }
    r.rowsAffected = 1;
    return r;
  }
  QString describe() const override { return QStringLiteral("recording"); }

 private:
  std::shared_ptr<Session> s_;
};

// The ERP's row of a store, read when the current entry of the POS store list moves.
inline Answer lojaDoErp(int loja) {
  return {QStringLiteral("TAB_LOJA.NUM_VER_BD_R FROM TAB_LOJA"),
          {QStringLiteral("COD_LOJA"), QStringLiteral("NUM_CGC"), QStringLiteral("DES_LOJA"),
           QStringLiteral("DES_FANTASIA"), QStringLiteral("NUM_VER_BD_R")},
          {{loja, QStringLiteral("12345678000190"), QStringLiteral("LOJA"), QStringLiteral("LOJA"),
            QStringLiteral("5.8.15")}}};
}

// A statement as the engine receives it.
inline QString positional(const QString& named) { return sql::parseNamedParameters(named).positional; }

// Every expected text was received, whole, in this order (other statements may come between).
inline ::testing::AssertionResult ReceivedInOrder(const Session& session, const QStringList& namedTexts) {
  const QStringList received = session.texts();
  qsizetype from = 0;
  for (const QString& named : namedTexts) {
    const QString expected = positional(named);
    const qsizetype at = received.indexOf(expected, from);
    if (at < 0) {
      return ::testing::AssertionFailure() << (received.contains(expected) ? "out of order" : "not received")
                                           << ":\n  [" << expected.toStdString() << "]\nreceived:\n  "
                                           << received.join(QStringLiteral("\n  ")).toStdString();
    }
    from = at + 1;
  }
  return ::testing::AssertionSuccess();
}

// A service with both sessions recording; the kinds are the ERP's and the POS's.
class RecordingDatabases {
 public:
  RecordingDatabases(sql::DbKind erpKind, sql::DbKind posKind) {
    service = std::make_unique<app::Service>(dir.path() + QLatin1Char('/'), quint16(0), ui);
    service->erp.connectThrough(
        [s = erp](sql::DbKind, const sql::ConnectionParams&, const std::function<void(const QString&)>&) {
          return std::make_unique<ScriptedBackend>(s);
        },
        erpKind == sql::DbKind::Oracle ? sql::DbKind::Oracle : sql::DbKind::SqlServer);
    service->erp.erpDbKind = erpKind;
    erp->upperCaseNames = erpKind == sql::DbKind::Oracle;
    service->pos.connectThrough(
        [s = pos](sql::DbKind, const sql::ConnectionParams&, const std::function<void(const QString&)>&) {
          return std::make_unique<ScriptedBackend>(s);
        },
        posKind == sql::DbKind::Oracle ? sql::DbKind::Oracle : sql::DbKind::SqlServer);
    service->pos.posDbKind = posKind;
    pos->upperCaseNames = posKind == sql::DbKind::Oracle;
  }
  pass::PassContext& ctx() { return service->saleRoad.ctx; }

  std::shared_ptr<Session> erp = std::make_shared<Session>();
  std::shared_ptr<Session> pos = std::make_shared<Session>();
  QTemporaryDir dir;
  pulso::test::RecordingOperatorUi ui;
  std::unique_ptr<app::Service> service;
};

}  // namespace pulso::posting::test
