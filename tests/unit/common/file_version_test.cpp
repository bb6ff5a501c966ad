#include "common/file_version.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/system.h"

namespace pulso::common {
namespace {

// PULSO_BIN_DIR comes from the build; the service target must be built before these tests can
// pass.
const QString kService = QStringLiteral(PULSO_BIN_DIR "/nrt_pulso");

// Changes the working directory for one test and goes back afterwards.
class WorkingDirectory {
 public:
  // The current folder is saved before it is changed, so the destructor can return to it even when
  // an assertion ends the test early.
  explicit WorkingDirectory(const QString& dir) : saved_(QDir::currentPath()) { QDir::setCurrent(dir); }
  ~WorkingDirectory() { QDir::setCurrent(saved_); }

 private:
  QString saved_;
};

// Gives an empty array when the file cannot be opened, which the marker test treats as a failure.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

VersionBlock sampleBlock() {
  VersionBlock block;
  block.fileVersionMS = 3u << 16 | 1u;
  block.fileVersionLS = 20u << 16 | 5u;
  const auto set = [&](const char* property, const QString& value) {
    block.strings.insert(stringFileInfoKey(QString::fromLatin1(property)), value);
  };
  set("CompanyName", QStringLiteral("Corvalente Sistemas"));
  set("FileDescription", QStringLiteral("Integração Zanthus - iNortica ERP"));
  set("FileVersion", QStringLiteral("03.01.020.0005"));  // the string table's own form
  set("InternalName", QStringLiteral("NRT_PULSO"));
  set("LegalCopyright", QStringLiteral("Copyright (C) Corvalente Sistemas"));
  set("LegalTradeMarks", QStringLiteral("Pulso®"));
  set("OriginalFilename", QStringLiteral("NRT_PULSO.EXE"));
  set("ProductName", QStringLiteral("Pulso Zanthus"));
  set("ProductVersion", QStringLiteral("3.1"));
  return block;  // no Comments
}

TEST(FileVersionTest, TheServiceCarriesItsVersionBlock) {
  ASSERT_TRUE(QFileInfo::exists(kService)) << "build the nrt_pulso target first";
  const auto block = readVersionBlock(kService);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->fileVersionMS, 3u << 16 | 1u);
  EXPECT_EQ(block->fileVersionLS, 20u << 16 | 5u);
  EXPECT_EQ(block->fixedFileVersion(), QStringLiteral("3.1.20.5"));

  struct Case {
    const char* property;
    QString expected;
  } cases[] = {
      {"CompanyName", QStringLiteral("Corvalente Sistemas")},
      {"FileDescription", QStringLiteral("Integração Zanthus - iNortica ERP")},
      {"FileVersion", QStringLiteral("3.1.20.5")},
      {"InternalName", QStringLiteral("NRT_PULSO")},
      {"LegalCopyright", QStringLiteral("Copyright (C) Corvalente Sistemas")},
      {"LegalTradeMarks", QString()},  // not carried
      {"OriginalFilename", QStringLiteral("nrt_pulso")},
      {"ProductName", QStringLiteral("Pulso Zanthus")},
      {"ProductVersion", QStringLiteral("3.1.20.5")},
      {"Comments", QString()},
      {"fileversion", QStringLiteral("?????")},
      {"FILEVERSION", QStringLiteral("?????")},
      {"Version", QStringLiteral("?????")},
      {"", QStringLiteral("?????")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VerificaPropriedadeArquivo(kService, QString::fromLatin1(c.property)), c.expected)
        << c.property;
  }
}

TEST(FileVersionTest, TheMarkerAppearsOnlyInTheBlock) {
  const QByteArray marker = versionBlockMarker();
  // The marker ends with a NUL byte. It occurs exactly once in the service, so a search for it
  // cannot land on a second copy.
  ASSERT_EQ(marker.size(), 16);
  EXPECT_EQ(marker.back(), '\0');

  const QByteArray service = fileBytes(kService);
  ASSERT_FALSE(service.isEmpty());
  EXPECT_EQ(service.count(marker), 1);

  // This test program links the whole core (the reader included) but no block.
  EXPECT_FALSE(hasLinkedVersionBlock());
  // This program has no block, so the marker is absent, nothing can be read, and
  // FN_BuscaVersaoExe() returns an empty text.
  EXPECT_EQ(fileBytes(executablePath()).count(marker), 0);
  EXPECT_FALSE(readVersionBlock(executablePath()));
  EXPECT_EQ(FN_BuscaVersaoExe(), QString());
}

// A name with no folder, or with "./", is opened relative to the working directory.
TEST(FileVersionTest, BareNamesAreLookedUpInTheWorkingDirectory) {
  {
    WorkingDirectory cwd(QStringLiteral(PULSO_BIN_DIR));
    EXPECT_EQ(VerificaPropriedadeArquivo(QStringLiteral("nrt_pulso"), QStringLiteral("FileVersion")),
              "3.1.20.5");
    EXPECT_EQ(VerificaPropriedadeArquivo(QStringLiteral("./nrt_pulso"), QStringLiteral("InternalName")),
              "NRT_PULSO");
  }
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  WorkingDirectory cwd(elsewhere.path());
  for (const char* bare : {"nrt_pulso", "NRT_PULSO.EXE"}) {
    EXPECT_EQ(VerificaPropriedadeArquivo(QString::fromLatin1(bare), QStringLiteral("FileVersion")), QString())
        << bare;
    EXPECT_EQ(VerificaPropriedadeArquivo(QString::fromLatin1(bare), QStringLiteral("Versao")),
              QStringLiteral("?????"))
        << bare;
  }
  // An absolute path is read the same from any working directory.
  EXPECT_EQ(VerificaPropriedadeArquivo(kService, QStringLiteral("FileVersion")), "3.1.20.5");
}

TEST(FileVersionTest, BlockInsideAnyFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const VersionBlock block = sampleBlock();
  const QByteArray encoded = encodeVersionBlock(block);

  // A stray marker with a header that does not hold together comes first and is passed over.
  QByteArray stray = versionBlockMarker();
  stray += QByteArray("\xff\xff\xff\x7f", 4) + QByteArray(12, '\x01');
  // Layout: 1000 filler bytes, the stray marker with its 16 header bytes, some junk, the real
  // block, then 333 zero bytes. The reader must move past the first marker and find the second.
  const QByteArray bytes =
      QByteArray(1000, '\x7f') + stray + QByteArray("ELF junk\0\0", 10) + encoded + QByteArray(333, '\0');
  const QString path = dir.filePath(QStringLiteral("NRT_PULSO.EXE"));
  ASSERT_TRUE(writeFile(path, bytes));

  const auto read = readVersionBlock(path);
  ASSERT_TRUE(read);
  // Encoding and then reading gives back a block equal to the one encoded, strings included.
  EXPECT_EQ(*read, block);
  EXPECT_EQ(read->fixedFileVersion(), QStringLiteral("3.1.20.5"));

  struct Case {
    const char* property;
    QString expected;
  } cases[] = {
      {"FileVersion", QStringLiteral("03.01.020.0005")},
      {"FileDescription", QStringLiteral("Integração Zanthus - iNortica ERP")},
      {"LegalTradeMarks", QStringLiteral("Pulso®")},
      {"OriginalFilename", QStringLiteral("NRT_PULSO.EXE")},
      {"ProductVersion", QStringLiteral("3.1")},
      {"Comments", QString()},
      {"fileVersion", QStringLiteral("?????")},
  };
  // The working directory becomes the temporary folder, so the bare name reaches the same file as
  // the full path.
  WorkingDirectory cwd(dir.path());
  for (const auto& c : cases) {
    EXPECT_EQ(VerificaPropriedadeArquivo(path, QString::fromLatin1(c.property)), c.expected) << c.property;
    EXPECT_EQ(VerificaPropriedadeArquivo(QStringLiteral("NRT_PULSO.EXE"), QString::fromLatin1(c.property)),
              c.expected)
        << "bare name, " << c.property;
  }
}

TEST(FileVersionTest, FilesWithoutAUsableBlock) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray encoded = encodeVersionBlock(sampleBlock());
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"plain", QByteArray("just some bytes")},
      {"empty", QByteArray()},
      {"cut-in-the-table", encoded.left(encoded.size() - 20)},
      {"cut-in-the-header", encoded.left(20)},
      {"marker-only", versionBlockMarker()},
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_TRUE(writeFile(path, c.bytes));
    EXPECT_FALSE(readVersionBlock(path)) << c.name;
    EXPECT_EQ(VerificaPropriedadeArquivo(path, QStringLiteral("CompanyName")), QString()) << c.name;
    EXPECT_EQ(VerificaPropriedadeArquivo(path, QStringLiteral("companyname")), QStringLiteral("?????"))
        << c.name;
  }
  EXPECT_EQ(
      VerificaPropriedadeArquivo(dir.filePath(QStringLiteral("missing")), QStringLiteral("FileVersion")),
      QString());
  // A missing path, a folder or an empty path also give an empty text, with no error raised.
  EXPECT_EQ(VerificaPropriedadeArquivo(dir.path(), QStringLiteral("FileVersion")), QString());  // a directory
  EXPECT_EQ(VerificaPropriedadeArquivo(QString(), QStringLiteral("FileVersion")), QString());
}

TEST(FileVersionTest, FixedVersionWordsAndRewrittenFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("program"));
  struct Case {
    quint32 ms;
    quint32 ls;
    QString expected;
  } cases[] = {
      {3u << 16 | 1u, 20u << 16 | 5u, QStringLiteral("3.1.20.5")},
      {0xFFFFu << 16, 1u << 16 | 0xFFFFu, QStringLiteral("65535.0.1.65535")},
      {0, 0, QStringLiteral("0.0.0.0")},
      {10u << 16 | 200u, 3000u << 16 | 40000u, QStringLiteral("10.200.3000.40000")},
  };
  QByteArray padding;
  for (const auto& c : cases) {
    VersionBlock block;
    block.fileVersionMS = c.ms;
    block.fileVersionLS = c.ls;
    block.strings.insert(stringFileInfoKey(QStringLiteral("FileVersion")), c.expected);
    // The same path is rewritten each time: a remembered result must not outlive the file.
    padding += 'x';
    ASSERT_TRUE(writeFile(path, padding + encodeVersionBlock(block)));
    const auto read = readVersionBlock(path);
    ASSERT_TRUE(read) << c.expected.toStdString();
    EXPECT_EQ(read->fixedFileVersion(), c.expected);
    EXPECT_EQ(VerificaPropriedadeArquivo(path, QStringLiteral("FileVersion")), c.expected);
  }
}

}  // namespace
}  // namespace pulso::common
