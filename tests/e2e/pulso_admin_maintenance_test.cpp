// `pulso-admin maintenance` run as an operator on a server runs it: a separate process over the
// demo databases, confirmations answered "no" unless --yes, refused while the service is live
// for the store.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include "sql/connection.h"
#include "sql/query.h"
#include "support/process_runner.h"

namespace {

// Drives pulso-admin maintenance as an operator would, against a demo directory built fresh for
// each test with the date kDia. The fixture takes a store from the POS database, and marcacao
// builds the products-maintenance command for that store up to kDia. valor runs any statement
// against either demo file, so tests can count unread coupons and maintenance log rows before and
// after a run. Without --yes the run exits 1 and changes nothing, wrong arguments exit 2, and a
// recently checked service instance makes the tool refuse.
const QString kDia = QStringLiteral("10/12/2024");

// No input is given, so any confirmation prompt reads nothing; the refusal case relies on that.
// Each call is allowed up to 180000 ms.
pulso::test::ProcessRun runAdmin(const QStringList& args) {
  return pulso::test::runBinary(QStringLiteral("pulso-admin"),
                                {args, {}, true, std::chrono::milliseconds(180000)});
}

class PulsoAdminMaintenanceTest : public ::testing::Test {
 protected:
  // FIRST 1 without ORDER BY takes whichever store row the database returns first. ASSERT_GT makes
  // sure the demo produced at least one coupon header.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    demo_ = QDir(dir_.path()).filePath(QStringLiteral("demo"));
    const pulso::test::ProcessRun run =
        runAdmin({QStringLiteral("demo"), demo_, QStringLiteral("--date"), kDia});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    loja_ = valor(QStringLiteral("pos.fdb"), QStringLiteral("SELECT FIRST 1 M00ZA FROM ZAN_M00")).toInt();
    ASSERT_GT(loja_, 0);
  }

  // Opens a new connection for each call. A statement that does not start with SELECT (after
  // trimming, in any case) runs inside a WriteScope, is committed and returns a null QVariant. A
  // SELECT returns the first column of its first row, or a null QVariant when there are no rows.
  QVariant valor(const QString& arquivo, const QString& sql, const QVariantList& params = {}) {
    pulso::sql::Connection c(QStringLiteral("teste"));
    c.configure(pulso::sql::DbKind::Firebird, {{QStringLiteral("DataBase"), QDir(demo_).filePath(arquivo)},
                                               {QStringLiteral("User_Name"), QStringLiteral("SYSDBA")}});
    c.open();
    pulso::sql::Query q(&c);
    q.setSql(sql);
    // Parameters are bound by position as P0, P1 and so on, so the SQL must name :P0, :P1 and
    // onward. For example, the instance insert below binds loja_, now and today to :P0, :P1 and
    // :P2.
    for (int i = 0; i < params.size(); ++i) q.setParam(QStringLiteral("P%1").arg(i), params.at(i));
    if (!sql.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive)) {
      pulso::sql::WriteScope w(c);
      q.execSql();
      // Committing makes the change visible to the separate pulso-admin process that runs next.
      w.commit();
      return {};
    }
    q.open();
    return q.isEmpty() ? QVariant() : q.records().value(0, 0);
  }
  // Counts ZAN_M00 headers with LV = 0, the state that products maintenance clears.
  int naoLidos() {
    return valor(QStringLiteral("pos.fdb"), QStringLiteral("SELECT COUNT(*) FROM ZAN_M00 WHERE LV = 0"))
        .toInt();
  }
  // Counts log rows of type 5. Each confirmed maintenance is expected to add exactly one of them.
  int logsManutencao() {
    return valor(QStringLiteral("erp.fdb"),
                 QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 5"))
        .toInt();
  }
  // The extra arguments go after the base command, so --yes ends up last.
  QStringList marcacao(const QStringList& extra = {}) const {
    return QStringList{QStringLiteral("maintenance"), demo_,
                       QStringLiteral("--kind"),      QStringLiteral("produtos"),
                       QStringLiteral("--store"),     QString::number(loja_),
                       QStringLiteral("--until"),     kDia} +
           extra;
  }

  QTemporaryDir dir_;
  QString demo_;
  int loja_ = 0;
};

TEST_F(PulsoAdminMaintenanceTest, MarksTheStoresCouponsOnlyWhenConfirmed) {
  const int antes = naoLidos();
  ASSERT_GT(antes, 0);

  // Without --yes the confirmation is answered "no": nothing changes.
  const pulso::test::ProcessRun recusa = runAdmin(marcacao());
  // A refusal exits 1, prints the warning and names --yes. Unchanged counts and no log row show
  // that nothing was written.
  EXPECT_EQ(recusa.exitCode, 1) << recusa.output.toStdString();
  EXPECT_TRUE(recusa.output.contains(QStringLiteral("Ao continuar a operação todos os cupons anterior")))
      << recusa.output.toStdString();
  EXPECT_TRUE(recusa.output.contains(QStringLiteral("--yes")));
  EXPECT_EQ(naoLidos(), antes);
  EXPECT_EQ(logsManutencao(), 0);

  // With --yes, every unread header is marked and exactly one log row describes the date and kind.
  const pulso::test::ProcessRun run = runAdmin(marcacao({QStringLiteral("--yes")}));
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("Processo Concluído com Sucesso.")))
      << run.output.toStdString();
  EXPECT_EQ(naoLidos(), 0);
  EXPECT_EQ(logsManutencao(), 1);
  // The log text must match exactly, including the kind label and the " | " separator.
  EXPECT_EQ(valor(QStringLiteral("erp.fdb"),
                  QStringLiteral("SELECT DES_LOG FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 5"))
                .toString(),
            QStringLiteral("Data Informada: ") + kDia + QStringLiteral(" | Tipo de Manutenção: Produtos"));
}

TEST_F(PulsoAdminMaintenanceTest, RefusesWhileTheServiceIsLiveForTheStore) {
  const int antes = naoLidos();
  // An instance row for loja_ whose last check is now makes the service count as live for the
  // store.
  valor(QStringLiteral("erp.fdb"),
        QStringLiteral(
            "INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, HRA_ULT_VERIFICACAO, DTA_CADASTRO, "
            "NUM_IP, NUM_TIPO_FRENTE) VALUES (:P0, 'CAIXA-SERVIDOR', :P1, :P2, '10.0.0.9', 0)"),
        {loja_, QDateTime::currentDateTime(), QDate::currentDate()});
  // Both kinds must be refused. The sat-nfce command takes --from and no --store, the form that
  // WrongUseIsExitTwo shows that kind requires.
  for (const QStringList& args :
       {marcacao({QStringLiteral("--yes")}),
        QStringList{QStringLiteral("maintenance"), demo_, QStringLiteral("--kind"),
                    QStringLiteral("sat-nfce"), QStringLiteral("--from"), kDia, QStringLiteral("--yes")}}) {
    const pulso::test::ProcessRun run = runAdmin(args);
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("Manutenção recusada"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("CAIXA-SERVIDOR")));
  }
  EXPECT_EQ(naoLidos(), antes);
  EXPECT_EQ(logsManutencao(), 0);

  // A copy silent for longer than the idle limit no longer counts.
  valor(QStringLiteral("erp.fdb"),
        QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET HRA_ULT_VERIFICACAO = :P0"),
        {QDateTime::currentDateTime().addSecs(-11 * 60)});
  // After the last check is moved 11 × 60 = 660 s into the past, the instance no longer counts, so
  // the idle limit is under 660 s and the same command succeeds.
  EXPECT_EQ(runAdmin(marcacao({QStringLiteral("--yes")})).exitCode, 0);
  EXPECT_EQ(naoLidos(), 0);
}

TEST_F(PulsoAdminMaintenanceTest, WrongUseIsExitTwo) {
  const QString d = demo_;
  // The cases, in order: no store; a kind the tool rejects; produtos with --from instead of
  // --until; sat-nfce with --until; a store that is not a plain number; a day that does not exist
  // in the calendar.
  const QStringList cases[] = {
      {QStringLiteral("maintenance"), d, QStringLiteral("--kind"), QStringLiteral("produtos"),
       QStringLiteral("--until"), kDia},  // no store
      {QStringLiteral("maintenance"), d, QStringLiteral("--kind"), QStringLiteral("tudo"),
       QStringLiteral("--store"), QStringLiteral("1"), QStringLiteral("--until"), kDia},
      {QStringLiteral("maintenance"), d, QStringLiteral("--kind"), QStringLiteral("produtos"),
       QStringLiteral("--store"), QStringLiteral("1"), QStringLiteral("--from"), kDia},
      {QStringLiteral("maintenance"), d, QStringLiteral("--kind"), QStringLiteral("sat-nfce"),
       QStringLiteral("--until"), kDia},
      {QStringLiteral("maintenance"), d, QStringLiteral("--kind"), QStringLiteral("total"),
       QStringLiteral("--store"), QStringLiteral("1; DROP TABLE ZAN_M00"), QStringLiteral("--until"), kDia},
      {QStringLiteral("maintenance"), d, QStringLiteral("--kind"), QStringLiteral("total"),
       QStringLiteral("--store"), QStringLiteral("1"), QStringLiteral("--until"),
       QStringLiteral("31/02/2024")},
  };
  for (const QStringList& args : cases) {
    const pulso::test::ProcessRun run = runAdmin(args);
    EXPECT_EQ(run.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString() << "\n"
                               << run.output.toStdString();
  }
  // --help exits 0 even without a directory.
  EXPECT_EQ(runAdmin({QStringLiteral("maintenance"), QStringLiteral("--help")}).exitCode, 0);
}

}  // namespace
