#pragma once

// Checks of statement texts, fragment by fragment. Trailing blanks of a line carry no
// meaning and are ignored; a fragment that spans lines is written with "\n" between them.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "pass/pos_sql_variant.h"

namespace pulso::pass::test {

inline QString rightTrimmed(QString line) {
  while (!line.isEmpty() && line.back() == u' ') line.chop(1);
  return line;
}

// The lines as the engine would see them, without their padding.
inline QString joined(const QStringList& lines) {
  QStringList trimmed;
  for (const QString& l : lines) trimmed << rightTrimmed(l);
  return trimmed.join(u'\n');
}

// Every fragment occurs, each one after the end of the previous one.
inline ::testing::AssertionResult HasInOrder(const QStringList& lines, const QStringList& fragments) {
  const QString text = joined(lines);
  qsizetype from = 0;
  for (const QString& f : fragments) {
    const qsizetype at = text.indexOf(f, from);
    if (at < 0) {
      const bool elsewhere = text.contains(f);
      return ::testing::AssertionFailure() << "fragment " << (elsewhere ? "out of order" : "missing")
                                           << ":\n  [" << f.toStdString() << "]\nin:\n"
                                           << text.toStdString();
    }
    from = at + f.size();
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult HasFragment(const QStringList& lines, const QString& fragment) {
  return HasInOrder(lines, {fragment});
}

inline ::testing::AssertionResult Lacks(const QStringList& lines, const QString& fragment) {
  const QString text = joined(lines);
  if (!text.contains(fragment, Qt::CaseInsensitive)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "unexpected [" << fragment.toStdString() << "] in:\n"
                                       << text.toStdString();
}

inline PosSqlVariant variant(sql::DbKind posKind, int erpCode = 0, bool newLayout = false,
                             const QString& batchSize = QStringLiteral("100"), int serialLength = 9) {
  PosSqlVariant v;
  v.posKind = posKind;
  v.erpKind = sql::erpKindFromCode(erpCode);
  v.newLayout = newLayout;
  v.batchSize = batchSize;
  v.serialLength = serialLength;
  return v;
}

inline const char* kindName(sql::DbKind posKind) {
  switch (posKind) {
    case kPosSqlServer:
      return "SQL Server";
    case kPosOracle:
      return "Oracle";
    case kPosFirebird:
      return "Firebird";
    default:
      return "other";
  }
}

}  // namespace pulso::pass::test
