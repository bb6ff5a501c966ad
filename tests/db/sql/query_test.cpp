/*
 * Tests Query against a scratch Firebird database built for each test. SetUp creates table VENDA
 * and the selectable procedure STP_SOMA, which sums VAL for one store and date, then configures
 * and opens the connection. Each test builds Query objects on that connection and gives them SQL
 * through addLine or setSql. It binds named parameters with setParam, then runs execSql, which
 * returns the affected row count, or open, whose cursor is moved with next and read with field.
 * Failures are expected as DbError, and the last test runs the CriaSQLQry, AdaptaSQLQry and
 * LimpaSQLQry cycle.
 */
#include "sql/query.h"

#include <gtest/gtest.h>

#include "sql/connection.h"
#include "sql/db_error.h"
#include "sql/dialect.h"
#include "support/scratch_database.h"

namespace pulso::sql {
namespace {

using pulso::test::ScratchDatabase;

class QueryOnFirebird : public testing::Test {
 protected:
  void SetUp() override {
    // The procedure body contains semicolons, so the script switches the terminator to ^ with SET
    // TERM around it and switches it back afterwards.
    db.run(QStringLiteral(
        "CREATE TABLE VENDA (COD_LOJA INTEGER NOT NULL, NUM_PDV INTEGER NOT NULL, DTA DATE NOT NULL,\n"
        "  VAL NUMERIC(15,2), DES VARCHAR(30), PRIMARY KEY (COD_LOJA, NUM_PDV, DTA));\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE STP_SOMA (P_LOJA INTEGER, P_DTA DATE) RETURNS (OUT_TOTAL NUMERIC(15,2)) AS\n"
        "BEGIN\n"
        "  SELECT SUM(VAL) FROM VENDA WHERE COD_LOJA = :P_LOJA AND DTA = :P_DTA INTO :OUT_TOTAL;\n"
        "  SUSPEND;\n"
        "END^\n"
        "SET TERM ; ^\n"));
    conn.configure(DbKind::Firebird, {{"DataBase", db.path()}, {"User_Name", "SYSDBA"}, {"Password", "x"}});
    conn.open();
  }

  // db is declared before conn, so conn is destroyed first and its connection ends before db is
  // torn down.
  ScratchDatabase db;
  Connection conn{QStringLiteral("NRT_GST")};
};

TEST_F(QueryOnFirebird, NamedParametersRoundTrip) {
  Query ins(&conn, QStringLiteral("QryInsVenda"));
  ins.addLine("INSERT INTO VENDA (COD_LOJA, NUM_PDV, DTA, VAL, DES) ");
  // The placeholders are written in mixed case, while setParam below uses other cases, so
  // parameter names match regardless of case.
  ins.addLine("VALUES (:COD_LOJA, :num_pdv, :Dta, :VAL, :DES)");
  const QDate day(2024, 3, 5);
  for (int pdv = 1; pdv <= 3; ++pdv) {
    ins.setParam("cod_loja", 10);
    ins.setParam("NUM_PDV", pdv);
    ins.setParam("DTA", day);
    ins.setParam("VAL", 10.25 * pdv);
    ins.setParam("DES", pdv == 2 ? QVariant() : QVariant(QStringLiteral("Caixa ção %1").arg(pdv)));
    // Every parameter is set again on each pass of the loop, and each insert affects exactly one
    // row.
    EXPECT_EQ(ins.execSql(), 1);
  }

  // The same name twice takes the same value; a ':X' inside a string is text.
  Query sel(&conn);
  // :PDV and :pdv are one parameter, so one setParam covers both. With PDV = 2, NUM_PDV >= 2
  // selects rows 2 and 3, and NUM_PDV + 1 = 2 selects row 1, so all three rows come back.
  sel.setSql(
      QStringLiteral("SELECT NUM_PDV, VAL, DES, DTA, ':COD_LOJA' AS LIT FROM VENDA\r\n"
                     "WHERE COD_LOJA = :COD_LOJA AND (NUM_PDV >= :PDV OR NUM_PDV + 1 = :pdv) -- :IGNORED\r\n"
                     "ORDER BY NUM_PDV"));
  sel.setParam("COD_LOJA", 10);
  sel.setParam("PDV", 2);
  sel.open();
  ASSERT_EQ(sel.records().recordCount(), 3);
  EXPECT_EQ(sel.field("NUM_PDV").asInteger(), 1);
  EXPECT_EQ(sel.field("LIT").asString(), QStringLiteral(":COD_LOJA"));
  sel.next();
  EXPECT_EQ(sel.field("NUM_PDV").asInteger(), 2);
  // Row 2 was inserted with VAL 10.25 * 2 = 20.5.
  EXPECT_DOUBLE_EQ(sel.field("VAL").asFloat(), 20.5);
  EXPECT_TRUE(sel.field("DES").isNull());
  // A NULL field reads as an empty QString, not as an error.
  EXPECT_EQ(sel.field("DES").asString(), QString());
  sel.next();
  EXPECT_EQ(sel.field("DES").asString(), QStringLiteral("Caixa ção 3"));
  EXPECT_EQ(sel.field("DTA").asDate(), day);

  Query upd(&conn);
  upd.setSql("UPDATE VENDA SET VAL = :V WHERE COD_LOJA = :L");
  upd.setParam("V", 1);
  upd.setParam("L", 10);
  // All three rows of store 10 match, so the count is 3.
  EXPECT_EQ(upd.execSql(), 3);
}

TEST_F(QueryOnFirebird, MissingParameterValueIsAnError) {
  Query q(&conn);
  q.setSql("INSERT INTO VENDA (COD_LOJA, NUM_PDV, DTA) VALUES (:L, :P, :D)");
  q.setParam("L", 1);
  q.setParam("D", QDate(2024, 1, 2));
  try {
    // The unbound :P is detected before anything reaches the table, as the count of 0 below
    // confirms.
    q.execSql();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Parameter 'P' has no value"));
  }
  Query count(&conn);
  count.setSql("SELECT COUNT(*) AS N FROM VENDA");
  count.open();
  EXPECT_EQ(count.field("N").asInteger(), 0);
}

TEST_F(QueryOnFirebird, EngineErrorsArriveAsDbError) {
  Query q(&conn);
  q.setSql("SELECT NO_SUCH_COLUMN FROM VENDA");
  EXPECT_THROW(q.open(), DbError);
  // A failed open leaves the query inactive.
  EXPECT_FALSE(q.active());

  Query bad(&conn);
  bad.setSql("INSERT INTO VENDA (COD_LOJA, NUM_PDV, DTA) VALUES (:L, 1, CURRENT_DATE)");
  // The text cannot convert to INTEGER; the engine's rejection surfaces as DbError.
  bad.setParam("L", QStringLiteral("abc"));
  EXPECT_THROW(bad.execSql(), DbError);
}

TEST_F(QueryOnFirebird, AdaptedProcedureSelectOnFirebird) {
  Query ins(&conn);
  ins.setSql("INSERT INTO VENDA (COD_LOJA, NUM_PDV, DTA, VAL) VALUES (:L, :P, :D, :V)");
  for (int p = 1; p <= 2; ++p) {
    ins.setParam("L", 5);
    ins.setParam("P", p);
    ins.setParam("D", QDate(2024, 3, 5));
    ins.setParam("V", 1.5);
    ins.execSql();
  }
  QueryPtr qry;
  CriaSQLQry(qry, conn);
  qry->addLine("SELECT OUT_TOTAL ");
  qry->addLine("FROM STP_SOMA(:pLOJA, :pDATA)");
  AdaptaSQLQry(*qry, DbKind::Firebird);
  // The two added lines come back as one line, with the parameter names left as written.
  EXPECT_EQ(qry->sql(), QStringList{"SELECT OUT_TOTAL FROM STP_SOMA(:pLOJA, :pDATA)"});
  qry->setParam("pLoja", 5);
  qry->setParam("pData", QDate(2024, 3, 5));
  qry->open();
  // Two rows of 1.5 for store 5 on that day sum to 3.0.
  EXPECT_DOUBLE_EQ(qry->field("OUT_TOTAL").asFloat(), 3.0);
  LimpaSQLQry(qry);
  // LimpaSQLQry leaves the pointer empty.
  EXPECT_FALSE(qry);
}

}  // namespace
}  // namespace pulso::sql
