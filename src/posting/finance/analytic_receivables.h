#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

#include "pass/financial_posting_context.h"

namespace pulso::db {
class ErpDataModule;
}
namespace pulso::sql {
class RecordSet;
}
namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// One receivable per sale tender (TAB_FLUXO) for the current line of CliSelFinc and the
// entity in CliEntidade: per instalment for cards, against the store for cards and against
// the buyer otherwise. A day whose treasury the ERP already checked gets no receivable; its
// coupon is marked read. Failures are recorded, never passed on.
void ProcessaFinAnalitico(pass::PassContext& ctx, pass::FinancialPostingContext& fin);

// COD_CONVENIO of a customer, 0 when none or on failure (recorded).
int RetornaCodConv(pass::PassContext& ctx, int CodCli);

// Whether TAB_CUPOM_PDV already holds the financial record of a coupon's tender sequence.
// A failing lookup is recorded and answers true, so nothing is written twice on a guess.
bool verificaExistenciaFinanceiro(pass::PassContext& ctx, const QDateTime& pData, int pLoja, int pPdv,
                                  int pCupom, int pSeqFin);

// The warning for a register and day whose treasury is checked, written once per register,
// store and day for the run (fin.warnedTreasuryKey), and the coupon marked read.
void AvisaTesourariaConferida(pass::PassContext& ctx, pass::FinancialPostingContext& fin, int loja, int pdv,
                              const QDateTime& dataProc);

// Pieces of a receivable shared with the other financial steps.
namespace receivable {

// Whether the ERP counts the register's treasury of that day as checked (TIPO_STATUS >= 1).
bool tesourariaConferida(db::ErpDataModule& erp, int loja, int pdv, const QDate& data);

// COD_TIPO of the movement a POS function stands for: functions mapped to the sale
// (1111-1114, 1506, 1509, directly or through TAB_TIPO_MOV.COD_TIPO_PDV) give the sale's
// type; any other function its own type; 0 when TAB_TIPO_MOV lacks it.
int tipoMovimentoDaFuncao(db::ErpDataModule& erp, int funcao);

// Instalment `parcela` (1 to `parcelas`) of `total`: two decimals, the last one taking what
// rounding left, so that the instalments add up to the total. One instalment is the total.
double parcelaDe(double total, int parcelas, int parcela);

// A DATADEP that names a day (not null, not the empty date).
bool temData(const QVariant& valor);

// The payment condition of a receivable: the customer's own for this entity when it has one,
// else the entity's (with its base day).
struct Condicao {
  int numero = 0;
  int codigo = 0;
  int diaBase = 0;
  bool doCliente = false;
};
Condicao condicaoDoCliente(pass::PassContext& ctx, int codCliente, const sql::RecordSet& entidade,
                           int codEntidade);

// The cheque data of a receivable, by what the register recorded: a TEF bank without a
// CMC-7 line (A), a CMC-7 line (B), or a typed bank (C). With none of them the cheque is still
// written, of an unknown bank (999) under the register's cheque number. `parcela` is the
// instalment suffix ("/2") or empty. Pure but for `bancoCadastrado`, which answers whether
// TAB_BANCO has a bank. Throws std::invalid_argument when the bank must be read from text
// without digits.
struct DadosCheque {
  char caminho = 0;     // 'A', 'B', 'C', or 0 when none applies
  QString documento;    // NUM_DOCTO
  QVariant banco;       // COD_BANCO
  QVariant codBarra;    // COD_BARRA
  QVariant tipoAceite;  // TIPO_ACEITE
  QString flgAceite;    // FLG_ACEITE
};
struct ChequePdv {
  QString cmc7;       // NUM_CMC7
  QString bancoTef;   // NUM_BANCO_TEF
  QString chequeTef;  // NUM_CHEQUE_TEF
  QString cheque;     // NUM_CHEQUE
  int banco = 0;      // NUM_BANCO
};
DadosCheque regrasCheque(const ChequePdv& c, const QString& parcela,
                         const std::function<bool(qint64)>& bancoCadastrado);

}  // namespace receivable

}  // namespace pulso::posting
