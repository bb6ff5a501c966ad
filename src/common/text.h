#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace pulso::common {

// Removes blanks (the space character only, not tabs or line breaks) at both ends.
QString TiraBrancos(const QString& text);

// Prepends `fill` until the text is at least `width` long; a longer text is returned as is.
QString PreencheEsquerda(const QString& text, QChar fill, int width);
QString PreencheBrancos(const QString& text, int width);
// Trims blanks first, then pads with "0" on the left; never cuts.
QString PreencheZeros(const QString& text, int width);
// The integer in decimal, then PreencheZeros. A negative number keeps its sign in front of the
// zeros ("0-5" for -5 with width 3), as the stored keys built from it always were.
QString ZerosInteiro(qint64 value, int width);

// The first n characters (all of them when the text is shorter; none for n <= 0).
QString EsquerdaTexto(const QString& text, int n);
// The last n characters, or the whole text when it is not longer than n.
QString DireitaTexto(const QString& text, int n);
// Only the characters "0" to "9".
QString SomenteNumeros(const QString& text);
// Splits at each separator. Empty pieces between separators are kept; a trailing empty piece
// (text ending with the separator, or an empty text) is not returned.
QStringList SeparaTexto(const QString& text, QChar separator);

}  // namespace pulso::common
