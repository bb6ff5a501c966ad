#pragma once

#include <QString>

namespace pulso::posting {

// A floating-point value as the machine writes it (up to 15 significant digits, regional
// decimal separator, no thousands separators).
QString TextoNumero(double value);

}  // namespace pulso::posting
