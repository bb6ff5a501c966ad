#pragma once

#include <QString>
#include <QVariant>

#include "pass/financial_posting_context.h"

namespace pulso::sql {
class Query;
class RecordSet;
}  // namespace pulso::sql

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// How the current coupon was paid, one TAB_CUPOM_FINALIZADORA row per POS tender line, with
// the coupon's change folded into its lines as the POS queries fold it. The fiscal lines
// (CliCupomFinalizadoras) write their sales; the non-fiscal lines (CliCupomFinalizadorasNF)
// their sales, exchanges and receipts. Each sets tenderKey/tenderKind of `fin` for every line
// it takes up. The first failing line ends the routine; a coupon whose records are already
// there stops quietly at its first line.
void ProcessaCupomFinalizadora(pass::PassContext& ctx, pass::FinancialPostingContext& fin);
void ProcessaCupomFinalizadoraNF(pass::PassContext& ctx, pass::FinancialPostingContext& fin);

// What differs between the records of a fiscal line, a non-fiscal line and an exchange.
struct RegistroCupomFin {
  QVariant numCupomFiscal;
  qint64 codCliente = 0;
  QString cpfCnpj;
  int codTipo = 0;
  int vendedor = 0;
  QString cpfNfx;
  bool naoFiscal = false;
};
// Binds the 25 values of a record of `linha` to QryInsereCupomFin; `tipoTroco` is the kind of
// the tender the change was given in (7 keeps the change in the treasury).
void BindRegistroCupomFin(pass::PassContext& ctx, sql::Query& qry, const sql::RecordSet& linha, int tipoFin,
                          int tipoTroco, const RegistroCupomFin& registro);
// The salesperson of the cursor's coupon, and the fiscal customer code and document of what the
// register typed as the buyer.
int VendedorDoCupom(pass::PassContext& ctx);
qint64 CodClienteFiscal(const QString& codCliente);
QString CpfCnpjFiscal(const QString& codCliente);

}  // namespace pulso::posting
