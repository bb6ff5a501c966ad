// nrt_pulso --headless against databases made by pulso-admin, as an operator runs it.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "sql/backend.h"
#include "sql/firebird_backend.h"
#include "support/process_runner.h"
#include "support/test_databases.h"

namespace pulso {
namespace {

test::ProcessRun runProgram(const QString& program, const QStringList& args, int timeoutMs = 120000) {
  return test::runBinary(program, {args, {}, true, std::chrono::milliseconds(timeoutMs)});
}

std::unique_ptr<sql::Backend> openErp(const QString& dir) {
  return test::openEmbedded(dir + QStringLiteral("/erp.fdb"));
}

// Opens its own ERP connection on every call and orders by DTA_LOG and then DES_LOG, so entries
// with the same timestamp come out in a stable order.
QStringList logLines(const QString& dir) {
  auto erp = openErp(dir);
  const sql::ResultData rows =
      erp->execute(QStringLiteral("SELECT DES_LOG FROM TAB_LOG_ONLINE ORDER BY DTA_LOG, DES_LOG"), {});
  QStringList lines;
  for (const QVariantList& row : rows.rows) lines.append(row.at(0).toString());
  return lines;
}

class HeadlessStartup : public ::testing::Test {
 protected:
  // Every test starts from a fresh demo folder made by pulso-admin inside its own temporary
  // directory.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    demo = tmp.path() + QStringLiteral("/demo");
    const test::ProcessRun made = runProgram(QStringLiteral("pulso-admin"), {QStringLiteral("demo"), demo});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
  }
  QTemporaryDir tmp;
  QString demo;
};

// With --once the program must start, print the database version, stores and taxations, and then
// close. It must log both opening and closing and leave TAB_INSTANCIA_ONLINE empty.
TEST_F(HeadlessStartup, OnceStartsReportsAndClosesCleanly) {
  const test::ProcessRun r = runProgram(
      QStringLiteral("nrt_pulso"),
      {QStringLiteral("--config-dir"), demo, QStringLiteral("--headless"), QStringLiteral("--once")});
  ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
  EXPECT_TRUE(r.output.contains(QStringLiteral("Versão do banco Nortica: "))) << r.output.toStdString();
  EXPECT_TRUE(r.output.contains(QStringLiteral("Lojas: "))) << r.output.toStdString();
  EXPECT_TRUE(r.output.contains(QStringLiteral("Tributações: "))) << r.output.toStdString();

  const QStringList lines = logLines(demo);
  EXPECT_TRUE(lines.contains(QStringLiteral("Abertura do PULSO.")))
      << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Fechamento do PULSO.")))
      << lines.join(QLatin1Char('|')).toStdString();
  auto erp = openErp(demo);
  EXPECT_TRUE(erp->execute(QStringLiteral("SELECT * FROM TAB_INSTANCIA_ONLINE"), {}).rows.isEmpty());
}

TEST_F(HeadlessStartup, StartupFailuresEndWithAMessageAndNonZeroCode) {
  struct Case {
    const char* name;
    std::function<void()> breakIt;
    QString expected;
  };
  // Each case breaks one thing in its copy of the folder and gives a substring the output must
  // contain.
  const Case cases[] = {
      {"missing NCONF.XML", [&] { QFile::remove(demo + QStringLiteral("/NCONF.XML")); },
       QStringLiteral("NCONF.XML não encontrado")},
      {"not a data packet",
       [&] {
         QFile f(demo + QStringLiteral("/NCONF.XML"));
         // gtest ASSERT needs a void function, so a failure here returns only from the lambda, not
         // from the test.
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write("<xml");
       },
       QStringLiteral("Não foi possível abrir arquivo NCONF.XML.")},
      {"a data packet without a row",
       [&] {
         QFile f(demo + QStringLiteral("/NCONF.XML"));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(
             "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>");
       },
       QStringLiteral("NCONF.XML: ROWDATA não tem nenhuma linha ROW")},
      {"a scrambler key that is no key",
       [&] {
         QFile f(demo + QStringLiteral("/NRT_PULSO_ZANTHUS.ini"));
         ASSERT_TRUE(f.open(QIODevice::Append));
         // Appends a [Chaves] section whose key value must be rejected with the quoted message.
         f.write("\n[Chaves]\nConfiguracao=A5OO\n");
       },
       QStringLiteral("NRT_PULSO_ZANTHUS.ini: [Chaves] Configuracao = \"A5OO\": não é uma chave de 16 bits")},
      // The configuration names the databases by absolute path, so the copy still points at
      // the original folder's files: this case, the last one, moves the original away.
      {"unreachable ERP database",
       [&] {
         // tmp.path() is used here because at this point demo names the copy, not the original
         // folder.
         const QString original = tmp.path() + QStringLiteral("/demo");
         QFile::rename(original + QStringLiteral("/erp.fdb"), original + QStringLiteral("/x.fdb"));
       },
       QStringLiteral("Falha na conexão com o banco de dados do Nortica")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only plain files are copied, and the temporary copy is removed at the end of each pass of
    // the loop.
    QTemporaryDir copy;
    // Each case breaks its own copy of the demo folder.
    for (const QString& f : QDir(demo).entryList(QDir::Files)) {
      QFile::copy(demo + QLatin1Char('/') + f, copy.path() + QLatin1Char('/') + f);
    }
    // The lambdas capture demo by reference, so swapping it makes them break the copy. It is
    // restored afterwards so the next copy comes from the intact demo folder.
    const QString saved = demo;
    demo = copy.path();
    c.breakIt();
    const test::ProcessRun r = runProgram(
        QStringLiteral("nrt_pulso"),
        {QStringLiteral("--config-dir"), demo, QStringLiteral("--headless"), QStringLiteral("--once")});
    // Every startup failure must end with exit code 1.
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(c.expected)) << r.output.toStdString();
    EXPECT_FALSE(r.output.contains(QStringLiteral("file \":\""))) << r.output.toStdString();
    demo = saved;
  }
}

TEST_F(HeadlessStartup, SecondCopyOfTheSameExecutableIsRefusedAndSigtermCloses) {
  QProcess first;
  first.setProcessChannelMode(QProcess::MergedChannels);
  first.start(test::binaryPath(QStringLiteral("nrt_pulso")),
              {QStringLiteral("--config-dir"), demo, QStringLiteral("--headless")});
  ASSERT_TRUE(first.waitForStarted());
  QString firstOutput;
  // Wait until the first copy has finished starting up.
  for (int i = 0; i < 600 && !firstOutput.contains(QStringLiteral("SIGTERM")); ++i) {
    first.waitForReadyRead(100);
    firstOutput += QString::fromUtf8(first.readAll());
  }
  ASSERT_TRUE(firstOutput.contains(QStringLiteral("SIGTERM"))) << firstOutput.toStdString();

  const test::ProcessRun second = runProgram(
      QStringLiteral("nrt_pulso"),
      {QStringLiteral("--config-dir"), demo, QStringLiteral("--headless"), QStringLiteral("--once")});
  // The second copy must be refused with exit code 3 while the first copy is still running.
  EXPECT_EQ(second.exitCode, 3);
  EXPECT_TRUE(second.output.contains(
      QStringLiteral("Pulso já está em execução, Verifique no gerenciador de tarefas!")));

  first.terminate();  // SIGTERM
  ASSERT_TRUE(first.waitForFinished(60000));
  // Exit code 0 and the closing log line show that the signal led to an orderly shutdown.
  EXPECT_EQ(first.exitCode(), 0) << (firstOutput + QString::fromUtf8(first.readAll())).toStdString();
  EXPECT_TRUE(logLines(demo).contains(QStringLiteral("Fechamento do PULSO.")));
}

TEST(HeadlessVersion, PrintsTheFileVersion) {
  const test::ProcessRun r = runProgram(QStringLiteral("nrt_pulso"), {QStringLiteral("--version")});
  EXPECT_EQ(r.exitCode, 0);
  // trimmed() discards the line end around the printed version.
  EXPECT_EQ(r.output.trimmed(), QStringLiteral("3.1.20.5"));
}

}  // namespace
}  // namespace pulso
