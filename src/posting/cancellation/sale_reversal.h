#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

#include "sql/database_kind.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The ERP kinds the statement texts differ by (erpDbKind: 0 and 1 Firebird/InterBase).
inline bool erpIsSqlServer(sql::DbKind erpDbKind) { return erpDbKind == sql::DbKind::SqlServer; }
inline bool erpIsOracle(sql::DbKind erpDbKind) { return erpDbKind == sql::DbKind::Oracle; }

// Literals written into the reversal procedure calls, quoted, built from the date alone.
// Oracle form | the other kinds, for 5 March 2018:
QString LiteralDataCancTotalCoo(const QDate& data, sql::DbKind erpDbKind);  // '05/03/2018' | '3-5-2018'
QString LiteralDataCancTotal(const QDate& data, sql::DbKind erpDbKind);     // '5/03/2018'  | '3-5-2018'
// Also the literal of STP_DELETA_FINANCEIRO.
QString LiteralDataCancTemp(const QDate& data, sql::DbKind erpDbKind);  // '5/3/2018'   | '3-5-2018'
QString LiteralDataCancela(const QDate& data, sql::DbKind erpDbKind);   // '5-3-2018'   | '3-5-2018'
QString LiteralPeriodo(const QDate& data);                              // '032018'

// Statement lines as built, before the dialect adapter (which the caller applies).
QStringList TextoEstornoEstoqueCoo(const QDate& data, int loja, int pdv, int cupom, sql::DbKind erpDbKind);
QStringList TextoCancTotal(const QDate& data, int loja, int pdv, sql::DbKind erpDbKind);
QStringList TextoCancTemp(const QDate& data, int loja, int pdv, sql::DbKind erpDbKind);
QStringList TextoCancela(const QDate& data, int loja, int pdv, sql::DbKind erpDbKind);
QStringList TextoDeletaFinanceiro(const QDate& data, int loja, int pdv, sql::DbKind erpDbKind);

// Takes one posted coupon back out of the ERP: its stock effect, item rows and register row
// (one transaction), and, when asked, its financial records (another). Failures are recorded,
// never passed on; the result tells whether the coupon came out (its financial part aside).
bool cancelamentoVendaCOO(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPDV, int pCupom,
                          bool pDeletaFinanceiro);

// Removes a coupon's financial records unless the register's treasury of the day is checked:
// its share of the daily synthetic sums by its marks, and its own rows, in one transaction.
void cancelamentoFinanceiroCOO(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPDV, int pCupom);

// The deletions of cancelamentoFinanceiroCOO, daily-sum marks included, in the caller's ERP
// transaction, without the treasury test (the caller makes it). Throws on failure.
void retiraFinanceiroDoCupom(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPDV, int pCupom);

// Whether the treasury of the register and day is checked; true on failure (recorded).
bool verificaTesourariaConferida(pass::PassContext& ctx, int pLoja, int pPdv, const QDate& pData);

// What the period reprocessing gives the day reversal besides the day itself.
struct DayReversalInputs {
  QDate dtaVendaLog;                            // DTA_VENDA of the open sale log (CliLogVenda)
  bool Flg_DeletaFinanc = false;                // "Deleta Financeiro?"
  std::function<void(const QString&)> logLine;  // a line of the reprocessing log memo
};

// Reverses a whole day of a store through the ERP's procedures, for one register or, with
// PDV "0", all of them. pError becomes true on entry and stays true. Warnings and failures go
// to the reprocessing log, not to the occurrences. The register goes into the statements as
// a number: a PDV text that is not a whole number is refused before anything is sent. The
// result tells whether the day came out (false after a failure, which rolled everything back).
bool CancelamentoVenda(pass::PassContext& ctx, const QString& PDV, bool& pError, const QDate& pData,
                       int pCodLoja, const DayReversalInputs& inputs);

}  // namespace pulso::posting
