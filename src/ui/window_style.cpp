/*
 * Gives the whole application its look before any window exists. It switches to the Fusion style
 * when Qt can create it, and sets a palette with white backgrounds, slate-grey highlights and
 * buttons, pale-yellow tooltips and grey text for disabled controls. It then sets the application
 * font to Tahoma at 8 points, with a sans-serif hint so another face is chosen where Tahoma is
 * missing.
 */
#include "ui/window_style.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace pulso::ui {

void applyWindowStyle(QApplication& app) {
  // Only applied when the style factory returns a style; otherwise the platform style stays.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  const QColor slate(0x70, 0x80, 0x90);       // SlateGray
  const QColor lightSlate(0xe3, 0xe7, 0xeb);  // controls
  QPalette p;
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, QColor(0x20, 0x26, 0x2c));
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(0xf2, 0xf4, 0xf6));
  p.setColor(QPalette::Text, QColor(0x20, 0x26, 0x2c));
  p.setColor(QPalette::Button, lightSlate);
  p.setColor(QPalette::ButtonText, QColor(0x20, 0x26, 0x2c));
  p.setColor(QPalette::Highlight, slate);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
  p.setColor(QPalette::ToolTipText, Qt::black);
  p.setColor(QPalette::Mid, slate);
  // Disabled text, button text and window text share one grey so disabled controls fade evenly.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9a, 0xa3, 0xab));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa3, 0xab));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa3, 0xab));
  app.setPalette(p);
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  font.setStyleHint(QFont::SansSerif);
  app.setFont(font);
}

}  // namespace pulso::ui
