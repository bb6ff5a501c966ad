#pragma once

#include <QObject>
#include <QSocketNotifier>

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

}  // namespace pulso::common
