#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/scramble_keys_defaults.h"

namespace pulso::db {

// The one-byte XOR text scrambler of NCONF.XML values and of the ERP's day-opening and
// closing dates. Only bits 8 to 15 of the key word matter; when they are all zero the text
// comes back unchanged. The high byte of every UTF-16 code unit is dropped.
QString ScrambleText(const QString& text, quint16 key);

// The two keys. The ERP's configuration tool and the ERP itself must use the same values,
// so they are settings (section [Chaves] of NRT_PULSO_ZANTHUS.ini) with built-in defaults.
struct ScrambleKeys {
  static constexpr quint16 kDefaultConfigKey = common::kDefaultConfigScrambleKey;
  static constexpr quint16 kDefaultDateKey = common::kDefaultDateScrambleKey;
  quint16 config = kDefaultConfigKey;
  quint16 date = kDefaultDateKey;
};

// NCONF.XML: an XML data packet (DATAPACKET / METADATA / FIELDS / FIELD and ROWDATA / ROW)
// whose first row carries the scrambled values in attributes CAMPO_01 .. CAMPO_80.
class NConfStore {
 public:
  enum class OpenResult { Ok, Missing, Unreadable };

  // `configDir` ends with a separator or not; the file is configDir/NCONF.XML.
  NConfStore(QString configDir, quint16 configKey);

  QString filePath() const;
  OpenResult open();
  bool isOpen() const { return open_; }
  // False when ROWDATA holds no ROW: every column then reads as "".
  bool hasRow() const { return hasRow_; }
  // The unscrambled value of a column of the first row; "" when absent or not open.
  QString read(const QString& column) const;
  void close();

 private:
  QString dir_;
  quint16 key_;
  bool open_ = false;
  bool hasRow_ = false;
  QMap<QString, QString> row_;  // raw (scrambled) attribute values of the first row
};

// Writes NCONF.XML into `dir` from plain values (column name -> value), scrambled with the
// key, declaring the 80 text columns. Returns an error text, or nothing on success.
std::optional<QString> writeNConf(const QString& dir, const QMap<QString, QString>& plainValues,
                                  quint16 configKey);

// The integer and decimal readings of the configuration, with their defaults.
int nconfInteger(const QString& text, int defaultValue);        // decimal integer
double nconfDecimal(const QString& text, double defaultValue);  // machine's decimal separator

// What keeps a connection from being tried with this configuration, one line per fault
// naming the file, the column and what is wrong; empty when the attempt may go ahead.
QStringList nconfErpProblems(const NConfStore& conf);
QStringList nconfPosProblems(const NConfStore& conf);
// Business defaults written as something that is not a number: the default is used, and the
// lines say so.
QStringList nconfDefaultedValues(const NConfStore& conf);

}  // namespace pulso::db
