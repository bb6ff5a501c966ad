#pragma once

#include <QAbstractButton>
#include <QColor>

namespace pulso::ui {

// A two-state switch drawn as a track with a round thumb: red when off, green when on.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QColor thumbColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pulso::ui
