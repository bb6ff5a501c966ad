#pragma once

// Value conversions between Qt types and the Firebird wire forms that need no engine call:
// exact numerics (scaled integers), dates and times.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

namespace pulso::sql::firebird {

// The decimal text `text` ("2.675", "-1e3", " 12 ") as an integer scaled by 10^fractionDigits,
// rounded half away from zero ("2.675" with 2 digits gives 268). Empty when the text is not a
// number or the result does not fit in 64 bits (`overflow` tells which).
std::optional<qint64> decimalTextToScaled(const QString& text, int fractionDigits, bool* overflow = nullptr);

// A parameter value for an exact numeric column (SMALLINT/INTEGER/BIGINT, NUMERIC/DECIMAL with
// `fractionDigits` digits after the point). Doubles are taken by their shortest decimal form,
// so 2.675 rounds to 2.68 as written. Throws DbError ("conversion error from string ...") for
// a text that is not a number, or an arithmetic overflow error when out of 64 bits.
qint64 variantToScaled(const QVariant& value, int fractionDigits);

// Throws the engine-like overflow error unless `min` <= value <= `max`.
void checkRange(qint64 value, qint64 min, qint64 max);

// A parameter value for FLOAT/DOUBLE PRECISION. Throws DbError for a non-number.
double variantToDouble(const QVariant& value);

// An exact numeric read back: an integer without scale, a double with one.
QVariant scaledToVariant(qint64 value, int fractionDigits, bool wide);

// Days since 17 Nov 1858 (ISC_DATE) and ten-thousandths of a second since midnight (ISC_TIME).
int dateToIsc(const QDate& date);
QDate iscToDate(int days);
unsigned int timeToIsc(const QTime& time);
QTime iscToTime(unsigned int fractions);

// The text a value takes when the engine converts it itself (text columns, dates given as
// text): dates in ISO order with a blank before the time, numbers in their shortest form.
QByteArray variantToText(const QVariant& value);

}  // namespace pulso::sql::firebird
