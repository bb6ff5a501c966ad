#pragma once

#include <QString>
#include <QtGlobal>

#include "common/regional.h"
#include "common/scramble_keys_defaults.h"

namespace pulso::common {

// What this machine fixes before anything else runs, read from NRT_PULSO_ZANTHUS.ini:
//   [Formatos]  DataCurta (short date), Hora (long time), SeparadorDecimal (one character)
//   [Chaves]    Configuracao, Data (scrambler key words, decimal or 0x hexadecimal)
// Section and key names are compared without regard to case. A missing file, section or key,
// and a value that cannot be used, leave the built-in default.
struct MachineSettings {
  RegionalFormats regional;
  quint16 configKey = kDefaultConfigScrambleKey;
  quint16 dateKey = kDefaultDateScrambleKey;

  static MachineSettings load(const QString& iniPath);
};

// A key word written as decimal ("42240") or hexadecimal ("0xA500"); nothing when the text is
// neither or does not fit in 16 bits.
bool parseKeyWord(const QString& text, quint16* key);

}  // namespace pulso::common
