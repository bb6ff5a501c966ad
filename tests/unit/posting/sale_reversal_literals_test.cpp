// The reversal procedures of a SQL Server or Oracle ERP are called with texts that carry the
// date and period as literals. No such server exists here: a recording session stands in for
// the ERP connection and the texts it receives are compared with the expected ones, character
// for character.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <memory>

#include "common/dates.h"
#include "posting/cancellation/sale_reversal.h"
#include "posting/finance/daily_receivable_marks.h"
#include "recording_databases.h"

namespace pulso::posting {
namespace {

// Shorthands for the database kinds. Firebird appears only in the literal and table-text checks,
// never as a session kind.
constexpr sql::DbKind kSqlServer = sql::DbKind::SqlServer;
constexpr sql::DbKind kOracle = sql::DbKind::Oracle;
constexpr sql::DbKind kFirebird = sql::DbKind::Firebird;

// Each reversal procedure takes its date in a format of its own on Oracle: '05/03/2018' with day
// and month padded, '5/03/2018' with only the month padded, '5/3/2018' unpadded, and '5-3-2018'
// with dashes. On SQL Server (and Firebird, for the coupon) the date is month-day-year unpadded.
// December 25 shows that two-digit parts are never cut.
TEST(SaleReversalLiterals, DateAndPeriodPerProcedureAndKind) {
  const QDate marco(2018, 3, 5);
  const QDate dezembro(2019, 12, 25);
  struct Case {
    const char* label;
    QString (*literal)(const QDate&, sql::DbKind);
    QDate date;
    sql::DbKind kind;
    const char* expected;
  };
  const Case cases[] = {
      {"coupon, Oracle", LiteralDataCancTotalCoo, marco, kOracle, "'05/03/2018'"},
      {"coupon, SQL Server", LiteralDataCancTotalCoo, marco, kSqlServer, "'3-5-2018'"},
      {"coupon, Firebird", LiteralDataCancTotalCoo, marco, kFirebird, "'3-5-2018'"},
      {"coupon, Oracle, two digits", LiteralDataCancTotalCoo, dezembro, kOracle, "'25/12/2019'"},
      {"day step 1, Oracle", LiteralDataCancTotal, marco, kOracle, "'5/03/2018'"},
      {"day step 1, SQL Server", LiteralDataCancTotal, marco, kSqlServer, "'3-5-2018'"},
      {"day step 1, Oracle, two digits", LiteralDataCancTotal, dezembro, kOracle, "'25/12/2019'"},
      {"day step 2 and finance, Oracle", LiteralDataCancTemp, marco, kOracle, "'5/3/2018'"},
      {"day step 2 and finance, SQL Server", LiteralDataCancTemp, marco, kSqlServer, "'3-5-2018'"},
      {"day step 3, Oracle", LiteralDataCancela, marco, kOracle, "'5-3-2018'"},
      {"day step 3, SQL Server", LiteralDataCancela, marco, kSqlServer, "'3-5-2018'"},
      {"day step 3, SQL Server, two digits", LiteralDataCancela, dezembro, kSqlServer, "'12-25-2019'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.literal(c.date, c.kind), QString::fromLatin1(c.expected));
  }
  // The period is the month padded to two digits followed by the year, quoted: March 2018 gives
  // '032018'.
  EXPECT_EQ(LiteralPeriodo(marco), QStringLiteral("'032018'"));
  EXPECT_EQ(LiteralPeriodo(dezembro), QStringLiteral("'122019'"));
}

class SaleReversalTexts : public ::testing::Test {
 protected:
  // The ERP answers the reversal's reads: treasury not checked, no inventory, the marks table
  // found `marksTable` times, and the coupon or day has no marks.
  void use(sql::DbKind kind, int marksTable = 1) {
    // The ERP session takes the requested kind; the second kind is always SQL Server.
    dbs = std::make_unique<test::RecordingDatabases>(kind, kSqlServer);
    // The ERP session is kept so its recorded texts and calls can be inspected after the call
    // under test.
    session = dbs->erp;
    // Treasury not checked (REG 0), no inventory date, the marks table counted marksTable times,
    // and no marks for the coupon or day.
    session->answers = {
        {QStringLiteral("COUNT(*) AS REG"), {QStringLiteral("REG")}, {{0}}},
        {QStringLiteral("DTA_INVENTARIO"), {QStringLiteral("DTA_INVENTARIO")}, {{QVariant()}}},
        {QStringLiteral("COUNT(*) AS QTD"), {QStringLiteral("QTD")}, {{marksTable}}},
        {QStringLiteral("FROM TAB_FLUXO_SINTETICO_CUPOM"),
         {QStringLiteral("COD_ENTIDADE"), QStringLiteral("COD_PARCEIRO"), QStringLiteral("VAL_PARCELA")},
         {}},
    };
  }
  pass::PassContext& ctx() { return dbs->ctx(); }
  // The statements that call a procedure (the deletes and reads are the same on every kind).
  QStringList procedureCalls() const {
    QStringList calls;
    for (const QString& s : session->texts()) {
      if (s.contains(QStringLiteral("STP_"))) calls << s;
    }
    return calls;
  }

  std::unique_ptr<test::RecordingDatabases> dbs;
  std::shared_ptr<test::Session> session;
};

TEST_F(SaleReversalTexts, CouponReversalCallPerKind) {
  struct Case {
    sql::DbKind kind;
    QString expected;
  };
  // SQL Server switches the session to month-day-year before the EXEC. Oracle wraps the same
  // arguments (store 7, date, period, register 2, coupon 1234) in an anonymous block.
  const Case cases[] = {
      {kSqlServer, QStringLiteral("SET DATEFORMAT mdy\r\n"
                                  "EXEC  STP_LEITURA_VDA_CANC_TOTAL_COO  \r\n"
                                  "7,\r\n"
                                  "'3-5-2018',\r\n"
                                  "'032018',2,1234")},
      {kOracle, QStringLiteral("BEGIN  STP_LEITURA_VDA_CANC_TOTAL_COO( \r\n"
                               "7,\r\n"
                               "'05/03/2018',\r\n"
                               "'032018',2,1234); END;")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sql::dbKindName(c.kind));
    use(c.kind);
    cancelamentoVendaCOO(ctx(), QDate(2018, 3, 5), 7, 2, 1234, true);
    EXPECT_EQ(procedureCalls(), QStringList{c.expected});
    // The stock reversal and the two deletes in one transaction; then the financial removal
    // (treasury read; the coupon's marks of the daily sums - the table is there, the coupon
    // has none -, receivables, the header when no receivable is left, treasury entries and
    // tender records) in another.
    ASSERT_EQ(session->statements.size(), 10) << session->unanswered.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(session->texts()[1].startsWith(QStringLiteral("delete from tab_produto_pdv")));
    EXPECT_TRUE(session->texts()[2].startsWith(QStringLiteral("delete from tab_seq_cupom")));
    EXPECT_TRUE(
        session->texts()[3].startsWith(QStringLiteral("SELECT COUNT(*) AS REG FROM TAB_TESOURARIA_STATUS")));
    EXPECT_EQ(session->texts()[4], TextoExisteMarcasSintetico(c.kind));
    EXPECT_TRUE(session->texts()[5].startsWith(
        QStringLiteral("SELECT COD_ENTIDADE, COD_PARCEIRO, SUM(VAL_PARCELA) AS VAL_PARCELA FROM "
                       "TAB_FLUXO_SINTETICO_CUPOM WHERE")));
    EXPECT_TRUE(session->texts()[6].startsWith(QStringLiteral("DELETE FROM TAB_FLUXO WHERE")));
    // The recorded text carries positional markers, so ForaDoSintetico's upper-case named
    // parameters are turned into "?" before the suffix comparison.
    EXPECT_TRUE(session->texts()[6].endsWith(
        ForaDoSintetico().replace(QRegularExpression(QStringLiteral(":[A-Z_]+")), QStringLiteral("?"))));
    EXPECT_TRUE(session->texts()[7].startsWith(QStringLiteral("DELETE FROM TAB_CUPOM_PDV WHERE")));
    // Fourteen calls: three executes in the first transaction, the treasury read alone outside any
    // transaction, then six executes in the second transaction.
    EXPECT_EQ(session->calls,
              (QStringList{"begin", "execute", "execute", "execute", "commit", "execute", "begin", "execute",
                           "execute", "execute", "execute", "execute", "execute", "commit"}));
  }
}

TEST_F(SaleReversalTexts, DayReversalCallsPerKind) {
  struct Case {
    const char* label;
    sql::DbKind kind;
    QString pdv;
    bool deletaFinanceiro;
    QStringList expected;
  };
  // A pdv of "0" addresses all registers, "3" a single one. The financial procedure is called only
  // when deletaFinanceiro is set.
  const Case cases[] = {
      {"SQL Server, all registers, with finance",
       kSqlServer,
       QStringLiteral("0"),
       true,
       {QStringLiteral("EXEC  STP_LEITURA_VDA_CANC_TOTAL  \r\n7\r\n,\r\n'3-5-2018',\r\n'032018',0"),
        QStringLiteral("EXEC  STP_LEITURA_VDA_CANC_TEMP  \r\n7\r\n,\r\n'3-5-2018',0"),
        QStringLiteral("EXEC STP_LEITURA_VDA_CANCELA \r\n7\r\n,\r\n'3-5-2018',0"),
        QStringLiteral("EXEC  STP_DELETA_FINANCEIRO  \r\n7\r\n,\r\n'3-5-2018',0")}},
      {"Oracle, all registers, with finance",
       kOracle,
       QStringLiteral("0"),
       true,
       {QStringLiteral("BEGIN  STP_LEITURA_VDA_CANC_TOTAL( \r\n7\r\n,\r\n'5/03/2018',\r\n'032018',0); END;"),
        QStringLiteral("BEGIN  STP_LEITURA_VDA_CANC_TEMP( \r\n7\r\n,\r\n'5/3/2018',0); END;"),
        QStringLiteral("BEGIN  STP_LEITURA_VDA_CANCELA( \r\n7\r\n,\r\n'5-3-2018',0); END;"),
        QStringLiteral("BEGIN\r\nSTP_DELETA_FINANCEIRO( \r\n7\r\n,\r\n'5/3/2018',0);\r\nEND;")}},
      {"SQL Server, one register, without finance",
       kSqlServer,
       QStringLiteral("3"),
       false,
       {QStringLiteral("EXEC  STP_LEITURA_VDA_CANC_TOTAL  \r\n7\r\n,\r\n'3-5-2018',\r\n'032018',3"),
        QStringLiteral("EXEC  STP_LEITURA_VDA_CANC_TEMP  \r\n7\r\n,\r\n'3-5-2018',3"),
        QStringLiteral("EXEC STP_LEITURA_VDA_CANCELA \r\n7\r\n,\r\n'3-5-2018',3")}},
      {"Oracle, one register, without finance",
       kOracle,
       QStringLiteral("3"),
       false,
       {QStringLiteral("BEGIN  STP_LEITURA_VDA_CANC_TOTAL( \r\n7\r\n,\r\n'5/03/2018',\r\n'032018',3); END;"),
        QStringLiteral("BEGIN  STP_LEITURA_VDA_CANC_TEMP( \r\n7\r\n,\r\n'5/3/2018',3); END;"),
        QStringLiteral("BEGIN  STP_LEITURA_VDA_CANCELA( \r\n7\r\n,\r\n'5-3-2018',3); END;")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    use(c.kind);
    QStringList log;
    bool erro = false;
    // The options carry the day, whether finance is deleted, and a collector for log lines.
    CancelamentoVenda(ctx(), c.pdv, erro, QDate(2018, 3, 5), 7,
                      {QDate(2018, 3, 5), c.deletaFinanceiro, [&](const QString& l) { log << l; }});
    EXPECT_EQ(procedureCalls(), c.expected);
    EXPECT_TRUE(erro);  // set on entry and left so
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('|')).toStdString();
    // All the procedure calls share one transaction, with the reads of the daily sums' marks
    // (the table, the day's marks: none) that come before the financial records go.
    const qsizetype begin = session->calls.indexOf(QStringLiteral("begin"));
    ASSERT_GE(begin, 0);
    const qsizetype reads = c.deletaFinanceiro ? 2 : 0;
    EXPECT_EQ(session->calls.mid(begin),
              QStringList{QStringLiteral("begin")} +
                  QStringList(c.expected.size() + reads, QStringLiteral("execute")) +
                  QStringList{QStringLiteral("commit")});
  }
}

// The marks of the daily sums live in a table of the service's own. A SQL Server or Oracle ERP
// that lacks it gets it, once, in a transaction of its own, before anything reads it.
TEST_F(SaleReversalTexts, MarksTableIsLookedUpAndCreatedPerKind) {
  struct Case {
    sql::DbKind kind;
    QString lookup;
    QString create;
  };
  const Case cases[] = {
      {kSqlServer,
       QStringLiteral("SELECT COUNT(*) AS QTD FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = "
                      "'TAB_FLUXO_SINTETICO_CUPOM'"),
       QStringLiteral(
           "CREATE TABLE TAB_FLUXO_SINTETICO_CUPOM (COD_LOJA INT NOT NULL, DTA_EMISSAO DATETIME NOT "
           "NULL, NUM_PDV INT NOT NULL, NUM_CUPOM_FISCAL INT NOT NULL, NUM_SEQ_FIN INT NOT NULL, "
           "COD_ENTIDADE INT NOT NULL, COD_PARCEIRO INT NOT NULL, VAL_PARCELA NUMERIC(15,2) NOT NULL, "
           "CONSTRAINT PK_TAB_FLUXO_SINTETICO_CUPOM PRIMARY KEY (COD_LOJA, DTA_EMISSAO, NUM_PDV, "
           "NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_ENTIDADE))")},
      {kOracle,
       QStringLiteral(
           "SELECT COUNT(*) AS QTD FROM USER_TABLES WHERE TABLE_NAME = 'TAB_FLUXO_SINTETICO_CUPOM'"),
       QStringLiteral(
           "CREATE TABLE TAB_FLUXO_SINTETICO_CUPOM (COD_LOJA NUMBER(10) NOT NULL, DTA_EMISSAO DATE "
           "NOT NULL, NUM_PDV NUMBER(10) NOT NULL, NUM_CUPOM_FISCAL NUMBER(10) NOT NULL, NUM_SEQ_FIN "
           "NUMBER(10) NOT NULL, COD_ENTIDADE NUMBER(10) NOT NULL, COD_PARCEIRO NUMBER(10) NOT NULL, "
           "VAL_PARCELA NUMBER(15,2) NOT NULL, CONSTRAINT PK_TAB_FLUXO_SINTETICO_CUPOM PRIMARY KEY "
           "(COD_LOJA, DTA_EMISSAO, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_ENTIDADE))")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sql::dbKindName(c.kind));
    EXPECT_EQ(TextoExisteMarcasSintetico(c.kind), c.lookup);
    EXPECT_EQ(TextoCriaMarcasSintetico(c.kind), c.create);
    // With the table counted 0 times, the first call looks it up and creates it.
    use(c.kind, 0);
    GaranteMarcasSintetico(ctx());
    // The second call sends nothing at all, not even the lookup, so the recorded texts stay at the
    // two from the first call.
    GaranteMarcasSintetico(ctx());
    EXPECT_EQ(session->texts(), (QStringList{c.lookup, c.create}));
    // The lookup runs outside any transaction; only the creation is wrapped in begin/commit.
    EXPECT_EQ(session->calls, (QStringList{"execute", "begin", "execute", "commit"}));
  }
  // Firebird, as the reference database has it.
  EXPECT_EQ(TextoExisteMarcasSintetico(kFirebird),
            QStringLiteral("SELECT COUNT(*) AS QTD FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                           "'TAB_FLUXO_SINTETICO_CUPOM'"));
  EXPECT_TRUE(TextoCriaMarcasSintetico(kFirebird).startsWith(
      QStringLiteral("CREATE TABLE TAB_FLUXO_SINTETICO_CUPOM (COD_LOJA INTEGER NOT NULL, "
                     "DTA_EMISSAO DATE NOT NULL,")));
}

TEST_F(SaleReversalTexts, RegisterTextThatIsNoNumberNeverReachesTheStatements) {
  // None of these texts is accepted as a register: a non-number, a negative value and an empty
  // string.
  for (const QString& pdv : {QStringLiteral("0);DELETE FROM TAB_FLUXO"), QStringLiteral("-1"), QString()}) {
    SCOPED_TRACE(pdv.toStdString());
    use(kSqlServer);
    QStringList log;
    bool erro = false;
    // The invalid QDate in the options goes with an empty register list; the date that is logged
    // comes from the fourth argument.
    CancelamentoVenda(ctx(), pdv, erro, QDate(2018, 3, 5), 7,
                      {QDate(), true, [&](const QString& l) { log << l; }});
    // No procedure call is sent, the error flag stays set, and exactly one log line is written.
    EXPECT_TRUE(procedureCalls().isEmpty());
    EXPECT_TRUE(erro);
    ASSERT_EQ(log.size(), 1);
    // The log line has no separator between the short date and "PDV: ", so the prefix must be
    // built exactly this way.
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Data: ") + common::formatShortDate(QDate(2018, 3, 5)) +
                                  QStringLiteral("PDV: ") + pdv +
                                  QStringLiteral(", Erro no cancelamento de venda no retaguarda: ")))
        << log[0].toStdString();
  }
}

}  // namespace
}  // namespace pulso::posting
