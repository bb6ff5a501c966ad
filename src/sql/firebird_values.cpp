/*
 * Converts values between QVariant and the forms the engine stores: scaled integers for
 * fixed-point columns, doubles, day and time counts, and text. Bad input throws DbError with SQL
 * code -413, and values out of range throw with -802, matching the engine's own messages. Decimal
 * text is parsed exactly by decimalTextToScaled, and variantToScaled routes integers, doubles and
 * strings through it or through plain multiplication.
 */
#include "sql/firebird_values.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "sql/db_error.h"
#include "sql/variant_types.h"

namespace pulso::sql::firebird {
namespace {

// 17 Nov 1858, day zero of ISC_DATE, as a Julian day number.
constexpr qint64 kIscDateEpochJulianDay = 2400001;

[[noreturn]] void throwConversion(const QString& text) {
  throw DbError(QStringLiteral("conversion error from string \"%1\"").arg(text), DbError::Kind::Other, -413);
}

[[noreturn]] void throwOverflow() {
  throw DbError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\r\n"
                               "numeric value is out of range"),
                DbError::Kind::Other, -802);
}

// Booleans go to the engine as whole numbers.
bool isIntegerType(int typeId) { return typeId == QMetaType::Bool || isIntegerTypeId(typeId); }

}  // namespace

std::optional<qint64> decimalTextToScaled(const QString& input, int fractionDigits, bool* overflow) {
  if (overflow) *overflow = false;
  const QString text = input.trimmed();
  int i = 0;
  const int n = static_cast<int>(text.size());
  bool negative = false;
  // Leading and trailing whitespace is trimmed first; one optional sign is allowed.
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  QString digits;  // every mantissa digit, integer part first
  int pointDigits = 0;
  bool seenPoint = false;
  for (; i < n; ++i) {
    const QChar c = text[i];
    // Only ASCII digits count; any other character ends the mantissa and, unless an exponent
    // follows, makes the text invalid.
    if (c.isDigit() && c.unicode() < 128) {
      digits += c;
      if (seenPoint) ++pointDigits;
    } else if (c == u'.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (digits.isEmpty()) return std::nullopt;
  int exponent = 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) expNegative = text[i++] == u'-';
    const int expStart = i;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
      // Capping the accumulated exponent keeps the int from overflowing on very long exponents.
      if (exponent < 100000) exponent = exponent * 10 + text[i].digitValue();
      ++i;
    }
    if (i == expStart) return std::nullopt;
    if (expNegative) exponent = -exponent;
  }
  if (i != n) return std::nullopt;

  // value = digits * 10^(exponent - pointDigits); wanted: value * 10^fractionDigits.
  const int shift = exponent - pointDigits + fractionDigits;
  // Example: "12.345" with fractionDigits 2 has digits 12345, pointDigits 3 and shift -1, so keep
  // is 4; this builds 1234, and the dropped digit 5 rounds it to 1235.
  const int keep = static_cast<int>(digits.size()) + std::min(shift, 0);
  quint64 magnitude = 0;
  auto push = [&](int digit) {
    if (__builtin_mul_overflow(magnitude, quint64{10}, &magnitude) ||
        __builtin_add_overflow(magnitude, static_cast<quint64>(digit), &magnitude)) {
      if (overflow) *overflow = true;
      return false;
    }
    return true;
  };
  for (int d = 0; d < keep; ++d) {
    if (!push(digits[d].digitValue())) return std::nullopt;
  }
  if (shift > 0) {
    for (int s = 0; s < shift; ++s) {
      // A zero magnitude skips the push, so "0e99999" stays 0 instead of overflowing; "1.5e2" with
      // 0 fraction digits builds 15 and pushes one 0 for 150.
      if (magnitude != 0 && !push(0)) return std::nullopt;
    }
  } else if (keep >= 0 && keep < digits.size() && digits[keep].digitValue() >= 5) {
    // Half away from zero: the magnitude rounds up, the sign is applied afterwards.
    if (__builtin_add_overflow(magnitude, quint64{1}, &magnitude)) {
      if (overflow) *overflow = true;
      return std::nullopt;
    }
  }
  // A negative value may reach 2^63, the magnitude of the qint64 minimum.
  const quint64 limit =
      negative ? quint64{1} << 63 : static_cast<quint64>(std::numeric_limits<qint64>::max());
  if (magnitude > limit) {
    if (overflow) *overflow = true;
    return std::nullopt;
  }
  if (negative)
    return magnitude == (quint64{1} << 63) ? std::numeric_limits<qint64>::min()
                                           : -static_cast<qint64>(magnitude);
  return static_cast<qint64>(magnitude);
}

qint64 variantToScaled(const QVariant& value, int fractionDigits) {
  const int typeId = value.typeId();
  QString text;
  if (isIntegerType(typeId)) {
    qint64 result = 0;
    if (typeId == QMetaType::ULongLong || typeId == QMetaType::ULong) {
      const quint64 u = value.toULongLong();
      if (u > static_cast<quint64>(std::numeric_limits<qint64>::max())) throwOverflow();
      result = static_cast<qint64>(u);
    } else {
      result = value.toLongLong();
    }
    // Whole numbers, booleans included (true is 1), are scaled by multiplying by 10 once per
    // fraction digit, with overflow checked at each step.
    for (int i = 0; i < fractionDigits; ++i) {
      if (__builtin_mul_overflow(result, qint64{10}, &result)) throwOverflow();
    }
    return result;
  }
  if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
    const double d = value.toDouble();
    if (!std::isfinite(d)) throwOverflow();
    // Shortest round-trip text keeps 0.1 as "0.1", so with 2 fraction digits it scales exactly to
    // 10.
    text = QString::number(d, 'g', QLocale::FloatingPointShortest);
  } else if (isTextTypeId(typeId)) {
    text = value.toString();
  } else {
    throwConversion(value.toString());
  }
  bool overflow = false;
  const auto scaled = decimalTextToScaled(text, fractionDigits, &overflow);
  if (!scaled) {
    if (overflow) throwOverflow();
    throwConversion(text);
  }
  return *scaled;
}

void checkRange(qint64 value, qint64 min, qint64 max) {
  if (value < min || value > max) throwOverflow();
}

double variantToDouble(const QVariant& value) {
  const int typeId = value.typeId();
  if (isIntegerType(typeId) || isFloatingTypeId(typeId)) {
    return value.toDouble();
  }
  if (isTextTypeId(typeId)) {
    bool ok = false;
    const QString text = value.toString();
    // The C locale makes '.' the decimal separator whatever the user's locale.
    const double d = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) throwConversion(text);
    return d;
  }
  throwConversion(value.toString());
}

QVariant scaledToVariant(qint64 value, int fractionDigits, bool wide) {
  if (fractionDigits <= 0) {
    // With no fraction, a non-wide column yields an int, otherwise a qint64.
    return wide ? QVariant(value) : QVariant(static_cast<int>(value));
  }
  // Dividing the exact integer gives the double nearest to the decimal value.
  return QVariant(static_cast<double>(value) / std::pow(10.0, fractionDigits));
}

// Example: 18 Nov 1858 gives 1; earlier dates give negative counts.
int dateToIsc(const QDate& date) { return static_cast<int>(date.toJulianDay() - kIscDateEpochJulianDay); }

QDate iscToDate(int days) { return QDate::fromJulianDay(days + kIscDateEpochJulianDay); }

unsigned int timeToIsc(const QTime& time) {
  // The engine's unit is a tenth of a millisecond, so 00:00:01.500 gives 15000.
  return static_cast<unsigned int>(time.msecsSinceStartOfDay()) * 10u;
}

QTime iscToTime(unsigned int fractions) {
  // Dividing by 10 drops the sub-millisecond digit.
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(fractions / 10u));
}

QByteArray variantToText(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QByteArray:
      return value.toByteArray();
    case QMetaType::QDate:
      // Dates and times are written with fixed formats that do not depend on locale; a byte array
      // is passed through unchanged.
      return value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::QTime:
      return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
    case QMetaType::QDateTime:
      return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    case QMetaType::Double:
    case QMetaType::Float:
      return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest).toUtf8();
    default:
      return value.toString().toUtf8();
  }
}

}  // namespace pulso::sql::firebird
