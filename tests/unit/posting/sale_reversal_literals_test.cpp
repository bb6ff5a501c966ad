// The reversal procedures of a SQL Server or Oracle ERP are called with texts that carry the
// date and period as literals. No such server exists here: a recording session stands in for
// the ERP connection and the texts it receives are compared with the expected ones, character
// for character.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "app/service.h"
#include "common/dates.h"
#include "posting/cancellation/sale_reversal.h"
#include "posting/finance/daily_receivable_marks.h"
#include "support/recording_operator_ui.h"

namespace pulso::posting {
namespace {

constexpr sql::DbKind kSqlServer = sql::DbKind::SqlServer;
constexpr sql::DbKind kOracle = sql::DbKind::Oracle;
constexpr sql::DbKind kFirebird = sql::DbKind::Firebird;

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
  EXPECT_EQ(LiteralPeriodo(marco), QStringLiteral("'032018'"));
  EXPECT_EQ(LiteralPeriodo(dezembro), QStringLiteral("'122019'"));
}

// Answers the reads of the reversal (treasury state, last inventory, the marks table and the
// coupon's marks: none) and records the rest.
struct Session {
  QStringList statements;
  QStringList calls;
  bool inTransaction = false;
  bool open = false;
  int marksTable = 1;  // how many tables the catalog finds by the marks table's name
};

class RecordingSession final : public sql::Backend {
 public:
  explicit RecordingSession(std::shared_ptr<Session> s) : s_(std::move(s)) {}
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
  sql::ResultData execute(const QString& sql, const QVariantList&) override {
    s_->calls << QStringLiteral("execute");
    s_->statements << sql;
    sql::ResultData r;
    if (sql.contains(QStringLiteral("COUNT(*) AS REG"))) {
      r.hasResultSet = true;
      r.columns = QStringList{QStringLiteral("REG")};
      r.rows = {QVariantList{0}};
    } else if (sql.contains(QStringLiteral("DTA_INVENTARIO"))) {
      r.hasResultSet = true;
      r.columns = QStringList{QStringLiteral("DTA_INVENTARIO")};
      r.rows = {QVariantList{QVariant()}};
    } else if (sql.contains(QStringLiteral("COUNT(*) AS QTD"))) {
      r.hasResultSet = true;
      r.columns = QStringList{QStringLiteral("QTD")};
      r.rows = {QVariantList{s_->marksTable}};
    } else if (sql.startsWith(QStringLiteral("SELECT"))) {
      r.hasResultSet = true;
      r.columns = QStringList{QStringLiteral("COD_ENTIDADE"), QStringLiteral("COD_PARCEIRO"),
                              QStringLiteral("VAL_PARCELA")};
    }
    return r;
  }
  QString describe() const override { return QStringLiteral("recording"); }

 private:
  std::shared_ptr<Session> s_;
};

class SaleReversalTexts : public ::testing::Test {
 protected:
  void use(sql::DbKind kind) {
    service = std::make_unique<app::Service>(dir.path() + QLatin1Char('/'), quint16(0), ui);
    session = std::make_shared<Session>();
    service->erp.connectThrough(
        [this](sql::DbKind, const sql::ConnectionParams&, const std::function<void(const QString&)>&) {
          return std::make_unique<RecordingSession>(session);
        },
        kind == kOracle ? sql::DbKind::Oracle : sql::DbKind::SqlServer);
    service->erp.erpDbKind = kind;
  }
  pass::PassContext& ctx() { return service->saleRoad.ctx; }
  // The statements that call a procedure (the deletes and reads are the same on every kind).
  QStringList procedureCalls() const {
    QStringList calls;
    for (const QString& s : session->statements) {
      if (s.contains(QStringLiteral("STP_"))) calls << s;
    }
    return calls;
  }

  QTemporaryDir dir;
  test::RecordingOperatorUi ui;
  std::unique_ptr<app::Service> service;
  std::shared_ptr<Session> session;
};

TEST_F(SaleReversalTexts, CouponReversalCallPerKind) {
  struct Case {
    sql::DbKind kind;
    QString expected;
  };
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
    ASSERT_EQ(session->statements.size(), 10);
    EXPECT_TRUE(session->statements[1].startsWith(QStringLiteral("delete from tab_produto_pdv")));
    EXPECT_TRUE(session->statements[2].startsWith(QStringLiteral("delete from tab_seq_cupom")));
    EXPECT_TRUE(session->statements[3].startsWith(
        QStringLiteral("SELECT COUNT(*) AS REG FROM TAB_TESOURARIA_STATUS")));
    EXPECT_EQ(session->statements[4], TextoExisteMarcasSintetico(c.kind));
    EXPECT_TRUE(session->statements[5].startsWith(
        QStringLiteral("SELECT COD_ENTIDADE, COD_PARCEIRO, SUM(VAL_PARCELA) AS VAL_PARCELA FROM "
                       "TAB_FLUXO_SINTETICO_CUPOM WHERE")));
    EXPECT_TRUE(session->statements[6].startsWith(QStringLiteral("DELETE FROM TAB_FLUXO WHERE")));
    EXPECT_TRUE(session->statements[6].endsWith(
        ForaDoSintetico().replace(QRegularExpression(QStringLiteral(":[A-Z_]+")), QStringLiteral("?"))));
    EXPECT_TRUE(session->statements[7].startsWith(QStringLiteral("DELETE FROM TAB_CUPOM_PDV WHERE")));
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
    use(c.kind);
    session->marksTable = 0;
    GaranteMarcasSintetico(ctx());
    GaranteMarcasSintetico(ctx());
    EXPECT_EQ(session->statements, (QStringList{c.lookup, c.create}));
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
  for (const QString& pdv : {QStringLiteral("0);DELETE FROM TAB_FLUXO"), QStringLiteral("-1"), QString()}) {
    SCOPED_TRACE(pdv.toStdString());
    use(kSqlServer);
    QStringList log;
    bool erro = false;
    CancelamentoVenda(ctx(), pdv, erro, QDate(2018, 3, 5), 7,
                      {QDate(), true, [&](const QString& l) { log << l; }});
    EXPECT_TRUE(procedureCalls().isEmpty());
    EXPECT_TRUE(erro);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Data: ") + common::formatShortDate(QDate(2018, 3, 5)) +
                                  QStringLiteral("PDV: ") + pdv +
                                  QStringLiteral(", Erro no cancelamento de venda no retaguarda: ")))
        << log[0].toStdString();
  }
}

}  // namespace
}  // namespace pulso::posting
