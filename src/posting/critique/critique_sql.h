#pragma once

#include <QString>

#include "sql/database_kind.h"

namespace pulso::posting {

// The statements of the daily critique, per ERP kind where they differ.

// CdsLojaCritica: the stores analysed.
QString sqlLojaCritica();
// The once-per-day marker rows of a date, store and log kind.
QString sqlMarcaAnaliseCriticas();
// The last day with sales of the 30 before :DTA_ATUAL.
QString sqlUltimoDiaVenda();
// The store's and day's rows of the work table. Only those: another instance analysing
// another store at the same moment keeps its rows.
QString sqlLimpaConfCaixa();
// The procedure that fills the work table, before the rewriting for the ERP kind.
QString sqlRelTesVda();
// The register differences of a store and day.
QString sqlResumoVendas(sql::DbKind erpDbKind);

}  // namespace pulso::posting
