#pragma once

#include <QDateTime>
#include <QString>

#include "pass/financial_posting_context.h"

namespace pulso::db {
class ErpDataModule;
}
namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// Small readings shared by the treasury, the account receipts and the coupon-tender records.

// The tender key of a POS tender code: the code in decimal, at least two characters ("01").
QString ChaveFinalizadora(qint64 codigo);

// An amount as the occurrence texts show it ("#,###,##0.00" with the regional separators).
QString FormataValor(double valor);

// The register's HHMM as a time on the empty date (how the ERP's TIME columns are bound):
// 930 is 09:30:00. Throws std::invalid_argument for a time that does not exist (2575).
QDateTime HoraMovimento(qint64 horaMov);

// A text the routine must read as a whole number (blanks around it allowed); throws
// std::invalid_argument, worded like the ERP's own conversion error, when it is not one.
qint64 NumeroOuFalha(const QString& texto);

// QryBuscaTipoPDV: the ERP movement type bound to a POS function (COD_TIPO_PDV), 0 when none.
int TipoMovimentoPdv(db::ErpDataModule& erp, int funcao);

// CliTipoMov (SQLQryTipoMov): the TAB_TIPO_MOV row of a movement type.
struct TipoMovimento {
  bool existe = false;
  int codTipo = 0;
  QString statusTipo;
};
TipoMovimento AbreTipoMov(db::ErpDataModule& erp, int codTipo);

// Names the running step for the occurrences: the posting context's label and the pass's,
// which names the step when a failure escapes to the pass.
void DefineEtapa(pass::PassContext& ctx, pass::FinancialPostingContext& fin, const QString& etapa);

// QryBuscaBanco: whether TAB_BANCO has the bank.
bool BancoCadastrado(db::ErpDataModule& erp, qint64 banco);

}  // namespace pulso::posting
