// NRT_PULSO_ZANTHUS.ini: what LeIni reads, what GravaIni writes, and the machine's own
// sections surviving a write.
#include "app/local_settings.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/service.h"
#include "app/worker_cycle.h"
#include "common/machine_settings.h"
#include "db/service_test_fixture.h"
#include "support/recording_operator_ui.h"
#include "support/temp_dir.h"

namespace pulso {
namespace {

using app::LocalSettingsFile;
using app::Preferences;

// Truncate makes each write replace the whole file, so a loop case sees only its own content; a
// failed ASSERT here returns from this helper only, not from the calling test.
void writeFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(content);
}

// EXPECT rather than ASSERT because ASSERT_* needs a function returning void; if the open fails,
// readAll gives an empty array and the comparison after it fails as well.
QByteArray readFile(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// read() starts from the preferences passed in. Check boxes that are absent or not numeric keep
// their value: IniAutomatico stays true in the third and fourth cases. The times are not kept:
// nbHora 11 comes back empty. A number is true unless it is 0, so Botao=2, IniAutomatico=-1 and
// leChequeCMC7=7 all read as true.
TEST(LocalSettingsFile, ReadsKeysWhateverTheirCaseAndKeepsCurrentValuesForAbsentOrBadOnes) {
  test::TempDir dir;
  const LocalSettingsFile file = LocalSettingsFile::inDir(dir.path());
  Preferences current;
  current.Cb_IniciarOn = true;  // the controls' state before reading
  current.nbHora = QStringLiteral("11");
  // expected follows the field order nbHora, nbMin, TsDesligar (Botao), Cb_IniciarOn
  // (IniAutomatico), chkEnviarEmail (enviaEmail), CbCMC7 (leChequeCMC7), the same order the keys
  // are written in below.
  struct Case {
    const char* name;
    QByteArray content;
    Preferences expected;
  };
  const Case cases[] = {
      {"all keys, any case",
       "[nrt_pulso_zanthus]\nHORA=23\nminuto=30\nbotao=1\nIniAutomatico=0\nENVIAEMAIL=1\nleChequeCMC7=0\n",
       {QStringLiteral("23"), QStringLiteral("30"), true, false, true, false}},
      {"any integer other than 0 is true",
       "[NRT_PULSO_ZANTHUS]\r\nBotao=2\r\nIniAutomatico=-1\r\nenviaEmail=0\r\nleChequeCMC7=7\r\n",
       {QString(), QString(), true, true, false, true}},
      // A missing time is empty; a missing Botao is off; the check boxes keep their state.
      {"only the section", "[NRT_PULSO_ZANTHUS]\n", {QString(), QString(), false, true, false, false}},
      {"not a number keeps the state",
       "[NRT_PULSO_ZANTHUS]\nIniAutomatico=sim\nBotao=x\n",
       {QString(), QString(), false, true, false, false}},
      {"other sections are not ours",
       "[Formatos]\nHora=hh:mm:ss\n[NRT_PULSO_ZANTHUS]\nMinuto=5\n",
       {QString(), QStringLiteral("5"), false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(file.path(), c.content);
    const std::optional<Preferences> read = file.read(current);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->nbHora, c.expected.nbHora);
    EXPECT_EQ(read->nbMin, c.expected.nbMin);
    EXPECT_EQ(read->TsDesligar, c.expected.TsDesligar);
    EXPECT_EQ(read->Cb_IniciarOn, c.expected.Cb_IniciarOn);
    EXPECT_EQ(read->chkEnviarEmail, c.expected.chkEnviarEmail);
    EXPECT_EQ(read->CbCMC7, c.expected.CbCMC7);
  }
}

TEST(LocalSettingsFile, WriteCreatesTheFileAndKeepsTheMachineSectionsByteForByte) {
  test::TempDir dir;
  const LocalSettingsFile file = LocalSettingsFile::inDir(dir.path());
  // An absent file reads as no value at all, which is how a caller tells no file from a file of
  // defaults.
  ASSERT_FALSE(file.read({}).has_value());

  const Preferences p{QStringLiteral("07"), QStringLiteral("05"), true, false, true, false};
  // An empty optional from write means success; a failing write is followed in the service tests
  // below.
  ASSERT_FALSE(file.write(p).has_value());
  // A new file gets LF line ends, the section name in upper case and all six keys in this fixed
  // order.
  EXPECT_EQ(readFile(file.path()),
            QByteArray("[NRT_PULSO_ZANTHUS]\nHora=07\nMinuto=05\nBotao=1\nIniAutomatico=0\nenviaEmail=1\n"
                       "leChequeCMC7=0\n"));

  // A file from a store machine: CR LF, the machine sections, our keys in another case
  // and another order, a comment and a key we do not know.
  const QByteArray machine =
      "[Formatos]\r\nDataCurta=dd/MM/yyyy\r\nSeparadorDecimal=,\r\n\r\n[Chaves]\r\nConfiguracao=0xA500\r\n"
      "Data=123\r\n\r\n";
  writeFile(file.path(),
            machine + "[nrt_pulso_zanthus]\r\n; preferências\r\nBOTAO=0\r\nHora=22\r\nOutra=x\r\n\r\n");
  // Traced: BOTAO=0 and Hora=22 are rewritten in place as Botao=1 and Hora=07. The comment, Outra
  // and the lower-case header stay. The four missing keys follow the last existing line, before
  // the blank line, and the file's CR LF is kept.
  ASSERT_FALSE(file.write(p).has_value());
  const QByteArray written = readFile(file.path());
  EXPECT_TRUE(written.startsWith(machine)) << written.toStdString();
  EXPECT_EQ(
      written.mid(machine.size()),
      QByteArray("[nrt_pulso_zanthus]\r\n; preferências\r\nBotao=1\r\nHora=07\r\nOutra=x\r\nMinuto=05\r\n"
                 "IniAutomatico=0\r\nenviaEmail=1\r\nleChequeCMC7=0\r\n\r\n"));
  EXPECT_EQ(file.read({}), p);
  const common::MachineSettings settings = common::MachineSettings::load(file.path());
  EXPECT_EQ(settings.regional.decimalSeparator, QLatin1Char(','));
  EXPECT_EQ(settings.configKey, 0xA500);
  EXPECT_EQ(settings.dateKey, 123);

  // A typed line break cannot open a section of its own.
  Preferences broken = p;
  // The line break is dropped on write, so the hour reads back as 1[Chaves] and configKey still
  // comes from the real [Chaves] section.
  broken.nbHora = QStringLiteral("1\n[Chaves]");
  ASSERT_FALSE(file.write(broken).has_value());
  EXPECT_EQ(common::MachineSettings::load(file.path()).configKey, 0xA500);
  EXPECT_EQ(file.read({})->nbHora, QStringLiteral("1[Chaves]"));
}

// Members build in declaration order, so dbs exists before service reads its config dir and key,
// and cycle is built on the finished service.
class LocalSettingsService : public ::testing::Test {
 protected:
  void SetUp() override {
    dbs.addStore(1, QStringLiteral("11222333000181"), QStringLiteral("LOJA UM"));
    test::connectService(service);
  }
  LocalSettingsFile file() const { return LocalSettingsFile::inDir(dbs.configDir()); }

  test::ServiceDatabases dbs;
  test::RecordingOperatorUi ui;
  app::Service service{dbs.configDir(), test::ServiceDatabases::kKey, ui};
  app::WorkerCycle cycle{service};
};

// With no file, LeIni keeps the default preferences and logs nothing. After GravaIni, a read whose
// fallback has every check box true still gives the defaults, which proves each key was written
// rather than left to the fallback.
TEST_F(LocalSettingsService, NoFileLeavesTheDesignedStateAndTheFirstShutdownCreatesIt) {
  app::LeIni(service, cycle, file());
  EXPECT_EQ(service.preferences, Preferences());
  EXPECT_TRUE(dbs.logLines().isEmpty());
  app::GravaIni(service, file());
  EXPECT_EQ(file().read(Preferences{QString(), QString(), true, true, true, true}), Preferences());
}

TEST_F(LocalSettingsService, SavedShutdownTimeLocksTheSwitchOnAndLogsIt) {
  writeFile(file().path(),
            "[NRT_PULSO_ZANTHUS]\nHora=23\nMinuto=30\nBotao=1\nenviaEmail=1\nleChequeCMC7=0\n");
  app::LeIni(service, cycle, file());
  EXPECT_TRUE(service.preferences.TsDesligar);
  EXPECT_TRUE(service.preferences.chkEnviarEmail);
  EXPECT_FALSE(service.preferences.CbCMC7);
  EXPECT_EQ(dbs.logLines(),
            QStringList{QStringLiteral("Programação de fechamento automático ativada. Horario: 23:30.")});
  // The clock is put at 23:30:07, inside the saved minute, so the loaded time triggers the
  // shutdown.
  cycle.now = [] { return QDateTime(QDate::currentDate(), QTime(23, 30, 7)); };
  EXPECT_TRUE(cycle.executaFechamentoAutomatico());
  EXPECT_TRUE(service.vFechamentoAutomatico);

  // Reading Botao=0 over a switch that is on turns it off, with its line.
  writeFile(file().path(), "[NRT_PULSO_ZANTHUS]\nBotao=0\n");
  app::LeIni(service, cycle, file());
  EXPECT_FALSE(service.preferences.TsDesligar);
  EXPECT_EQ(dbs.logLines().last(), QStringLiteral("Programação de fechamento automático desativada"));
}

TEST_F(LocalSettingsService, AFileThatCannotBeWrittenIsRecordedNotIgnored) {
  // The folder does not exist, so opening the file for writing fails.
  const LocalSettingsFile unwritable(dbs.configDir() +
                                     QStringLiteral("missing-folder/NRT_PULSO_ZANTHUS.ini"));
  app::GravaIni(service, unwritable);
  // The failure becomes one occurrence row: title GravaIni, type 2, a fixed text, and an exception
  // text that starts with the path.
  const sql::ResultData rows = dbs.erp(
      QStringLiteral("SELECT DES_TITULO, NUM_TIPO, DES_TEXTO, DES_EXCECAO FROM TAB_OCORRENCIA_ONLINE"));
  ASSERT_EQ(rows.rows.size(), 1);
  EXPECT_EQ(rows.rows[0][0].toString(), QStringLiteral("GravaIni"));
  EXPECT_EQ(rows.rows[0][1].toInt(), 2);
  EXPECT_EQ(rows.rows[0][2].toString(), QStringLiteral("Erro na procedure GravaIni"));
  EXPECT_TRUE(rows.rows[0][3].toString().startsWith(QStringLiteral("Erro: ") + unwritable.path() +
                                                    QStringLiteral(": ")))
      << rows.rows[0][3].toString().toStdString();
}

}  // namespace
}  // namespace pulso
