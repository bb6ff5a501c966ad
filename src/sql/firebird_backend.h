#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "sql/backend.h"

namespace pulso::sql {

struct FirebirdSettings {
  // A plain path opens the file with the embedded engine; "host:path" or "host/port:path"
  // goes through a server.
  QString database;
  QString user;
  QString password;
  QString role;
  // The client library as the configuration names it. When it cannot be loaded (a Windows
  // name such as fbclient.dll, a missing file) the system's libfbclient.so.2 is used and
  // one line goes to `log`.
  QString clientLibrary;
  QString charset = QStringLiteral("UTF8");
  int dialect = 3;
  // Transactions are read committed, record versions, wait on locks; a negative value waits
  // without limit, otherwise the lock wait is bounded to this many seconds.
  int lockTimeoutSeconds = -1;
  // Through a server only: connecting gives up after this many seconds (0: the client
  // library's own default, 180 s); a call that waits longer than `sessionTimeoutSeconds` for
  // the server (0: no bound) has its session closed and fails as a lost connection, unless a
  // fresh connection shows the server answering, in which case the call goes on waiting.
  int connectTimeoutSeconds = 15;
  int sessionTimeoutSeconds = 60;
  // Every transaction is read-only: the engine refuses any write (tools that only look).
  bool readOnly = false;
};

using LogSink = std::function<void(const QString&)>;

std::unique_ptr<Backend> makeFirebirdBackend(const FirebirdSettings& settings, LogSink log = {});

// Creates a new, empty database file (UTF8, dialect 3) and leaves it closed. Refuses a file
// that already exists.
void createFirebirdDatabase(const FirebirdSettings& settings, int pageSize = 8192, LogSink log = {});

}  // namespace pulso::sql
