/*
 * Pins parseNamedParameters, which turns each :NAME marker into ? and records the names in upper
 * case in order of use, repeats included. Markers inside string literals, quoted identifiers, line
 * comments and block comments stay as they are. A colon starts a name only when a letter or
 * underscore follows it, and a string left open hides everything after it. A second test shows
 * Query::paramNames keeping only the first use of each name.
 */
#include <gtest/gtest.h>

#include "sql/query.h"

namespace pulso::sql {
namespace {

// label names the row in the trace. order has one entry per marker found, in text order.
struct ParamCase {
  const char* label;
  const char* sql;
  const char* positional;
  QStringList order;
};

const ParamCase kParamCases[] = {
    {"plain", "SELECT * FROM T WHERE A = :A", "SELECT * FROM T WHERE A = ?", {"A"}},
    {"names upper-cased",
     "WHERE COD_LOJA = :pLoja AND D = :dta_1",
     "WHERE COD_LOJA = ? AND D = ?",
     {"PLOJA", "DTA_1"}},
    {"repeats kept in order", "VALUES (:A, :B, :a, :B)", "VALUES (?, ?, ?, ?)", {"A", "B", "A", "B"}},
    {"name may start with underscore", "X = :_P1", "X = ?", {"_P1"}},
    {"digit cannot start a name", "X = :1 AND Y = :Y", "X = :1 AND Y = ?", {"Y"}},
    {"name ends at first other char", "(:A,:B)||:C;", "(?,?)||?;", {"A", "B", "C"}},
    {"at end of text", "X=:END_", "X=?", {"END_"}},
    {"inside a string", "SELECT ':A', X FROM T WHERE B = :B", "SELECT ':A', X FROM T WHERE B = ?", {"B"}},
    {"doubled quote stays in string",
     "WHERE A = 'it''s :X' AND B = :B",
     "WHERE A = 'it''s :X' AND B = ?",
     {"B"}},
    {"quoted identifier", "SELECT \"A:B\" FROM T WHERE C = :C", "SELECT \"A:B\" FROM T WHERE C = ?", {"C"}},
    {"line comment",
     "SELECT 1 -- :A here\r\nFROM T WHERE B = :B",
     "SELECT 1 -- :A here\r\nFROM T WHERE B = ?",
     {"B"}},
    {"line comment ended by bare LF", "-- x :A\n:B", "-- x :A\n?", {"B"}},
    {"block comment", "SELECT /* :A\r\n:B */ :C FROM T", "SELECT /* :A\r\n:B */ ? FROM T", {"C"}},
    {"a single dash is not a comment", "X = 5-:A", "X = 5-?", {"A"}},
    {"double colon kept", "SELECT X::INTEGER, :A", "SELECT X::INTEGER, ?", {"A"}},
    {"colon before blank kept", "X = : A", "X = : A", {}},
    {"lone colon at end", "X :", "X :", {}},
    {"oracle block", "BEGIN STP_X(:A, :pData); END;", "BEGIN STP_X(?, ?); END;", {"A", "PDATA"}},
    {"no parameters", "DELETE FROM T", "DELETE FROM T", {}},
    {"string left open hides the rest", "X = 'abc :A", "X = 'abc :A", {}},
};

TEST(NamedParameters, TableOfCases) {
  for (const ParamCase& c : kParamCases) {
    SCOPED_TRACE(c.label);
    const ParsedSql p = parseNamedParameters(QString::fromUtf8(c.sql));
    EXPECT_EQ(p.positional, QString::fromUtf8(c.positional));
    EXPECT_EQ(p.order, c.order);
  }
}

// :b and :B are one name, so the markers B, A, B give B then A. :Z sits after -- and is not a
// marker.
TEST(NamedParameters, QueryListsDistinctNamesInOrderOfFirstUse) {
  Query q;
  q.setSql(QStringLiteral("SELECT * FROM T WHERE A = :b AND B = :A\r\nAND C = :B -- :Z"));
  EXPECT_EQ(q.paramNames(), (QStringList{"B", "A"}));
}

}  // namespace
}  // namespace pulso::sql
