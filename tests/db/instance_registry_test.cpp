// TAB_INSTANCIA_ONLINE: registration at start-up, take-over, the heartbeat, the check after
// a reconnection and the closing bookkeeping, against real databases.
#include <gtest/gtest.h>

#include "app/service.h"
#include "common/application_exit.h"
#include "common/system.h"
#include "db/service_test_fixture.h"
#include "support/recording_operator_ui.h"

namespace pulso {
namespace {

class InstanceRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbs.addStore(7, QStringLiteral("11222333000181"), QStringLiteral("LOJA SETE"));
    test::connectService(service);
  }
  void seedRow(const QString& maquina, const QString& ip, const QString& usuario, const QDateTime& heartbeat) {
    dbs.erp(QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, HRA_ULT_VERIFICACAO, "
                           "DTA_CADASTRO, DES_PATH_APLICACAO, NUM_IP, DES_USUARIO_SO, NUM_TIPO_FRENTE) VALUES (7, ?, ?, "
                           "?, 'C:\\PULSO\\', ?, ?, 0)"),
            {maquina, heartbeat, heartbeat.date(), ip, usuario});
  }
  QList<QVariantList> rows() {
    return dbs.erp(QStringLiteral("SELECT DES_MAQUINA, HRA_ULT_VERIFICACAO, NUM_IP, DES_USUARIO_SO, DES_PATH_APLICACAO, "
                                  "DTA_CADASTRO FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = 7 AND NUM_TIPO_FRENTE = 0"))
        .rows;
  }
  QStringList logUsers() {
    QStringList users;
    for (const QVariantList& r :
         dbs.erp(QStringLiteral("SELECT DES_USUARIO, DES_LOG FROM TAB_LOG_ONLINE ORDER BY DTA_LOG, RDB$DB_KEY")).rows) {
      users << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString();
    }
    return users;
  }

  test::ServiceDatabases dbs;
  test::RecordingOperatorUi ui;
  app::Service service{dbs.configDir(), test::ServiceDatabases::kKey, ui};
  const QDateTime now = QDateTime::currentDateTime();
};

TEST_F(InstanceRegistryTest, StartupRegistersOrTakesOverOrStops) {
  const QString ip = common::IPLocal();
  const QString user = common::UsuarioSO();
  struct Case {
    const char* name;
    std::optional<std::tuple<QString, QString, QString, int>> row;  // machine, ip, user, age in minutes
    QStringList log;
    bool ends;
  };
  const QString abertura = QStringLiteral("-|Abertura do PULSO.");
  const Case cases[] = {
      {"no row", std::nullopt, {abertura}, false},
      {"own row alive", std::make_tuple(QStringLiteral("EU"), ip, user, 2),
       {QStringLiteral("Pulso|Instancia encerrada por inatividade a menos de 10 minutos."), abertura}, false},
      {"dead row of another machine", std::make_tuple(QStringLiteral("OUTRA"), QStringLiteral("10.9.9.9"),
                                                      QStringLiteral("fulano"), 11),
       {QStringLiteral("Pulso|Instancia encerrada por inatividade a mais de 10 minutos."), abertura}, false},
      // Same IP but another user is another copy.
      {"live row of another user", std::make_tuple(QStringLiteral("OUTRA"), ip, QStringLiteral("fulano"), 3), {}, true},
      {"live row of another machine", std::make_tuple(QStringLiteral("OUTRA"), QStringLiteral("10.9.9.9"),
                                                      QStringLiteral("fulano"), 9),
       {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbs.erp(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"));
    dbs.erp(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
    ui.boxes.clear();
    if (c.row) {
      const auto& [maquina, rowIp, rowUser, age] = *c.row;
      seedRow(maquina, rowIp, rowUser, now.addSecs(-60 * age));
    }
    if (c.ends) {
      EXPECT_THROW(service.registry.verificaTodasLojas(0), common::ApplicationExit);
      ASSERT_EQ(ui.boxes.size(), 1);
      const auto& [maquina, rowIp, rowUser, age] = *c.row;
      EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Alerta"));
      EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Já existe um PULSO aberto para esta loja.\r\rNome da máquina: \"") +
                                      maquina + QStringLiteral("\"\rUsuário do SO: ") + rowUser +
                                      QStringLiteral("\rIP: ") + rowIp);
      ASSERT_EQ(rows().size(), 1);
      EXPECT_EQ(rows()[0][0].toString(), maquina);  // the other copy's row stays
    } else {
      service.registry.verificaTodasLojas(0);
      EXPECT_TRUE(ui.boxes.isEmpty());
      ASSERT_EQ(rows().size(), 1);
      const QVariantList r = rows()[0];
      EXPECT_EQ(r[0].toString(), common::NomeComputador());
      EXPECT_GE(r[1].toDateTime(), now.addSecs(-1));
      EXPECT_EQ(r[2].toString(), ip);
      EXPECT_EQ(r[3].toString(), user);
      EXPECT_EQ(r[4].toString(), common::configDir());
      EXPECT_EQ(r[5].toDate(), QDate::currentDate());
    }
    EXPECT_EQ(logUsers(), c.log);
  }
}

TEST_F(InstanceRegistryTest, ReconnectionEndsTheCopyWhoseStoreAnotherMachineTookOver) {
  bool wentOffline = false;
  service.registry.switchOffline = [&] { wentOffline = true; };
  // Our own row (or none): nothing happens.
  service.registry.verificaTodasLojas(0);
  service.registry.verificaTodasLojas(1);
  EXPECT_FALSE(wentOffline);

  dbs.erp(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"));
  dbs.erp(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
  seedRow(QStringLiteral("OUTRA"), QStringLiteral("10.9.9.9"), QStringLiteral("fulano"), now);
  EXPECT_THROW(service.registry.verificaTodasLojas(1), common::ApplicationExit);
  EXPECT_TRUE(wentOffline);
  EXPECT_EQ(logUsers(), QStringList{QStringLiteral("|Fechamento da aplicação após perda de conexão e abertura de outra "
                                                   "instancia")});
  EXPECT_EQ(rows().size(), 1);  // the other machine's row is never touched
}

TEST_F(InstanceRegistryTest, HeartbeatAndClosingBookkeeping) {
  service.registry.verificaTodasLojas(0);
  dbs.erp(QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET HRA_ULT_VERIFICACAO = ?"), {now.addSecs(-3600)});
  service.registry.atualizaVerificacao();
  EXPECT_GE(rows()[0][1].toDateTime(), now.addSecs(-1));

  struct Case {
    bool automatico;
    QString line;
  };
  const Case cases[] = {{false, QStringLiteral("ONLINE|Fechamento do PULSO.")},
                        {true, QStringLiteral("Fechamento Automatico|Fechamento do PULSO por programação.")}};
  for (const Case& c : cases) {
    service.registry.verificaTodasLojas(0);
    dbs.erp(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
    int saved = 0;
    service.registry.GravaIni = [&] { ++saved; };
    service.vFechamentoAutomatico = c.automatico;
    service.close();
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(logUsers(), QStringList{c.line});
  }
}

}  // namespace
}  // namespace pulso
