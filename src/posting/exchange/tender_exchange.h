#pragma once

#include <QDateTime>
#include <QList>
#include <optional>
#include <stdexcept>

#include "log/recorder.h"
#include "pass/financial_posting_context.h"

namespace pulso::sql {
class RecordSet;
}
namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The coupon an exchange coupon changes, as its function-148 lines name it.
struct CupomOriginal {
  QDateTime dataProc;  // as read from the exchange coupon's lines
  int loja = 0;
  int pdv = 0;
  int cupom = 0;
};

// What became of an exchange coupon.
enum class ResultadoTroca {
  Aplicada,         // the original coupon's payment records are those of its tenders after the exchange
  Recusada,         // the original's payments may no longer change: warned, nothing touched
  SemOriginal,      // no function-148 line names a coupon: nothing to do
  AguardaOriginal,  // the original coupon is not in the ERP yet: the exchange waits, unread
};

// A failure that leaves the exchange undone and was recorded already: the pass tries the
// exchange coupon again (bounded) and otherwise leaves it unread.
// Its occurrence, when it has one, is recorded only after the transaction is rolled back (the
// recorder commits on the same connection).
class TrocaNaoProcessada : public std::runtime_error {
 public:
  explicit TrocaNaoProcessada(const QString& erro, std::optional<log::Occurrence> o = std::nullopt)
      : std::runtime_error(erro.toStdString()), ocorrencia(std::move(o)) {}
  std::optional<log::Occurrence> ocorrencia;
};

// The coupon an exchange coupon (given by its own key) changes, as its function-148 lines name
// it; none when no line names one or the POS kind has no form of the statement. Throws on a
// failing read.
std::optional<CupomOriginal> CupomOriginalDaTroca(pass::PassContext& ctx, const CupomOriginal& troca);

// Applies the exchange coupon under the cursor to its original coupon: the original's treasury
// movements, coupon-tender records and open sale receivables are deleted and written again
// from its tender list after the exchange, all in one transaction, so the original is never
// left without its money. Refusals (checked treasury, settled or closed receivables) warn and
// change nothing; failures are recorded and thrown (TrocaNaoProcessada).
ResultadoTroca ProcessaTrocaCupom(pass::PassContext& ctx);

// True when the original's payments may no longer change: its register's treasury of the day
// is checked, or a receivable of it is settled (other than one an exchange wrote), or the
// ERP keeps a reference row of it. Throws TrocaNaoProcessada on a failing check.
bool validacoesTrocaFinalizadora(pass::PassContext& ctx, const CupomOriginal& original);

// Deletes, in the caller's transaction, what the exchange writes again: the original's sale
// treasury movements, sale coupon-tender records and open sale receivables (its share of daily
// sums by its marks). False when a sale receivable or a daily-sum share of it stays (settled,
// closed, in a bordereau...): the exchange must then be refused, not written on top.
bool deletaFinanceiroAnteriorTroca(pass::PassContext& ctx, const CupomOriginal& original);

// The coupon-tender records of the list (CliCupomFinalizadoraTroca), in the caller's
// transaction; throws TrocaNaoProcessada on a failing row.
void processaCupomFinalizadoraTroca(pass::PassContext& ctx, pass::FinancialPostingContext& fin,
                                    sql::RecordSet& linhas);

// The receivables and treasury movements of the list (CliSelFincTroca), in the caller's
// transaction; throws TrocaNaoProcessada on a failing row. Warnings that do not undo the
// exchange go to `avisos`, for the caller to record once the transaction is over.
void ProcessaFinTroca(pass::PassContext& ctx, pass::FinancialPostingContext& fin, sql::RecordSet& linhas,
                      QList<log::Occurrence>& avisos);

// Fills the customer columns of the list (CODCLI_NORTICA, NOME, NUMCGC) before anything is
// written: the customer typed at the register, or the cash customer for "0".
void PreparaFinTroca(pass::PassContext& ctx, sql::RecordSet& linhas);

// The observation text of every record an exchange writes.
QString ObservacaoTroca(int cupom, int pdv);

}  // namespace pulso::posting
