/*
 * Tests and restores the ERP and POS connections and counts today's reconnections.
 * tentativaReconexaoBD locks the on-line switch, drops the connection and hands over to
 * ReconectarBase. ReconectarBase blocks its caller until the connection is back, then records a
 * notice, clears the status line and runs afterReconnect. The daily counter is guarded by a mutex
 * so it can be read from another thread.
 */
#include "log/connection_guard.h"

#include <QDateTime>
#include <QThread>

#include "common/operator_ui.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/recorder.h"

namespace pulso::log {

namespace {

// Keeps the on-line switch disabled for the whole reconnection, on every exit.
class OnlineSwitchLock {
 public:
  explicit OnlineSwitchLock(OperatorUi& ui) : ui_(ui) { ui_.setOnlineSwitchEnabled(false); }
  ~OnlineSwitchLock() { ui_.setOnlineSwitchEnabled(true); }

 private:
  OperatorUi& ui_;
};

}  // namespace

ConnectionGuard::ConnectionGuard(db::ErpDataModule& erp, db::PosDataModule& pos, OperatorUi& ui)
    : erp_(erp), pos_(pos), ui_(ui) {}

bool ConnectionGuard::verificaConexaoBD(int pTipo) {
  // Any value other than 0 selects the POS module.
  db::DataModule& module = pTipo == 0 ? static_cast<db::DataModule&>(erp_) : pos_;
  return module.reopen();
}

void ConnectionGuard::tentativaReconexaoBD(int pTipo) {
  OnlineSwitchLock lock(ui_);
  reconnecting = true;
  // The codes are translated for ReconectarBase (0 to 1, 1 to 2). Other values reconnect nothing.
  if (pTipo == 0) {
    erp_.disconnect();
    ReconectarBase(1);
  } else if (pTipo == 1) {
    pos_.disconnect();
    ReconectarBase(2);
  }
}

void ConnectionGuard::ReconectarBase(int PBD) {
  if (setHeartbeatTimerEnabled) setHeartbeatTimerEnabled(false);
  const bool erp = PBD == 1;
  if (!erp && PBD != 2) return;
  db::DataModule& connection = erp ? static_cast<db::DataModule&>(erp_) : pos_;
  const QString nome = erp ? QStringLiteral("Nortica") : QStringLiteral("Zanthus");
  int tentativa = 0;
  // Blocks until connected. Each turn sleeps retryInterval first and then checks again, since the
  // connection may already be back. The counter feeds the status line: the third failed try shows
  // "(3)".
  while (!connection.connected()) {
    QThread::msleep(static_cast<unsigned long>(retryInterval.count()));
    ++tentativa;
    if (!connection.connected()) {
      const bool ok = erp ? erp_.ConectaBD(0) : pos_.ConectaBD();
      if (ok) {
        contaReconexao();
        if (recorder_) {
          if (erp) {
            recorder_->HandleError(
                {.titulo = QStringLiteral("Conexão Banco de Dados Nortica."),
                 .texto =
                     QStringLiteral("Sucesso ao Conectar no Banco de Dados nortica após perda de conexão."),
                 .tipo = kAvisoPulso,
                 .verificaConexao = false});
          } else {
            recorder_->HandleError({.titulo = QStringLiteral("Conexão Banco de Dados Zanthus."),
                                    .texto = QStringLiteral("Sucesso ao Conectar no Banco de Dados Zanthus."),
                                    .tipo = kAvisoPulso,
                                    .verificaConexao = false});
          }
        }
        ui_.setStatusLine(QString());
      } else {
        ui_.setStatusLine(QStringLiteral("Tentando reconectar-se ao banco de dados do ") + nome +
                          QStringLiteral(" (") + QString::number(tentativa) + QStringLiteral(")."));
      }
    }
    // Events are processed on every turn so the window stays responsive while the loop waits.
    ui_.processEvents();
  }
  if (afterReconnect) afterReconnect();
}

void ConnectionGuard::contaReconexao() {
  std::lock_guard lock(countMutex_);
  const QDate today = QDate::currentDate();
  // The count restarts at the first reconnection of a new day.
  if (countDay_ != today) {
    countDay_ = today;
    count_ = 0;
  }
  ++count_;
}

int ConnectionGuard::reconexoesHoje() const {
  std::lock_guard lock(countMutex_);
  // A count left from an earlier day reads as 0, even before any reconnection today resets it.
  return countDay_ == QDate::currentDate() ? count_ : 0;
}

}  // namespace pulso::log
