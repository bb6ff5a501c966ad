#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "sql/database_kind.h"

namespace pulso::posting {

// The columns of a summary map row (TAB_MR) in the order of the insert, NUM_CRO first and
// VAL_IMPOSTO last; each parameter is named as its column.
QStringList ColunasMapa();
// SQLIBInsMR (ERP): "INSERT INTO TAB_MR", the columns, "VALUES" and the parameters.
QStringList TextoInsertMR();
// Whether the map of a store, day and register is already in the ERP (QryExisteMR).
QStringList TextoExisteMR();

// ZQryMR (POS): the unread daily closings of ZAN_M05 (TB 1) and ZAN_M051 (TB 2). Parameter LV.
QStringList TextoZQryMR(sql::DbKind posKind);
// ZQryMRTrib (POS): the ten rate and base slots of a closing from ZAN_M06 and ZAN_M061, as
// ALIQUOTA_0..9 and VAL_BC_0..9. Parameters pdv, dataproc, codloja.
QStringList TextoZQryMRTrib(sql::DbKind posKind);
// The slot pairs of ZAN_M06 in slot order (rate column, base column).
const QList<QPair<QString, QString>>& ParesSlotsM06();

// ZQryUpdFrtRtgMR / ZQryUpdFrtRtgMR_ZAN_M051 (POS): the closing row read.
QStringList TextoZQryUpdFrtRtgMR(int tb);
// ZQryQuantNlido (POS): the unread coupons of a register and day.
QStringList TextoZQryQuantNlido();
// ZQryTodosMR (POS): whether a register has SAT/NFC-e documents that day.
QStringList TextoZQryTodosMR();

// ERP statements of the map step.
QStringList TextoBuscaCodBCMR();
QStringList TextoQryPdvTruncaArredonda();
QStringList TextoQryImpostoItens();

}  // namespace pulso::posting
