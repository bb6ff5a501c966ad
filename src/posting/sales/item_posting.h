#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <chrono>

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// How often one item is attempted again after the ERP refused it for a deadlock or an update
// conflict, and how long to wait before each new attempt. When the attempts run out the
// failure is recorded and passed on, so the pass keeps the coupon unread.
struct ItemRetryLimits {
  int maxAttempts = 5;
  std::chrono::milliseconds pause{250};
};

// ERP database version from which item rows carry the PDV order number.
constexpr int kVersaoComNumPedido = 5815;

// Values of one item row, computed from the POS columns (pure, for tests and for the insert).
QString EanDoItem(const QString& codEanRetag);     // trimmed, left-padded with "0" to 13
int TipoIndDoCupom(int numCupom);                  // 3 from coupon 900000 on, else 0
QString DesHoraDoItem(const QString& horaMinSeg);  // characters 1-2 and 3-4: HHMM
// Hours and minutes from HoraMinSeg when it is longer than 3 characters, else from the
// coupon's DES_HORA; seconds 0. Throws std::invalid_argument when the chosen text is no time.
QTime TimHoraDoItem(const QString& horaMinSeg, const QString& desHoraCupom);
QString DtaMensalDoItem(const QDate& dataProc);  // MMYYYY
// ValorVenda + ValAcrescimo - ValDesconto in extended precision.
long double TotalDoItem(double valorVenda, double valAcrescimo, double valDesconto);
// The item total over the quantity; throws std::domain_error for a quantity of 0.
double PrecoVendaDoItem(long double total, double quantidade);
// ValorUnitario when above 0, else ValorVenda over the quantity (throws for a quantity of 0).
double VendaPdvDoItem(double valorUnitario, double valorVenda, double quantidade);

// The insert into TAB_PRODUTO_PDV, one column a line, with NUM_PEDIDO when asked.
QStringList TextoInsereProdutoPdv(bool comNumPedido);

// Posts the items of the current coupon (CliItens) into TAB_PRODUTO_PDV, one transaction an
// item, skipping items already posted. False when the register is not an ordinary one or a
// failure ended the posting (recorded). A deadlock that outlasts `limits` is recorded and
// rethrown.
bool ProcessaItens(pass::PassContext& ctx, const ItemRetryLimits& limits = {});

// The PDV order that produced a coupon (zan_pedido), 0 when none or on failure (recorded).
int FN_RetornaCodPedido(pass::PassContext& ctx, int pLoja, int pPdv, int pCupom, const QDateTime& pData);

}  // namespace pulso::posting
