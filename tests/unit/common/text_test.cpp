/*
 * Checks the text helpers on edge inputs, each test walking a case table and printing the input on
 * failure. Trimming touches only spaces at the ends, and padding never shortens a text. Zero
 * filling keeps a minus sign in place, and left and right slices are clamped to the text. Digit
 * filtering keeps ASCII digits only, and splitting keeps empty pieces except a final one.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace pulso::common {
namespace {

TEST(TextTest, TiraBrancosRemovesSpacesOnlyAtBothEnds) {
  struct Case {
    QString text;
    QString expected;
  } cases[] = {
      {" 7 ", "7"},          {"   ", ""},        {"", ""},
      {"a b", "a b"},        {"\tx\t", "\tx\t"},  // tabs are not blanks here
      {"  ab  c ", "ab  c"},
  };
  for (const auto& c : cases) EXPECT_EQ(TiraBrancos(c.text), c.expected) << c.text.toStdString();
}

TEST(TextTest, PaddingRoutines) {
  EXPECT_EQ(PreencheEsquerda("7", QLatin1Char('*'), 3), "**7");
  // Text already wider than the width comes back unchanged, not cut.
  EXPECT_EQ(PreencheEsquerda("12345", QLatin1Char('*'), 3), "12345");
  EXPECT_EQ(PreencheEsquerda("", QLatin1Char('x'), 2), "xx");
  EXPECT_EQ(PreencheEsquerda("ab", QLatin1Char('x'), 0), "ab");
  EXPECT_EQ(PreencheBrancos("12", 4), "  12");
  // Store codes in the store lists are padded with blanks to 4 characters.
  EXPECT_EQ(PreencheBrancos("1234", 4), "1234");

  struct Case {
    QString text;
    int width;
    QString expected;
  } zeros[] = {
      {" 7 ", 3, "007"}, {"12345", 3, "12345"}, {"", 2, "00"}, {" 930", 4, "0930"}, {"1 2", 4, "01 2"},
  };
  // End spaces are trimmed before filling: " 7 " becomes "7" and then "007", while the inner blank
  // of "1 2" stays, giving "01 2".
  for (const auto& c : zeros) EXPECT_EQ(PreencheZeros(c.text, c.width), c.expected) << c.text.toStdString();
}

TEST(TextTest, ZerosInteiroBuildsTenderKeysAndTimes) {
  struct Case {
    qint64 value;
    int width;
    QString expected;
  } cases[] = {
      {1, 2, "01"},     {0, 2, "00"},      {123, 2, "123"},  // never cut
      {930, 4, "0930"}, {1745, 4, "1745"}, {-5, 3, "0-5"},
  };
  // -5 is two characters, so width 3 puts one zero in front of the sign, giving "0-5".
  for (const auto& c : cases) EXPECT_EQ(ZerosInteiro(c.value, c.width), c.expected) << c.value;
}

TEST(TextTest, LeftAndRightParts) {
  struct Case {
    QString text;
    int n;
    QString left;
    QString right;
  } cases[] = {
      {"abcdef", 2, "ab", "ef"}, {"abc", 3, "abc", "abc"}, {"abc", 5, "abc", "abc"},
      {"abc", 0, "", ""},        {"abc", -1, "", ""},      {"", 2, "", ""},
  };
  // A count past the length gives the whole text; zero or a negative count gives an empty one.
  for (const auto& c : cases) {
    EXPECT_EQ(EsquerdaTexto(c.text, c.n), c.left) << c.text.toStdString() << " " << c.n;
    EXPECT_EQ(DireitaTexto(c.text, c.n), c.right) << c.text.toStdString() << " " << c.n;
  }
}

TEST(TextTest, SomenteNumerosKeepsAsciiDigitsOnly) {
  struct Case {
    QString text;
    QString expected;
  } cases[] = {
      {"11.222.333/0001-81", "11222333000181"},
      {"abc", ""},
      {" 1 2 ", "12"},
      {QString::fromUtf8("١٢3"), "3"},  // Arabic-Indic digits are not "0" to "9"
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SomenteNumeros(c.text), c.expected) << c.text.toStdString();
}

TEST(TextTest, SeparaTextoKeepsInnerEmptyPiecesButNotATrailingOne) {
  struct Case {
    QString text;
    QStringList expected;
  } cases[] = {
      {"3.1.20.5", {"3", "1", "20", "5"}},
      {"3..1", {"3", "", "1"}},
      {"3.1.", {"3", "1"}},
      {"3.1..", {"3", "1", ""}},
      {".3", {"", "3"}},
      {".", {""}},
      {"", {}},
      {"abc", {"abc"}},
  };
  // Only a final empty piece is dropped. "3.1." gives two pieces and "3.1.." keeps one empty
  // piece. "." gives one empty piece, while an empty text gives none.
  for (const auto& c : cases) {
    EXPECT_EQ(SeparaTexto(c.text, QLatin1Char('.')), c.expected) << c.text.toStdString();
  }
}

}  // namespace
}  // namespace pulso::common
