/*
 * Records each step label, writes debug lines to the window and optionally to a file, and in
 * step-by-step mode holds the caller until the operator presses Avançar. The window's switches are
 * atomics, while the last label is shared under a mutex.
 */
#include "log/debug_trace.h"

#include <QFile>
#include <QMutexLocker>
#include <QTextStream>
#include <QThread>

#include "common/dates.h"
#include "common/log_rotation.h"
#include "common/operator_ui.h"

namespace pulso::log {

DebugTrace::DebugTrace(OperatorUi& ui) : ui_(ui) {}

QString DebugTrace::ultModoDepuracao() const {
  QMutexLocker lock(&mutex_);
  return ultModoDepuracao_;
}

QString DebugTrace::debugLine(const QString& pMsg) const {
  // Off-line, or between passes, no coupon is current: the line shows dashes for its parts.
  QString data = QStringLiteral("-");
  QString pdv = QStringLiteral("-");
  QString cupom = QStringLiteral("-");
  // Without a source, or when the source yields no coupon, all three parts stay as dashes.
  if (couponSource_) {
    if (const std::optional<CouponRef> coupon = couponSource_()) {
      data = common::formatShortDate(coupon->dataProc.date());
      pdv = QString::number(coupon->pdv);
      cupom = QString::number(coupon->cupom);
    }
  }
  return common::formatShortDateTime(QDateTime::currentDateTime()) + QStringLiteral(" || Data: ") + data +
         QStringLiteral(" PDV: ") + pdv + QStringLiteral(" Cupom: ") + cupom + QStringLiteral(" Mensagem: ") +
         pMsg;
}

void DebugTrace::ModoDepuracao(const QString& pMsg) {
  // Cleared first so that a click on Avançar given for an earlier step does not release this one.
  avancarDepuracao = false;
  {
    QMutexLocker lock(&mutex_);
    ultModoDepuracao_ = pMsg;
  }
  bool waited = false;
  if (debugMode) {
    ui_.debugOutput(debugLine(pMsg));
    if (debugToFile) {
      const QString line = debugLine(pMsg);
      // The size passed counts the UTF-8 bytes of the line plus its newline.
      common::rotateLogIfFull(debugFilePath_, line.toUtf8().size() + 1);
      QFile file(debugFilePath_);
      if (file.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&file);
        out << line << '\n';
        out.flush();
      }
    }
    if (stepByStep) {
      waited = true;
      if (advanceEnabled_) advanceEnabled_(true);
      // Polls every 20 ms. Switching off step-by-step or debug mode also releases the caller.
      while (!avancarDepuracao && stepByStep && debugMode) {
        ui_.processEvents();
        QThread::msleep(20);
      }
    }
  }
  // Avançar is disabled again only when this call enabled it.
  if (waited && advanceEnabled_) advanceEnabled_(false);
  ui_.processEvents();
}

}  // namespace pulso::log
