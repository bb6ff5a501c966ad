#pragma once

#include <QString>
#include <chrono>

namespace pulso::pass {

// What the financial steps of one coupon share while its tender lines are posted. One object
// for the service's whole run, owned by the pass context and handed down the calls; overwritten
// per tender line, and only `treasurySource` is reset (to -1) when a pass starts.
struct FinancialPostingContext {
  QString tenderKey;      // the tender key of the line being posted ("01", "05", "123")
  int tenderKind = 0;     // TAB_ENTIDADE.NUM_TIPO of the key's entity (0 also when none)
  int entityCode = 0;     // COD_ENTIDADE of the line's entity, 0 when none
  QString entityName;     // DES_ENTIDADE
  QString syntheticFlag;  // FLG_SINTETICO: "S" posts the daily sum instead of one receivable
  // Who asks for the treasury movement: 1 the sale's tender lines, 0 the non-fiscal lines,
  // -1 at the start of each pass.
  int treasurySource = -1;
  QString stepLabel;  // the running step, written into occurrence texts

  // The register, store and day whose checked treasury was last warned about, so the warning
  // is written once per register and day for the whole run, however many tenders meet it.
  QString warnedTreasuryKey;

  // A card receivable refused for a key conflict while the coupon has no financial record yet
  // is inserted again: at most this many more times, after this pause each time.
  int cardInsertRetries = 5;
  std::chrono::milliseconds cardInsertPause{200};

  // The ERP database has the table of the daily sums' per-coupon marks (checked, or created,
  // once per run).
  bool dailyMarksReady = false;
};

}  // namespace pulso::pass
