#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "common/regional.h"
#include "common/scramble_keys_defaults.h"

namespace pulso::common {

// What this machine fixes before anything else runs, read from NRT_PULSO_ZANTHUS.ini:
//   [Formatos]  DataCurta (short date), Hora (long time), SeparadorDecimal (one character)
//   [Chaves]    Configuracao, Data (scrambler key words, decimal or 0x hexadecimal)
//   [Tempos]    ConexaoSegundos, SessaoSegundos, FechamentoSegundos (bounds on waiting)
//   [Log]       TamanhoMaximoMB, Arquivos (size cap and rotation of the log files)
//   [Status]    AtrasoMaximoMinutos (warning threshold for the oldest unread coupon)
// Section and key names are compared without regard to case. A missing file, section or key,
// or an empty value, leaves the built-in default. A value that is present but cannot be used
// also leaves the default and adds a line to `errors` naming the file, the key and what is
// wrong: a start-up with such a line stops, since a wrong scrambler key or bound would
// otherwise go unnoticed until it does harm.
struct MachineSettings {
  RegionalFormats regional;
  quint16 configKey = kDefaultConfigScrambleKey;
  quint16 dateKey = kDefaultDateScrambleKey;
  // Connecting to a database server gives up after this long.
  int connectTimeoutSeconds = 15;
  // A session whose server stops answering is given up (and reconnected) after this long;
  // 0 waits without limit.
  int sessionTimeoutSeconds = 60;
  // SIGTERM/SIGINT: the closing path may take this long before the process ends anyway;
  // 0 waits without limit.
  int closingTimeoutSeconds = 30;
  // nrt_pulso.log and the debug trace: a file that reaches the cap is renamed .1 (.1 to .2,
  // ...) and at most `logFiles` old files are kept; a cap of 0 never rotates.
  int logMaxMegabytes = 10;
  int logFiles = 5;
  // A store whose oldest unread coupon waits longer than this gets one warning occurrence a
  // day; 0: never.
  int unreadWarningMinutes = 60;

  QStringList errors;

  static MachineSettings load(const QString& iniPath);
};

// A key word written as decimal ("42240") or hexadecimal ("0xA500"); nothing when the text is
// neither or does not fit in 16 bits.
bool parseKeyWord(const QString& text, quint16* key);

}  // namespace pulso::common
