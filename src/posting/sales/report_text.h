#pragma once

#include <QString>
#include <exception>

namespace pulso::posting {

// The text of a failure as the occurrences quote it: the engine's own message for a database
// error, what() for anything else.
QString textoDaFalha(const std::exception& e);
// A short class name of the failure, for the titles that name it.
QString classeDaFalha(const std::exception& e);
// A floating-point value as the machine writes it (up to 15 significant digits, regional
// decimal separator, no thousands separators).
QString TextoNumero(double value);

}  // namespace pulso::posting
