#pragma once

#include <QDate>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace pulso {
class OperatorUi;
}
namespace pulso::db {
class ErpDataModule;
class PosDataModule;
}  // namespace pulso::db

namespace pulso::log {

class Recorder;

// The connection test and the reconnection loop. A lost connection only pauses the service:
// the thread that noticed it waits here, retrying every 2 seconds, until the database is back.
class ConnectionGuard {
 public:
  ConnectionGuard(db::ErpDataModule& erp, db::PosDataModule& pos, OperatorUi& ui);

  void setRecorder(Recorder* recorder) { recorder_ = recorder; }

  // Drops and reopens a connection (0 ERP, 1 POS); true when it reopened.
  bool verificaConexaoBD(int pTipo);
  // Waits until the connection (0 ERP, 1 POS) is back; the on-line switch is disabled meanwhile.
  void tentativaReconexaoBD(int pTipo);
  // The loop itself (1 ERP, 2 POS).
  void ReconectarBase(int PBD);

  // A reconnection loop ran; the coupon cursor consumes it.
  std::atomic<bool> reconnecting{false};

  // The instance heartbeat timer (disabled when a reconnection starts).
  std::function<void(bool enabled)> setHeartbeatTimerEnabled;
  // Runs after a connection came back: the instance check of every store, which may end
  // the application when another machine took the stores over.
  std::function<void()> afterReconnect;
  std::chrono::milliseconds retryInterval{2000};

  // Connections brought back today (either database); the count starts again each day.
  int reconexoesHoje() const;

 private:
  db::ErpDataModule& erp_;
  db::PosDataModule& pos_;
  OperatorUi& ui_;
  Recorder* recorder_ = nullptr;
  void contaReconexao();
  mutable std::mutex countMutex_;
  QDate countDay_;
  int count_ = 0;
};

}  // namespace pulso::log
