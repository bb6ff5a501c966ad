// nrt_pulso against a Firebird server that stops answering, and installed as a service.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "db/nconf.h"
#include "support/firebird_server.h"
#include "support/process_runner.h"
#include "support/silent_listener.h"

namespace pulso {
namespace {

using test::SilentListener;

// Each test gets a fresh demo directory, made by pulso-admin inside a temporary directory that is
// removed with the fixture.
class ServiceFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    demo = tmp.path() + QStringLiteral("/demo");
    const test::ProcessRun made =
        test::runBinary(QStringLiteral("pulso-admin"), {QStringLiteral("demo"), demo});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
  }

  // The demo's databases reached through `host` (for example "localhost/3051") instead of
  // opened in-process; a short bound on every wait.
  void pointAt(const QString& erpHost, const QString& posHost) {
    // Rewrites the demo's configuration so both databases are reached through the given hosts,
    // using the demo's own .fdb paths and SYSDBA credentials; the other values are passed on as
    // written.
    const QMap<QString, QString> values = {
        {QStringLiteral("CAMPO_01"), erpHost},
        {QStringLiteral("CAMPO_03"), QStringLiteral("0")},
        {QStringLiteral("CAMPO_05"), demo + QStringLiteral("/erp.fdb")},
        {QStringLiteral("CAMPO_07"), QStringLiteral("libfbclient.so.2")},
        {QStringLiteral("CAMPO_13"), QStringLiteral("SYSDBA")},
        {QStringLiteral("CAMPO_14"), QStringLiteral("masterkey")},
        {QStringLiteral("CAMPO_44"), posHost},
        {QStringLiteral("CAMPO_45"), demo + QStringLiteral("/pos.fdb")},
        {QStringLiteral("CAMPO_46"), QStringLiteral("1")},
        {QStringLiteral("CAMPO_47"), QStringLiteral("SYSDBA")},
        {QStringLiteral("CAMPO_48"), QStringLiteral("masterkey")},
        {QStringLiteral("CAMPO_49"), QStringLiteral("7")},
    };
    // An empty optional from writeNConf counts as success; any returned value fails the test.
    ASSERT_EQ(db::writeNConf(demo, values, db::ScrambleKeys::kDefaultConfigKey), std::nullopt);
    QFile ini(demo + QStringLiteral("/NRT_PULSO_ZANTHUS.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    // Appending keeps the demo's existing INI content. The tests look for these bounds in the
    // output: ConexaoSegundos=2 produces "esperou 2" in the first test, and FechamentoSegundos=3
    // produces "em 3 s" in the second.
    ini.write("\n[Tempos]\nConexaoSegundos=2\nSessaoSegundos=4\nFechamentoSegundos=3\n");
  }

  QTemporaryDir tmp;
  QString demo;
};

TEST_F(ServiceFaults, StartUpAgainstASilentListenerEndsWithinTheConnectBoundNamingHostAndPort) {
  ASSERT_TRUE(QFile::exists(demo + QStringLiteral("/pos.fdb")));
  SilentListener listener;
  // The ERP host names the silent listener's port, so the connection reaches a socket that never
  // answers, and only the connect bound can end the attempt.
  pointAt(QStringLiteral("localhost/%1").arg(listener.port()), QStringLiteral("localhost"));
  QElapsedTimer clock;
  clock.start();
  const test::ProcessRun r = test::runBinary(
      QStringLiteral("nrt_pulso"),
      {{QStringLiteral("--config-dir"), demo, QStringLiteral("--headless"), QStringLiteral("--once")},
       {},
       true,
       std::chrono::milliseconds(60000)});
  // 20 s is well above the 2 s connect bound but below the 60 s run timeout, so a hang fails here
  // and not only as a killed run.
  EXPECT_LT(clock.elapsed(), 20000);
  EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
  EXPECT_TRUE(r.output.contains(QStringLiteral("Falha na conexão com o banco de dados do Nortica")))
      << r.output.toStdString();
  EXPECT_TRUE(r.output.contains(
      QStringLiteral("O servidor Firebird localhost, porta %1, não respondeu ao pedido de conexão: esperou 2")
          .arg(listener.port())))
      << r.output.toStdString();
  // The password written by pointAt must not appear in any message.
  EXPECT_FALSE(r.output.contains(QStringLiteral("masterkey")));
}

TEST_F(ServiceFaults, SigtermWhileTheErpServerIsFrozenEndsWithinTheClosingBoundSayingWhy) {
  test::FirebirdServer server;
  server.start();
  // A real server this time, so the service gets past connecting and reaches its running state.
  pointAt(QStringLiteral("localhost/%1").arg(server.port()), QStringLiteral("localhost"));

  QProcess service;
  service.setProcessChannelMode(QProcess::MergedChannels);
  service.start(test::binaryPath(QStringLiteral("nrt_pulso")),
                {QStringLiteral("--config-dir"), demo, QStringLiteral("--headless")});
  ASSERT_TRUE(service.waitForStarted());
  QString output;
  // Reads merged output until the service prints its signal hint, waiting at most 600 times 100
  // ms, about 60 s.
  for (int i = 0; i < 600 && !output.contains(QStringLiteral("SIGTERM ou SIGINT")); ++i) {
    service.waitForReadyRead(100);
    output += QString::fromUtf8(service.readAll());
  }
  ASSERT_TRUE(output.contains(QStringLiteral("SIGTERM ou SIGINT"))) << output.toStdString();

  // SIGSTOP keeps the server's socket open but silent, so the service's closing work blocks on the
  // ERP side until the 3 s closing bound gives up.
  server.freeze();
  QElapsedTimer clock;
  clock.start();
  service.terminate();
  const bool ended = service.waitForFinished(20000);
  output += QString::fromUtf8(service.readAll());
  // The server is resumed before any assertion can return early, so the rest of the test and the
  // teardown see a running server.
  server.thaw();
  ASSERT_TRUE(ended) << output.toStdString();
  // With a 3 s closing bound, 15 s leaves room for process start-up and exit, yet still catches a
  // service that waits for the frozen server.
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_EQ(service.exitCode(), 4) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("Fechamento não terminou em 3 s após SIGTERM")))
      << output.toStdString();
}

// Installs into paths under a temporary directory and checks the installed programs and the unit
// text; only the last step needs systemd-analyze.
TEST(ServiceInstall, InstallsTheProgramsAndAUnitThatSystemdAccepts) {
  QTemporaryDir tmp;
  const QString prefix = tmp.path() + QStringLiteral("/opt/pulso");
  const QString config = tmp.path() + QStringLiteral("/var/lib/pulso");
  const QString units = tmp.path() + QStringLiteral("/units");
  ASSERT_TRUE(QDir().mkpath(config));
  QFile ini(config + QStringLiteral("/NRT_PULSO_ZANTHUS.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // The closing bound is 40, under a lowercase section name with spaces around '='; the
  // TimeoutStopSec check below expects 55, which is 40 plus 15.
  ini.write("[NRT_PULSO_ZANTHUS]\nHora=23\n[tempos]\nFechamentoSegundos = 40\n");
  ini.close();

  QProcess install;
  install.setProcessChannelMode(QProcess::MergedChannels);
  auto env = QProcessEnvironment::systemEnvironment();
  // PULSO_BIN_DIR points the script at the directory that holds the built nrt_pulso.
  env.insert(QStringLiteral("PULSO_BIN_DIR"),
             QFileInfo(test::binaryPath(QStringLiteral("nrt_pulso"))).absolutePath());
  install.setProcessEnvironment(env);
  install.start(
      QStringLiteral(PULSO_SOURCE_DIR "/scripts/install-service"),
      {QStringLiteral("--prefix"), prefix, QStringLiteral("--config-dir"), config,
       QStringLiteral("--unit-dir"), units, QStringLiteral("--no-user"), QStringLiteral("--no-enable")});
  ASSERT_TRUE(install.waitForFinished(120000));
  const QString said = QString::fromUtf8(install.readAll());
  ASSERT_EQ(install.exitCode(), 0) << said.toStdString();

  EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/nrt_pulso")).isExecutable());
  EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/pulso-admin")).isExecutable());
  QFile unit(units + QStringLiteral("/nrt-pulso.service"));
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(unit.readAll());
  EXPECT_TRUE(text.contains(
      QStringLiteral("ExecStart=%1/bin/nrt_pulso --headless --config-dir %2\n").arg(prefix, config)))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Restart=on-failure\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("User=pulso\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("TimeoutStopSec=55\n")))
      << "the closing bound of the INI file and a margin";
  EXPECT_FALSE(text.contains(QLatin1Char('@'))) << text.toStdString();

  const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
  // Without systemd-analyze the test is skipped at this point, after the file checks above have
  // already been recorded.
  if (analyze.isEmpty()) GTEST_SKIP() << "systemd-analyze is not installed";
  QProcess verify;
  verify.setProcessChannelMode(QProcess::MergedChannels);
  verify.start(analyze, {QStringLiteral("verify"), unit.fileName()});
  ASSERT_TRUE(verify.waitForFinished(60000));
  EXPECT_EQ(verify.exitCode(), 0) << QString::fromUtf8(verify.readAll()).toStdString();
}

}  // namespace
}  // namespace pulso
