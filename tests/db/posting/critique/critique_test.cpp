// The daily sales critique against a real ERP: the summary map and the posted items of a day
// differ per register, the report says so, the work table is filled for the store and day
// only, the marker keeps it to once a day, and the report goes to a real SMTP server with
// implicit TLS and login (sender, reply-to, subject and body as received); a refused login,
// an untrusted certificate or missing settings are recorded once and never retried that day.
#include "posting/critique/critique.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/local_settings.h"
#include "db/nconf.h"
#include "db/sales_fixture.h"
#include "road/integration_pass.h"
#include "support/smtps_server.h"

namespace pulso {
namespace {

// Account used as the SMTP login and expected as both the sender and the reply-to.
const QString kConta = QStringLiteral("pulso@loja.example");
// Password the test server accepts. Every mail test also checks that no occurrence contains it.
const QString kSenha = QStringLiteral("s3nh@-Secreta");

class CritiqueTest : public test::SalesFixture {
 protected:
  // A second analysed store with no movement. It appears in the report as "Loja 9 - NORTE".
  static constexpr int kOutraLoja = 9;

  void SetUp() override {
    SalesFixture::SetUp();
    if (HasFatalFailure()) return;
    // Store kStore gets front integration type 1. Store 12 below gets none, which keeps it out of
    // the report.
    naErp(QStringLiteral("UPDATE TAB_PARAMETRO_LOJA SET TIPO_INTEGRA_FRENTE = 1 WHERE COD_LOJA = ?"),
          {kStore});
    naErp(QStringLiteral("UPDATE TAB_LOJA SET TIPO_LOJA = 1 WHERE COD_LOJA = ?"), {kStore});
    // A second store analysed, without movement; a third not analysed (no front integration).
    naErp(QStringLiteral(
              "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, DES_FANTASIA, TIPO_LOJA) VALUES (?, 'NORTE', "
              "'NORTE', 1)"),
          {kOutraLoja});
    naErp(QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TIPO_INTEGRA_FRENTE) VALUES (?, 1)"),
          {kOutraLoja});
    naErp(QStringLiteral(
        "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, DES_FANTASIA, TIPO_LOJA) VALUES (12, 'SUL', "
        "'SUL', 1)"));
    naErp(QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA) VALUES (12)"));
    // Adds register 3 to kStore. diaComDiferencas gives this register items but no map.
    naErp(QStringLiteral(
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, TIPO_PDV) VALUES (?, 3, 'CAIXA', 0)"),
          {kStore});
    // The clock is the day after dia() at 10:15:30. The report header prints it, and the daily
    // marker is dated by it.
    critica().relogio = [] { return QDateTime(dia().addDays(1), QTime(10, 15, 30)); };
    // Both lambdas read the fields at each call, so a test can change enviar or cfg between runs
    // of envioAnaliseCriticas.
    critica().enviarEmail = [this] { return enviar; };
    critica().configuracao = [this] { return cfg; };
  }

  posting::AnaliseCriticas& critica() { return service->saleRoad.pass.analiseCriticas; }

  // By default an item is not cancelled and is dated dia().
  void produto(int pdv, int cupom, int seq, double valor, const QString& cancelado = QStringLiteral("N"),
               const QDate& d = dia()) {
    naErp(
        QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                       "NUM_SEQ_ITEM, VAL_TOTAL_PRODUTO, FLG_CUPOM_CANCELADO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {kStore, d, pdv, cupom, seq, valor, cancelado});
  }
  void mapa(int pdv, double bruta, double cancelamentos, double descontos) {
    naErp(QStringLiteral(
              "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, VAL_VENDA_BRUTA, VAL_CANCELAMTO, "
              "VAL_DESCONTOS) VALUES (?, ?, ?, ?, ?, ?)"),
          {kStore, dia(), pdv, bruta, cancelamentos, descontos});
  }
  // PDV 2: map 120 - 10 - 3.50 = 106.50 against items 100 (a cancelled coupon's item left
  // out); PDV 3: items 40.25 with no map.
  void diaComDiferencas() {
    // Register 2's map: 120 - 10 - 3.50 = 106.50. Its items count 60 + 40 = 100, because the 9.99
    // item is flagged "S". The difference is 106.50 - 100 = 6.50.
    mapa(kPdv, 120.0, 10.0, 3.5);
    produto(kPdv, 1, 1, 60.0);
    produto(kPdv, 2, 1, 40.0);
    produto(kPdv, 3, 1, 9.99, QStringLiteral("S"));
    // Register 3 has 40.25 in items and no map, so its difference is 0 - 40.25 = -40.25.
    produto(3, 7, 1, 40.25);
  }

  // Counts marker rows dated by the clock. If the query returns no row, value() yields an empty
  // variant, so the count reads 0.
  int marcadores() {
    return naErp(QStringLiteral(
                     "SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE COD_LOJA = 0 AND NUM_TIPO_LOG = 3 AND "
                     "DES_LOG = 'Analise de críticas efetuada.' AND DTA_MR = ?"),
                 {critica().relogio().date()})
        .rows.value(0)
        .value(0)
        .toInt();
  }
  // Ordered by store, day and register, so the row indices the tests check stay stable.
  QList<QVariantList> linhasConfCaixa() {
    return naErp(QStringLiteral(
                     "SELECT COD_LOJA, DTA_MOV, NUM_PDV, VAL_TOTAL_ITENS, VAL_TOTAL_MR, VAL_DIFERENCA "
                     "FROM TMP_STP_REL_CONF_CAIXA ORDER BY COD_LOJA, DTA_MOV, NUM_PDV"))
        .rows;
  }

  bool enviar = false;
  pass::ConfiguracaoEmail cfg;
};

TEST_F(CritiqueTest, ReportShowsEachRegistersDifferenceAndStoresWithoutMovement) {
  diaComDiferencas();
  // Lines are separated by CRLF. Splitting on that sequence leaves the empty strings where the
  // report has blank lines.
  const QStringList linhas = critica().RelatorioCritica(false, dia()).split(QStringLiteral("\r\n"));
  const QString sep(119, QLatin1Char('-'));
  // Store 12 is absent and store 9 shows "Sem movimentacao.". For each register, the difference is
  // map minus items.
  const QStringList esperado{
      QStringLiteral(
          "Analise do movimento do dia: 14/03/2024, Em 15/03/2024 as 10:15:30 Pulso Zanthus versao ") +
          test::ServiceDatabases::exeVersion(),
      sep,
      QString(),
      QStringLiteral("Loja 7 - CENTRO"),
      QString(),
      QStringLiteral("PDV 2 - Diferenca: 6,50"),
      QStringLiteral("PDV 3 - Diferenca: -40,25"),
      QString(),
      QStringLiteral("Loja 9 - NORTE"),
      QString(),
      QStringLiteral("Sem movimentacao."),
      QString(),
      sep};
  EXPECT_EQ(linhas, esperado);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(CritiqueTest, WorkTableKeepsOtherStoresAndDaysAndHoldsTheRegistersOfTheDay) {
  diaComDiferencas();
  // Rows another instance left for another store, and an older run of this store and day.
  naErp(
      QStringLiteral("INSERT INTO TMP_STP_REL_CONF_CAIXA (COD_LOJA, DTA_MOV, NUM_PDV, VAL_DIFERENCA) VALUES "
                     "(?, ?, 1, 99)"),
      {kOutraLoja + 100, dia()});
  naErp(
      QStringLiteral("INSERT INTO TMP_STP_REL_CONF_CAIXA (COD_LOJA, DTA_MOV, NUM_PDV, VAL_DIFERENCA) VALUES "
                     "(?, ?, 8, 77)"),
      {kStore, dia()});
  critica().RelatorioCritica(false, dia());
  const QList<QVariantList> rows = linhasConfCaixa();
  // Three rows remain: registers 2 and 3 of kStore, then the other store's row. Register 8 is
  // gone.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows.at(0).value(2).toInt(), kPdv);
  EXPECT_NEAR(rows.at(0).value(3).toDouble(), 100.0, 1e-9);
  EXPECT_NEAR(rows.at(0).value(4).toDouble(), 106.5, 1e-9);
  EXPECT_NEAR(rows.at(0).value(5).toDouble(), 6.5, 1e-9);
  EXPECT_EQ(rows.at(1).value(2).toInt(), 3);
  EXPECT_EQ(rows.at(2).value(0).toInt(), kOutraLoja + 100);
  EXPECT_FALSE(service->erp.inTransaction());
}

TEST_F(CritiqueTest, MailingOffStillRunsTheProceduresAndWritesTheMarkerOncePerDay) {
  diaComDiferencas();
  int envios = 0;
  // A stub transport that counts its calls and reports a default result.
  critica().transporte = [&](const pass::ConfiguracaoEmail&, const QString&, const QString&) {
    ++envios;
    return posting::ResultadoEnvio{};
  };
  critica().envioAnaliseCriticas();
  EXPECT_EQ(marcadores(), 1);
  EXPECT_EQ(linhasConfCaixa().size(), 2);
  EXPECT_EQ(envios, 0);

  // Mailing switched on later the same day: nothing runs again until the next day.
  enviar = true;
  cfg = {.host = QStringLiteral("127.0.0.1"),
         .conta = kConta,
         .senha = kSenha,
         .destinatarios = {QStringLiteral("suporte@example.com")}};
  // Emptying the work table shows whether the procedures run again on a later call the same day.
  naErp(QStringLiteral("DELETE FROM TMP_STP_REL_CONF_CAIXA"));
  critica().envioAnaliseCriticas();
  EXPECT_EQ(marcadores(), 1);
  EXPECT_TRUE(linhasConfCaixa().isEmpty());
  EXPECT_EQ(envios, 0);

  // The clock moves to a new day, so the analysis runs again and sends the mail.
  critica().relogio = [] { return QDateTime(dia().addDays(2), QTime(8, 0)); };
  critica().envioAnaliseCriticas();
  // marcadores counts only the new clock date's marker.
  EXPECT_EQ(marcadores(), 1);  // the new day's
  EXPECT_EQ(envios, 1);
  EXPECT_TRUE(ocorrencias(QStringLiteral("Análises Pulso.")).isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(CritiqueTest, NoSalesInThePreviousThirtyDaysWritesOnlyTheMarker) {
  enviar = true;
  // Dated 31 days before dia() and 32 days before the clock's date, outside the thirty-day window.
  produto(kPdv, 1, 1, 10.0, QStringLiteral("N"), dia().addDays(-31));  // too old
  produto(kPdv, 2, 1, 10.0, QStringLiteral("N"), dia().addDays(1));    // today's: not a past day
  int envios = 0;
  critica().transporte = [&](const pass::ConfiguracaoEmail&, const QString&, const QString&) {
    ++envios;
    return posting::ResultadoEnvio{};
  };
  critica().envioAnaliseCriticas();
  EXPECT_EQ(marcadores(), 1);
  EXPECT_EQ(envios, 0);
  EXPECT_TRUE(linhasConfCaixa().isEmpty());
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(CritiqueTest, MissingMailSettingsAreRecordedOnceAndNothingIsSent) {
  diaComDiferencas();
  enviar = true;
  // Only host and account are set, so the exception ends with the missing fields "Senha,
  // Destinatarios".
  cfg = {.host = QStringLiteral("smtp.example.com"), .conta = kConta};
  int envios = 0;
  critica().transporte = [&](const pass::ConfiguracaoEmail&, const QString&, const QString&) {
    ++envios;
    return posting::ResultadoEnvio{};
  };
  critica().envioAnaliseCriticas();
  // The second run on the same day records nothing more.
  critica().envioAnaliseCriticas();
  EXPECT_EQ(envios, 0);
  const QList<QVariantMap> o = ocorrencias(QStringLiteral("Encaminhamento de análise"));
  ASSERT_EQ(o.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(o.at(0).value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("Configuração de envio incompleta"));
  EXPECT_TRUE(o.at(0)
                  .value(QStringLiteral("DES_EXCECAO"))
                  .toString()
                  .endsWith(QStringLiteral("Senha, Destinatarios")))
      << o.at(0).value(QStringLiteral("DES_EXCECAO")).toString().toStdString();
  EXPECT_EQ(o.at(0).value(QStringLiteral("NUM_TIPO")).toInt(), 2);
  // The marker is still written even though no mail went out.
  EXPECT_EQ(marcadores(), 1);
}

TEST_F(CritiqueTest, AFailingProcedureIsRecordedAndTheMarkerStillWritten) {
  diaComDiferencas();
  // Dropping a procedure the analysis calls makes it fail inside the database.
  naErp(QStringLiteral("DROP PROCEDURE STP_RESUMO_VENDAS"));
  critica().envioAnaliseCriticas();
  const QList<QVariantMap> o = ocorrencias(QStringLiteral("Validação de Movimentos"));
  ASSERT_EQ(o.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_TRUE(o.at(0)
                  .value(QStringLiteral("DES_EXCECAO"))
                  .toString()
                  .startsWith(QStringLiteral("Erro ao na validação da crítica de movimentos. Erro: ")));
  EXPECT_EQ(marcadores(), 1);
  EXPECT_FALSE(service->erp.inTransaction());
}

// The same day against a real mail server.
class CritiqueMailTest : public CritiqueTest {
 protected:
  // Starts a local SMTPS server for the account. The test is skipped when the server gives a skip
  // reason and fails otherwise.
  void SetUp() override {
    CritiqueTest::SetUp();
    if (HasFatalFailure()) return;
    servidor = std::make_unique<test::SmtpsTestServer>(tmp.file(QStringLiteral("smtp")), kConta, kSenha);
    if (!servidor->start()) {
      if (!servidor->skipReason.isEmpty()) GTEST_SKIP() << servidor->skipReason.toStdString();
      FAIL() << servidor->error.toStdString();
    }
    enviar = true;
    // The server's own certificate file is the CA, so its self-signed certificate is accepted.
    cfg = {.host = QStringLiteral("127.0.0.1"),
           .porta = servidor->port(),
           .conta = kConta,
           .senha = kSenha,
           .nomeExibicao = QStringLiteral("Pulso Zanthus - Corvalente"),
           .destinatarios = {QStringLiteral("suporte@corvalente.example"),
                             QStringLiteral("vendas@corvalente.example")},
           .arquivoCA = servidor->certificate()};
  }

  // No occurrence, of any kind, carries the password.
  void senhaEmNenhumaOcorrencia() {
    // Looks at every column of every occurrence, not only the mail ones.
    for (const QVariantMap& o : ocorrencias()) {
      for (const QVariant& v : o) EXPECT_FALSE(v.toString().contains(kSenha)) << v.toString().toStdString();
    }
  }

  std::unique_ptr<test::SmtpsTestServer> servidor;
};

TEST_F(CritiqueMailTest, TheDailyReportArrivesWithItsSubjectSenderAndLines) {
  diaComDiferencas();
  critica().envioAnaliseCriticas();

  const QList<QByteArray> mails = servidor->messages();
  ASSERT_EQ(mails.size(), 1) << resumoOcorrencias().toStdString();
  const QByteArray& m = mails.at(0);
  // The store's fantasy name closes the subject.
  EXPECT_EQ(test::headerOf(m, QStringLiteral("Subject")),
            QStringLiteral("Acompanhamento de Vendas - Critica, CENTRO"));
  EXPECT_EQ(test::headerOf(m, QStringLiteral("From")),
            QStringLiteral("\"Pulso Zanthus - Corvalente\" <") + kConta + QLatin1Char('>'));
  EXPECT_EQ(test::headerOf(m, QStringLiteral("Reply-To")), QLatin1Char('<') + kConta + QLatin1Char('>'));
  // One envelope, written as the sender and the comma-joined recipients separated by '|'.
  EXPECT_EQ(servidor->envelopes(),
            QStringList{kConta + QStringLiteral("|suporte@corvalente.example,vendas@corvalente.example")});
  const QStringList corpo = test::bodyLinesOf(m);
  ASSERT_GE(corpo.size(), 13);
  EXPECT_TRUE(
      corpo.at(0).startsWith(QStringLiteral("Analise do movimento do dia: 14/03/2024, Em 15/03/2024 as ")));
  EXPECT_EQ(corpo.at(1), QString(119, QLatin1Char('-')));
  EXPECT_TRUE(corpo.contains(QStringLiteral("PDV 2 - Diferenca: 6,50")));
  EXPECT_TRUE(corpo.contains(QStringLiteral("PDV 3 - Diferenca: -40,25")));
  EXPECT_TRUE(corpo.contains(QStringLiteral("Sem movimentacao.")));

  // A successful send is recorded as an occurrence of type 1.
  const QList<QVariantMap> o = ocorrencias(QStringLiteral("Encaminhamento de análise"));
  ASSERT_EQ(o.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(o.at(0).value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("Acompanhamento de Vendas - Critica, CENTRO"));
  EXPECT_EQ(o.at(0).value(QStringLiteral("DES_EXCECAO")).toString(),
            QStringLiteral("Analise de críticas PDV enviada com sucesso!"));
  EXPECT_EQ(o.at(0).value(QStringLiteral("NUM_TIPO")).toInt(), 1);
  EXPECT_EQ(marcadores(), 1);
}

TEST_F(CritiqueMailTest, ARefusedLoginIsOneErrorAndIsNotTriedAgainBeforeTheNextDay) {
  diaComDiferencas();
  // A password the server refuses.
  cfg.senha = QStringLiteral("errada-") + kSenha;
  critica().envioAnaliseCriticas();
  critica().envioAnaliseCriticas();
  critica().envioAnaliseCriticas();

  // Three runs on the same day make exactly one login attempt, which is refused.
  EXPECT_EQ(servidor->logins(), QStringList{QStringLiteral("refused")});
  EXPECT_TRUE(servidor->messages().isEmpty());
  const QList<QVariantMap> o = ocorrencias(QStringLiteral("Encaminhamento de análise"));
  ASSERT_EQ(o.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(o.at(0).value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("Falha ao se conectar com o host SMTP"));
  EXPECT_TRUE(o.at(0)
                  .value(QStringLiteral("DES_EXCECAO"))
                  .toString()
                  .startsWith(QStringLiteral("Erro no encaminhamento de análise de críticas PDV. Erro: ")));
  EXPECT_EQ(o.at(0).value(QStringLiteral("NUM_TIPO")).toInt(), 2);
  EXPECT_EQ(marcadores(), 1);
  senhaEmNenhumaOcorrencia();

  // On the next day the login is tried again.
  critica().relogio = [] { return QDateTime(dia().addDays(2), QTime(0, 5)); };
  critica().envioAnaliseCriticas();
  EXPECT_EQ(servidor->logins().size(), 2);
}

TEST_F(CritiqueMailTest, AServerWhoseCertificateIsNotTrustedGetsNothing) {
  diaComDiferencas();
  cfg.arquivoCA.clear();  // the self-signed certificate is in no store of the system
  critica().envioAnaliseCriticas();
  // The certificate check fails before any login is sent.
  EXPECT_TRUE(servidor->logins().isEmpty());
  EXPECT_TRUE(servidor->messages().isEmpty());
  const QList<QVariantMap> o = ocorrencias(QStringLiteral("Encaminhamento de análise"));
  ASSERT_EQ(o.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(o.at(0).value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("Falha ao se conectar com o host SMTP"));
}

TEST_F(CritiqueMailTest, TheHostNameMustMatchTheCertificate) {
  diaComDiferencas();
  // The certificate names 127.0.0.1 and localhost only; the address is the same server.
  cfg.host = QStringLiteral("127.0.0.2");
  critica().envioAnaliseCriticas();
  EXPECT_TRUE(servidor->messages().isEmpty());
  EXPECT_EQ(ocorrencias(QStringLiteral("Encaminhamento de análise")).size(), 1)
      << resumoOcorrencias().toStdString();
}

TEST_F(CritiqueMailTest, TestMailGoesOutFromTheSettingsFileAndShowsItsBox) {
  // The settings the service reads itself: [Email] with the scrambled password.
  QFile ini(dir() + QStringLiteral("NRT_PULSO_ZANTHUS.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // The password is stored in the settings file scrambled with kKey, as the hex of its Latin-1
  // bytes.
  const QByteArray senha = db::ScrambleText(kSenha, kKey).toLatin1().toHex();
  ini.write("[Email]\nHost=127.0.0.1\nPorta=" + QByteArray::number(servidor->port()) +
            "\nConta=" + kConta.toUtf8() + "\nSenha=" + senha +
            "\nNomeExibicao=Pulso Zanthus - Corvalente\nDestinatarios=" +
            "suporte@corvalente.example\nArquivoCA=" + servidor->certificate().toUtf8() + "\n");
  ini.close();
  // A new service reads the settings file just written.
  service = makeService();
  test::connectService(*service);
  // This version string ends the test mail's body.
  service->VersaoNORTICA = QStringLiteral("3.1.20.5");
  service->preferences.chkEnviarEmail = true;
  service->TesteEnvioEmail();

  const QList<QByteArray> mails = servidor->messages();
  ASSERT_EQ(mails.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(test::headerOf(mails.at(0), QStringLiteral("Subject")),
            QStringLiteral("Teste de envio de analise - Pulso"));
  EXPECT_EQ(test::bodyLinesOf(mails.at(0)),
            QStringList{QStringLiteral("Teste de envio de analise  - Pulso Zanthus versao 3.1.20.5")});
  ASSERT_FALSE(ui.boxes.isEmpty());
  EXPECT_EQ(ui.boxes.last().title, QStringLiteral("Teste de envio"));
  EXPECT_EQ(ui.boxes.last().text,
            QStringLiteral("Teste concluído. Verifique o LOG para certificar o resultado."));
  // The test mail records one mail occurrence.
  EXPECT_EQ(ocorrencias(QStringLiteral("Encaminhamento de análise")).size(), 1);
}

}  // namespace
}  // namespace pulso
