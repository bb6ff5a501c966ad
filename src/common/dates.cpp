/*
 * Converts between local date-times and the ERP's day count from 30/12/1899, and reads and writes
 * dates in the short formats that regional() supplies. toDayCount and fromDayCount undo each other
 * to the nearest millisecond, including negative counts whose fraction still adds time forwards.
 * The parsing helpers return nullopt when a text does not match, while DataDiaMes throws, so a
 * calling routine records the bad text as a failure.
 */
#include "common/dates.h"

#include <QTime>
#include <cmath>
#include <stdexcept>

#include "common/regional.h"

namespace pulso::common {

namespace {
constexpr qint64 kMsecsPerDay = 86400000;
}

// An invalid value maps to 0.0, the count of the empty date itself. For 31/12/1899 18:00, days is
// 1 and the fraction is 0.75, giving 1.75. For 29/12/1899 06:00, days is -1 and the 0.25 is
// subtracted, giving -1.25.
double toDayCount(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return 0.0;
  const qint64 days = kEmptyDate().daysTo(dateTime.date());
  const double fraction = static_cast<double>(dateTime.time().msecsSinceStartOfDay()) / kMsecsPerDay;
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

QDateTime fromDayCount(double dayCount) {
  if (!std::isfinite(dayCount)) return QDateTime();
  // The whole part is truncated toward zero and the fraction is taken as an absolute value, so
  // -1.25 gives day -1 and 21600000 ms (06:00).
  qint64 days = static_cast<qint64>(std::trunc(dayCount));
  qint64 msecs = std::llround(std::fabs(dayCount - static_cast<double>(days)) * kMsecsPerDay);
  // For example, 1.99999999999 rounds to 86400000 ms, so it becomes day 2 at 00:00; a negative
  // count steps one day further back instead.
  if (msecs >= kMsecsPerDay) {  // rounding reached the next midnight
    msecs -= kMsecsPerDay;
    days += dayCount < 0 ? -1 : 1;
  }
  return QDateTime(kEmptyDate().addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

QString formatShortDate(const QDate& date) { return date.toString(regional().shortDate); }

QString formatShortDateTime(const QDateTime& dateTime) {
  return dateTime.toString(regional().shortDateTime());
}

std::optional<QDate> parseShortDate(const QString& text) {
  const QDate date = QDate::fromString(text, regional().shortDate);
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<QDateTime> parseShortDateTime(const QString& text) {
  const QDateTime dateTime = QDateTime::fromString(text, regional().shortDateTime());
  if (dateTime.isValid()) return dateTime;
  // A date-only text falls back to midnight, so "05/03/2024" still parses as a date-time.
  if (const auto date = parseShortDate(text)) return QDateTime(*date, QTime(0, 0));
  return std::nullopt;
}

QDateTime UltimoDiaMes(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return dateTime;
  const QDate date = dateTime.date();
  return QDateTime(QDate(date.year(), date.month(), date.daysInMonth()), dateTime.time());
}

bool DataValida(const QString& text) { return parseShortDate(text).has_value(); }

QDate DataDiaMes(const QString& text) {
  if (text.size() != 10) return kEmptyDate();
  const auto invalid = [&text]() {
    return std::invalid_argument(QStringLiteral("'%1' is not a valid date").arg(text).toStdString());
  };
  bool dayOk = false;
  bool monthOk = false;
  bool yearOk = false;
  const int day = text.mid(0, 2).toInt(&dayOk);
  const int month = text.mid(3, 2).toInt(&monthOk);
  const int year = text.mid(6, 4).toInt(&yearOk);
  if (!dayOk || !monthOk || !yearOk) throw invalid();
  // Any day above 28 in February, 29 included even in a leap year, becomes 28/02. Only a year that
  // QDate rejects, such as 0000, fails here.
  if (month == 2 && day > 28) {
    const QDate date(year, 2, 28);
    if (!date.isValid()) throw invalid();
    return date;
  }
  // The regional parse is what rejects an impossible day in another month, such as 31/04/2024.
  const auto date = parseShortDate(text);
  if (!date) throw invalid();
  return *date;
}

}  // namespace pulso::common
