#pragma once

#include <QString>
#include <type_traits>
#include <utility>

namespace pulso::common {

// The text read as a decimal number written with the regional decimal separator (surrounding
// blanks allowed, no thousands separators, an optional exponent); `defaultValue` when it
// cannot be read. Independent of the C locale of the process.
double TextoParaReal(const QString& text, double defaultValue);

// One of two values already evaluated by the caller (both arguments are always computed).
template <typename A, typename B>
constexpr std::common_type_t<std::decay_t<A>, std::decay_t<B>> SeEntao(bool condition, A&& ifTrue,
                                                                       B&& ifFalse) {
  if (condition) return std::forward<A>(ifTrue);
  return std::forward<B>(ifFalse);
}

// Rounds half away from zero to `decimals` places; a result within 0.00000001 of zero (bounds
// included) becomes 0.
double Arredonda(int decimals, double value);

// Cuts the value after `decimals` places (0 to 4), working on the value held as a whole number
// of ten-thousandths.
double Trunca(int decimals, double value);

// ICMS of an item: only for modes 0 and 2 (otherwise 0). The base is the amount less the
// reduction percentage, rounded to 3 places; kind 0 gives base / 100 * rate, kind 1 the base
// itself, any other kind 0. The result is cut (truncate) or rounded to 2 places.
double CalculaICMS(int mode, int kind, bool truncate, double reduction, double amount, double rate);

}  // namespace pulso::common
