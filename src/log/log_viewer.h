#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "log/log_filter.h"
#include "sql/database_kind.h"
#include "sql/record_set.h"

namespace pulso::db {
class ErpDataModule;
}

namespace pulso::log {

class Recorder;

// The occurrence list's statement for an ERP kind (0/1 Firebird, 2 SQL Server, 3 Oracle). The
// chosen day and the operator's text are bound parameters, never part of the text; the
// column is taken only from the grid's own fields and the kind only from 1..4. SQL Server
// joins texts with "+", the others with "||".
struct LogStatement {
  QStringList lines;
  QList<QPair<QString, QVariant>> params;
};
LogStatement buildLogStatement(sql::DbKind erpDbKind, const LogFilter& filter);

// pesquisaLogOnline over the main ERP connection. A failure is recorded (without asking for
// another refresh, so a failing list cannot feed itself) and gives nothing.
class LogViewer {
 public:
  LogViewer(db::ErpDataModule& erp, Recorder& recorder) : erp_(erp), recorder_(recorder) {}

  std::optional<sql::RecordSet> pesquisaLogOnline(const LogFilter& filter);

 private:
  db::ErpDataModule& erp_;
  Recorder& recorder_;
};

}  // namespace pulso::log
