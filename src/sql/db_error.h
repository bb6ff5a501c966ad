#pragma once

#include <QString>
#include <stdexcept>

namespace pulso::sql {

// A failure reported by a database client. The message is the engine's own text: callers
// recognise the ERP's refusals by names inside it (upper-cased first), never by codes.
// Messages never carry a password.
class DbError : public std::runtime_error {
 public:
  enum class Kind {
    Other,
    ConnectionLost,  // the session is gone (network error, server shut down, attachment lost)
    ConnectFailed,   // opening the session failed
    UpdateConflict,  // lock conflict / deadlock / update conflict with a concurrent transaction
  };

  explicit DbError(const QString& message, Kind kind = Kind::Other, int sqlCode = 0)
      : std::runtime_error(message.toStdString()), message_(message), kind_(kind), sqlCode_(sqlCode) {}

  const QString& message() const { return message_; }
  Kind kind() const { return kind_; }
  // The engine's numeric code where it has one (Firebird SQLCODE, ODBC native error); 0 otherwise.
  int sqlCode() const { return sqlCode_; }

 private:
  QString message_;
  Kind kind_;
  int sqlCode_;
};

// The text an occurrence or a box carries for a failure: the engine's own message for a
// database failure, the message of anything else.
inline QString errorText(const std::exception& e) {
  if (const auto* dbError = dynamic_cast<const DbError*>(&e)) return dbError->message();
  return QString::fromUtf8(e.what());
}

}  // namespace pulso::sql
