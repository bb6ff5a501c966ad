#pragma once

#include <QString>

#include "common/operator_ui.h"

namespace pulso::common {

// Modal boxes for the operator; they return once the operator has answered (at once where no
// one is watching, as in the headless runner).
void Mensagem(OperatorUi& ui, const QString& caption, const QString& text, OperatorUi::Icon icon);
// Warning box titled "Alerta".
void Alerta(OperatorUi& ui, const QString& text);
// Information box titled "Informação".
void Informacao(OperatorUi& ui, const QString& text);

}  // namespace pulso::common
