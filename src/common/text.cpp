/*
 * Small text helpers for trimming, padding, cutting and splitting strings; all the padding
 * functions go through PreencheEsquerda.
 */
#include "common/text.h"

namespace pulso::common {

// Only space characters are removed at either end, unlike QString::trimmed, which also removes
// tabs and newlines.
QString TiraBrancos(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
  while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
  return text.mid(begin, end - begin);
}

QString PreencheEsquerda(const QString& text, QChar fill, int width) {
  // Text as wide as the width or wider is returned whole, never cut: 12345 padded to 3 stays
  // 12345.
  if (text.size() >= width) return text;
  return QString(width - text.size(), fill) + text;
}

QString PreencheBrancos(const QString& text, int width) {
  return PreencheEsquerda(text, QLatin1Char(' '), width);
}

QString PreencheZeros(const QString& text, int width) {
  // Spaces are stripped first, so " 42" at width 5 becomes 00042.
  return PreencheEsquerda(TiraBrancos(text), QLatin1Char('0'), width);
}

QString ZerosInteiro(qint64 value, int width) { return PreencheZeros(QString::number(value), width); }

QString EsquerdaTexto(const QString& text, int n) { return n <= 0 ? QString() : text.left(n); }

QString DireitaTexto(const QString& text, int n) {
  if (text.size() <= n) return text;
  return n <= 0 ? QString() : text.right(n);
}

QString SomenteNumeros(const QString& text) {
  QString digits;
  digits.reserve(text.size());
  for (QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  }
  return digits;
}

QStringList SeparaTexto(const QString& text, QChar separator) {
  QStringList pieces = text.split(separator, Qt::KeepEmptyParts);
  // Only one trailing empty piece is dropped: a;b; gives a and b, while a;; gives a and an empty
  // piece.
  if (!pieces.isEmpty() && pieces.constLast().isEmpty()) pieces.removeLast();
  return pieces;
}

}  // namespace pulso::common
