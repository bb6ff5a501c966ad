/*
 * Checks rotateLogIfFull with a LogRotation of a byte cap and a count of kept files. Each test
 * builds a log path in a fresh temporary folder and calls the rotation before an append. It then
 * reads back the live file and its numbered siblings. The first test traces a chain of rotations,
 * and the second pins down when the call returns false and leaves files alone.
 */
#include "common/log_rotation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Returns the marker "<absent>" when the file cannot be opened, so a missing rotated file fails
// the comparison with a readable value.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

// ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test keeps
// running.
void append(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write(bytes);
}

TEST(LogRotation, AFullFileMovesDownTheNumberedFilesAndTheOldestGoes) {
  QTemporaryDir dir;
  const QString log = QDir(dir.path()).filePath(QStringLiteral("nrt_pulso.log"));
  const pulso::common::LogRotation rotation{10, 2};
  // Each write is 6 bytes: the second one would pass 10 bytes, so the first rotates away.
  for (const char* line : {"aaaaa\n", "bbbbb\n", "ccccc\n", "ddddd\n"}) {
    // The size about to be written is passed before writing, so rotation happens when current size
    // plus 6 would pass 10. After "aaaaa\n" the file holds 6, 6 + 6 = 12 > 10, so it moves to ".1"
    // before "bbbbb\n" is written.
    pulso::common::rotateLogIfFull(log, 6, rotation);
    append(log, line);
  }
  // Four writes give three rotations. On the third one "bbbbb" moved to ".2" and "aaaaa", already
  // at ".2", went away because only two numbered files are kept.
  EXPECT_EQ(contentOf(log), "ddddd\n");
  EXPECT_EQ(contentOf(log + ".1"), "ccccc\n");
  EXPECT_EQ(contentOf(log + ".2"), "bbbbb\n");
  EXPECT_FALSE(QFile::exists(log + ".3")) << "at most two old files are kept";
}

TEST(LogRotation, NothingMovesBelowTheCapWithoutAFileOrWithoutACap) {
  QTemporaryDir dir;
  const QString log = QDir(dir.path()).filePath(QStringLiteral("logDepuracao.txt"));
  // With no file there is nothing to rotate, even though 100 bytes alone would pass the cap.
  EXPECT_FALSE(pulso::common::rotateLogIfFull(log, 100, {10, 5})) << "no file yet";
  append(log, "12345");
  // 5 bytes present plus 5 incoming is 10, equal to the cap, which does not count as full.
  EXPECT_FALSE(pulso::common::rotateLogIfFull(log, 5, {10, 5})) << "exactly at the cap";
  EXPECT_FALSE(pulso::common::rotateLogIfFull(log, 1000, {0, 5})) << "a cap of 0 never rotates";
  // 5 + 6 = 11 passes 10, so the live file is renamed to ".1" and is not recreated; the next
  // append starts a new file.
  EXPECT_TRUE(pulso::common::rotateLogIfFull(log, 6, {10, 5}));
  EXPECT_FALSE(QFile::exists(log));
  EXPECT_EQ(contentOf(log + ".1"), "12345");
}

}  // namespace
