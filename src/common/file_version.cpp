/*
 * Reads and writes the version block the build embeds in an executable: a 16-byte marker, four
 * little-endian 32-bit words (total size, the two fixed-version words, string-table size), then
 * NUL-terminated key/value pairs ended by an empty key. findVersionBlock scans bytes for the
 * marker and parseAt validates each hit. readVersionBlock wraps the scan of a file in a
 * mutex-guarded cache, and the exported lookups answer from that. encodeVersionBlock writes
 * exactly the layout that parseAt accepts.
 */
#include "common/file_version.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtEndian>

#include "common/system.h"

extern "C" {
// Defined by the generated version block of each executable; absent (null) elsewhere.
struct pulso_version_block_layout;
// With the weak declaration, the address is null when no definition is linked, and
// hasLinkedVersionBlock tests exactly that.
extern const pulso_version_block_layout pulso_version_block __attribute__((weak));
}

namespace pulso::common {

namespace {

constexpr qsizetype kHeaderSize = 32;  // marker 16, then four 32-bit words
constexpr quint32 kMaxBlockSize = 1 << 20;

QStringList recognisedProperties() {
  return {QStringLiteral("CompanyName"),      QStringLiteral("FileDescription"),
          QStringLiteral("FileVersion"),      QStringLiteral("InternalName"),
          QStringLiteral("LegalCopyright"),   QStringLiteral("LegalTradeMarks"),
          QStringLiteral("OriginalFilename"), QStringLiteral("ProductName"),
          QStringLiteral("ProductVersion"),   QStringLiteral("Comments")};
}

quint32 wordAt(QByteArrayView bytes, qsizetype offset) {
  return qFromLittleEndian<quint32>(bytes.data() + offset);
}

std::optional<VersionBlock> parseAt(QByteArrayView bytes, qsizetype offset) {
  if (offset + kHeaderSize > bytes.size()) return std::nullopt;
  const quint32 size = wordAt(bytes, offset + 16);
  const quint32 stringsSize = wordAt(bytes, offset + 28);
  // The total is capped at 1 MiB, and the table must fit both inside the declared size minus the
  // header and inside the bytes. qMin keeps the subtraction from wrapping when the size is below
  // 32; for example, a size of 40 allows a table of at most 8 bytes.
  if (size > kMaxBlockSize || stringsSize == 0 || stringsSize > size - qMin<quint32>(size, kHeaderSize) ||
      offset + kHeaderSize + stringsSize > bytes.size()) {
    return std::nullopt;
  }
  VersionBlock block;
  block.fileVersionMS = wordAt(bytes, offset + 20);
  block.fileVersionLS = wordAt(bytes, offset + 24);
  const QByteArrayView table = bytes.sliced(offset + kHeaderSize, stringsSize);
  qsizetype pos = 0;
  while (pos < table.size()) {
    const qsizetype keyEnd = table.indexOf('\0', pos);
    // A key or value without its NUL rejects the whole candidate, so the scan goes on to the next
    // marker.
    if (keyEnd < 0) return std::nullopt;
    if (keyEnd == pos) break;  // the empty key ends the table
    const qsizetype valueEnd = table.indexOf('\0', keyEnd + 1);
    if (valueEnd < 0) return std::nullopt;
    // A repeated key keeps the value read last.
    block.strings.insert(QString::fromUtf8(table.sliced(pos, keyEnd - pos)),
                         QString::fromUtf8(table.sliced(keyEnd + 1, valueEnd - keyEnd - 1)));
    pos = valueEnd + 1;
  }
  return block;
}

struct CacheEntry {
  qint64 size = -1;
  QDateTime modified;
  std::optional<VersionBlock> block;
};

QMutex& cacheMutex() {
  static QMutex mutex;
  return mutex;
}

QHash<QString, CacheEntry>& cache() {
  static QHash<QString, CacheEntry> entries;
  return entries;
}

std::optional<VersionBlock> scanFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = file.size();
  if (size <= 0) return std::nullopt;
  // Mapping avoids copying large executables; when mapping fails, the whole file is read into
  // memory instead.
  if (uchar* mapped = file.map(0, size)) {
    auto block = findVersionBlock(QByteArrayView(reinterpret_cast<const char*>(mapped), size));
    file.unmap(mapped);
    return block;
  }
  return findVersionBlock(file.readAll());
}

}  // namespace

QString VersionBlock::fixedFileVersion() const {
  return QString::asprintf("%d.%d.%d.%d", static_cast<int>(fileVersionMS >> 16),
                           static_cast<int>(fileVersionMS & 0xFFFF), static_cast<int>(fileVersionLS >> 16),
                           static_cast<int>(fileVersionLS & 0xFFFF));
}

QString stringFileInfoKey(const QString& property) {
  return QStringLiteral("StringFileInfo\\041604E4\\") + property;
}

QByteArray versionBlockMarker() {
  // Each character is kept one code above its value and brought back through a volatile, so
  // the compiler cannot fold the marker into a constant of this library.
  static const char kShifted[] = "QVMTP/WFSTJPO/2";
  static volatile char shift = 1;
  QByteArray marker(sizeof(kShifted), '\0');
  // The loop stops one short of the end, so the marker's last byte stays NUL.
  for (qsizetype i = 0; i + 1 < marker.size(); ++i) marker[i] = static_cast<char>(kShifted[i] - shift);
  return marker;  // 15 characters and the NUL
}

QByteArray encodeVersionBlock(const VersionBlock& block) {
  QByteArray table;
  for (auto it = block.strings.cbegin(); it != block.strings.cend(); ++it) {
    table += it.key().toUtf8() + '\0' + it.value().toUtf8() + '\0';
  }
  // This extra NUL is the empty key that ends the table for parseAt.
  table += '\0';
  QByteArray bytes = versionBlockMarker();
  // The first word counts the header plus the table, so parseAt's limit on the table size holds
  // exactly.
  const quint32 words[] = {static_cast<quint32>(kHeaderSize + table.size()), block.fileVersionMS,
                           block.fileVersionLS, static_cast<quint32>(table.size())};
  for (quint32 word : words) {
    char little[4];
    qToLittleEndian(word, little);
    bytes.append(little, 4);
  }
  return bytes + table;
}

std::optional<VersionBlock> findVersionBlock(QByteArrayView bytes) {
  const QByteArray marker = versionBlockMarker();
  // Searching again from at + 1 means a marker-like sequence in a malformed spot does not stop the
  // search for a later, valid block.
  for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1)) {
    if (auto block = parseAt(bytes, at)) return block;
  }
  return std::nullopt;
}

std::optional<VersionBlock> readVersionBlock(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  const QString key = info.absoluteFilePath();
  const qint64 size = info.size();
  const QDateTime modified = info.lastModified();
  {
    QMutexLocker lock(&cacheMutex());
    const auto it = cache().constFind(key);
    // A hit needs the same size and modification time. A cached nullopt is returned too, so a file
    // without a block is not scanned again until it changes.
    if (it != cache().cend() && it->size == size && it->modified == modified) return it->block;
  }
  // The scan runs outside the lock so other callers are not held up. If two callers scan the same
  // file at once, the later insert simply replaces the earlier one.
  auto block = scanFile(key);
  QMutexLocker lock(&cacheMutex());
  // The cache is bounded by dropping every entry once it holds 32 paths.
  if (cache().size() >= 32) cache().clear();
  cache().insert(key, CacheEntry{size, modified, block});
  return block;
}

bool hasLinkedVersionBlock() { return &pulso_version_block != nullptr; }

QString FN_BuscaVersaoExe() {
  const auto block = readVersionBlock(executablePath());
  return block ? block->fixedFileVersion() : QString();
}

QString VerificaPropriedadeArquivo(const QString& Arquivo, const QString& Propriedade) {
  if (!recognisedProperties().contains(Propriedade, Qt::CaseSensitive)) return QStringLiteral("?????");
  const auto block = readVersionBlock(Arquivo);
  if (!block) return QString();
  return block->strings.value(stringFileInfoKey(Propriedade));
}

}  // namespace pulso::common
