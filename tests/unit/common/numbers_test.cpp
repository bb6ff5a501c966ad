/*
 * Pins down the numeric helpers through tables of inputs and expected results, one table per
 * helper. Each table is checked in a loop that prints the inputs on failure. Rounding and cutting
 * cases include decimals that binary doubles hold just below their written value, and results that
 * must come out as positive zero. Text parsing cases run under a RegionalGuard, so the decimal
 * separator in force is fixed for the test and the previous formats come back when the guard is
 * destroyed.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "regional_guard.h"

namespace pulso::common {
namespace {

using testing::RegionalGuard;

TEST(NumbersTest, ArredondaRoundsHalfAwayFromZero) {
  struct Case {
    int decimals;
    double value;
    double expected;
  } cases[] = {
      {2, 2.125, 2.13},
      {2, -2.125, -2.13},
      {0, 2.5, 3.0},
      {0, -2.5, -3.0},
      {0, 0.49999, 0.0},
      {2, 2.124, 2.12},
      {2, -2.124, -2.12},
      // Decimal values that binary floating point holds slightly below the half.
      {2, 1.005, 1.01},
      {2, -1.005, -1.01},
      {2, 0.285, 0.29},
      {2, 8.345, 8.35},
      {2, 1234567.895, 1234567.9},
      {3, 1.0005, 1.001},
      {2, 0.1 + 0.2, 0.3},
      // A value really below the half still rounds down.
      {2, 1.00499999, 1.0},
      {2, 1.0049999999999, 1.0},
      {3, 2.0, 2.0},
      {2, 123456789012.345, 123456789012.35},
      {0, 1e17, 1e17},
      {-1, 125.0, 130.0},
  };
  // A negative number of decimals rounds left of the point: -1 takes 125 to 130, the half again
  // going away from zero.
  for (const auto& c : cases) {
    // EXPECT_DOUBLE_EQ allows a few units in the last place. A case such as 1.005 to 1.01
    // therefore checks that the result is the double nearest 1.01, not an exact decimal.
    EXPECT_DOUBLE_EQ(Arredonda(c.decimals, c.value), c.expected) << c.decimals << " " << c.value;
  }
}

TEST(NumbersTest, ArredondaMakesNearZeroResultsZero) {
  struct Case {
    int decimals;
    double value;
    double expected;
  } cases[] = {
      {2, 0.000000004, 0.0}, {2, -0.000000004, 0.0},        {8, 0.00000001, 0.0},  // bound included
      {8, -0.00000001, 0.0}, {9, 0.000000011, 0.000000011}, {10, 0.000000012, 0.000000012}, {2, -0.004, 0.0},
  };
  // A result of magnitude up to 0.00000001 must come out as zero, bound included. At 9 decimals,
  // 0.000000011 stays as it is. The -0.004 case must round to a zero that is not negative.
  for (const auto& c : cases) {
    const double result = Arredonda(c.decimals, c.value);
    EXPECT_DOUBLE_EQ(result, c.expected) << c.decimals << " " << c.value;
    // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so only the sign bit can tell a negative zero
    // apart.
    if (c.expected == 0.0) {
      EXPECT_FALSE(std::signbit(result)) << "negative zero for " << c.value;
    }
  }
  // NaN is checked apart from the table because EXPECT_DOUBLE_EQ never matches NaN.
  EXPECT_TRUE(std::isnan(Arredonda(2, std::numeric_limits<double>::quiet_NaN())));
}

TEST(NumbersTest, TruncaCutsOnTenThousandths) {
  struct Case {
    int decimals;
    double value;
    double expected;
  } cases[] = {
      {2, 1.15, 1.15},             // 1.15 * 100 is 114.99999999999999 in binary
      {2, 1.64 / 100 * 25, 0.41},  // 0.40999999999999998
      {2, 4.35, 4.35},
      {2, 0.1 + 0.2, 0.3},
      {2, 1.159, 1.15},
      {2, -1.159, -1.15},
      {2, 2.675, 2.67},
      {0, 9.99, 9.0},
      {0, -9.99, -9.0},
      {3, 1.0005, 1.0},
      {4, 1.23456, 1.2346},  // past the fourth place the value is rounded into it
      {2, 1.23996, 1.24},
      {2, -0.001, 0.0},
      {2, 0.0, 0.0},
      {2, 1234567.899, 1234567.89},
  };
  // Each value is rounded on the fourth place before the cut. 1.23996 becomes 1.2400, which cuts
  // to 1.24, while 1.159 becomes 1.1590, which cuts to 1.15. The 1.15 and 0.41 cases pass only
  // because that rounding lifts doubles held just below two places.
  for (const auto& c : cases) {
    const double result = Trunca(c.decimals, c.value);
    EXPECT_DOUBLE_EQ(result, c.expected) << c.decimals << " " << c.value;
    if (c.expected == 0.0) {
      EXPECT_FALSE(std::signbit(result)) << "negative zero for " << c.value;
    }
  }
}

TEST(NumbersTest, CalculaICMS) {
  struct Case {
    int mode;
    int kind;
    bool truncate;
    double reduction;
    double amount;
    double rate;
    double expected;
  } cases[] = {
      {0, 0, false, 0, 10.00, 18, 1.80},
      {2, 0, false, 0, 10.00, 18, 1.80},
      {1, 0, false, 0, 10.00, 18, 0.0},  // only modes 0 and 2
      {3, 0, false, 0, 10.00, 18, 0.0},
      {-1, 0, false, 0, 10.00, 18, 0.0},
      {0, 1, false, 0, 10.00, 18, 10.00},  // kind 1: the base itself
      {0, 2, false, 0, 10.00, 18, 0.0},    // any other kind
      {0, 0, false, 0, 3.99, 18, 0.72},    // 0.7182
      {0, 0, true, 0, 3.99, 18, 0.71},
      {0, 1, false, 33.33, 10.00, 18, 6.67},  // base 6.667
      {0, 1, true, 33.33, 10.00, 18, 6.66},
      {0, 0, false, 61.11, 100.00, 18, 7.00},  // base 38.89, 7.0002
      {0, 0, false, 33.33, 0.05, 18, 0.01},    // base 0.033 (rounded to 3 places), 0.00594
      // The exact product has two places; the double is just below it.
      {0, 0, true, 0, 1.64, 25, 0.41},
      {0, 0, true, 0, 3.75, 12, 0.45},
      {2, 0, true, 0, 1.16, 25, 0.29},
      {0, 0, false, 100, 10.00, 18, 0.0},
  };
  // The cases trace the calculation. Amount 100 with reduction 61.11 leaves a base of 38.89, and
  // 18% of that is 7.0002, which rounds to 7.00. Kind 1 returns the reduced base itself, so 10
  // with reduction 33.33 gives 6.667, rounded to 6.67 or truncated to 6.66. Modes other than 0 and
  // 2, and kinds other than 0 and 1, give 0.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(CalculaICMS(c.mode, c.kind, c.truncate, c.reduction, c.amount, c.rate), c.expected)
        << "mode " << c.mode << " kind " << c.kind << " truncate " << c.truncate << " r " << c.reduction
        << " amount " << c.amount << " rate " << c.rate;
  }
}

struct TextCase {
  const char* text;
  double expected;  // NaN: the default is expected
};

// The separator is used only in failure messages; TextoParaReal reads the separator from the
// regional formats the caller has put in force.
void checkTexts(const TextCase* begin, const TextCase* end, QChar separator) {
  // No case parses to -99.5, so getting it back can only mean the text was rejected.
  const double fallback = -99.5;
  for (const TextCase* c = begin; c != end; ++c) {
    // NaN cannot be compared, so a NaN expectation is swapped for the fallback before comparing.
    const double expected = std::isnan(c->expected) ? fallback : c->expected;
    EXPECT_DOUBLE_EQ(TextoParaReal(QString::fromUtf8(c->text), fallback), expected)
        << "'" << c->text << "' with separator " << separator.toLatin1();
  }
}

TEST(NumbersTest, TextoParaRealUsesTheRegionalSeparator) {
  constexpr double kDefault = std::numeric_limits<double>::quiet_NaN();
  // A text is accepted only as one number with an optional sign, at most one separator, an
  // optional exponent and blanks around it. Thousands groups, currency signs, inner blanks, nan,
  // inf and values that overflow, such as 1e999, give the fallback.
  const TextCase comma[] = {
      {"1,5", 1.5},
      {"1.5", kDefault},
      {"  2,25 ", 2.25},
      {"-3,75", -3.75},
      {"+4", 4.0},
      {",5", 0.5},
      {"5,", 5.0},
      {"0,00", 0.0},
      {"1,5e2", 150.0},
      {"1E3", 1000.0},
      {"1.000,50", kDefault},
      {"1,2,3", kDefault},
      {"", kDefault},
      {"   ", kDefault},
      {"abc", kDefault},
      {"12abc", kDefault},
      {",", kDefault},
      {"-", kDefault},
      {"1e", kDefault},
      {"nan", kDefault},
      {"inf", kDefault},
      {"1e999", kDefault},
      {"R$ 5", kDefault},
      {"1 000", kDefault},
  };
  {
    // The comma table expects the default-constructed formats from storeFormats to use a comma.
    // The inner block ends this guard before the dot formats are put in force.
    RegionalGuard guard(testing::storeFormats());
    checkTexts(std::begin(comma), std::end(comma), regional().decimalSeparator);
  }

  const TextCase dot[] = {
      {"1.5", 1.5}, {"1,5", kDefault}, {"-0.25", -0.25}, {"1,000.5", kDefault}, {".5", 0.5},
  };
  // Only the separator is changed to a dot. A comma is then rejected, and so is the grouped text
  // "1,000.5".
  RegionalFormats formats;
  formats.decimalSeparator = QLatin1Char('.');
  RegionalGuard guard(formats);
  checkTexts(std::begin(dot), std::end(dot), regional().decimalSeparator);
}

TEST(NumbersTest, SeEntaoPicksOneOfTwoValues) {
  EXPECT_EQ(SeEntao(true, 1, 2), 1);
  EXPECT_EQ(SeEntao(false, 1, 2), 2);
  // With an int and a double the result is not cut to int: 2.5 comes back whole. A string literal
  // paired with a QString still yields a value comparable to a QString.
  EXPECT_DOUBLE_EQ(SeEntao(false, 1, 2.5), 2.5);
  const QString chosen = SeEntao(false, "S", QStringLiteral("N"));
  EXPECT_EQ(chosen, "N");
  EXPECT_EQ(SeEntao(true, "S", QStringLiteral("N")), QStringLiteral("S"));
}

}  // namespace
}  // namespace pulso::common
