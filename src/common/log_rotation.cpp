/*
 * Holds the process-wide log rotation setting behind a mutex, and rotates a full log by shifting
 * its numbered copies up by one.
 */
#include "common/log_rotation.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace pulso::common {

namespace {
QMutex g_mutex;
LogRotation g_rotation;

QString numbered(const QString& path, int n) { return path + QLatin1Char('.') + QString::number(n); }
}  // namespace

void setLogRotation(const LogRotation& rotation) {
  QMutexLocker lock(&g_mutex);
  g_rotation = rotation;
}

LogRotation logRotation() {
  QMutexLocker lock(&g_mutex);
  return g_rotation;
}

bool rotateLogIfFull(const QString& path, qint64 incoming, const LogRotation& rotation) {
  if (rotation.maxBytes <= 0) return false;
  const QFileInfo info(path);
  // With maxBytes 100, a 90-byte file and 20 incoming bytes give 110, so the file rotates. A
  // missing or empty file never rotates, so a single oversized write still goes into a fresh file.
  if (!info.exists() || info.size() == 0 || info.size() + incoming <= rotation.maxBytes) return false;
  const int files = qMax(1, rotation.files);
  // The oldest copy is removed first, and the shift runs downwards so each rename's target is
  // already free.
  QFile::remove(numbered(path, files));
  for (int n = files - 1; n >= 1; --n) {
    if (QFile::exists(numbered(path, n))) QFile::rename(numbered(path, n), numbered(path, n + 1));
  }
  return QFile::rename(path, numbered(path, 1));
}

}  // namespace pulso::common
