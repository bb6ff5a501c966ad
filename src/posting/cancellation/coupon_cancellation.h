#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

namespace pulso::pass {
struct PassContext;
}
namespace pulso::sql {
class Query;
}

namespace pulso::posting {

// Returns the PDV order of a cancelled coupon to status 0. The order status belongs to the
// PDV order area; whoever assembles the pass hands its routine in (type 0 and the cancelled
// coupon's key), and nothing happens when none is given.
using RetornaPedidoCancelado =
    std::function<void(pass::PassContext&, int pLoja, int pPdv, int pCupom, const QDate& pData)>;
// Reverses the seller's commission of the order a cancelled coupon settled (the PDV order
// area's routine, handed in the same way; pData is the coupon's movement date).
using EstornaComissaoCancelada =
    std::function<void(pass::PassContext&, int pLoja, int pPdv, int pCupom, const QDateTime& pData)>;

// The coupon a cancellation coupon of the pass cancels: the one the POS names, else the one
// numbered just below it. That guess is sound on a fiscal printer, which cancels only its last
// coupon; on a SAT or NFC-e register it is taken only when that coupon is registered, since it
// may be another valid sale. Returns 0 (with a warning) when no coupon can be named.
int CupomCancelado(pass::PassContext& ctx, int pLoja, int pPdv, const QDate& pData, int pNumCupomCancelamento,
                   int codCupomCanceladoSat);

// The same rule without the warning: what reprocessing follows to find the sale a cancellation
// coupon changed, without recording anything. 0 when no coupon can be named.
int CupomCanceladoSemAviso(pass::PassContext& ctx, int pLoja, int pPdv, const QDate& pData,
                           int pNumCupomCancelamento, int codCupomCanceladoSat);

// Whether a cancellation coupon must wait, unread, for the coupon it cancels: that coupon is in
// the POS (same store, register and day), still unread there (held coupons are unread too) and
// not registered in the ERP. Applied now, the cancellation would find nothing to take out and the
// sale, posted later, would stay as valid. A coupon missing from the POS, or read without being
// registered, is not waited for. One warning per cancellation coupon whose key is not yet in
// `avisados` (the pass keeps the keys for its run). Throws on a failing read.
bool CancelamentoAguardaCupom(pass::PassContext& ctx, int pLoja, int pPdv, const QDateTime& pDataProc,
                              int pNumCupomCancelamento, int codCupomCanceladoSat, QSet<QString>& avisados);

// Takes a cancelled coupon's posting out of the ERP and records the cancellation. Its money
// (receivables with its share of the daily sums, treasury entries, tender records, financial
// header) goes in one transaction with its items and its cancellation record, unless the
// register's treasury of the day is checked: then the money stays (warned) and the rest is
// done. Failures are recorded here; the result is false when the cancellation was not fully
// written, so that the caller leaves the cancelling document unread and meets it again.
bool ProcessaCancelamentoAnt(pass::PassContext& ctx, int pNumCupomCancelamento, int pNumCupom, int pNumPdv,
                             int pLoja, const QDate& pData, const QString& pChaveNFE,
                             const QString& pNumeroNFE, const RetornaPedidoCancelado& retornaPedido = {});

// Puts into `QryCancelaCupomAnt` the statement that writes the TAB_CUPOM_CANCELADO row of
// coupon `Pcoo`: an UPDATE of its key and number when the row exists, else an INSERT. Both use
// the parameters COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CHAVE_CFE, NUM_CFE.
void PR_MontaUpdInsertCancelado(pass::PassContext& ctx, sql::Query& QryCancelaCupomAnt, int pLoja,
                                int pNumPdv, int Pcoo, const QDate& pData);

// Cancels in the ERP the NFC-e documents the POS holds in cancelled status and has not read,
// whose sale the pass has already read, of the stores this copy of the service serves; a
// register whose treasury of the day is checked keeps its sale (warned). A document is marked
// read once handled, and stays unread when its cancellation failed. A cancelled sale's order
// commission is reversed, as a cancellation coupon's is. The failures of each document are
// counted for as long as the service runs: after `maxTentativas` of them it is no longer tried
// (one warning says so), so that a document the ERP always refuses neither holds every pass
// nor fills the occurrences; it stays unread and a new start tries it again.
class CancelaNFCe {
 public:
  explicit CancelaNFCe(pass::PassContext& ctx);

  void PR_CancelaCupomNFCe(const RetornaPedidoCancelado& retornaPedido = {},
                           const EstornaComissaoCancelada& estornaComissao = {});

  int maxTentativas = 3;

 private:
  pass::PassContext& ctx_;
  QHash<QString, int> falhas_;  // store|register|coupon|day -> failed tries
};

// The insert of a coupon's TAB_CUPOM_CANCELADO row (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ,
// NUM_CHAVE_CFE, NUM_CFE), as a reversal of a sale coupon.
QString TextoInsereCancelado();

// POS statements of the NFC-e scan (the same text on every POS kind).
QString TextoNfceCancelado();
QString TextoUpdateNfceCancelado();

}  // namespace pulso::posting
