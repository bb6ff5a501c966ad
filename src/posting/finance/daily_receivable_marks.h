#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "sql/database_kind.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// What each coupon put into a daily synthetic receivable (the TAB_FLUXO row of a store, entity
// and sale date against the store). The ERP cannot tell which
// coupons are in such a sum, so the service keeps its own marks, one per coupon tender line,
// in TAB_FLUXO_SINTETICO_CUPOM: written in the same transaction as the addition, so a line is
// in the sum exactly when its mark exists. A marked line adds nothing again; taking a coupon
// back subtracts its marked amounts and removes its marks, and the daily row goes only when
// nothing and nobody is left in it.
//
// Whatever removes a coupon's financial part (the take-back, cancellations, exchanges,
// reprocessing) calls RetiraCupomDoSintetico in its own transaction and adds ForaDoSintetico()
// to every deletion of TAB_FLUXO by coupon key: a daily row carries the number of the coupon
// that opened it, and must never be deleted as that coupon's own receivable.

inline constexpr const char* kTabelaMarcasSintetico = "TAB_FLUXO_SINTETICO_CUPOM";

// One coupon tender line in a daily sum.
struct MarcaSintetico {
  int loja = 0;
  QDate data;  // sale date = DTA_EMISSAO of the daily row
  int pdv = 0;
  int cupom = 0;
  int sequencia = 0;  // the POS tender sequence (SEQUENCIAL)
  int entidade = 0;
  int parceiro = 0;  // COD_PARCEIRO of the daily row
  double valor = 0.0;
};

// The catalog query that counts the table (column QTD), and the statement that creates it, by
// ERP kind.
QString TextoExisteMarcasSintetico(sql::DbKind erpDbKind);
QString TextoCriaMarcasSintetico(sql::DbKind erpDbKind);

// Makes sure the ERP database has the table, creating it when it is missing; once per run.
// Throws when it can be neither found nor created: nothing may then go into a daily sum.
void GaranteMarcasSintetico(pass::PassContext& ctx);

// Whether the line is in its daily sum already.
bool CupomNoSintetico(pass::PassContext& ctx, const MarcaSintetico& marca);
// Writes the mark, in the caller's transaction (the one that adds the amount).
void MarcaCupomNoSintetico(pass::PassContext& ctx, const MarcaSintetico& marca);

// Takes the coupon's marked amounts out of the daily rows and removes its marks, in the
// caller's transaction; a daily row left at zero with no mark is deleted. A daily row the ERP
// has closed (settled, in a bordereau, checked, invoiced) keeps the coupon's money and its
// mark, so posting the coupon again adds nothing. Throws on failure (the caller rolls back).
void RetiraCupomDoSintetico(pass::PassContext& ctx, const QDate& data, int loja, int pdv, int cupom);
// The same for every coupon of a register's day (pdv 0: every register) whose treasury is not
// checked: what a day reversal that deletes the financial records does first.
void RetiraDiaDoSintetico(pass::PassContext& ctx, const QDate& data, int loja, int pdv);

// The condition a deletion of TAB_FLUXO rows by coupon key adds (" AND NOT (...)", columns
// qualified by TAB_FLUXO): daily rows with marks are not any coupon's own rows.
QString ForaDoSintetico();

}  // namespace pulso::posting
