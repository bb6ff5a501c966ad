#pragma once

#include <QString>

namespace pulso::common {

// True when the last two digits are the modulus-11 check digits of the digits before them
// (weights 2 to 9 repeating from the right). "/", "-" and "." are skipped; any other
// non-digit, or fewer than three digits, makes the number invalid.
bool ValidaCNPJ(const QString& cnpj);

// True when characters 10 and 11 are the modulus-11 check digits of characters 1 to 9. The
// text must be exactly 11 digits: a mask, a blank or a twelfth character makes it invalid.
bool ValidaCPF(const QString& cpf);

// "999.999.999-99" of the trimmed text left-padded with blanks to 11 (blanks kept), for a
// text longer than 7 characters that is not blank; otherwise empty.
QString MascaraCPF(const QString& cpf);

}  // namespace pulso::common
