#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>

namespace pulso::common {

// Turns SIGTERM and SIGINT into a Qt signal on the thread that created the watcher, so the
// closing path runs as ordinary code (settings saved, closing lines written) instead of
// inside a signal handler.
class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 Q_SIGNALS:
  void terminationRequested(int signalNumber);

 private:
  void readSignal();
  QSocketNotifier* notifier_ = nullptr;
};

// Bounds the closing path that SIGTERM/SIGINT starts: from the first such signal the process
// has `seconds` to end by itself; past that `expired` runs (on a thread of its own, to say
// why) and the process ends with `exitCode`. A server that stopped answering can hold the
// closing path as long as it lasts, and a service manager's stop must not wait for it. Every
// write is its own transaction, so what was committed stays; what was not is rolled back by
// the server. Call once; 0 seconds leaves the closing path unbounded.
void boundClosingAfterSignal(int seconds, std::function<void(int signalNumber, int seconds)> expired,
                             int exitCode);

}  // namespace pulso::common
