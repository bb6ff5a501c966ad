/*
 * Checks MachineSettings::load against INI files written to a temporary folder. An absent file or
 * absent sections give defaults, and section and key names match in any letter case. Each value
 * that cannot be used keeps its default and adds one error. The error names the file, the section
 * and key with the raw value, and what was expected. parseKeyWord is tested on its own for decimal
 * and 0x-prefixed 16-bit keys.
 */
#include "common/machine_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "db/nconf.h"

using pulso::common::MachineSettings;
using pulso::common::parseKeyWord;

namespace {

class MachineSettingsTest : public ::testing::Test {
 protected:
  // Every call rewrites the same file, so a test can load several contents in turn. EXPECT is used
  // because ASSERT cannot be used in a function that returns a value.
  QString writeIni(const QByteArray& content) {
    const QString path = QDir(dir_.path()).filePath(QStringLiteral("NRT_PULSO_ZANTHUS.ini"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
  QTemporaryDir dir_;
};

void expectDefaults(const MachineSettings& s) {
  // Defaults are taken from a default-constructed RegionalFormats and the ScrambleKeys constants,
  // so the test follows them if they change.
  const pulso::common::RegionalFormats defaults;
  EXPECT_EQ(s.regional.shortDate, defaults.shortDate);
  EXPECT_EQ(s.regional.longTime, defaults.longTime);
  EXPECT_EQ(s.regional.decimalSeparator, defaults.decimalSeparator);
  EXPECT_EQ(s.configKey, pulso::db::ScrambleKeys::kDefaultConfigKey);
  EXPECT_EQ(s.dateKey, pulso::db::ScrambleKeys::kDefaultDateKey);
}

TEST_F(MachineSettingsTest, MissingFileOrSectionsGiveDefaults) {
  expectDefaults(MachineSettings::load(QDir(dir_.path()).filePath(QStringLiteral("absent.ini"))));
  // A file holding only other sections still gives every default.
  expectDefaults(MachineSettings::load(writeIni("[NRT_PULSO_ZANTHUS]\nHora=23\nMinuto=30\nBotao=1\n")));
}

TEST_F(MachineSettingsTest, OverridesIgnoreLetterCase) {
  const auto s =
      MachineSettings::load(writeIni("[NRT_PULSO_ZANTHUS]\nHora=23\n"
                                     "[formatos]\ndatacurta=yyyy-MM-dd\nHORA=hh:mm\nSeparadorDecimal=.\n"
                                     "[CHAVES]\nconfiguracao=0x1200\nData=4608\n"));
  EXPECT_EQ(s.regional.shortDate, QStringLiteral("yyyy-MM-dd"));
  EXPECT_EQ(s.regional.longTime, QStringLiteral("hh:mm"));
  EXPECT_EQ(s.regional.decimalSeparator, QLatin1Char('.'));
  EXPECT_EQ(s.configKey, 0x1200);
  EXPECT_EQ(s.dateKey, 0x1200);
}

TEST_F(MachineSettingsTest, UnusableValuesKeepDefaultsAndSayWhichKeyIsWrong) {
  const auto first =
      MachineSettings::load(writeIni("[Formatos]\nDataCurta=\nHora=  \nSeparadorDecimal=ab\n"
                                     "[Chaves]\nConfiguracao=0x1FFFF\nData=abc\n"));
  expectDefaults(first);
  // Blank DataCurta and Hora count as absent. The three errors come from the two-character
  // separator, the key above 16 bits and the non-numeric Data.
  ASSERT_EQ(first.errors.size(), 3) << first.errors.join(u'\n').toStdString();
  // A digit is refused as decimal separator and -1 as a key, giving two errors.
  const auto second = MachineSettings::load(writeIni("[Formatos]\nSeparadorDecimal=5\n[Chaves]\nData=-1\n"));
  expectDefaults(second);
  EXPECT_EQ(second.errors.size(), 2) << second.errors.join(u'\n').toStdString();
  // Empty values are no fault: they are absent values.
  EXPECT_TRUE(
      MachineSettings::load(writeIni("[Formatos]\nSeparadorDecimal=\n[Chaves]\nData=\n")).errors.isEmpty());
}

TEST_F(MachineSettingsTest, EachBadValueNamesTheFileTheKeyAndWhatIsWrong) {
  const struct {
    const char* ini;
    const char* key;
    const char* what;
  } cases[] = {
      {"[Chaves]\nConfiguracao=A500\n", "[Chaves] Configuracao = \"A500\"", "chave de 16 bits"},
      {"[chaves]\ndata=0x10000\n", "[Chaves] Data = \"0x10000\"", "chave de 16 bits"},
      {"[Formatos]\nSeparadorDecimal=,,\n", "[Formatos] SeparadorDecimal = \",,\"", "um único caractere"},
      {"[Tempos]\nConexaoSegundos=0\n", "[Tempos] ConexaoSegundos = \"0\"", "de 1 a 3600"},
      {"[Tempos]\nSessaoSegundos=dez\n", "[Tempos] SessaoSegundos = \"dez\"", "número inteiro"},
      {"[Tempos]\nFechamentoSegundos=-3\n", "[Tempos] FechamentoSegundos = \"-3\"", "de 0 a 86400"},
      {"[Log]\nTamanhoMaximoMB=1e3\n", "[Log] TamanhoMaximoMB = \"1e3\"", "de 0 a 4096"},
      {"[Log]\nArquivos=0\n", "[Log] Arquivos = \"0\"", "de 1 a 99"},
  };
  for (const auto& c : cases) {
    const QString path = writeIni(c.ini);
    const auto s = MachineSettings::load(path);
    ASSERT_EQ(s.errors.size(), 1) << c.ini;
    const QString& error = s.errors.first();
    // Each error begins with the file path and ": ", so the operator can find the file.
    EXPECT_TRUE(error.startsWith(path + QStringLiteral(": "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.key))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.what))) << error.toStdString();
  }
}

TEST_F(MachineSettingsTest, BoundsOnWaitingAndLogRotation) {
  const MachineSettings defaults;
  EXPECT_EQ(defaults.connectTimeoutSeconds, 15);
  EXPECT_EQ(defaults.sessionTimeoutSeconds, 60);
  EXPECT_EQ(defaults.closingTimeoutSeconds, 30);
  EXPECT_EQ(defaults.logMaxMegabytes, 10);
  EXPECT_EQ(defaults.logFiles, 5);
  const auto s = MachineSettings::load(
      writeIni("[tempos]\nconexaosegundos=3\nSessaoSegundos=0\nFechamentoSegundos= 45 \n"
               "[LOG]\nTamanhoMaximoMB=0\nArquivos=2\n"));
  EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join(u'\n').toStdString();
  // conexaosegundos in lower case still reaches connectTimeoutSeconds.
  EXPECT_EQ(s.connectTimeoutSeconds, 3);
  EXPECT_EQ(s.sessionTimeoutSeconds, 0);
  // Blanks around " 45 " are ignored. Zero is accepted for SessaoSegundos and TamanhoMaximoMB,
  // while ConexaoSegundos must be 1 or more.
  EXPECT_EQ(s.closingTimeoutSeconds, 45);
  EXPECT_EQ(s.logMaxMegabytes, 0);
  EXPECT_EQ(s.logFiles, 2);
}

TEST(KeyWord, DecimalOrHexadecimal) {
  const struct {
    const char* text;
    bool ok;
    quint16 key;
  } cases[] = {
      {"0xA500", true, 0xA500}, {"0XA500", true, 0xA500}, {"42240", true, 0xA500}, {" 0 ", true, 0},
      {"65535", true, 0xFFFF},  {"65536", false, 0},      {"0x10000", false, 0},   {"A500", false, 0},
      {"", false, 0},           {"-5", false, 0},         {"0x", false, 0},
  };
  // The text is accepted in decimal or in hex with 0x or 0X, blanks around it allowed, and it must
  // fit 16 bits. Bare hex, a sign, an empty text or a lone "0x" are refused.
  for (const auto& c : cases) {
    quint16 key = 0;
    EXPECT_EQ(parseKeyWord(QLatin1String(c.text), &key), c.ok) << c.text;
    if (c.ok) {
      // The key is checked only on success; what it holds after a refusal is not tested.
      EXPECT_EQ(key, c.key) << c.text;
    }
  }
}

}  // namespace
