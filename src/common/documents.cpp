/*
 * Checks Brazilian CNPJ and CPF numbers against their two modulus-11 check digits, and formats a
 * CPF with its mask. Both validators go through checkDigit twice: first over the base digits, then
 * over the base with the first check digit appended.
 */
#include "common/documents.h"

#include <QVector>

#include "common/text.h"

namespace pulso::common {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Modulus-11 check digit of `digits`, weights 2, 3, ... from the right, restarting after
// `maxWeight` (9 for CNPJ; CPF's weights never get past 11). A remainder below 2 gives 0.
int checkDigit(const QVector<int>& digits, int maxWeight) {
  int sum = 0;
  int weight = 2;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    sum += digits[i] * weight;
    weight = weight == maxWeight ? 2 : weight + 1;
  }
  // For example, a sum of 100 leaves remainder 1 and gives 0, while a sum of 103 leaves 4 and
  // gives 7.
  const int remainder = sum % 11;
  return remainder < 2 ? 0 : 11 - remainder;
}

}  // namespace

bool ValidaCNPJ(const QString& cnpj) {
  QVector<int> digits;
  for (QChar c : cnpj) {
    if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.')) continue;
    if (!isDigit(c)) return false;
    digits.append(c.digitValue());
  }
  if (digits.size() < 3) return false;
  // The last digit is taken first, so given1 is the next-to-last digit. What remains is the base
  // that the check digits are computed from.
  const int given2 = digits.takeLast();
  const int given1 = digits.takeLast();
  const int first = checkDigit(digits, 9);
  if (first != given1) return false;
  digits.append(first);
  return checkDigit(digits, 9) == given2;
}

bool ValidaCPF(const QString& cpf) {
  if (cpf.size() != 11) return false;
  QVector<int> digits;
  for (QChar c : cpf) {
    if (!isDigit(c)) return false;
    digits.append(c.digitValue());
  }
  // With nine base digits the weights run from 2 to 10, and with ten they reach 11, so the limit
  // of 11 never restarts them.
  QVector<int> base = digits.mid(0, 9);
  const int first = checkDigit(base, 11);
  base.append(first);
  const int second = checkDigit(base, 11);
  return digits[9] == first && digits[10] == second;
}

QString MascaraCPF(const QString& cpf) {
  const QString trimmed = TiraBrancos(cpf);
  // The length test counts the untrimmed text, blanks included.
  if (trimmed.isEmpty() || cpf.size() <= 7) return QString();
  const QString padded = PreencheBrancos(trimmed, 11);
  return padded.mid(0, 3) + QLatin1Char('.') + padded.mid(3, 3) + QLatin1Char('.') + padded.mid(6, 3) +
         QLatin1Char('-') + padded.mid(9, 2);
}

}  // namespace pulso::common
