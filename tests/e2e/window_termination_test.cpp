// The windowed service stopped by the system (SIGTERM) takes the closing path like the
// window's close button: closing log line written, registry rows deleted, exit code 0.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>

#include "sql/backend.h"
#include "sql/firebird_backend.h"

namespace pulso {
namespace {

// Directory of the built programs, fixed at build time by the PULSO_BIN_DIR macro.
const QString kBin = QStringLiteral(PULSO_BIN_DIR);

TEST(WindowTermination, SigtermRunsTheClosingPath) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString demo = tmp.path() + QStringLiteral("/demo");
  QProcess admin;
  admin.start(kBin + QStringLiteral("/pulso-admin"), {QStringLiteral("demo"), demo});
  ASSERT_TRUE(admin.waitForFinished(120000));
  ASSERT_EQ(admin.exitCode(), 0) << admin.readAll().toStdString();

  QProcess service;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the windowed program start without a display.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  service.setProcessEnvironment(env);
  service.setProcessChannelMode(QProcess::MergedChannels);
  service.start(kBin + QStringLiteral("/nrt_pulso"), {QStringLiteral("--config-dir"), demo});
  ASSERT_TRUE(service.waitForStarted());

  QByteArray output;
  QDeadlineTimer deadline(120000);
  // Waits for the line announcing that SIGTERM or SIGINT ends the program, for up to 120 s, and
  // stops early if the process exits; the signal is sent only after that line appears.
  while (!output.contains("SIGTERM ou SIGINT encerra") && !deadline.hasExpired() &&
         service.state() == QProcess::Running) {
    service.waitForReadyRead(1000);
    output += service.readAll();
  }
  ASSERT_TRUE(output.contains("SIGTERM ou SIGINT encerra")) << output.toStdString();

  ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
  ASSERT_TRUE(service.waitForFinished(120000)) << "the service did not end on SIGTERM";
  // A normal exit with code 0 shows the signal went through the program's own closing path and did
  // not kill the process.
  EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(service.exitCode(), 0) << (output + service.readAll()).toStdString();

  // Once the service has exited, the ERP database file is opened directly to check what the
  // closing path left behind.
  sql::FirebirdSettings settings;
  settings.database = demo + QStringLiteral("/erp.fdb");
  settings.user = QStringLiteral("SYSDBA");
  settings.password = QStringLiteral("x");
  auto erp = sql::makeFirebirdBackend(settings);
  erp->open();
  QStringList lines;
  for (const QVariantList& row :
       erp->execute(QStringLiteral("SELECT DES_LOG FROM TAB_LOG_ONLINE"), {}).rows) {
    lines << row.at(0).toString();
  }
  // The closing path must have written this log line.
  EXPECT_TRUE(lines.contains(QStringLiteral("Fechamento do PULSO.")))
      << lines.join(QLatin1Char('|')).toStdString();
  // The closing path must also have deleted every row of the instance registry.
  EXPECT_TRUE(erp->execute(QStringLiteral("SELECT * FROM TAB_INSTANCIA_ONLINE"), {}).rows.isEmpty());
}

}  // namespace
}  // namespace pulso
