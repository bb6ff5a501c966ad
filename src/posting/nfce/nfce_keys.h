#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// NFC-e key reconciliation: the fiscal document register (TAB_SEQ_CUPOM) follows the notes
// the POS issued for its NFC-e registers. Documents of coupons already read that are missing
// from the register are added, registered documents with another key get the note's key,
// number and serial, and documents whose note header does not exist get their key and number.
// Only the registers of the stores this copy of the service serves (LojasAtendidas) are
// touched.
class ChaveNFCe {
 public:
  explicit ChaveNFCe(pass::PassContext& ctx);

  // Automatic (pManutencao false): at most once in each of the night hours 22, 23 and 00 to
  // 06, over the documents of the last ten days. Maintenance: at once, over the documents
  // from pDataManutencao on; the hour of the last automatic run is neither read nor changed.
  void PR_AtualizaChaveNFCe(bool pManutencao, const QDate& pDataManutencao = QDate());

  // The clock of the hour rule.
  std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
  // The two-digit hour of the last automatic run; empty until the first one.
  const QString& ultimaExecucaoAutomatica() const { return ultimaHora_; }

 private:
  // Step 1 of an automatic run: true (and the hour kept) when this hour's run is due.
  bool horaDaExecucaoAutomatica();
  void reconciliaPdv(int loja, int pdv, bool pManutencao, const QDate& inicio);
  bool cupomLido(int loja, int pdv, int cupom, const QVariant& dataProc);

  pass::PassContext& ctx_;
  QString ultimaHora_;
};

}  // namespace pulso::posting
