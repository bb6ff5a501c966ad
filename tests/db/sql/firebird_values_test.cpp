/*
 * Tests the Firebird value conversions: decimal text and QVariant values to 64-bit integers scaled
 * by a given number of decimal digits, and dates and times to and from the engine's integer form.
 * Invalid or overflowing text gives nullopt, and a variant that cannot be converted throws
 * DbError.
 */
#include "sql/firebird_values.h"

#include <gtest/gtest.h>

#include "sql/db_error.h"

namespace {

using pulso::sql::firebird::decimalTextToScaled;

// The result is the text times 10^digits, rounded half away from zero: "2.675" at 2 digits gives
// 267.5, then 268; "-0.005" gives -0.5, then -1. The exponent is applied first: "1.5e2" gives 150,
// then 15000. Overflow gives nullopt: "99999999999999999" times 10^4 exceeds the qint64 maximum.
TEST(FirebirdValues, DecimalTextRoundsHalfAwayFromZero) {
  struct Case {
    const char* text;
    int digits;
    std::optional<qint64> expected;
  };
  const Case cases[] = {
      {"2.675", 2, 268},
      {"-2.675", 2, -268},
      {"2.674999", 2, 267},
      {"0.005", 2, 1},
      {"-0.005", 2, -1},
      {"0.004", 2, 0},
      {"12", 2, 1200},
      {"+12.", 0, 12},
      {".5", 0, 1},
      {"1.5e2", 2, 15000},
      {"15E-1", 0, 2},
      {"  7  ", 0, 7},
      {"0.000000000000000000000000000001", 2, 0},
      {"9223372036854775807", 0, std::numeric_limits<qint64>::max()},
      {"-9223372036854775808", 0, std::numeric_limits<qint64>::min()},
      {"9223372036854775808", 0, std::nullopt},
      {"99999999999999999", 4, std::nullopt},
      {"abc", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"1,5", 1, std::nullopt},
      {"1.2.3", 1, std::nullopt},
      {"1e", 0, std::nullopt},
      {"--1", 0, std::nullopt},
  };
  // The input text is printed when a case fails.
  for (const Case& c : cases) {
    EXPECT_EQ(decimalTextToScaled(QString::fromLatin1(c.text), c.digits), c.expected) << c.text;
  }
}

TEST(FirebirdValues, DoublesAreTakenAsWritten) {
  // 2.675 is 2.67499999999999982236431605997495353221893310546875 in binary; as written it is
  // 2.675, and the money must round the way the operator sees it.
  EXPECT_EQ(pulso::sql::firebird::variantToScaled(2.675, 2), 268);
  // 1.005 is stored just below 1.005, yet gives 101; -0.125 becomes -12.5, then -13.
  EXPECT_EQ(pulso::sql::firebird::variantToScaled(1.005, 2), 101);
  EXPECT_EQ(pulso::sql::firebird::variantToScaled(-0.125, 2), -13);
  EXPECT_EQ(pulso::sql::firebird::variantToScaled(true, 0), 1);
  // Infinity and a date both throw rather than yield a number.
  EXPECT_THROW(pulso::sql::firebird::variantToScaled(qInf(), 2), pulso::sql::DbError);
  EXPECT_THROW(pulso::sql::firebird::variantToScaled(QDate(2024, 1, 1), 0), pulso::sql::DbError);
}

TEST(FirebirdValues, DatesCountFromTheEngineEpoch) {
  using namespace pulso::sql::firebird;
  // Day 0 is 17 November 1858.
  EXPECT_EQ(dateToIsc(QDate(1858, 11, 17)), 0);
  EXPECT_EQ(iscToDate(dateToIsc(QDate(1899, 12, 30))), QDate(1899, 12, 30));
  EXPECT_EQ(iscToTime(timeToIsc(QTime(23, 59, 59, 999))), QTime(23, 59, 59, 999));
  // One second is 10000, so time counts tenths of a millisecond, and 999 ms round-trips exactly.
  EXPECT_EQ(timeToIsc(QTime(0, 0, 1)), 10000u);
}

}  // namespace
