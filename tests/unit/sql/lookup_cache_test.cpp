// What a statement reads and writes, as the pass's look-up memory sees it, and when that
// memory answers, keeps and forgets.
#include "sql/lookup_cache.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

namespace pulso::sql {
namespace {

// tablesOf classifies one statement. query is true only for plain selects, not for locking
// selects, writes or procedure calls. volatile_ marks reads whose result may differ between runs
// with the same values. read and written list table names in upper case, without schema prefix or
// quotes.
TEST(StatementTables, WhatAStatementReadsAndWrites) {
  struct Case {
    const char* sql;
    bool query;
    bool volatile_;
    QStringList read;
    QStringList written;
  };
  // The rows show reads found through joins, comma lists, subqueries and derived tables. Names
  // inside a string literal or after -- are ignored, and INSERT ... SELECT both reads and writes.
  const Case cases[] = {
      {"SELECT COD_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO_PDV = ?", true, false, {"TAB_TIPO_MOV"}, {}},
      {"SELECT DISTINCT TAB_ENTIDADE.NUM_TIPO FROM TAB_ENTIDADE\r\nINNER JOIN TAB_ENTIDADE_LOJA ON "
       "(TAB_ENTIDADE.COD_ENTIDADE = TAB_ENTIDADE_LOJA.COD_ENTIDADE) WHERE X = ?",
       true,
       false,
       {"TAB_ENTIDADE", "TAB_ENTIDADE_LOJA"},
       {}},
      {"select a.x from tab_loja a, tab_pdv p where a.cod_loja = p.cod_loja",
       true,
       false,
       {"TAB_LOJA", "TAB_PDV"},
       {}},
      {"SELECT X FROM dbo.TAB_BANCO B LEFT OUTER JOIN \"TAB_FERIADO\" F ON 1 = 1",
       true,
       false,
       {"TAB_BANCO", "TAB_FERIADO"},
       {}},
      {"SELECT * FROM TAB_TIPO_MOV WHERE X IN (SELECT Y FROM TAB_FLUXO)",
       true,
       false,
       {"TAB_TIPO_MOV", "TAB_FLUXO"},
       {}},
      {"SELECT * FROM (SELECT A FROM TAB_BANCO) AS T", true, false, {"TAB_BANCO"}, {}},
      {"SELECT I FROM SP_SEQ(?)", true, true, {"SP_SEQ"}, {}},
      {"SELECT CURRENT_TIMESTAMP FROM TAB_BANCO", true, true, {"TAB_BANCO"}, {}},
      {"SELECT CAST('now' AS DATE) FROM TAB_BANCO", true, true, {"TAB_BANCO"}, {}},
      {"SELECT GEN_ID(G, 1) FROM TAB_BANCO", true, true, {"TAB_BANCO"}, {}},
      {"SELECT 'FROM TAB_FLUXO' FROM TAB_BANCO -- FROM TAB_CLIENTE", true, false, {"TAB_BANCO"}, {}},
      {"SELECT X FROM TAB_BANCO WITH LOCK", false, false, {"TAB_BANCO"}, {}},
      {"SELECT X FROM TAB_BANCO FOR UPDATE", false, false, {"TAB_BANCO"}, {}},
      {"INSERT INTO TAB_FLUXO (A) VALUES (?)", false, false, {}, {"TAB_FLUXO"}},
      {"INSERT INTO TAB_FLUXO (A) SELECT A FROM TAB_BANCO", false, false, {"TAB_BANCO"}, {"TAB_FLUXO"}},
      {"UPDATE TAB_PDV SET X = 1", false, false, {}, {"TAB_PDV"}},
      {"DELETE FROM TAB_TIPO_MOV WHERE 1 = 0", false, false, {}, {"TAB_TIPO_MOV"}},
      {"EXECUTE PROCEDURE STP_CANCELA_CUPOM(?)", false, false, {}, {}},
      {"begin SET_USUARIO.set_value_in_context('ONLINE'); end;", false, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const StatementTables t = tablesOf(QString::fromUtf8(c.sql));
    EXPECT_EQ(t.query, c.query);
    EXPECT_EQ(t.volatile_, c.volatile_);
    EXPECT_EQ(t.read, c.read);
    EXPECT_EQ(t.written, c.written);
  }
}

// Wraps one value as a result of one row in a single column named X.
ResultData rows(const QVariant& v) { return ResultData{true, {QStringLiteral("X")}, {{v}}, -1}; }

TEST(LookupCache, AnswersOnlyLookupsInFixedTablesWithTheSameValues) {
  LookupCache cache;
  const QString tipo = QStringLiteral("SELECT COD_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO_PDV = ?");
  const QString fluxo = QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO WHERE COD_LOJA = ?");
  // Inactive: nothing is kept.
  cache.ran(tipo, {1}, rows(1110));
  EXPECT_FALSE(cache.find(tipo, {1}));

  // The fixed table is named here in lower case yet matches TAB_TIPO_MOV in the statement, so
  // names are compared without case.
  cache.begin({QStringLiteral("tab_tipo_mov"), QStringLiteral("TAB_BANCO")});
  cache.ran(tipo, {1}, rows(1110));
  // fluxo reads TAB_FLUXO, which is not in the fixed set, so its result is not kept.
  cache.ran(fluxo, {1}, rows(5));
  ASSERT_TRUE(cache.find(tipo, {1}));
  EXPECT_EQ(cache.find(tipo, {1})->rows, rows(1110).rows);
  EXPECT_FALSE(cache.find(tipo, {2}));
  // A key matches only on the same value of the same type: integer 1 and text "1" differ, and a
  // null value matches neither.
  EXPECT_FALSE(cache.find(tipo, {QStringLiteral("1")})) << "a text is not the number";
  EXPECT_FALSE(cache.find(tipo, {QVariant()}));
  EXPECT_FALSE(cache.find(fluxo, {1})) << "TAB_FLUXO is written by the pass";

  const QString dia = QStringLiteral("SELECT X FROM TAB_BANCO WHERE D = ?");
  // A date-time value is matched to the millisecond, so one millisecond later is a miss.
  const QDateTime manha(QDate(2024, 5, 2), QTime(8, 0, 0, 1));
  cache.ran(dia, {manha}, rows(1));
  EXPECT_TRUE(cache.find(dia, {manha}));
  EXPECT_FALSE(cache.find(dia, {manha.addMSecs(1)}));

  // A write elsewhere keeps the answers; a write to a fixed table, or a statement that may
  // write anything, forgets them.
  cache.ran(QStringLiteral("INSERT INTO TAB_FLUXO (A) VALUES (?)"), {1}, {});
  EXPECT_TRUE(cache.find(tipo, {1}));
  cache.ran(QStringLiteral("UPDATE TAB_TIPO_MOV SET STATUS_TIPO = 1"), {}, {});
  EXPECT_FALSE(cache.find(tipo, {1}));
  cache.ran(tipo, {1}, rows(1110));
  // The answer was stored again just before, so this miss comes from the procedure call alone.
  cache.ran(QStringLiteral("EXECUTE PROCEDURE STP_X"), {}, {});
  EXPECT_FALSE(cache.find(tipo, {1}));

  cache.ran(tipo, {1}, rows(1110));
  // end drops everything that was kept.
  cache.end();
  EXPECT_FALSE(cache.find(tipo, {1}));
  // Beginning again with the same fixed table does not bring back earlier answers.
  cache.begin({QStringLiteral("TAB_TIPO_MOV")});
  EXPECT_FALSE(cache.find(tipo, {1})) << "a new pass starts with nothing";
}

}  // namespace
}  // namespace pulso::sql
