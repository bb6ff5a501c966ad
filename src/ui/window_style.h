#pragma once

class QApplication;

namespace pulso::ui {

// The look of the window: Qt's Fusion style with a slate-grey palette (the stores' build
// used the "Windows10 SlateGray" visual style, which exists only on Windows), white
// backgrounds and Tahoma 8 where the font exists (the nearest sans-serif otherwise).
void applyWindowStyle(QApplication& app);

}  // namespace pulso::ui
