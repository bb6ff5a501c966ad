#include "common/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/regional.h"

namespace pulso::common {

namespace {

constexpr double kNearZero = 0.00000001;

double powerOfTen(int n) {
  double p = 1.0;
  for (int i = 0; i < std::abs(n); ++i) p *= 10.0;
  return n < 0 ? 1.0 / p : p;
}

std::int64_t integerPowerOfTen(int n) {
  std::int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Accepts [blanks][sign]digits[.digits][(e|E)[sign]digits][blanks] where '.' stands for the
// regional separator (already replaced by the caller) and at least one digit is present.
bool isPlainDecimal(const QByteArray& s) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  auto isDigit = [&](qsizetype k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  bool mantissaDigits = false;
  while (isDigit(i)) ++i, mantissaDigits = true;
  if (i < n && s[i] == '.') {
    ++i;
    while (isDigit(i)) ++i, mantissaDigits = true;
  }
  if (!mantissaDigits) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (!isDigit(i)) return false;
    while (isDigit(i)) ++i;
  }
  return i == n;
}

}  // namespace

double TextoParaReal(const QString& text, double defaultValue) {
  const QChar separator = regional().decimalSeparator;
  const QString trimmed = text.trimmed();
  // A '.' is only a decimal point when it is the regional separator; "1.5" with ',' in force
  // is not a number (no thousands separators are accepted either).
  if (separator != QLatin1Char('.') && trimmed.contains(QLatin1Char('.'))) return defaultValue;
  QString normalized = trimmed;
  normalized.replace(separator, QLatin1Char('.'));
  const QByteArray bytes = normalized.toLatin1();
  if (!isPlainDecimal(bytes)) return defaultValue;  // also rejects what Latin-1 cannot hold ('?')
  // from_chars does not take a leading '+'.
  const char* first = bytes.constData();
  const char* last = first + bytes.size();
  if (*first == '+') ++first;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || !std::isfinite(value)) return defaultValue;
  return value;
}

// The rounding works on the decimal digits the value stands for, not on the binary fraction:
// a double holds 15 significant decimal digits reliably, so the value is first written with
// 15 significant digits (std::to_chars, no locale) and the half-away-from-zero rule is applied
// to those digits. 1.005 is stored as 1.00499999999999989..., and value * 100 + 0.5 truncated
// would give 1.00; read as the 1.005 it was written as, it gives 1.01. A value really below
// the half at the 15th digit still rounds down.
double Arredonda(int decimals, double value) {
  if (!std::isfinite(value)) return value;
  double result = value;
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                       std::chars_format::scientific, 14);
  if (ec == std::errc()) {
    // "d.dddddddddddddde±XX": mantissa M = 15 digits, value = M * 10^(exponent - 14).
    std::int64_t mantissa = 0;
    const char* p = buffer.data();
    for (; p != end && *p != 'e'; ++p) {
      if (*p >= '0' && *p <= '9') mantissa = mantissa * 10 + (*p - '0');
    }
    const int exponent = p != end ? std::atoi(p + 1) : 0;
    const int shift = exponent - 14 + decimals;  // value * 10^decimals = M * 10^shift
    const double sign = value < 0 ? -1.0 : 1.0;
    if (shift >= 0) {
      result = value;  // nothing beyond the requested places
    } else if (-shift > 15) {
      result = 0.0;  // M < 10^15, so M * 10^shift < 0.5
    } else {
      const std::int64_t divisor = integerPowerOfTen(-shift);
      std::int64_t whole = mantissa / divisor;
      if ((mantissa % divisor) * 2 >= divisor) ++whole;
      result = decimals >= 0 ? sign * static_cast<double>(whole) / powerOfTen(decimals)
                             : sign * static_cast<double>(whole) * powerOfTen(-decimals);
    }
  } else {
    const double scaled = value * powerOfTen(decimals);
    result = std::trunc(scaled + (scaled < 0 ? -0.5 : 0.5)) / powerOfTen(decimals);
  }
  if (std::fabs(result) <= kNearZero) return 0.0;
  return result;
}

// The value is first held as a whole number of ten-thousandths, rounded to the nearest (the
// ERP's fixed-point money form), and the cut is made on that whole number. Cutting the double
// itself would expose the binary representation error: 1.15 * 100 is 114.99999999999999 and
// would give 1.14; 1.15 held as 11500 ten-thousandths gives 1.15. Digits past the fourth place
// are rounded into the fourth by that first step (1.23456 cut to 4 places is 1.2346).
double Trunca(int decimals, double value) {
  if (!std::isfinite(value)) return value;
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  const double scaled = value * 10000.0;
  if (std::fabs(scaled) >= 9.0e18) {  // beyond a 64-bit whole number: cut the double itself
    const double p = powerOfTen(decimals);
    return std::trunc(value * p) / p;
  }
  const std::int64_t tenThousandths = std::llround(scaled);
  const std::int64_t kept = tenThousandths / integerPowerOfTen(4 - decimals);  // cuts toward zero
  const double result = static_cast<double>(kept) / powerOfTen(decimals);
  return result == 0.0 ? 0.0 : result;
}

double CalculaICMS(int mode, int kind, bool truncate, double reduction, double amount, double rate) {
  if (mode != 0 && mode != 2) return 0.0;
  const double base = Arredonda(3, (1.0 - reduction / 100.0) * amount);
  double icms = 0.0;
  if (kind == 0) {
    icms = base / 100.0 * rate;
  } else if (kind == 1) {
    icms = base;
  }
  return truncate ? Trunca(2, icms) : Arredonda(2, icms);
}

}  // namespace pulso::common
