// Start-up without the window and the closing path, against real reference databases.
#include <gtest/gtest.h>

#include "common/control_signals.h"
#include "db/service_fixture.h"

namespace pulso::test {
namespace {

class Startup : public ServiceFixture {};

// Seeds two tax rows, one bank and the cash customer. It then checks what start() loads into the
// caches, the store matching, the registered instance and the opening log, and finally what
// close() undoes.
TEST_F(Startup, LoadsCachesStoresAndRegistersTheInstanceThenClosesCleanly) {
  seedCashCustomer();
  // Padded text: this row's POS code is expected as 2 once ' 02 ' is trimmed.
  erp->execute(
      QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, TIPO_TRIBUTACAO, "
                     "VAL_ICMS, COD_BC_MR) VALUES (1, ' 02 ', 0, 18, 1)"),
      {});
  // 'FF' is not a number, so this row's POS code is expected as 0.
  erp->execute(
      QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, TIPO_TRIBUTACAO, "
                     "VAL_ICMS, COD_BC_MR) VALUES (2, 'FF', 1, 0, 2)"),
      {});
  erp->execute(QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO) VALUES (341)"), {});

  // On failure the message shows every box text the recording UI got, which is where start()
  // reports its reasons.
  ASSERT_TRUE(service->start()) << ui.boxTexts().join(QLatin1Char('|')).toStdString();
  // A good start shows no message box; a warning goes to the status line instead, as the
  // missing-customer case shows.
  EXPECT_TRUE(ui.boxes.isEmpty()) << ui.boxTexts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(service->VersaoNORTICA, QStringLiteral("3.1.20.5"));

  // The tax code of the POS is the text column trimmed and read as a number, 0 when it is not one.
  sql::RecordSet& taxes = service->erp.taxCodeCache;
  ASSERT_EQ(taxes.recordCount(), 2);
  // The cache is walked with first/next and holds the rows in insertion order, tax code 1 then 2.
  taxes.first();
  EXPECT_EQ(taxes.field(QStringLiteral("COD_TRIBUTACAO_PDV")).asInteger(), 2);
  taxes.next();
  EXPECT_EQ(taxes.field(QStringLiteral("COD_TRIBUTACAO_PDV")).asInteger(), 0);
  EXPECT_EQ(service->erp.bankCache.recordCount(), 1);

  // The POS store is matched with the ERP store by the digits of its CNPJ.
  sql::RecordSet& lojas = service->pos.CliVerifCGC();
  ASSERT_EQ(lojas.recordCount(), 1);
  EXPECT_EQ(lojas.field(QStringLiteral("DESCRICAO")).asString(), QStringLiteral("   3 - LOJA CENTRO"));
  EXPECT_EQ(service->erp.CliVerifCGCNortica().field(QStringLiteral("COD_LOJA")).asInteger(), kStore);
  EXPECT_EQ(service->erp.CliLoja().field(QStringLiteral("DESCRICAO")).asString(),
            QStringLiteral("   7  -  LOJA CENTRO"));
  EXPECT_EQ(service->couponBatchSize, QStringLiteral("100"));

  const auto instancia =
      erpRows(QStringLiteral("SELECT COD_LOJA, NUM_TIPO_FRENTE FROM TAB_INSTANCIA_ONLINE"));
  ASSERT_EQ(instancia.size(), 1);
  EXPECT_EQ(instancia[0][0].toInt(), kStore);
  // QList::value returns a default when out of range, so a missing log row fails as an empty user
  // name instead of crashing.
  EXPECT_EQ(
      erpRows(QStringLiteral("SELECT DES_USUARIO FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Abertura do PULSO.'"))
          .value(0)
          .value(0)
          .toString(),
      QStringLiteral("-"));

  // close() removes this machine's instance row and writes the closing line with user ONLINE.
  service->close();
  EXPECT_TRUE(erpRows(QStringLiteral("SELECT * FROM TAB_INSTANCIA_ONLINE")).isEmpty());
  const auto fechamento = erpRows(QStringLiteral(
      "SELECT COD_LOJA, DES_USUARIO FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Fechamento do PULSO.'"));
  ASSERT_EQ(fechamento.size(), 1);
  EXPECT_EQ(fechamento[0][0].toInt(), kStore);
  EXPECT_EQ(fechamento[0][1].toString(), QStringLiteral("ONLINE"));
}

TEST_F(Startup, AutomaticShutdownClosesWithItsOwnLine) {
  seedCashCustomer();
  ASSERT_TRUE(service->start());
  // Set by hand, as the worker cycle sets it at the shutdown time, to pick the scheduled closing
  // line and the Fechamento Automatico user.
  service->vFechamentoAutomatico = true;
  service->close();
  const auto rows = erpRows(QStringLiteral(
      "SELECT DES_USUARIO FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Fechamento do PULSO por programação.'"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Fechamento Automatico"));
}

TEST_F(Startup, MissingCashCustomerOnlyWarnsOnTheStatusLine) {
  // Without seedCashCustomer the start still succeeds and registers the instance; only the
  // status-line text tells the operator.
  ASSERT_TRUE(service->start());
  EXPECT_TRUE(ui.statusLines.contains(
      QStringLiteral("Atenção: Cliente A Vista não cadastrado na regra de empresa!")));
  EXPECT_TRUE(ui.boxes.isEmpty());
  EXPECT_EQ(erpRows(QStringLiteral("SELECT * FROM TAB_INSTANCIA_ONLINE")).size(), 1);
}

TEST_F(Startup, UnreachablePosDatabaseEndsTheApplication) {
  // The configuration is rewritten so the POS path names a file that does not exist.
  writeConf(erpPath, tmp.file(QStringLiteral("missing-pos.fdb")));
  // The application ends by exception after at least two boxes: the fixed connection message, then
  // one carrying the error text.
  EXPECT_THROW(service->start(), common::ApplicationExit);
  ASSERT_GE(ui.boxes.size(), 2);
  EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Erro de conexão"));
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Falha na conexão com o banco de dados do Zanthus"));
  EXPECT_TRUE(ui.boxes[1].text.startsWith(QStringLiteral("Erro Frente :")));
  EXPECT_TRUE(erpRows(QStringLiteral("SELECT * FROM TAB_INSTANCIA_ONLINE")).isEmpty());
}

TEST_F(Startup, AFailingStepIsRecordedAsAnUnhandledErrorAndSkipsTheRest) {
  // A database version with fewer than three numbers cannot be compared.
  erp->execute(QStringLiteral("UPDATE TAB_LOJA SET NUM_VER_BD_R = '3.1'"), {});
  // start() catches the failure itself and returns false; the error is stored as an unhandled
  // exception of type 2 whose text holds the message.
  EXPECT_FALSE(service->start());
  const auto rows =
      erpRows(QStringLiteral("SELECT DES_TEXTO, DES_EXCECAO, NUM_TIPO FROM TAB_OCORRENCIA_ONLINE WHERE "
                             "DES_TITULO = 'Exceção não tratada'"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Registro de exceção fora de bloco protegido"));
  EXPECT_TRUE(rows[0][1].toString().contains(QStringLiteral(" Mensagem: ")))
      << rows[0][1].toString().toStdString();
  EXPECT_EQ(rows[0][2].toInt(), 2);
  // The instance registration comes after the version check and did not run.
  EXPECT_TRUE(erpRows(QStringLiteral("SELECT * FROM TAB_INSTANCIA_ONLINE")).isEmpty());
}

// Connects the ERP database before each case, so VerificaVersao can read the versions in TAB_LOJA.
class VersionCheck : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    ASSERT_TRUE(service->erp.ConectaBD(0)) << service->erp.vErro.toStdString();
  }
};

// The third numbers are compared. 20 against 20 passes. 20 against 19 asks for the script of the
// executable's version. 20 against 21 calls the executable old. The second case, 0 against 19, is
// also expected to pass.
TEST_F(VersionCheck, ComparesTheThirdNumbers) {
  struct Case {
    QString exe;
    QString bd;
    QString exeR;
    // exeR goes to NUM_VER_EXE_R. Its length decides how much of the executable version the
    // message shows: 3.1.20 shows 3.1.20, and x.1 shows 3.1.
    QString detail;  // empty: no warning
  };
  const Case cases[] = {
      {QStringLiteral("3.1.20.5"), QStringLiteral("3.1.20"), QString(), QString()},
      {QStringLiteral("3.1.0.5"), QStringLiteral("3.1.19"), QString(), QString()},
      {QStringLiteral("3.1.20.5"), QStringLiteral("3.1.19"), QStringLiteral("3.1.20"),
       QStringLiteral("Verifique se o SCRIPT NR3.1.20.SQL foi executado!!")},
      {QStringLiteral("3.1.20.5"), QStringLiteral("3.1.21"), QStringLiteral("x.1"),
       QStringLiteral("Versão Antiga do Executável incompatível com Banco de Dados Atual!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exe.toStdString() + " vs " + c.bd.toStdString());
    // Both version columns are reset on every case, so no case inherits the previous row.
    erp->execute(QStringLiteral("UPDATE TAB_LOJA SET NUM_VER_BD_R = ?, NUM_VER_EXE_R = ?"), {c.bd, c.exeR});
    ui.boxes.clear();
    service->VersaoNORTICA = c.exe;
    if (c.detail.isEmpty()) {
      EXPECT_NO_THROW(service->VerificaVersao());
      EXPECT_TRUE(ui.boxes.isEmpty());
      continue;
    }
    // A mismatch shows exactly one warning box and then ends the application by exception.
    EXPECT_THROW(service->VerificaVersao(), common::ApplicationExit);
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].icon, OperatorUi::Icon::Warning);
    // The lines are joined with a bare CR, and an empty line parts the versions from the detail.
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Divergência de Versão do Banco de Dados\rVersão BD  : ") +
                                    c.bd + QStringLiteral("\rVersão Exe: ") + c.exe.left(c.exeR.length()) +
                                    QStringLiteral("\r\r") + c.detail);
  }
}

TEST_F(VersionCheck, ANonNumericDatabaseVersionIsAnError) {
  erp->execute(QStringLiteral("UPDATE TAB_LOJA SET NUM_VER_BD_R = '3.a.20'"), {});
  service->VersaoNORTICA = QStringLiteral("3.1.20.5");
  // A non-numeric part is a plain runtime_error, not the ApplicationExit of a mismatch.
  EXPECT_THROW(service->VerificaVersao(), std::runtime_error);
}

}  // namespace
}  // namespace pulso::test
