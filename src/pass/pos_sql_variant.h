#pragma once

#include <QString>
#include <QStringList>

#include "sql/database_kind.h"

namespace pulso::pass {

// POS database kinds. A Firebird POS is our own: used by the demo and the tests, its
// statements read the same columns under the same names as the SQL Server ones.
inline constexpr sql::DbKind kPosFirebird = sql::DbKind::Firebird;
inline constexpr sql::DbKind kPosSqlServer = sql::DbKind::SqlServer;
inline constexpr sql::DbKind kPosOracle = sql::DbKind::Oracle;

// ERP kind whose coupon query reads every pending coupon, but only those registered more
// than two minutes ago.
inline constexpr sql::DbKind kErpSqlServer = sql::DbKind::SqlServer;

// Zanthus versions from this one on carry the SAT/NFC-e document data (ZAN_M43, ZAN_M45,
// tab_nota_header) and the non-fiscal tender lines of functions 1506/1509.
inline constexpr int kZanthusNewLayout = 111390;

// Everything the text of a POS statement depends on.
struct PosSqlVariant {
  sql::DbKind posKind = kPosSqlServer;
  sql::DbKind erpKind = sql::DbKind::Firebird;
  bool newLayout = false;
  QString batchSize = QStringLiteral("100");  // couponBatchSize; empty = 100
  int serialLength = 9;                       // FN_SAT_NFCE_NumSerie
};

// Appends the form of a kind-dependent fragment. A POS kind without a form of its own adds
// nothing, as the statements have always done for kinds they do not know.
inline void addForm(QStringList& lines, sql::DbKind posKind, const QString& sqlServer, const QString& oracle,
                    const QString& firebird) {
  switch (posKind) {
    case kPosSqlServer:
      lines << sqlServer;
      break;
    case kPosOracle:
      lines << oracle;
      break;
    case kPosFirebird:
      lines << firebird;
      break;
    case sql::DbKind::None:
      break;
  }
}

}  // namespace pulso::pass
