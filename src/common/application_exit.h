#pragma once

#include <QString>
#include <exception>

namespace pulso::common {

// The application must end (a failed connection at start-up, a version mismatch, another
// live instance serving a store). Thrown instead of ending the process on the spot, so the
// entry point decides the exit code and nothing half-written is left behind.
class ApplicationExit : public std::exception {
 public:
  explicit ApplicationExit(QString reason, int exitCode = 1) : reason_(std::move(reason)), code_(exitCode) {}
  const char* what() const noexcept override { return "application exit"; }
  const QString& reason() const { return reason_; }
  int exitCode() const { return code_; }

 private:
  QString reason_;
  int code_;
};

// A step abandoned silently after its message was already shown: the caller's remaining
// steps do not run and nothing more is reported.
class SilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "silent abort"; }
};

}  // namespace pulso::common
