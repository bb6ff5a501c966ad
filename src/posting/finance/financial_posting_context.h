#pragma once

#include <QString>

namespace pulso::posting {

// What the financial steps of one coupon share while its tender lines are posted. One object
// per pass, owned by the pass and handed down the calls; overwritten per tender line, and only
// `treasurySource` is reset (to -1) when a pass starts.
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
};

}  // namespace pulso::posting
