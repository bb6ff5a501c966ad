// NCONF.XML as the service reads it: the data packet, the first row, every value unscrambled,
// the checks made before connecting and the business defaults.
#include <QFileInfo>

#include "db/nconf.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = writeInput("NCONF.XML", data, size);
  pulso::db::NConfStore store(QFileInfo(path).absolutePath(), pulso::db::ScrambleKeys::kDefaultConfigKey);
  if (store.open() != pulso::db::NConfStore::OpenResult::Ok) return 0;
  for (int i = 1; i <= 80; ++i) {
    const QString value = store.read(QStringLiteral("CAMPO_%1").arg(i, 2, 10, QLatin1Char('0')));
    (void)pulso::db::nconfInteger(value, 0);
    (void)pulso::db::nconfDecimal(value, 300.0);
  }
  (void)pulso::db::nconfErpProblems(store);
  (void)pulso::db::nconfPosProblems(store);
  (void)pulso::db::nconfDefaultedValues(store);
  return 0;
}
