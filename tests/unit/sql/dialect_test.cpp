/*
 * Pins how AdaptaSQLText rewrites one statement text for the target database, and how AdaptaSQLQry
 * applies that rewrite to a query's line list. Rows give the kind as a numeric code, which
 * erpKindFromCode turns into a DbKind, so that mapping is exercised too. Codes 0 and 1 take the
 * Firebird path, 2 SQL Server and 3 Oracle, while 4 and -1 leave the text unchanged. The Oracle
 * rows show that a text already rewritten is left as it is.
 */
#include "sql/dialect.h"

#include <gtest/gtest.h>

#include "sql/query.h"

namespace pulso::sql {
namespace {

// kind is the raw code handed to erpKindFromCode, not a DbKind, so codes outside the enum such as
// -1 can be listed.
struct AdaptaCase {
  int kind;
  const char* input;
  const char* expected;
};

// Every expected text is exactly what the ERP's callers get, quirks included.
const AdaptaCase kAdaptaCases[] = {
    // Firebird: CR LF pairs vanish, nothing takes their place.
    {0, "SELECT A\r\nFROM T", "SELECT AFROM T"},
    {1, "SELECT A \r\nFROM T\r\nWHERE B = :B", "SELECT A FROM TWHERE B = :B"},
    {0, "EXECUTE PROCEDURE STP_X(:A)", "EXECUTE PROCEDURE STP_X(:A)"},
    {1, "A\nB\rC", "A\nB\rC"},  // lone breaks are not pairs
    // SQL Server.
    {2, "EXECUTE PROCEDURE STP_REL_TES_VDA(:pLOJA, :pDATA)", "EXEC  STP_REL_TES_VDA :pLOJA, :pDATA"},
    {2, "execute procedure stp_x(:a)", "EXEC  stp_x :a"},
    {2, "EXECUTE PROCEDURE STP_X(:A, COALESCE(:B, 0))", "EXEC  STP_X :A, COALESCE :B, 0"},
    {2, "SELECT COUNT(*) FROM T\r\nWHERE X IN (1)", "SELECT COUNT(*) FROM T\r\nWHERE X IN (1)"},
    {2, "select max(a) from t", "select max(a) from t"},
    {2, " SELECT COUNT(*) FROM T", " SELECT COUNT * FROM T"},
    {2, "\r\nSELECT MAX(A) FROM T", "\r\nSELECT MAX A FROM T"},
    {2, "DELETE FROM T", "DELETE FROM T"},
    // Oracle: procedure calls.
    {3, "EXECUTE PROCEDURE STP_X(:A)", "BEGIN  STP_X(:A); END;"},
    {3, "EXECUTE PROCEDURE STP_X(:A);", "BEGIN  STP_X(:A); END;"},
    {3, "execute procedure STP_X(:A)", "BEGIN  STP_X(:A); END;"},
    {3, "BEGIN  STP_X(:A); END;", "BEGIN  STP_X(:A); END;"},  // a second run changes nothing
    {3, "SELECT A FROM TAB_EXECUCAO", "SELECT A FROM TAB_EXECUCAO; END;"},
    // Oracle: selects from procedures.
    {3, "SELECT OUT_A FROM STP_X(:P)", "SELECT OUT_A FROM TABLE(STP_X(:P))"},
    {3, "SELECT COUNT(*) FROM STP_X(:P) GROUP BY OUT_A",
     "SELECT COUNT(*) FROM TABLE(STP_X(:P) )GROUP BY OUT_A"},
    {3, "SELECT OUT_A FROM STP_X(:P) ORDER BY OUT_A", "SELECT OUT_A FROM TABLE(STP_X(:P) )ORDER BY OUT_A"},
    {3, "SELECT A FROM STP_X(:P) GROUP BY A ORDER BY A",
     "SELECT A FROM TABLE(STP_X(:P) )GROUP BY A ORDER BY A"},
    {3, "SELECT A FROM TABLE(STP_X(:P))GROUP BY A", "SELECT A FROM TABLE(STP_X(:P))GROUP BY A"},
    {3, "SELECT OUT_A FROM TABLE(STP_X(:P))", "SELECT OUT_A FROM TABLE(STP_X(:P))"},
    {3, "  SELECT OUT_A FROM STP_X(:P) \r\n", "SELECT OUT_A FROM TABLE(STP_X(:P))"},
    {3, "select out_a from stp_x(:p)", "select out_a FROM TABLE(STP_x(:p))"},
    {3, "SELECT * FROM STP_Y", "SELECT * FROM TABLE(STP_Y))"},  // at most two ')' appended
    {3, "SELECT A FROM T WHERE B IN (SELECT C FROM U)", "SELECT A FROM T WHERE B IN (SELECT C FROM U)"},
    {3, "SELECT A FROM  STP_X(:P)", "SELECT A FROM  STP_X(:P)"},  // two blanks: not recognised
    // Other kinds: untouched.
    {4, "EXECUTE PROCEDURE STP_X(:A)\r\n", "EXECUTE PROCEDURE STP_X(:A)\r\n"},
    {-1, "SELECT A\r\nFROM T", "SELECT A\r\nFROM T"},
};

TEST(AdaptaSQLText, TableOfCases) {
  for (const AdaptaCase& c : kAdaptaCases) {
    // The trace carries each row's kind and input, so a failure names its row.
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ": " << c.input);
    EXPECT_EQ(AdaptaSQLText(QString::fromUtf8(c.input), erpKindFromCode(c.kind)),
              QString::fromUtf8(c.expected));
  }
}

// The input holds a euro sign, which is outside Latin-1, and accented letters. The rewrite must
// keep every character as given.
TEST(AdaptaSQLText, KeepsCharactersBeyondLatin1) {
  EXPECT_EQ(AdaptaSQLText(QStringLiteral("EXECUTE PROCEDURE STP_X('€ ção')"), DbKind::Oracle),
            QStringLiteral("BEGIN  STP_X('€ ção'); END;"));
}

// Like AdaptaCase, but with the query's line list before and after the rewrite.
struct AdaptaQryCase {
  int kind;
  QStringList lines;
  QStringList expected;
};

TEST(AdaptaSQLQry, SplitsTheResultIntoLinesAgain) {
  // Firebird code 0 joins three lines into one, since the CR LF between them vanishes. For Oracle
  // and SQL Server a procedure call spread over two lines comes back as two lines.
  const AdaptaQryCase cases[] = {
      {0, {"SELECT A ", "FROM T ", "WHERE B = :B"}, {"SELECT A FROM T WHERE B = :B"}},
      {3, {"EXECUTE PROCEDURE STP_X(", ":A)"}, {"BEGIN  STP_X(", ":A); END;"}},
      {2, {"EXECUTE PROCEDURE STP_X(", ":A, :B)"}, {"EXEC  STP_X ", ":A, :B"}},
      {2, {"SELECT A", "FROM T"}, {"SELECT A", "FROM T"}},
  };
  for (const AdaptaQryCase& c : cases) {
    SCOPED_TRACE(c.lines.join(QLatin1Char('|')).toStdString());
    Query q;
    // sql() returns the line list by writable reference, so assigning to it replaces the
    // statement.
    q.sql() = c.lines;
    // The query is changed in place; the result is read back through q.sql().
    AdaptaSQLQry(q, erpKindFromCode(c.kind));
    EXPECT_EQ(q.sql(), c.expected);
  }
}

}  // namespace
}  // namespace pulso::sql
