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
  const pulso::common::RegionalFormats defaults;
  EXPECT_EQ(s.regional.shortDate, defaults.shortDate);
  EXPECT_EQ(s.regional.longTime, defaults.longTime);
  EXPECT_EQ(s.regional.decimalSeparator, defaults.decimalSeparator);
  EXPECT_EQ(s.configKey, pulso::db::ScrambleKeys::kDefaultConfigKey);
  EXPECT_EQ(s.dateKey, pulso::db::ScrambleKeys::kDefaultDateKey);
}

TEST_F(MachineSettingsTest, MissingFileOrSectionsGiveDefaults) {
  expectDefaults(MachineSettings::load(QDir(dir_.path()).filePath(QStringLiteral("absent.ini"))));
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

TEST_F(MachineSettingsTest, UnusableValuesKeepDefaults) {
  expectDefaults(
      MachineSettings::load(writeIni("[Formatos]\nDataCurta=\nHora=  \nSeparadorDecimal=ab\n"
                                     "[Chaves]\nConfiguracao=0x1FFFF\nData=abc\n")));
  expectDefaults(MachineSettings::load(writeIni("[Formatos]\nSeparadorDecimal=5\n[Chaves]\nData=-1\n")));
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
  for (const auto& c : cases) {
    quint16 key = 0;
    EXPECT_EQ(parseKeyWord(QLatin1String(c.text), &key), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(key, c.key) << c.text;
    }
  }
}

}  // namespace
