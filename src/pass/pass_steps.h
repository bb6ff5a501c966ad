#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace pulso::pass {

struct PassContext;

// The posting steps the pass calls that live in other areas (item posting, the fiscal
// document register, the sale reversal) and the instance heartbeat. The Service fills them
// in; a step left empty is skipped, so the pass can be exercised before every area exists.
struct PassSteps {
  std::function<void(PassContext&)> ProcessaItens;
  // Is the current coupon already in the fiscal document register?
  std::function<bool(PassContext&)> existeTabSeqCupom;
  std::function<void(PassContext&, int pCodLoja, int pPdv, int pCupom, int pNumCfe, const QDateTime& pDtaVenda,
                     const QString& pFlgCancelado, const QString& pNumVersao, const QString& pNumSerieSat,
                     const QString& pNumChaveCfe, const QString& pValPis, const QString& pValCofins)>
      InsereTabSeqCupom;
  std::function<void(PassContext&, const QDate& pData, int pLoja, int pPdv, int pCupom)>
      PR_ValidaSequencialFinanceiro;
  // Takes a posted coupon back out of the ERP.
  std::function<void(PassContext&, const QDate& pData, int pLoja, int pPDV, int pCupom, bool pDeletaFinanceiro)>
      cancelamentoVendaCOO;
  // The instance heartbeat that closes a complete pass.
  std::function<void()> atualizaVerificacao;
  // The occurrence view's date follows the calendar (the window resets its filter).
  std::function<void()> atualizaDataLog;
};

}  // namespace pulso::pass
