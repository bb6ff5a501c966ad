/*
 * Reads and writes the single-row XML data packet that holds the connection settings, and checks
 * its values. open() parses the file once into a map with upper-cased keys; read() unscrambles one
 * value per call with the store's key and returns empty while the store is closed. writeNConf
 * checks and scrambles every value before it touches the disk, then writes through QSaveFile. The
 * nconf* helpers parse numbers and turn empty or malformed values into messages that name the file
 * and column.
 */
#include "db/nconf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <climits>
#include <cmath>

#include "common/regional.h"

namespace pulso::db {

namespace {

const QString kFileName = QStringLiteral("NCONF.XML");
// The written packet declares CAMPO_01 to CAMPO_80 as strings of width 255; writeNConf rejects
// longer values.
constexpr int kColumnCount = 80;
constexpr int kColumnWidth = 255;

// Pads to two digits: 5 gives "CAMPO_05".
QString columnName(int number) { return QStringLiteral("CAMPO_%1").arg(number, 2, 10, QLatin1Char('0')); }

// XML 1.0 has no way to carry most control characters, not even as character references.
bool representableInXml(QChar c) {
  const char16_t u = c.unicode();
  if (u == 0x9 || u == 0xA || u == 0xD) return true;
  if (u < 0x20) return false;
  if (u >= 0xD800 && u <= 0xDFFF) return false;  // a lone half of a pair after scrambling
  return u != 0xFFFE && u != 0xFFFF;
}

}  // namespace

// Each character keeps only its low byte, which is XORed with the key's high byte. With key
// 0x2A00, "A" (0x41) becomes 0x6B "k", and 0x6B becomes 0x41 again, so the same call both
// scrambles and unscrambles. When the high byte is 0 the text is returned unchanged, including
// characters above 0xFF.
QString ScrambleText(const QString& text, quint16 key) {
  const char16_t mask = static_cast<char16_t>(key >> 8);
  if (mask == 0) return text;
  QString out(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    out[i] = QChar(static_cast<char16_t>((text.at(i).unicode() & 0xFF) ^ mask));
  }
  return out;
}

NConfStore::NConfStore(QString configDir, quint16 configKey) : dir_(std::move(configDir)), key_(configKey) {}

QString NConfStore::filePath() const { return QDir(dir_).filePath(kFileName); }

// close() runs first, so a failed open never keeps the previous file's values. A folder named
// NCONF.XML counts as Missing. Unreadable covers an open failure, malformed XML, a root other than
// DATAPACKET, or METADATA or ROWDATA missing directly under the root.
NConfStore::OpenResult NConfStore::open() {
  close();
  const QString path = filePath();
  if (!QFileInfo(path).isFile()) return OpenResult::Missing;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return OpenResult::Unreadable;

  QXmlStreamReader xml(&file);
  QMap<QString, QString> row;
  bool sawRoot = false;
  bool sawMetadata = false;
  bool sawRowData = false;
  bool haveRow = false;
  QStringList elements;  // open elements, outermost first
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const QString name = xml.name().toString();
      if (elements.isEmpty()) {
        if (name != QLatin1String("DATAPACKET")) return OpenResult::Unreadable;
        sawRoot = true;
      } else if (elements.size() == 1 && name == QLatin1String("METADATA")) {
        sawMetadata = true;
      } else if (elements.size() == 1 && name == QLatin1String("ROWDATA")) {
        sawRowData = true;
      } else if (elements.size() == 2 && elements.last() == QLatin1String("ROWDATA") &&
                 name == QLatin1String("ROW") && !haveRow) {
        // Only the first ROW directly inside ROWDATA is read. A packet with no ROW still opens Ok
        // with hasRow() false, and the validators report it.
        haveRow = true;
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
          // Field names of a data packet are looked up without regard to case.
          row.insert(attribute.name().toString().toUpper(), attribute.value().toString());
        }
      }
      elements.append(name);
    } else if (token == QXmlStreamReader::EndElement) {
      elements.removeLast();
    }
  }
  // An XML error at any point discards everything read.
  if (xml.hasError() || !sawRoot || !sawMetadata || !sawRowData) return OpenResult::Unreadable;

  row_ = std::move(row);
  hasRow_ = haveRow;
  open_ = true;
  return OpenResult::Ok;
}

QString NConfStore::read(const QString& column) const {
  if (!open_) return {};
  // The name is upper-cased to match the stored keys, so read("campo_05") finds CAMPO_05; an
  // absent attribute gives empty text.
  return ScrambleText(row_.value(column.toUpper()), key_);
}

void NConfStore::close() {
  open_ = false;
  hasRow_ = false;
  row_.clear();
}

// Returns an error text, or nullopt on success. Every value is checked before the folder or file
// is touched, so a rejected map leaves an existing file as it was. Columns missing from
// plainValues get no attribute and read back empty.
std::optional<QString> writeNConf(const QString& dir, const QMap<QString, QString>& plainValues,
                                  quint16 configKey) {
  QStringList columns;
  for (int i = 1; i <= kColumnCount; ++i) columns.append(columnName(i));

  QMap<QString, QString> scrambled;
  for (auto it = plainValues.cbegin(); it != plainValues.cend(); ++it) {
    // A key such as "campo_5" is rejected because no padding is added. Keys that normalize to the
    // same column, like "CAMPO_05" and "campo_05", both pass, and the later one in QMap key order
    // wins.
    const QString column = it.key().trimmed().toUpper();
    if (!columns.contains(column)) {
      return QStringLiteral("unknown column %1 (the file has CAMPO_01 to CAMPO_80)").arg(it.key());
    }
    const QString& value = it.value();
    if (value.size() > kColumnWidth) {
      return QStringLiteral("the value of %1 is longer than %2 characters").arg(column).arg(kColumnWidth);
    }
    if ((configKey >> 8) != 0) {
      // The scrambler keeps only the low byte of each character: anything above 255 would
      // come back as another character.
      for (QChar c : value) {
        if (c.unicode() > 0xFF) {
          return QStringLiteral("the value of %1 has a character the scrambler cannot keep: %2")
              .arg(column, QString(c));
        }
      }
    }
    // The check runs on the scrambled form, since that is what is written. With mask 0x41, "A"
    // scrambles to 0 and is refused.
    const QString stored = ScrambleText(value, configKey);
    for (qsizetype i = 0; i < stored.size(); ++i) {
      if (!representableInXml(stored.at(i))) {
        return QStringLiteral(
                   "the value of %1 cannot be stored: character %2 scrambles to a code XML cannot carry")
            .arg(column)
            .arg(i + 1);
      }
    }
    scrambled.insert(column, stored);
  }

  if (!QDir().mkpath(dir)) return QStringLiteral("cannot create the folder %1").arg(dir);
  QSaveFile file(QDir(dir).filePath(kFileName));
  if (!file.open(QIODevice::WriteOnly)) {
    return QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
  }
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(false);
  xml.writeStartDocument(QStringLiteral("1.0"), true);
  xml.writeStartElement(QStringLiteral("DATAPACKET"));
  xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
  xml.writeStartElement(QStringLiteral("METADATA"));
  xml.writeStartElement(QStringLiteral("FIELDS"));
  for (const QString& column : columns) {
    xml.writeEmptyElement(QStringLiteral("FIELD"));
    xml.writeAttribute(QStringLiteral("attrname"), column);
    xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("string"));
    xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(kColumnWidth));
  }
  xml.writeEndElement();  // FIELDS
  xml.writeEmptyElement(QStringLiteral("PARAMS"));
  xml.writeEndElement();  // METADATA
  xml.writeStartElement(QStringLiteral("ROWDATA"));
  // Attributes written after writeEmptyElement belong to that ROW. They follow CAMPO order, and
  // the packet has exactly one row.
  xml.writeEmptyElement(QStringLiteral("ROW"));
  for (const QString& column : columns) {
    if (scrambled.contains(column)) xml.writeAttribute(column, scrambled.value(column));
  }
  xml.writeEndElement();  // ROWDATA
  xml.writeEndElement();  // DATAPACKET
  xml.writeEndDocument();
  if (xml.hasError() || !file.commit()) {
    return QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
  }
  return std::nullopt;
}

// After trimming, only an optional sign and digits pass, so "12abc", "1.0" and "" give the
// default. toInt then refuses values beyond int, such as "99999999999".
int nconfInteger(const QString& text, int defaultValue) {
  static const QRegularExpression kInteger(QStringLiteral("^[+-]?[0-9]+$"));
  const QString t = text.trimmed();
  if (!kInteger.match(t).hasMatch()) return defaultValue;
  bool ok = false;
  const int value = t.toInt(&ok, 10);
  return ok ? value : defaultValue;
}

double nconfDecimal(const QString& text, double defaultValue) {
  const QChar separator = common::regional().decimalSeparator;
  const QString sep = QRegularExpression::escape(QString(separator));
  const QRegularExpression number(
      QStringLiteral("^[+-]?([0-9]+(%1[0-9]*)?|%1[0-9]+)([eE][+-]?[0-9]+)?$").arg(sep));
  QString t = text.trimmed();
  if (!number.match(t).hasMatch()) return defaultValue;
  t.replace(separator, QLatin1Char('.'));
  bool ok = false;
  const double value = t.toDouble(&ok);
  return ok && std::isfinite(value) ? value : defaultValue;
}

namespace {

QString located(const NConfStore& conf, const QString& column, const QString& what) {
  return QStringLiteral("%1: %2 %3").arg(QDir::toNativeSeparators(conf.filePath()), column, what);
}

// A kind code that is empty reads as 0; anything else must be one of `accepted`.
void checkKind(const NConfStore& conf, const QString& column, const QList<int>& accepted,
               const QString& meaning, QStringList& problems) {
  const QString text = conf.read(column).trimmed();
  const int code = nconfInteger(text, -1);
  // Empty counts as 0, so it passes the ERP list, which contains 0, and fails the POS list, which
  // does not. Non-numeric text becomes -1 and always fails.
  if (text.isEmpty() ? accepted.contains(0) : accepted.contains(code)) return;
  problems << located(conf, column,
                      text.isEmpty()
                          ? QStringLiteral("está vazio: ") + meaning
                          : QStringLiteral("= \"%1\": tipo de banco desconhecido; ").arg(text) + meaning);
}

void checkFilled(const NConfStore& conf, const QString& column, const QString& meaning,
                 QStringList& problems) {
  if (conf.read(column).trimmed().isEmpty())
    problems << located(conf, column, QStringLiteral("está vazio: ") + meaning);
}

QStringList missingRow(const NConfStore& conf) {
  return {QStringLiteral("%1: ROWDATA não tem nenhuma linha ROW com os valores da conexão")
              .arg(QDir::toNativeSeparators(conf.filePath()))};
}

}  // namespace

// Without a ROW, only the missing-row line is returned. Kinds 0, 1 and 2 require the server, so an
// Oracle file (3) may leave CAMPO_01 empty. An unparsable CAMPO_03 reads as 0 here and therefore
// also demands it.
QStringList nconfErpProblems(const NConfStore& conf) {
  if (!conf.hasRow()) return missingRow(conf);
  QStringList problems;
  checkKind(conf, QStringLiteral("CAMPO_03"), {0, 1, 2, 3},
            QStringLiteral(
                "o tipo do banco do Nortica é 0 ou 1 (Firebird/InterBase), 2 (SQL Server) ou 3 (Oracle)"),
            problems);
  checkFilled(conf, QStringLiteral("CAMPO_05"), QStringLiteral("nome ou caminho do banco do Nortica"),
              problems);
  const int code = nconfInteger(conf.read(QStringLiteral("CAMPO_03")), 0);
  if ((code == 0 || code == 1 || code == 2) && conf.read(QStringLiteral("CAMPO_01")).trimmed().isEmpty()) {
    problems << located(
        conf, QStringLiteral("CAMPO_01"),
        QStringLiteral("está vazio: servidor do banco do Nortica (localhost para um banco local)"));
  }
  return problems;
}

// Only the kind code and the database name are required here; there is no server check.
QStringList nconfPosProblems(const NConfStore& conf) {
  if (!conf.hasRow()) return missingRow(conf);
  QStringList problems;
  checkKind(conf, QStringLiteral("CAMPO_46"), {1, 2, 3},
            QStringLiteral("o tipo do banco do Zanthus é 1 (Firebird), 2 (SQL Server) ou 3 (Oracle)"),
            problems);
  checkFilled(conf, QStringLiteral("CAMPO_45"), QStringLiteral("nome do banco do Zanthus"), problems);
  return problems;
}

// Lists values that are present but unparsable, which were therefore replaced by their defaults;
// empty values are not listed. INT_MIN and NaN serve as failure markers for the two parsers.
QStringList nconfDefaultedValues(const NConfStore& conf) {
  QStringList lines;
  const auto check = [&](const char* column, bool isNumber, const QString& defaultText) {
    const QString name = QString::fromLatin1(column);
    const QString text = conf.read(name).trimmed();
    if (text.isEmpty() || isNumber) return;
    lines << located(conf, name, QStringLiteral("= \"%1\" não é um número; usado %2").arg(text, defaultText));
  };
  const auto integer = [&](const char* column) {
    return nconfInteger(conf.read(QString::fromLatin1(column)), INT_MIN) != INT_MIN;
  };
  check("CAMPO_19", integer("CAMPO_19"), QStringLiteral("1"));
  check("CAMPO_21", integer("CAMPO_21"), QStringLiteral("1"));
  check("CAMPO_20", !std::isnan(nconfDecimal(conf.read(QStringLiteral("CAMPO_20")), std::nan(""))),
        QStringLiteral("300"));
  return lines;
}

}  // namespace pulso::db
