#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace pulso::common {

// The ERP's empty date, day count 0: 30/12/1899.
constexpr QDate kEmptyDate() { return QDate::fromJulianDay(2415019); }

// The ERP's day-count form of a local date-time: the whole part counts days from 30/12/1899,
// the fraction is the time of day. Before that day the count is negative and the fraction
// still adds time forwards (-1.25 is 29/12/1899 06:00), as the ERP's engines read it.
double toDayCount(const QDateTime& dateTime);
// The fraction is taken to the nearest millisecond. Non-finite counts give an invalid value.
QDateTime fromDayCount(double dayCount);

// Texts in the regional short date ("dd/MM/yyyy" in the stores) and short date-time formats.
QString formatShortDate(const QDate& date);
QString formatShortDateTime(const QDateTime& dateTime);
// Exactly the regional format; nullopt for anything else (a partly typed "12/0_/____").
std::optional<QDate> parseShortDate(const QString& text);
// The regional short date-time format; a text with the date alone is read as midnight.
std::optional<QDateTime> parseShortDateTime(const QString& text);

// The last day of the date's month, with the same time of day.
QDateTime UltimoDiaMes(const QDateTime& dateTime);

// True when the text reads as a date in the regional short date format.
bool DataValida(const QString& text);

// For a text of exactly 10 characters "dd/mm/yyyy": 28/02 of that year when the month is 2 and
// the day is above 28, otherwise the text read as a date; any other length gives the empty
// date (kEmptyDate). A 10-character text that is not a date (31/04/2024, letters) throws
// std::invalid_argument with the ERP's wording "'<text>' is not a valid date", so the calling
// routine records it like any other failure instead of going on with a wrong date.
QDate DataDiaMes(const QString& text);

}  // namespace pulso::common
