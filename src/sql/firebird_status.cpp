/*
 * Turns a Firebird status vector into the engine's message text and a DbError kind. forEachCode
 * steps through the vector's argument clusters and hands only the error codes on to
 * classifyStatus, which matches them against the lost-connection and conflict tables. statusError
 * then combines that kind, the caller's fallback kind, the interpreted text and the SQL code into
 * one DbError.
 */
#include "sql/firebird_status.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace pulso::sql::firebird {
namespace {

constexpr std::array<ISC_STATUS, 9> kLostCodes = {
    isc_network_error, isc_net_read_err, isc_net_write_err,       isc_lost_db_connection, isc_shutdown,
    isc_att_shutdown,  isc_conn_lost,    isc_net_server_shutdown, isc_net_connect_err,
};

constexpr std::array<ISC_STATUS, 4> kConflictCodes = {isc_deadlock, isc_update_conflict, isc_lock_conflict,
                                                      isc_lock_timeout};

// Walks the error codes (isc_arg_gds entries) of a status vector.
template <typename Visit>
void forEachCode(const ISC_STATUS* status, Visit visit) {
  const ISC_STATUS* p = status;
  // Every other argument type carries exactly one value, so the pointer stays aligned on the
  // clusters until isc_arg_end.
  while (*p != isc_arg_end) {
    const ISC_STATUS arg = *p++;
    if (arg == isc_arg_gds) {
      visit(*p++);
    } else if (arg == isc_arg_cstring) {
      p += 2;  // length, pointer
    } else {
      ++p;  // one value: string pointer, number, sql state, interpreted text...
    }
  }
}

}  // namespace

QString statusText(const Api& api, const ISC_STATUS* status) {
  QStringList lines;
  const ISC_STATUS* cursor = status;
  char buffer[1024];
  // Each call yields one line and moves cursor on; the loop ends on a non-positive return, and
  // each line is limited to the 1024-byte buffer.
  while (api.interpret(buffer, sizeof buffer, &cursor) > 0) {
    lines << QString::fromUtf8(buffer);
  }
  // A vector with nothing to interpret still produces a message.
  if (lines.isEmpty()) lines << QStringLiteral("Firebird error");
  return lines.join(QStringLiteral("\r\n"));
}

DbError::Kind classifyStatus(const ISC_STATUS* status) {
  DbError::Kind kind = DbError::Kind::Other;
  forEachCode(status, [&](ISC_STATUS code) {
    // A lost-connection code wins wherever it appears in the vector, because a conflict code only
    // replaces Other.
    if (std::find(kLostCodes.begin(), kLostCodes.end(), code) != kLostCodes.end()) {
      kind = DbError::Kind::ConnectionLost;
    } else if (kind == DbError::Kind::Other &&
               std::find(kConflictCodes.begin(), kConflictCodes.end(), code) != kConflictCodes.end()) {
      kind = DbError::Kind::UpdateConflict;
    }
  });
  return kind;
}

DbError statusError(const Api& api, const ISC_STATUS* status, DbError::Kind fallbackKind) {
  DbError::Kind kind = classifyStatus(status);
  // A refused attach is a failed connect even when the cause is a network error.
  if (fallbackKind == DbError::Kind::ConnectFailed || kind == DbError::Kind::Other) {
    // Any fallback other than ConnectFailed fills in only when no code was recognised, so a lost
    // or conflict kind read from the codes is kept.
    kind = fallbackKind;
  }
  return DbError(statusText(api, status), kind, static_cast<int>(api.sqlcode(status)));
}

}  // namespace pulso::sql::firebird
