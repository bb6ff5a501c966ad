#pragma once

#include <QString>
#include <QtGlobal>

namespace pulso::common {

// Size cap of the service's log files (nrt_pulso.log, the debug trace): a file that would pass
// `maxBytes` is renamed to NAME.1 (NAME.1 to NAME.2, ...), the oldest beyond `files` is
// deleted, and writing goes on in a fresh NAME. A service left running for months keeps at
// most (files + 1) x maxBytes on disk. maxBytes 0 never rotates.
struct LogRotation {
  qint64 maxBytes = 10LL * 1024 * 1024;
  int files = 5;
};

// The rotation every log file of this process follows; set once at start-up.
void setLogRotation(const LogRotation& rotation);
LogRotation logRotation();

// Called before `incoming` bytes are appended to `path`. Returns true when the file was
// rotated (the caller reopens it).
bool rotateLogIfFull(const QString& path, qint64 incoming, const LogRotation& rotation = logRotation());

}  // namespace pulso::common
