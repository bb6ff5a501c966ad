#pragma once

#include <QString>

namespace pulso::common {

// Signals that steer the whole application rather than report a failure. They are not
// std::exceptions, so a routine's "record the failure and go on" handler cannot swallow
// them; only the places that decide about the run (the entry points, the worker cycle, the
// service thread) catch them, by name.
class ControlSignal {
 public:
  virtual ~ControlSignal() = default;
  virtual QString reason() const = 0;
};

// The application must end (a failed connection at start-up, a version mismatch, another
// live instance serving a store). Thrown instead of ending the process on the spot, so the
// entry point decides the exit code and nothing half-written is left behind.
class ApplicationExit : public ControlSignal {
 public:
  explicit ApplicationExit(QString reason, int exitCode = 1) : reason_(std::move(reason)), code_(exitCode) {}
  QString reason() const override { return reason_; }
  int exitCode() const { return code_; }

 private:
  QString reason_;
  int code_;
};

// A step abandoned silently after its message was already shown: the caller's remaining
// steps do not run and nothing more is reported.
class SilentAbort : public ControlSignal {
 public:
  QString reason() const override { return {}; }
};

}  // namespace pulso::common
