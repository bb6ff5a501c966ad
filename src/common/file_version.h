#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <optional>

namespace pulso::common {

// The version block CMake compiles into each executable (cmake/version_block.cpp.in): the
// fixed file version as two 32-bit words and the Brazilian Portuguese string table.
struct VersionBlock {
  quint32 fileVersionMS = 0;  // major << 16 | minor
  quint32 fileVersionLS = 0;  // release << 16 | build
  // Keyed by the full path, "StringFileInfo\041604E4\" + property name; UTF-8 in the file.
  QMap<QString, QString> strings;

  // "major.minor.release.build".
  QString fixedFileVersion() const;
  bool operator==(const VersionBlock&) const = default;
};

// "StringFileInfo\041604E4\" + property.
QString stringFileInfoKey(const QString& property);

// The 16 bytes that open a block. Built at run time, so that the bytes are not part of the
// code or data of any program linking this library: only a real block matches a scan.
QByteArray versionBlockMarker();
// The bytes of a block as the build lays them out (tools and tests write files with them).
QByteArray encodeVersionBlock(const VersionBlock& block);
// The first well-formed block inside `bytes`.
std::optional<VersionBlock> findVersionBlock(QByteArrayView bytes);
// The block of a file (a relative path is taken from the working directory); nullopt when the
// file cannot be read or carries none. Results are kept per path, size and modification time,
// since the service asks for its own file's version again and again.
std::optional<VersionBlock> readVersionBlock(const QString& path);
// True when this program was linked with a version block.
bool hasLinkedVersionBlock();

// The running executable's fixed file version "%d.%d.%d.%d"; empty without a version block.
QString FN_BuscaVersaoExe();
// One property of the named file's string table. "?????" for a property name that is not one
// of CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTradeMarks,
// OriginalFilename, ProductName, ProductVersion, Comments (letter case counts), whatever the
// file; empty when the file is missing, carries no block or lacks the property. A name
// without a directory is looked up in the working directory.
QString VerificaPropriedadeArquivo(const QString& Arquivo, const QString& Propriedade);

}  // namespace pulso::common
