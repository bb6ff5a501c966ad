/*
 * A checkable button that draws itself: a rounded track, then a round thumb on the left and red
 * when off, on the right and green when on, both lightened when disabled.
 */
#include "ui/toggle_switch.h"

#include <QPainter>

namespace pulso::ui {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const { return {50, 22}; }

QColor ToggleSwitch::thumbColor() const {
  return isChecked() ? QColor(0x2e, 0xa0, 0x43) : QColor(0xd0, 0x2b, 0x2b);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
  p.setPen(QPen(QColor(0x70, 0x80, 0x90), 1));
  p.setBrush(isEnabled() ? QColor(0xf4, 0xf6, 0xf8) : QColor(0xdd, 0xdd, 0xdd));
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // The thumb diameter is the height minus 4 and it sits 2 pixels from the edge: at the 50x22
  // hint, d is 18 and a checked thumb starts at x 30.
  const qreal d = height() - 4;
  const qreal x = isChecked() ? width() - d - 2 : 2;
  QColor thumb = thumbColor();
  if (!isEnabled()) thumb = thumb.lighter(150);
  p.setPen(Qt::NoPen);
  p.setBrush(thumb);
  p.drawEllipse(QRectF(x, 2, d, d));
}

}  // namespace pulso::ui
