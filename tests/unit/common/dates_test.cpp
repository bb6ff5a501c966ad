/*
 * Tests the day-count conversion anchored at 1899-12-30, short date and date-time texts under the
 * regional formats set by RegionalGuard, and the month-end and date-checking helpers. Each test
 * runs a table of cases through the function and labels any failure with its input. Tests that
 * need other formats open a second guard only after the first one's block has ended.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "regional_guard.h"

namespace pulso::common {
namespace {

using testing::RegionalGuard;

// Builds a local date-time, with the time fields defaulting to midnight.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

TEST(DatesTest, EmptyDateIsDayCountZero) {
  // The static_assert shows that kEmptyDate() can be evaluated at compile time.
  static_assert(kEmptyDate().isValid());
  EXPECT_EQ(kEmptyDate(), QDate(1899, 12, 30));
  EXPECT_EQ(toDayCount(QDateTime(kEmptyDate(), QTime(0, 0))), 0.0);
  EXPECT_EQ(fromDayCount(0.0), QDateTime(kEmptyDate(), QTime(0, 0)));
}

// The whole part counts days from 1899-12-30 and the fraction is the time of day, so 1899-12-31
// 12:00 is 1 + 0.5 = 1.5. Below zero the whole part still picks the day and the fraction's size
// gives the time: -1.25 is day -1 at 06:00, and -2.75 is day -2 at 18:00.
TEST(DatesTest, DayCountBothWays) {
  struct Case {
    QDateTime dateTime;
    double dayCount;
  } cases[] = {
      {at(1899, 12, 31, 12), 1.5},   {at(1900, 1, 1), 2.0},
      {at(1899, 12, 29, 6), -1.25},  // before day 0 the fraction still runs forwards
      {at(1899, 12, 28, 18), -2.75}, {at(2024, 1, 15, 18), 45306.75},
      {at(2024, 2, 29), 45351.0},    {at(2024, 12, 31, 23, 59, 59, 500), 45657.0 + 86399.5 / 86400.0},
  };
  // Each case is checked in both directions; EXPECT_DOUBLE_EQ allows a few units in the last
  // place, but the way back must give the exact date-time, milliseconds included.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(toDayCount(c.dateTime), c.dayCount) << c.dateTime.toString().toStdString();
    EXPECT_EQ(fromDayCount(c.dayCount), c.dateTime) << c.dayCount;
  }
  // A fraction a hair below the next midnight is the next midnight, not 23:59:59.999x.
  EXPECT_EQ(fromDayCount(45306.9999999999), at(2024, 1, 16));
  // A third of a day is 8 h once the fraction is rounded, not 07:59:59.999.
  EXPECT_EQ(fromDayCount(45306.0 + 1.0 / 3.0), at(2024, 1, 15, 8));
  // A count that cannot be a day gives an invalid QDateTime rather than throwing.
  EXPECT_FALSE(fromDayCount(std::numeric_limits<double>::infinity()).isValid());
}

TEST(DatesTest, ShortDateTextsFollowTheRegionalFormats) {
  {
    RegionalGuard guard(testing::storeFormats());
    EXPECT_EQ(formatShortDate(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(formatShortDateTime(at(2024, 3, 5, 7, 8, 9)), "05/03/2024 07:08:09");
    EXPECT_EQ(parseShortDate("05/03/2024"), QDate(2024, 3, 5));
    EXPECT_EQ(parseShortDateTime("05/03/2024 07:08:09"), at(2024, 3, 5, 7, 8, 9));
    // A date with no time is accepted by the date-time parser and read as midnight.
    EXPECT_EQ(parseShortDateTime("05/03/2024"), at(2024, 3, 5));
    // A failed parse gives a result that tests false, whether the pattern is wrong or an hour is
    // out of range.
    EXPECT_FALSE(parseShortDate("2024-03-05"));
    EXPECT_FALSE(parseShortDateTime("05/03/2024 25:00:00"));
    EXPECT_FALSE(parseShortDateTime(""));
  }
  // Only the fields set here change; the date-time text joins shortDate and longTime with a blank,
  // so "HH:mm" drops the seconds.
  RegionalFormats iso;
  iso.shortDate = QStringLiteral("yyyy-MM-dd");
  iso.longTime = QStringLiteral("HH:mm");
  RegionalGuard guard(iso);
  EXPECT_EQ(formatShortDate(QDate(2024, 3, 5)), "2024-03-05");
  EXPECT_EQ(formatShortDateTime(at(2024, 3, 5, 7, 8)), "2024-03-05 07:08");
  EXPECT_EQ(parseShortDate("2024-03-05"), QDate(2024, 3, 5));
  EXPECT_FALSE(parseShortDate("05/03/2024"));
  EXPECT_EQ(parseShortDateTime("2024-03-05 07:08"), at(2024, 3, 5, 7, 8));
}

TEST(DatesTest, UltimoDiaMesKeepsTheTimeOfDay) {
  struct Case {
    QDateTime in;
    QDateTime out;
  } cases[] = {
      {at(2024, 1, 15), at(2024, 1, 31)},
      {at(2024, 2, 29), at(2024, 2, 29)},
      {at(2024, 2, 1, 13, 30), at(2024, 2, 29, 13, 30)},
      {at(2023, 2, 10), at(2023, 2, 28)},
      {at(2023, 12, 1), at(2023, 12, 31)},
      {at(2024, 4, 30, 23, 59, 59, 999), at(2024, 4, 30, 23, 59, 59, 999)},
      {at(2024, 3, 31, 8), at(2024, 3, 31, 8)},
      {at(1900, 2, 3), at(1900, 2, 28)},  // 1900 is not a leap year
      {at(2000, 2, 3), at(2000, 2, 29)},
  };
  // UltimoDiaMes moves to the month's last day and keeps the time; a date already on that day
  // comes back unchanged.
  for (const auto& c : cases) EXPECT_EQ(UltimoDiaMes(c.in), c.out) << c.in.toString().toStdString();
}

// DataValida checks the text against the current short date format, so a masked field still
// holding '_', a trailing time or the other format's text is rejected.
TEST(DatesTest, DataValida) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"31/12/2024", true},  {"29/02/2024", true},           {"12/0_/____", false}, {"__/__/____", false},
      {"29/02/2023", false}, {"31/04/2024", false},          {"", false},           {"2024-12-31", false},
      {"32/01/2024", false}, {"31/12/2024 10:00:00", false},
  };
  {
    RegionalGuard guard(testing::storeFormats());
    for (const auto& c : cases) EXPECT_EQ(DataValida(QString::fromLatin1(c.text)), c.valid) << c.text;
  }
  RegionalFormats iso;
  iso.shortDate = QStringLiteral("yyyy-MM-dd");
  RegionalGuard guard(iso);
  EXPECT_TRUE(DataValida("2024-12-31"));
  EXPECT_FALSE(DataValida("31/12/2024"));
}

TEST(DatesTest, DataDiaMes) {
  RegionalGuard guard(testing::storeFormats());
  struct Case {
    const char* text;
    QDate expected;
  } cases[] = {
      {"30/02/2024", QDate(2024, 2, 28)},  // leap year too
      {"29/02/2024", QDate(2024, 2, 28)},
      {"31/02/2023", QDate(2023, 2, 28)},
      {"28/02/2023", QDate(2023, 2, 28)},
      {"15/03/2024", QDate(2024, 3, 15)},
      {"31/12/2024", QDate(2024, 12, 31)},
      {"1/2/2024", kEmptyDate()},  // 9 characters
      {"", kEmptyDate()},
      {"01/02/2024 ", kEmptyDate()},
  };
  // Past the end of February the day is clamped to the 28th, even in a leap year, so 29/02/2024
  // gives 28/02/2024. Text that is not exactly 10 characters gives kEmptyDate() instead.
  for (const auto& c : cases) EXPECT_EQ(DataDiaMes(QString::fromLatin1(c.text)), c.expected) << c.text;

  // Other impossible dates are not clamped: DataDiaMes throws std::invalid_argument, and the
  // message quotes the text in single quotes.
  for (const char* invalid : {"31/04/2024", "00/05/2024", "15/13/2024", "ab/cd/efgh", "12/0_/____"}) {
    try {
      DataDiaMes(QString::fromLatin1(invalid));
      ADD_FAILURE() << invalid << " was read as a date";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + invalid + "' is not a valid date");
    }
  }
}

}  // namespace
}  // namespace pulso::common
