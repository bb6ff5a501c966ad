/*
 * Checks that the message box helpers each put exactly one box on the operator interface, with the
 * expected title, text and icon. Each case wraps its call in a lambda so a fresh
 * RecordingOperatorUi can be handed to it and its recorded boxes inspected afterwards.
 */
#include "common/message_boxes.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/recording_operator_ui.h"

namespace pulso::common {
namespace {

TEST(MessageBoxesTest, TitlesAndIcons) {
  const QString text = QStringLiteral("Pulso já está em execução, Verifique no gerenciador de tarefas!");
  struct Case {
    std::function<void(OperatorUi&)> show;
    QString title;
    OperatorUi::Icon icon;
  } cases[] = {
      {[&](OperatorUi& ui) { Alerta(ui, text); }, QStringLiteral("Alerta"), OperatorUi::Icon::Warning},
      {[&](OperatorUi& ui) { Informacao(ui, text); }, QStringLiteral("Informação"),
       OperatorUi::Icon::Information},
      {[&](OperatorUi& ui) { Mensagem(ui, QStringLiteral("Erro"), text, OperatorUi::Icon::Error); },
       QStringLiteral("Erro"), OperatorUi::Icon::Error},
      {[&](OperatorUi& ui) { Mensagem(ui, QString(), text, OperatorUi::Icon::None); }, QString(),
       OperatorUi::Icon::None},
  };
  // A new recorder per case keeps boxes from earlier cases out of the count of one.
  for (const auto& c : cases) {
    test::RecordingOperatorUi ui;
    c.show(ui);
    // ASSERT ends the test before boxes[0] is indexed if nothing was recorded. The last case
    // checks that an empty title and Icon::None pass through Mensagem unchanged.
    ASSERT_EQ(ui.boxes.size(), 1) << c.title.toStdString();
    EXPECT_EQ(ui.boxes[0].title, c.title);
    EXPECT_EQ(ui.boxes[0].text, text);
    EXPECT_EQ(ui.boxes[0].icon, c.icon) << c.title.toStdString();
  }
}

}  // namespace
}  // namespace pulso::common
