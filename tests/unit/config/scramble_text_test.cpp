/*
 * Checks ScrambleText through its results alone. It keeps the length and XORs the low byte of each
 * UTF-16 code unit with the key's high byte, keeping only that byte. A second pass with the same
 * key therefore restores a text only when every unit is below U+0100. A key with a zero high byte
 * returns the text untouched.
 */
#include <gtest/gtest.h>

#include <QString>

#include "db/nconf.h"

using pulso::db::ScrambleKeys;
using pulso::db::ScrambleText;

namespace {

const quint16 kKeys[] = {ScrambleKeys::kDefaultConfigKey, ScrambleKeys::kDefaultDateKey, 0xFF00, 0x0100,
                         0x5AFF};

// Every unit here is below U+0100, including the edge units 0x00, 0x7F and 0xFF, so the round trip
// must be exact.
const QString kLatin1Texts[] = {
    QStringLiteral(""),
    QStringLiteral("localhost"),
    QStringLiteral("C:\\Nortica\\DADOS.FDB"),
    QStringLiteral("31/12/2024 23:59:59"),
    QString::fromUtf8("Senha çãé ÀÿÑ"),
    QString(QChar(0x00)) + QChar(0xFF) + QChar(0x7F),
};

TEST(ScrambleText, RoundTripsEveryTextBelow256) {
  for (quint16 key : kKeys) {
    for (const QString& text : kLatin1Texts) {
      const QString scrambled = ScrambleText(text, key);
      EXPECT_EQ(scrambled.size(), text.size());
      // An empty text scrambles to an empty text, so only non-empty texts must differ, and that
      // needs a nonzero high byte in every key.
      if (!text.isEmpty()) {
        EXPECT_NE(scrambled, text) << "key " << key;
      }
      EXPECT_EQ(ScrambleText(scrambled, key), text) << "key " << key;
    }
  }
}

TEST(ScrambleText, XorsTheLowByteWithTheKeyHighByteOnly) {
  // 'A' = 0x41; 0x41 ^ 0xA5 = 0xE4. The low byte of the key plays no part.
  EXPECT_EQ(ScrambleText(QStringLiteral("A"), 0xA500), QString(QChar(0xE4)));
  EXPECT_EQ(ScrambleText(QStringLiteral("A"), 0xA5FF), QString(QChar(0xE4)));
  // '0' is 0x30 and 0x30 ^ 0x96 = 0xA6; '/' is 0x2F and 0x2F ^ 0x96 = 0xB9.
  EXPECT_EQ(ScrambleText(QStringLiteral("0/"), 0x9600), QString(QChar(0xA6)) + QChar(0xB9));
}

TEST(ScrambleText, KeyWithZeroHighByteLeavesTextUnchanged) {
  // A nonzero key truncates units above U+00FF, as the next test shows, yet these keys keep them
  // whole, so a zero high byte must skip the transform entirely.
  const QString wide = QString::fromUtf8("€ 日本 Āb");
  for (quint16 key : {quint16(0x0000), quint16(0x00FF), quint16(0x0042)}) {
    EXPECT_EQ(ScrambleText(wide, key), wide);
    for (const QString& text : kLatin1Texts) EXPECT_EQ(ScrambleText(text, key), text);
  }
}

TEST(ScrambleText, DropsTheHighByteOfEveryCodeUnit) {
  // U+0100 keeps 0x00, U+20AC keeps 0xAC: both lose their high byte, so the text does not
  // come back after a second pass.
  const QString text = QString(QChar(0x0100)) + QChar(0x20AC);
  const QString scrambled = ScrambleText(text, 0xA500);
  // 0x00 ^ 0xA5 = 0xA5 and 0xAC ^ 0xA5 = 0x09.
  EXPECT_EQ(scrambled, QString(QChar(0xA5)) + QChar(0x09));
  EXPECT_EQ(ScrambleText(scrambled, 0xA500), QString(QChar(0x00)) + QChar(0xAC));
}

}  // namespace
