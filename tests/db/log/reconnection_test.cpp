// A lost connection pauses the service until the database answers again: the recorder waits
// for a Firebird server that was killed and started again on its loopback port.
#include <gtest/gtest.h>

#include <QThread>
#include <thread>

#include "db/service_fixture.h"
#include "support/firebird_server.h"

namespace pulso::test {
namespace {

class Reconnection : public ServiceFixture {};

TEST_F(Reconnection, OccurrenceWaitsForTheLostDatabaseAndRecordsTheComeBack) {
  struct Case {
    bool erpOnServer;
    QString status;
    QString title;
  };
  const Case cases[] = {
      {true, QStringLiteral("Tentando reconectar-se ao banco de dados do Nortica (1)."),
       QStringLiteral("Conexão Banco de Dados Nortica.")},
      {false, QStringLiteral("Tentando reconectar-se ao banco de dados do Zanthus (1)."),
       QStringLiteral("Conexão Banco de Dados Zanthus.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    FirebirdServer server;
    server.start();
    const QString host = QStringLiteral("localhost/") + QString::number(server.port());
    QString erpFile = erpPath;
    QString posFile = posPath;
    if (c.erpOnServer) {
      erpFile = TestDatabases::freshErp(server.dataDir());
    } else {
      posFile = TestDatabases::freshPos(server.dataDir());
    }
    // The POS host has no column of its own in the test set-up: a server path is written
    // in the database column, which the Firebird client reads as host/port:path.
    writeConf(c.erpOnServer ? erpFile : erpPath, c.erpOnServer ? posPath : host + QLatin1Char(':') + posFile,
              c.erpOnServer ? host : QStringLiteral("localhost"));
    service = makeService();
    service->guard.retryInterval = std::chrono::milliseconds(200);
    ASSERT_TRUE(service->erp.ConectaBD(0)) << service->erp.vErro.toStdString();
    ASSERT_TRUE(service->pos.ConectaBD()) << service->pos.vErroFrente.toStdString();
    ui.statusLines.clear();

    server.kill();
    std::thread restarter([&server] {
      QThread::msleep(1500);
      server.restart();
    });
    service->recorder.HandleError({.titulo = QStringLiteral("Original"), .texto = QString(), .tipo = 2});
    restarter.join();

    EXPECT_TRUE(ui.statusLines.contains(c.status)) << ui.statusLines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(ui.statusLines.last().isEmpty());
    EXPECT_TRUE(service->guard.reconnecting);
    EXPECT_TRUE(ui.onlineSwitchEnabled);

    std::unique_ptr<sql::Backend> reader;
    if (c.erpOnServer) {
      auto settings = embeddedSettings(erpFile);
      settings.database = server.url(erpFile);
      settings.password = QString::fromLatin1(FirebirdServer::kPassword);
      reader = sql::makeFirebirdBackend(settings);
      reader->open();
    }
    sql::Backend& erpReader = reader ? *reader : *erp;
    const auto rows = erpReader
                          .execute(QStringLiteral("SELECT DES_TITULO, NUM_TIPO FROM TAB_OCORRENCIA_ONLINE "
                                                  "ORDER BY DTA_OCORRENCIA"),
                                   {})
                          .rows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), c.title);
    EXPECT_EQ(rows[0][1].toInt(), 1);
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("Original"));
    reader.reset();
    service.reset();
    erp->execute(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"), {});
  }
}

}  // namespace
}  // namespace pulso::test
