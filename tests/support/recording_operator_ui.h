/*
 * Records what the service shows into lists guarded by mutex, so boxTexts() can read them while
 * other threads append. setProgress is dropped.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "common/operator_ui.h"

namespace pulso::test {

// An operator interface that remembers what the service showed, for assertions.
class RecordingOperatorUi : public OperatorUi {
 public:
  struct Box {
    QString title;
    QString text;
    Icon icon;
  };

  void messageBox(const QString& title, const QString& text, Icon icon) override {
    QMutexLocker lock(&mutex);
    boxes.append({title, text, icon});
  }
  void setStatusLine(const QString& text) override {
    QMutexLocker lock(&mutex);
    statusLines.append(text);
  }
  void setProgress(int, int) override {}
  void debugOutput(const QString& line) override {
    QMutexLocker lock(&mutex);
    debugLines.append(line);
  }
  // Lets a test act at each point where the service yields for events, e.g. to change state in the
  // middle of a run.
  void processEvents() override {
    if (onProcessEvents) onProcessEvents();
  }
  void setOnlineSwitchEnabled(bool enabled) override { onlineSwitchEnabled = enabled; }
  void occurrencesChanged() override { ++refreshes; }

  QStringList boxTexts() const {
    QMutexLocker lock(&mutex);
    QStringList texts;
    for (const Box& box : boxes) texts.append(box.text);
    return texts;
  }

  mutable QMutex mutex;
  QList<Box> boxes;
  QStringList statusLines;
  QStringList debugLines;
  // These two are atomics, so their setters take no lock and can be read without mutex.
  std::atomic<bool> onlineSwitchEnabled{true};
  std::atomic<int> refreshes{0};
  std::function<void()> onProcessEvents;
};

}  // namespace pulso::test
