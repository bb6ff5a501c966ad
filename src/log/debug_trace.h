#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace pulso {
class OperatorUi;
}

namespace pulso::log {

// The coupon a debug line names: the current row of the coupon cursor, when one is open.
struct CouponRef {
  QDateTime dataProc;
  int pdv = 0;
  int cupom = 0;
};

// ModoDepuracao: every long routine announces its steps here. The last label is kept for the
// occurrence recorder even when debug mode is off; in debug mode each step becomes a line of
// debug output (and of logDepuracao.txt), and step-by-step holds the caller until "Avançar".
class DebugTrace {
 public:
  explicit DebugTrace(OperatorUi& ui);

  void ModoDepuracao(const QString& pMsg);
  QString ultModoDepuracao() const;

  // The operator's switches; the window sets them, the service thread reads them.
  std::atomic<bool> debugMode{false};
  std::atomic<bool> debugToFile{false};
  std::atomic<bool> stepByStep{false};
  std::atomic<bool> avancarDepuracao{false};

  void setCouponSource(std::function<std::optional<CouponRef>()> source) {
    couponSource_ = std::move(source);
  }
  // "Avançar" is enabled only while a step waits for it.
  void setAdvanceEnabledHook(std::function<void(bool)> hook) { advanceEnabled_ = std::move(hook); }
  // The debug file; relative paths are taken from the working directory.
  void setDebugFilePath(const QString& path) { debugFilePath_ = path; }

  // The debug line for a message, time-stamped now.
  QString debugLine(const QString& pMsg) const;

 private:
  OperatorUi& ui_;
  mutable QMutex mutex_;
  QString ultModoDepuracao_;
  QString debugFilePath_ = QStringLiteral("logDepuracao.txt");
  std::function<std::optional<CouponRef>()> couponSource_;
  std::function<void(bool)> advanceEnabled_;
};

}  // namespace pulso::log
