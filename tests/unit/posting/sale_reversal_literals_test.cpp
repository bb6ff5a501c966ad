// The reversal procedures of a SQL Server or Oracle ERP are called with texts that carry the
// date and period as literals. No such server exists here: a recording session stands in for
// the ERP connection and the texts it receives are compared with the expected ones, character
// for character.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/service.h"
#include "common/dates.h"
#include "posting/cancellation/sale_reversal.h"
#include "sql/connection.h"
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

// Answers the two reads of the reversal (treasury state, last inventory) and records the rest.
struct Session {
  QStringList statements;
  QStringList calls;
  bool inTransaction = false;
  bool open = false;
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
    // The stock reversal goes first, on its own; then the two deletes in one transaction;
    // then the financial removal (treasury read, four deletes) in another.
    ASSERT_EQ(session->statements.size(), 8);
    EXPECT_TRUE(session->statements[1].startsWith(QStringLiteral("delete from tab_produto_pdv")));
    EXPECT_TRUE(session->statements[2].startsWith(QStringLiteral("delete from tab_seq_cupom")));
    EXPECT_TRUE(session->statements[3].startsWith(
        QStringLiteral("SELECT COUNT(*) AS REG FROM TAB_TESOURARIA_STATUS")));
    EXPECT_EQ(session->calls, (QStringList{"execute", "begin", "execute", "execute", "commit", "execute",
                                           "begin", "execute", "execute", "execute", "execute", "commit"}));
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
    // All the procedure calls share one transaction.
    const qsizetype begin = session->calls.indexOf(QStringLiteral("begin"));
    ASSERT_GE(begin, 0);
    EXPECT_EQ(session->calls.mid(begin), QStringList{QStringLiteral("begin")} +
                                             QStringList(c.expected.size(), QStringLiteral("execute")) +
                                             QStringList{QStringLiteral("commit")});
  }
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
