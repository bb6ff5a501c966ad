#pragma once

#include <QString>
#include <QStringList>

namespace pulso::pass {

// POS database kinds (CAMPO_46). Kind 1 is our own: a POS database on Firebird, used by the
// demo and the tests; its statements read the same columns under the same names as the
// SQL Server ones.
enum PosDbKind : int {
  kPosFirebird = 1,
  kPosSqlServer = 2,
  kPosOracle = 3,
};

// ERP kind whose coupon query reads every pending coupon, but only those registered more
// than two minutes ago.
inline constexpr int kErpSqlServer = 2;

// Zanthus versions from this one on carry the SAT/NFC-e document data (ZAN_M43, ZAN_M45,
// tab_nota_header) and the non-fiscal tender lines of functions 1506/1509.
inline constexpr int kZanthusNewLayout = 111390;

// Everything the text of a POS statement depends on.
struct PosSqlVariant {
  int posKind = kPosSqlServer;
  int erpKind = 0;
  bool newLayout = false;
  QString batchSize = QStringLiteral("100");  // couponBatchSize; empty = 100
  int serialLength = 9;                       // FN_SAT_NFCE_NumSerie
};

// Appends the form of a kind-dependent fragment. A POS kind without a form of its own adds
// nothing, as the statements have always done for kinds they do not know.
inline void addForm(QStringList& lines, int posKind, const QString& sqlServer, const QString& oracle,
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
    default:
      break;
  }
}

}  // namespace pulso::pass
