#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace pulso::log {

// One column of the occurrence grid (dbgLog).
struct LogColumn {
  QString title;
  QString field;
  int width;
};
// "Tipo Log", "Data Log", "Loja", "Data Cupom", "PDV", "Cupom Fiscal", "Título",
// "Ocorrência", "Observação", "SQL", in this order.
const QList<LogColumn>& occurrenceGridColumns();

// What the operator chose on the log tab.
struct LogFilter {
  QDate day;                                            // cpDataLog
  int kind = 0;                                         // rgTipoLog: 0 "Todos", 1..4 = NUM_TIPO
  QString column = QStringLiteral("NUM_CUPOM_FISCAL");  // field the text applies to
  QString text;                                         // edtFiltroLog

  bool operator==(const LogFilter&) const = default;
};

}  // namespace pulso::log
