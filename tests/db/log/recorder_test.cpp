// The occurrence and operational-log rows, exactly as the ERP's screens read them.
#include "log/recorder.h"

#include <gtest/gtest.h>

#include "common/system.h"
#include "db/service_fixture.h"

namespace pulso::test {
namespace {

class Recorder : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    ASSERT_TRUE(service->erp.ConectaBD(0)) << service->erp.vErro.toStdString();
    ASSERT_TRUE(service->pos.ConectaBD()) << service->pos.vErroFrente.toStdString();
  }
};

TEST_F(Recorder, OccurrenceRowFoldsWindowsLineBreaksAndCarriesTheLastStep) {
  service->debug.ModoDepuracao(QStringLiteral("3-ProcessaItens"));
  const QDateTime dataProc(QDate(2024, 3, 5), QTime(14, 30, 12));
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_EQ(
      service->recorder.HandleError({.loja = kStore,
                                     .data = dataProc,
                                     .pdv = 4,
                                     .cupom = 1234,
                                     .titulo = QStringLiteral("ProcessaItens"),
                                     .texto = QStringLiteral("Erro na procedure\r\nProcessaItens"),
                                     .mensagem = QStringLiteral("Erro: linha 1\r\nlinha 2\rsó CR\nsó LF"),
                                     .sql = QStringLiteral("INSERT INTO X"),
                                     .tipo = 2,
                                     .verificaConexao = false}),
      0);
  const auto rows =
      erpRows(QStringLiteral("SELECT COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, NUM_CUPOM_FISCAL, "
                             "DES_TITULO, DES_EXCECAO, DES_TEXTO, "
                             "DES_SQL, NUM_TIPO FROM TAB_OCORRENCIA_ONLINE"));
  ASSERT_EQ(rows.size(), 1);
  const QVariantList& r = rows[0];
  EXPECT_EQ(r[0].toInt(), kStore);
  EXPECT_GE(r[1].toDateTime(), before);
  EXPECT_EQ(r[2].toDate(), QDate(2024, 3, 5));
  EXPECT_EQ(r[3].toInt(), 4);
  EXPECT_EQ(r[4].toInt(), 1234);
  EXPECT_EQ(r[5].toString(), QStringLiteral("ProcessaItens"));
  EXPECT_EQ(r[6].toString(), QStringLiteral("Erro: linha 1 linha 2\rsó CR\nsó LF"));
  EXPECT_EQ(r[7].toString(), QStringLiteral("Erro na procedure ProcessaItens"));
  EXPECT_EQ(r[8].toString(), QStringLiteral("Ultimo ponto depuração: 3-ProcessaItens - INSERT INTO X"));
  EXPECT_EQ(r[9].toInt(), 2);
  EXPECT_EQ(service->recorder.occurrenceCount, 1);
  EXPECT_EQ(ui.refreshes, 1);
}

TEST_F(Recorder, LastStepIsKeptWithDebugModeOff) {
  ASSERT_FALSE(service->debug.debugMode);
  service->debug.ModoDepuracao(QStringLiteral("1-VerificaTabLogVenda"));
  service->recorder.HandleError(
      {.titulo = QStringLiteral("T"), .texto = QString(), .tipo = 1, .verificaConexao = false});
  EXPECT_TRUE(ui.debugLines.isEmpty());
  EXPECT_EQ(erpRows(QStringLiteral("SELECT DES_SQL FROM TAB_OCORRENCIA_ONLINE"))[0][0].toString(),
            QStringLiteral("Ultimo ponto depuração: 1-VerificaTabLogVenda - "));
}

TEST_F(Recorder, HealthyConnectionsAreTestedAndTheRowStillWritten) {
  service->recorder.HandleError({.titulo = QStringLiteral("T"), .texto = QString(), .tipo = 2});
  EXPECT_EQ(erpRows(QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE"))[0][0].toInt(), 1);
  EXPECT_TRUE(service->erp.connected());
  EXPECT_TRUE(service->pos.connected());
  EXPECT_FALSE(service->guard.reconnecting);
}

TEST_F(Recorder, AFailedInsertGoesToTheDebugOutputAndIsNotPassedOn) {
  erp->execute(QStringLiteral("DROP TABLE TAB_OCORRENCIA_ONLINE"), {});
  EXPECT_NO_THROW(service->recorder.HandleError(
      {.titulo = QStringLiteral("T"), .texto = QString(), .tipo = 2, .verificaConexao = false}));
  ASSERT_EQ(ui.debugLines.size(), 1);
  EXPECT_TRUE(ui.debugLines[0].startsWith(QStringLiteral("Erro no registro de LOG.")))
      << ui.debugLines[0].toStdString();
  EXPECT_FALSE(service->erp.inTransaction());
}

TEST_F(Recorder, OperationalLogDescribesTheRegisteredInstanceOrThisMachine) {
  erp->execute(
      QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, DES_PATH_APLICACAO, NUM_IP, "
                     "NUM_TIPO_FRENTE) VALUES (?, 'CAIXA-01', 'C:\\PULSO\\', '10.0.0.5', 0)"),
      {kStore});
  struct Case {
    int loja;
    int indice;
    int expectedLoja;
    QString maquina;
    QString ip;
  };
  const Case cases[] = {
      {kStore, 0, kStore, QStringLiteral("CAIXA-01"), QStringLiteral("10.0.0.5")},
      // A store without an instance row is written as store 0 with empty machine data.
      {99, 0, 0, QString(), QString()},
      {99, 1, 99, common::NomeComputador(), common::IPLocal()},
  };
  for (const Case& c : cases) {
    erp->execute(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"), {});
    service->recorder.registraLogOnline(c.loja, c.indice, 5, 3, QStringLiteral("Pulso"),
                                        QStringLiteral("msg"), QDate(2024, 1, 31));
    const auto rows =
        erpRows(QStringLiteral("SELECT COD_LOJA, DES_USUARIO, DES_MAQUINA, DES_PATH_APLICACAO, NUM_IP, "
                               "DES_LOG, NUM_TIPO_LOG, NUM_PDV, DTA_MR "
                               "FROM TAB_LOG_ONLINE"));
    ASSERT_EQ(rows.size(), 1) << c.indice;
    const QVariantList& r = rows[0];
    EXPECT_EQ(r[0].toInt(), c.expectedLoja);
    EXPECT_EQ(r[1].toString(), QStringLiteral("Pulso"));
    EXPECT_EQ(r[2].toString(), c.maquina);
    EXPECT_EQ(r[4].toString(), c.ip);
    EXPECT_EQ(r[5].toString(), QStringLiteral("msg"));
    EXPECT_EQ(r[6].toInt(), 5);
    EXPECT_EQ(r[7].toInt(), 3);
    EXPECT_EQ(r[8].toDate(), QDate(2024, 1, 31));
    if (c.indice == 1) {
      EXPECT_EQ(r[3].toString(), common::configDir());
    }
  }
  erp->execute(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"), {});
  service->recorder.registraLogOnline(kStore, 2, 0, 0, QStringLiteral("Pulso"), QStringLiteral("msg"),
                                      QDate());
  EXPECT_TRUE(erpRows(QStringLiteral("SELECT * FROM TAB_LOG_ONLINE")).isEmpty());
}

}  // namespace
}  // namespace pulso::test
