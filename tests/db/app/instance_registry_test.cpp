// TAB_INSTANCIA_ONLINE: registration at start-up, take-over, the heartbeat, the check after
// a reconnection and the closing bookkeeping, against real databases.
#include <gtest/gtest.h>

#include "app/service.h"
#include "common/control_signals.h"
#include "common/system.h"
#include "db/service_test_fixture.h"
#include "support/recording_operator_ui.h"

namespace pulso {
namespace {

class InstanceRegistryTest : public ::testing::Test {
 protected:
  // Every test starts with store 7 in the ERP and the service connected.
  void SetUp() override {
    dbs.addStore(7, QStringLiteral("11222333000181"), QStringLiteral("LOJA SETE"));
    test::connectService(service);
  }
  // Inserts an instance row for store 7 as another copy would, with NUM_TIPO_FRENTE 0, its
  // registration date taken from the heartbeat and a fixed application path.
  void seedRow(const QString& maquina, const QString& ip, const QString& usuario,
               const QDateTime& heartbeat) {
    dbs.erp(QStringLiteral(
                "INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, HRA_ULT_VERIFICACAO, "
                "DTA_CADASTRO, DES_PATH_APLICACAO, NUM_IP, DES_USUARIO_SO, NUM_TIPO_FRENTE) VALUES (7, ?, ?, "
                "?, 'C:\\PULSO\\', ?, ?, 0)"),
            {maquina, heartbeat, heartbeat.date(), ip, usuario});
  }
  QList<QVariantList> rows() {
    return dbs
        .erp(QStringLiteral(
            "SELECT DES_MAQUINA, HRA_ULT_VERIFICACAO, NUM_IP, DES_USUARIO_SO, DES_PATH_APLICACAO, "
            "DTA_CADASTRO FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = 7 AND NUM_TIPO_FRENTE = 0"))
        .rows;
  }
  // Each line of the log is "user|text". Ordering by RDB$DB_KEY after the date keeps insertion
  // order when two entries share a timestamp.
  QStringList logUsers() {
    QStringList users;
    for (const QVariantList& r :
         dbs.erp(QStringLiteral(
                     "SELECT DES_USUARIO, DES_LOG FROM TAB_LOG_ONLINE ORDER BY DTA_LOG, RDB$DB_KEY"))
             .rows) {
      users << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString();
    }
    return users;
  }

  test::ServiceDatabases dbs;
  test::RecordingOperatorUi ui;
  app::Service service{dbs.configDir(), test::ServiceDatabases::kKey, ui};
  // Taken once per fixture, so the cases compare against the time the test started.
  const QDateTime now = QDateTime::currentDateTime();
};

TEST_F(InstanceRegistryTest, StartupRegistersOrTakesOverOrStops) {
  const QString ip = common::IPLocal();
  const QString user = common::UsuarioSO();
  struct Case {
    const char* name;
    // The age becomes the row's heartbeat: an age of 11 seeds a heartbeat 660 seconds before now.
    std::optional<std::tuple<QString, QString, QString, int>> row;  // machine, ip, user, age in minutes
    QStringList log;
    bool ends;
  };
  // The opening entry is written with "-" as its user.
  const QString abertura = QStringLiteral("-|Abertura do PULSO.");
  const Case cases[] = {
      {"no row", std::nullopt, {abertura}, false},
      {"own row alive",
       std::make_tuple(QStringLiteral("EU"), ip, user, 2),
       {QStringLiteral("Pulso|Instancia encerrada por inatividade a menos de 10 minutos."), abertura},
       false},
      {"dead row of another machine",
       std::make_tuple(QStringLiteral("OUTRA"), QStringLiteral("10.9.9.9"), QStringLiteral("fulano"), 11),
       {QStringLiteral("Pulso|Instancia encerrada por inatividade a mais de 10 minutos."), abertura},
       false},
      // Same IP but another user is another copy.
      {"live row of another user",
       std::make_tuple(QStringLiteral("OUTRA"), ip, QStringLiteral("fulano"), 3),
       {},
       true},
      {"live row of another machine",
       std::make_tuple(QStringLiteral("OUTRA"), QStringLiteral("10.9.9.9"), QStringLiteral("fulano"), 9),
       {},
       true},
  };
  // The fixture and the service are shared by all cases, so the table, the log and the recorded
  // boxes are emptied before each one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbs.erp(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"));
    dbs.erp(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
    ui.boxes.clear();
    if (c.row) {
      const auto& [maquina, rowIp, rowUser, age] = *c.row;
      seedRow(maquina, rowIp, rowUser, now.addSecs(-60 * age));
    }
    // A live row of another copy stops start-up with ApplicationExit and exactly one box whose
    // lines are separated by '\r'. Those lines name the other copy's machine, operating-system
    // user and IP.
    if (c.ends) {
      EXPECT_THROW(service.registry.verificaTodasLojas(0), common::ApplicationExit);
      ASSERT_EQ(ui.boxes.size(), 1);
      const auto& [maquina, rowIp, rowUser, age] = *c.row;
      EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Alerta"));
      EXPECT_EQ(ui.boxes[0].text,
                QStringLiteral("Já existe um PULSO aberto para esta loja.\r\rNome da máquina: \"") + maquina +
                    QStringLiteral("\"\rUsuário do SO: ") + rowUser + QStringLiteral("\rIP: ") + rowIp);
      ASSERT_EQ(rows().size(), 1);
      EXPECT_EQ(rows()[0][0].toString(), maquina);  // the other copy's row stays
    } else {
      // Every case that goes on leaves one row, owned by this machine, with a fresh heartbeat, its
      // IP and user, the configuration directory and today's date.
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

// "Dead" starts at exactly ten minutes without a heartbeat; at that moment this machine's own
// row is still taken over as a live one. A row that never beat is dead.
TEST_F(InstanceRegistryTest, TheTenMinuteBoundary) {
  const QString ip = common::IPLocal();
  const QString user = common::UsuarioSO();
  // A fixed heartbeat of yesterday at 14:30 keeps the boundary arithmetic independent of the time
  // the test runs.
  const QDateTime heartbeat(QDate::currentDate().addDays(-1), QTime(14, 30));
  const QString menos = QStringLiteral("Pulso|Instancia encerrada por inatividade a menos de 10 minutos.");
  const QString mais = QStringLiteral("Pulso|Instancia encerrada por inatividade a mais de 10 minutos.");
  const QString abertura = QStringLiteral("-|Abertura do PULSO.");
  struct Case {
    const char* name;
    bool own;
    QDateTime rowHeartbeat;
    QDateTime at;
    QStringList log;  // empty: the copy stops
  };
  const Case cases[] = {
      {"own row, exactly 10 minutes", true, heartbeat, heartbeat.addSecs(600), {menos, abertura}},
      {"own row, 10 minutes and a second", true, heartbeat, heartbeat.addSecs(601), {mais, abertura}},
      {"foreign row, a second before 10 minutes", false, heartbeat, heartbeat.addSecs(599), {}},
      {"foreign row, exactly 10 minutes", false, heartbeat, heartbeat.addSecs(600), {mais, abertura}},
      {"foreign row that never beat", false, QDateTime(), heartbeat, {mais, abertura}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbs.erp(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"));
    dbs.erp(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
    ui.boxes.clear();
    seedRow(QStringLiteral("OUTRA"), c.own ? ip : QStringLiteral("10.9.9.9"),
            c.own ? user : QStringLiteral("fulano"), c.rowHeartbeat);
    // The registry's clock is replaced, so "now" is exactly the case's moment.
    service.registry.now = [&c] { return c.at; };
    if (c.log.isEmpty()) {
      // Only the foreign row seen 599 seconds after its heartbeat counts as alive, so only that
      // case stops the copy.
      EXPECT_THROW(service.registry.verificaTodasLojas(0), common::ApplicationExit);
      EXPECT_EQ(ui.boxes.size(), 1);
      ASSERT_EQ(rows().size(), 1);
      EXPECT_EQ(rows()[0][0].toString(), QStringLiteral("OUTRA"));
    } else {
      service.registry.verificaTodasLojas(0);
      EXPECT_TRUE(ui.boxes.isEmpty());
      ASSERT_EQ(rows().size(), 1);
      EXPECT_EQ(rows()[0][0].toString(), common::NomeComputador());
      EXPECT_EQ(rows()[0][1].toDateTime(), c.at);  // the new row beats at the moment of registration
    }
    EXPECT_EQ(logUsers(), c.log);
  }
}

TEST_F(InstanceRegistryTest, ReconnectionEndsTheCopyWhoseStoreAnotherMachineTookOver) {
  bool wentOffline = false;
  // Going offline is replaced by a flag, so the test can see whether the reconnection check tried
  // it.
  service.registry.switchOffline = [&] { wentOffline = true; };
  // Our own row (or none): nothing happens.
  service.registry.verificaTodasLojas(0);
  // With this machine's own row in place, the check with 1 leaves the copy running and offline
  // mode untouched.
  service.registry.verificaTodasLojas(1);
  EXPECT_FALSE(wentOffline);

  dbs.erp(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"));
  dbs.erp(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
  // A fresh heartbeat from a different address and user: the check with 1 throws ApplicationExit,
  // goes offline first, and logs the closing line with an empty user.
  seedRow(QStringLiteral("OUTRA"), QStringLiteral("10.9.9.9"), QStringLiteral("fulano"), now);
  EXPECT_THROW(service.registry.verificaTodasLojas(1), common::ApplicationExit);
  EXPECT_TRUE(wentOffline);
  EXPECT_EQ(logUsers(),
            QStringList{QStringLiteral("|Fechamento da aplicação após perda de conexão e abertura de outra "
                                       "instancia")});
  EXPECT_EQ(rows().size(), 1);  // the other machine's row is never touched
}

// Only a row whose address and user both differ from this machine's belongs to another
// machine after a reconnection; anything else leaves the copy running and the row alone.
TEST_F(InstanceRegistryTest, ReconnectionKeepsRunningUnlessAddressAndUserBothDiffer) {
  const QString ip = common::IPLocal();
  const QString user = common::UsuarioSO();
  struct Case {
    const char* name;
    std::optional<std::pair<QString, QString>> row;  // ip, user
  };
  const Case cases[] = {
      {"no row", std::nullopt},
      {"same address, another user", std::make_pair(ip, QStringLiteral("fulano"))},
      {"another address, same user", std::make_pair(QStringLiteral("10.9.9.9"), user)},
  };
  bool wentOffline = false;
  service.registry.switchOffline = [&] { wentOffline = true; };
  // None of these rows has both a different address and a different user, so the check leaves no
  // log entry and keeps the row count as seeded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbs.erp(QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"));
    dbs.erp(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
    if (c.row) seedRow(QStringLiteral("OUTRA"), c.row->first, c.row->second, now);
    EXPECT_NO_THROW(service.registry.verificaTodasLojas(1));
    EXPECT_FALSE(wentOffline);
    EXPECT_TRUE(logUsers().isEmpty());
    EXPECT_EQ(rows().size(), c.row ? 1 : 0);
  }
}

TEST_F(InstanceRegistryTest, HeartbeatAndClosingBookkeeping) {
  service.registry.verificaTodasLojas(0);
  // The heartbeat is moved an hour back, so the check below can only pass if atualizaVerificacao
  // rewrote it.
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
    // close() deletes the row, so each case registers again first.
    service.registry.verificaTodasLojas(0);
    dbs.erp(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
    int saved = 0;
    // Each close must save the settings through GravaIni exactly once.
    service.registry.GravaIni = [&] { ++saved; };
    // The automatic-closing flag selects the log user and text that close() writes.
    service.vFechamentoAutomatico = c.automatico;
    service.close();
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(logUsers(), QStringList{c.line});
  }
}

// The ERP refusing the registry's writes: registration and the heartbeat record the failure
// with the texts of their own and go on (the heartbeat stops at the first store that fails);
// closing ends the application and leaves the row where it was.
TEST_F(InstanceRegistryTest, RefusedWritesAreRecordedOrEndTheApplication) {
  dbs.addStore(8, QStringLiteral("44555666000172"), QStringLiteral("LOJA OITO"));
  // Called before the triggers exist, so stores 7 and 8 are both in place for the registry.
  service.pos.AbreCliVerifCGC();
  dbs.erp(QStringLiteral("CREATE EXCEPTION E_INSTANCIA_TESTE 'instancia recusada'"));
  dbs.erp(QStringLiteral("CREATE TABLE TESTE_RECUSA (EVENTO VARCHAR(10), COD_LOJA INTEGER)"));
  // The trigger raises E_INSTANCIA_TESTE when TESTE_RECUSA holds the current event and the row's
  // store. It reads OLD.COD_LOJA on delete because a deleted row has no NEW values.
  dbs.erp(QStringLiteral(
      "CREATE TRIGGER TRG_INSTANCIA_TESTE FOR TAB_INSTANCIA_ONLINE ACTIVE BEFORE INSERT OR UPDATE OR DELETE "
      "POSITION 10 AS BEGIN IF (EXISTS(SELECT 1 FROM TESTE_RECUSA R WHERE R.EVENTO = CASE WHEN INSERTING "
      "THEN "
      "'INSERT' WHEN UPDATING THEN 'UPDATE' ELSE 'DELETE' END AND R.COD_LOJA = CASE WHEN DELETING THEN "
      "OLD.COD_LOJA ELSE NEW.COD_LOJA END)) THEN EXCEPTION E_INSTANCIA_TESTE; END"));
  // Clears the refusals and the recorded occurrences. An empty event refuses nothing, and
  // otherwise only store 7 is refused.
  auto recusa = [&](const QString& evento) {
    dbs.erp(QStringLiteral("DELETE FROM TESTE_RECUSA"));
    dbs.erp(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"));
    if (!evento.isEmpty()) dbs.erp(QStringLiteral("INSERT INTO TESTE_RECUSA VALUES (?, 7)"), {evento});
  };
  auto ocorrencias = [&] {
    QStringList list;
    for (const QVariantList& r :
         dbs.erp(QStringLiteral("SELECT COD_LOJA, DES_TITULO, DES_TEXTO, DES_EXCECAO, NUM_TIPO "
                                "FROM TAB_OCORRENCIA_ONLINE"))
             .rows) {
      // The exception text is reduced to "Erro : ..." when it carries the trigger's message, so
      // the comparison does not depend on the rest of the database's text.
      list << QStringLiteral("%1|%2|%3|%4|%5")
                  .arg(r[0].toInt())
                  .arg(r[1].toString(), r[2].toString(),
                       r[3].toString().startsWith(QStringLiteral("Erro : ")) &&
                               r[3].toString().contains(QStringLiteral("instancia recusada"))
                           ? QStringLiteral("Erro : ...")
                           : r[3].toString())
                  .arg(r[4].toInt());
    }
    return list;
  };
  // A store with no row gives a null QDateTime, so isValid() tells whether the store is
  // registered.
  auto heartbeat = [&](int loja) {
    return dbs
        .erp(QStringLiteral("SELECT HRA_ULT_VERIFICACAO FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = ?"),
             {loja})
        .rows.value(0)
        .value(0)
        .toDateTime();
  };

  // Registration: store 7 fails and is recorded, store 8 is registered all the same.
  recusa(QStringLiteral("INSERT"));
  // The refused insert for store 7 is recorded as one occurrence of type 2 and does not throw.
  // Store 7 stays without a row while store 8 gets one.
  EXPECT_NO_THROW(service.registry.verificaTodasLojas(0));
  EXPECT_EQ(ocorrencias(), QStringList{QStringLiteral("7|verificaInstanciaAberta|Erro na procedure "
                                                      "verificaInstanciaAberta|Erro : ...|2")});
  EXPECT_TRUE(rows().isEmpty());
  EXPECT_TRUE(heartbeat(8).isValid());

  // Heartbeat: the first store that fails ends the round.
  recusa(QString());
  // Registers both stores again with nothing refused, so both rows exist before the heartbeat is
  // tested.
  service.registry.verificaTodasLojas(0);
  const QDateTime old = now.addSecs(-3600);
  dbs.erp(QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET HRA_ULT_VERIFICACAO = ?"), {old});
  recusa(QStringLiteral("UPDATE"));
  service.registry.atualizaVerificacao();
  EXPECT_EQ(ocorrencias(),
            QStringList{QStringLiteral("7|Atualizando verificação de funcionamento.|Falha na atualização de "
                                       "verificação de funcionamento|Erro : ...|2")});
  // Store 7's refused update stops the round, so store 8 also keeps the old heartbeat.
  EXPECT_EQ(heartbeat(7), old);
  EXPECT_EQ(heartbeat(8), old);

  // Closing: the application ends and the refused row stays.
  recusa(QStringLiteral("DELETE"));
  // A refused delete at closing ends the application instead of being recorded, and store 7's row
  // is still there afterwards.
  EXPECT_THROW(service.close(), common::ApplicationExit);
  EXPECT_EQ(rows().size(), 1);
}

}  // namespace
}  // namespace pulso
