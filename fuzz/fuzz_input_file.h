#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

// The readers under test take a file: every input is written to the same file in a folder
// that lives as long as the fuzzing process.
inline QString writeInput(const char* fileName, const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QString::fromLatin1(fileName));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  return path;
}
