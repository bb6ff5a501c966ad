// The occurrence list of a day: its statement per ERP kind, its filters against a real
// Firebird ERP database, and a failing refresh that must not feed itself.
#include "log/log_viewer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "app/service.h"
#include "db/service_test_fixture.h"
#include "log/statement_monitor.h"
#include "sql/connection.h"
#include "sql/db_error.h"
#include "support/recording_operator_ui.h"

namespace pulso {
namespace {

using log::LogFilter;

LogFilter lf(const QDate& day, int kind = 0, const QString& column = QStringLiteral("NUM_CUPOM_FISCAL"),
             const QString& text = {}) {
  LogFilter f;
  f.day = day;
  f.kind = kind;
  f.column = column;
  f.text = text;
  return f;
}

// Stands in for the SQL Server and Oracle clients this machine has no server for: records
// every statement; the ones containing `failOn` fail.
class RecordingBackend : public sql::Backend {
 public:
  struct Log {
    QStringList sql;
    QList<QVariantList> params;
    QString failOn;
  };
  explicit RecordingBackend(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void open() override { open_ = true; }
  void close() noexcept override { open_ = false; }
  bool isOpen() const override { return open_; }
  bool inTransaction() const override { return tx_; }
  void begin() override { tx_ = true; }
  void commit() override { tx_ = false; }
  void rollback() override { tx_ = false; }
  sql::ResultData execute(const QString& sql, const QVariantList& params) override {
    log_->sql << sql;
    log_->params << params;
    if (!log_->failOn.isEmpty() && sql.contains(log_->failOn))
      throw sql::DbError(QStringLiteral("falha simulada"));
    sql::ResultData r;
    r.hasResultSet = sql.startsWith(QLatin1String("SELECT"));
    return r;
  }
  QString describe() const override { return QStringLiteral("recording"); }

 private:
  std::shared_ptr<Log> log_;
  bool open_ = false;
  bool tx_ = false;
};

class FakeErp {
 public:
  explicit FakeErp(int kind) {
    service.erp.erpDbKind = sql::erpKindFromCode(kind);
    service.erp.connectThrough(
        [log = log](sql::DbKind, const sql::ConnectionParams&, const std::function<void(const QString&)>&) {
          return std::make_unique<RecordingBackend>(log);
        },
        kind == 3 ? sql::DbKind::Oracle : sql::DbKind::SqlServer);
    // The connection test of the recorder reopens both sessions.
    service.pos.connectThrough(
        [log = std::make_shared<RecordingBackend::Log>()](sql::DbKind, const sql::ConnectionParams&,
                                                          const std::function<void(const QString&)>&) {
          return std::make_unique<RecordingBackend>(log);
        },
        sql::DbKind::SqlServer, false);
  }
  std::shared_ptr<RecordingBackend::Log> log = std::make_shared<RecordingBackend::Log>();
  test::TempDir dir;
  test::RecordingOperatorUi ui;
  app::Service service{dir.path() + QLatin1Char('/'), 0, ui};
  log::LogViewer viewer{service.erp, service.recorder};
};

QString unionText(const QString& cat) {
  return QStringLiteral(
             "SELECT CAST(COD_LOJA AS INTEGER) AS COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, CAST(NUM_PDV AS "
             "INTEGER) AS "
             "NUM_PDV, CAST(NUM_CUPOM_FISCAL AS INTEGER) AS NUM_CUPOM_FISCAL, CAST(DES_TITULO AS "
             "VARCHAR(4000)) AS "
             "DES_TITULO, CAST(DES_EXCECAO AS VARCHAR(4000)) AS DES_EXCECAO, CAST(DES_TEXTO AS "
             "VARCHAR(4000)) AS "
             "DES_TEXTO, CAST(DES_SQL AS VARCHAR(4000)) AS DES_SQL, CAST(NUM_TIPO AS INTEGER) AS NUM_TIPO, "
             "CAST(DES_TIPO_OCORRENCIA AS VARCHAR(4000)) AS DES_TIPO_OCORRENCIA FROM\r\n"
             "(SELECT TAB_OCORRENCIA_ONLINE.*,\r\n"
             "CASE TAB_OCORRENCIA_ONLINE.NUM_TIPO WHEN 0 THEN 'Sem classificação' WHEN 1 THEN 'Aviso - "
             "Pulso' WHEN 2 "
             "THEN 'Erro - Pulso' WHEN 3 THEN 'Aviso - Frente de caixa' WHEN 4 THEN 'Erro - Frente de caixa' "
             "END AS "
             "DES_TIPO_OCORRENCIA\r\n"
             "FROM TAB_OCORRENCIA_ONLINE\r\n"
             "UNION ALL\r\n"
             "SELECT TAB_LOG_ONLINE.COD_LOJA, TAB_LOG_ONLINE.DTA_LOG AS DTA_OCORRENCIA, "
             "TAB_LOG_ONLINE.DTA_MR AS "
             "DTA_CUPOM, TAB_LOG_ONLINE.NUM_PDV, 0 AS NUM_CUPOM_FISCAL,\r\n"
             "CASE TAB_LOG_ONLINE.NUM_TIPO_LOG WHEN 4 THEN 'Reprocessamento' WHEN 5 THEN 'Manutenção' ELSE "
             "'Validações e Controle' END AS DES_TITULO,\r\n"
             "TAB_LOG_ONLINE.DES_LOG AS DES_EXCECAO,\r\n"
             "'Usuário: '%1TAB_LOG_ONLINE.DES_USUARIO%1' | Maquina: '%1TAB_LOG_ONLINE.DES_MAQUINA%1' | Path "
             "Aplicação: '%1TAB_LOG_ONLINE.DES_PATH_APLICACAO%1' | IP:'%1TAB_LOG_ONLINE.NUM_IP AS "
             "DES_TEXTO,\r\n"
             "'' AS DES_SQL, 1 AS NUM_TIPO, 'Aviso - Pulso' AS DES_TIPO_OCORRENCIA\r\n"
             "FROM TAB_LOG_ONLINE) OCORRENCIAS\r\n")
      .arg(cat);
}

TEST(LogViewerStatement, SqlServerAndOracleTextsWithBoundFilterValues) {
  const QDate day(2024, 3, 12);
  struct Case {
    const char* name;
    int kind;
    LogFilter filter;
    QString tail;
    QVariantList params;
  };
  const Case cases[] = {
      {"SQL Server, day only",
       2,
       lf(day, 0, QStringLiteral("NUM_CUPOM_FISCAL"), QString()),
       QStringLiteral("WHERE CAST(DTA_OCORRENCIA AS DATE) = ?\r\nORDER BY DTA_OCORRENCIA DESC"),
       {day}},
      {"SQL Server, kind and text",
       2,
       lf(day, 2, QStringLiteral("DES_TITULO"), QStringLiteral("O'BRIEN")),
       QStringLiteral(
           "WHERE CAST(DTA_OCORRENCIA AS DATE) = ?\r\nAND NUM_TIPO = 2\r\nAND UPPER(DES_TITULO) LIKE ?\r\n"
           "ORDER BY DTA_OCORRENCIA DESC"),
       {day, QStringLiteral("%O'BRIEN%")}},
      {"Oracle, coupon date",
       3,
       lf(day, 4, QStringLiteral("DTA_CUPOM"), QStringLiteral("11/03/2024")),
       QStringLiteral("WHERE TRUNC(DTA_OCORRENCIA) = ?\r\nAND NUM_TIPO = 4\r\nAND DTA_CUPOM = ?\r\n"
                      "ORDER BY DTA_OCORRENCIA DESC"),
       {day, QDate(2024, 3, 11)}},
      {"Oracle, partial coupon date",
       3,
       lf(day, 0, QStringLiteral("DTA_CUPOM"), QStringLiteral("11/03/")),
       QStringLiteral("WHERE TRUNC(DTA_OCORRENCIA) = ?\r\nORDER BY DTA_OCORRENCIA DESC"),
       {day}},
      // A column that is not one of the grid's is never pasted into the text.
      {"Oracle, unknown column",
       3,
       lf(day, 0, QStringLiteral("1=1) OR (1"), QStringLiteral("X")),
       QStringLiteral("WHERE TRUNC(DTA_OCORRENCIA) = ?\r\nORDER BY DTA_OCORRENCIA DESC"),
       {day}},
      // Kind 1 (InterBase) is written like Firebird, which the tests below run for real.
      {"InterBase, kind and coupon number",
       1,
       lf(day, 3, QStringLiteral("NUM_CUPOM_FISCAL"), QStringLiteral("77")),
       QStringLiteral("WHERE CAST(DTA_OCORRENCIA AS DATE) = ?\r\nAND NUM_TIPO = 3\r\nAND "
                      "UPPER(NUM_CUPOM_FISCAL) LIKE ?\r\n"
                      "ORDER BY DTA_OCORRENCIA DESC"),
       {day, QStringLiteral("%77%")}},
      {"SQL Server, kind out of range",
       2,
       lf(day, 9, QStringLiteral("NUM_PDV"), QStringLiteral("3")),
       QStringLiteral("WHERE CAST(DTA_OCORRENCIA AS DATE) = ?\r\nAND UPPER(NUM_PDV) LIKE ?\r\n"
                      "ORDER BY DTA_OCORRENCIA DESC"),
       {day, QStringLiteral("%3%")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeErp erp(c.kind);
    ASSERT_TRUE(erp.viewer.pesquisaLogOnline(c.filter).has_value());
    ASSERT_EQ(erp.log->sql.size(), 1);
    EXPECT_EQ(erp.log->sql[0],
              unionText(c.kind == 2 ? QStringLiteral(" + ") : QStringLiteral(" || ")) + c.tail);
    EXPECT_EQ(erp.log->params[0], c.params);
  }
}

TEST(LogViewerStatement, AFailingRefreshIsRecordedWithoutAskingForAnotherRefresh) {
  FakeErp erp(2);
  erp.log->failOn = QStringLiteral("UNION ALL");
  EXPECT_FALSE(erp.viewer.pesquisaLogOnline(lf(QDate(2024, 3, 12))).has_value());
  EXPECT_EQ(erp.ui.refreshes, 0);
  // The select, then the occurrence written about it.
  ASSERT_GE(erp.log->sql.size(), 2);
  EXPECT_TRUE(erp.log->sql[1].startsWith(QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE")))
      << erp.log->sql[1].toStdString();
  EXPECT_TRUE(erp.log->params[1].contains(QStringLiteral("pesquisaLogOnline")));
  EXPECT_TRUE(erp.log->params[1].contains(QStringLiteral("Erro : falha simulada")));

  // Any other occurrence still asks for the list to be read again.
  erp.service.recorder.HandleError({.titulo = QStringLiteral("T"),
                                    .texto = QStringLiteral("X"),
                                    .mensagem = QStringLiteral("Y"),
                                    .tipo = 2,
                                    .verificaConexao = false});
  EXPECT_EQ(erp.ui.refreshes, 1);
}

class LogViewerFirebird : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.erp.ConectaBD(0));
    const QDateTime t(day, QTime(10, 0));
    auto occurrence = [&](int minutes, int kind, int cupom, const QDate& dtaCupom, const QString& titulo) {
      dbs.erp(
          QStringLiteral(
              "INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, "
              "NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO) VALUES (1, ?, ?, 3, "
              "?, ?, 'exc', 'txt', 'sql', ?)"),
          {t.addSecs(minutes * 60), dtaCupom, cupom, titulo, kind});
    };
    occurrence(1, 1, 101, day, QStringLiteral("Aviso de teste"));
    occurrence(2, 2, 102, day.addDays(-1), QStringLiteral("Erro de O'Brien"));
    occurrence(3, 4, 103, day, QStringLiteral("Erro frente"));
    occurrence(-24 * 60, 2, 104, day, QStringLiteral("Erro de outro dia"));
    dbs.erp(QStringLiteral(
                "INSERT INTO TAB_LOG_ONLINE (DTA_LOG, COD_LOJA, DES_USUARIO, DES_MAQUINA, "
                "DES_PATH_APLICACAO, NUM_IP, DES_LOG, NUM_TIPO_LOG, NUM_PDV, DTA_MR) VALUES (?, 1, 'Pulso', "
                "'CAIXA01', '/opt/pulso/', '10.0.0.5', 'Abertura do PULSO.', 0, 0, ?)"),
            {t.addSecs(4 * 60), day});
    dbs.erp(QStringLiteral(
                "INSERT INTO TAB_LOG_ONLINE (DTA_LOG, COD_LOJA, DES_USUARIO, DES_MAQUINA, "
                "DES_PATH_APLICACAO, NUM_IP, DES_LOG, NUM_TIPO_LOG, NUM_PDV, DTA_MR) VALUES (?, 1, 'Op', "
                "'CAIXA01', '/opt/pulso/', '10.0.0.5', 'Reprocesso', 4, 2, ?)"),
            {t.addSecs(5 * 60), day});
  }
  // The titles of the rows, in the order the list gives them.
  QStringList titles(const LogFilter& filter) {
    const std::optional<sql::RecordSet> rows = viewer.pesquisaLogOnline(filter);
    EXPECT_TRUE(rows.has_value()) << ui.debugLines.join(QLatin1Char('\n')).toStdString();
    QStringList list;
    if (!rows) return list;
    for (const QVariantList& row : rows->allRows())
      list << row.value(rows->columnIndex(QStringLiteral("DES_TITULO"))).toString();
    return list;
  }

  const QDate day{2024, 3, 12};
  test::ServiceDatabases dbs;
  test::RecordingOperatorUi ui;
  app::Service service{dbs.configDir(), test::ServiceDatabases::kKey, ui};
  log::LogViewer viewer{service.erp, service.recorder};
};

TEST_F(LogViewerFirebird, FiltersByDayKindColumnAndCouponDate) {
  const QString reproc = QStringLiteral("Reprocessamento");
  const QString validacoes = QStringLiteral("Validações e Controle");
  struct Case {
    const char* name;
    LogFilter filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"the day, newest first, log lines included",
       lf(day),
       {reproc, validacoes, QStringLiteral("Erro frente"), QStringLiteral("Erro de O'Brien"),
        QStringLiteral("Aviso de teste")}},
      {"kind 1 keeps the log lines", lf(day, 1), {reproc, validacoes, QStringLiteral("Aviso de teste")}},
      {"kind 2 hides them", lf(day, 2), {QStringLiteral("Erro de O'Brien")}},
      {"kind 4", lf(day, 4), {QStringLiteral("Erro frente")}},
      {"another day", lf(day.addDays(-1)), {QStringLiteral("Erro de outro dia")}},
      {"coupon number contains",
       lf(day, 0, QStringLiteral("NUM_CUPOM_FISCAL"), QStringLiteral("02")),
       {QStringLiteral("Erro de O'Brien")}},
      {"title with a quote",
       lf(day, 0, QStringLiteral("DES_TITULO"), QStringLiteral("O'BRIEN")),
       {QStringLiteral("Erro de O'Brien")}},
      {"text of the log lines",
       lf(day, 0, QStringLiteral("DES_TEXTO"), QStringLiteral("USUÁRIO: OP |")),
       {reproc}},
      {"partial coupon date: no condition",
       lf(day, 0, QStringLiteral("DTA_CUPOM"), QStringLiteral("11/03/")),
       {reproc, validacoes, QStringLiteral("Erro frente"), QStringLiteral("Erro de O'Brien"),
        QStringLiteral("Aviso de teste")}},
      {"valid coupon date",
       lf(day, 0, QStringLiteral("DTA_CUPOM"), QStringLiteral("11/03/2024")),
       {QStringLiteral("Erro de O'Brien")}},
      {"valid coupon date and kind",
       lf(day, 1, QStringLiteral("DTA_CUPOM"), QStringLiteral("12/03/2024")),
       {reproc, validacoes, QStringLiteral("Aviso de teste")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(titles(c.filter), c.expected);
  }
}

TEST_F(LogViewerFirebird, LogLinesShowTheirKindLabelAndJoinedText) {
  const std::optional<sql::RecordSet> rows =
      viewer.pesquisaLogOnline(lf(day, 0, QStringLiteral("DES_EXCECAO"), QStringLiteral("ABERTURA")));
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->recordCount(), 1);
  // Firebird pads the texts of a CASE to its longest branch; the grid shows them trimmed.
  EXPECT_EQ(rows->field(QStringLiteral("DES_TIPO_OCORRENCIA")).asString().trimmed(),
            QStringLiteral("Aviso - Pulso"));
  EXPECT_EQ(rows->field(QStringLiteral("NUM_TIPO")).asInteger(), 1);
  EXPECT_EQ(rows->field(QStringLiteral("DES_TEXTO")).asString(),
            QStringLiteral("Usuário: Pulso | Maquina: CAIXA01 | Path Aplicação: /opt/pulso/ | IP:10.0.0.5"));
  EXPECT_EQ(rows->field(QStringLiteral("NUM_CUPOM_FISCAL")).asInteger(), 0);
  const std::optional<sql::RecordSet> errors = viewer.pesquisaLogOnline(lf(day, 4));
  ASSERT_TRUE(errors.has_value());
  EXPECT_EQ(errors->field(QStringLiteral("DES_TIPO_OCORRENCIA")).asString().trimmed(),
            QStringLiteral("Erro - Frente de caixa"));
}

TEST_F(LogViewerFirebird, MonitorListsTheStatementsWhileAttached) {
  log::StatementMonitor monitor;
  QStringList seen;
  monitor.setListener([&](const QStringList& entries) { seen = entries; });
  monitor.attach(service.erp);
  viewer.pesquisaLogOnline(lf(day, 2));
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen[0].contains(QStringLiteral("FROM TAB_LOG_ONLINE) OCORRENCIAS")));
  EXPECT_TRUE(seen[0].contains(QStringLiteral("Parâmetros: 12/03/2024")));
  monitor.detach();
  viewer.pesquisaLogOnline(lf(day));
  EXPECT_EQ(monitor.entries().size(), 1);
  EXPECT_EQ(seen.size(), 1);
}

}  // namespace
}  // namespace pulso
