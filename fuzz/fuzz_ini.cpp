// NRT_PULSO_ZANTHUS.ini as the machine settings read it before anything else runs.
#include "common/machine_settings.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = writeInput("NRT_PULSO_ZANTHUS.ini", data, size);
  const pulso::common::MachineSettings settings = pulso::common::MachineSettings::load(path);
  // Whatever the file says, the values in use stay inside their ranges.
  if (settings.connectTimeoutSeconds < 1 || settings.sessionTimeoutSeconds < 0 ||
      settings.closingTimeoutSeconds < 0 || settings.logMaxMegabytes < 0 || settings.logFiles < 1) {
    __builtin_trap();
  }
  quint16 key = 0;
  (void)pulso::common::parseKeyWord(
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &key);
  return 0;
}
