/*
 * Thin wrappers that show an operator message box through the given OperatorUi, with a fixed
 * caption and icon for warnings and information.
 */
#include "common/message_boxes.h"

namespace pulso::common {

void Mensagem(OperatorUi& ui, const QString& caption, const QString& text, OperatorUi::Icon icon) {
  ui.messageBox(caption, text, icon);
}

void Alerta(OperatorUi& ui, const QString& text) {
  Mensagem(ui, QStringLiteral("Alerta"), text, OperatorUi::Icon::Warning);
}

void Informacao(OperatorUi& ui, const QString& text) {
  Mensagem(ui, QStringLiteral("Informação"), text, OperatorUi::Icon::Information);
}

}  // namespace pulso::common
