#pragma once

#include <QtGlobal>

namespace pulso::common {

// Built-in key words of the text scrambler. The ERP's configuration tool and the ERP itself
// must use the same values, so they can be replaced in [Chaves] of NRT_PULSO_ZANTHUS.ini;
// these are what applies when the file says nothing. Only the high byte of a key matters.
inline constexpr quint16 kDefaultConfigScrambleKey = 0xA500;
inline constexpr quint16 kDefaultDateScrambleKey = 0x9600;

}  // namespace pulso::common
