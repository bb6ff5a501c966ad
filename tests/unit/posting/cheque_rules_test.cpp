// What a cheque receivable carries, by what the register recorded of the cheque: a TEF bank
// without a CMC-7 line, a CMC-7 line, a typed bank, or nothing that names the bank.
#include <gtest/gtest.h>

#include <QSet>
#include <stdexcept>

#include "posting/finance/analytic_receivables.h"

namespace pulso::posting {
namespace {

using receivable::ChequePdv;
using receivable::DadosCheque;
using receivable::regrasCheque;

// TAB_BANCO of these cases.
const QSet<qint64> kBancos{1, 237, 341, 409};

// Runs the rules with the test's bank lookup, which answers true only for the codes in kBancos.
// Any other bank code read from the cheque becomes 999 in the expected results. An empty parcela
// adds no instalment suffix to the document.
DadosCheque aplica(const ChequePdv& c, const QString& parcela = QString()) {
  return regrasCheque(c, parcela, [](qint64 banco) { return kBancos.contains(banco); });
}

// <237 0001 0> <018 001234 5> <675000123456 :> : bank 237, cheque number 001234.
const QString kCmc7 = QStringLiteral("<23700010<0180012345>675000123456:");
// This is the CMC-7 line with every non-digit dropped. Path B stores it as the code line.
const QString kDigitosCmc7 = QStringLiteral("237000100180012345675000123456");

// Each case holds one input cheque, the instalment suffix and the expected results. caminho 0
// marks the case where no path applies. Across the cases, flgAceite is "S" exactly when the CMC-7
// field is non-empty, even "0" or blanks, and "N" when it is empty.
struct Caso {
  const char* nome;
  ChequePdv cheque;
  QString parcela;
  char caminho;
  QString documento;
  int banco;
  QString codBarra;
  QString flgAceite;
};

TEST(ChequeRules, DocumentBankAndCodeLineByPath) {
  // Precedence among the cases runs as follows. A CMC-7 line other than "0" or blanks takes path B
  // even beside a TEF bank and a typed bank. Otherwise a non-blank TEF bank takes A, and otherwise
  // a non-zero typed bank takes C. The register's cheque number is used on A, C and none, with its
  // non-digits removed, for example "12-34" gives "1234". Path B ignores it.
  const QList<Caso> casos{
      // A: the TEF bank, no CMC-7 line.
      {"A, TEF cheque number when the register kept none of its own",
       {QString(), QStringLiteral("341"), QStringLiteral("00-123"), QString(), 0},
       QString(),
       'A',
       QStringLiteral("00123"),
       341,
       QString(),
       QStringLiteral("N")},
      {"A, a cheque number of zero counts as none",
       {QString(), QStringLiteral("341"), QStringLiteral("777"), QStringLiteral("0"), 0},
       QString(),
       'A',
       QStringLiteral("777"),
       341,
       QString(),
       QStringLiteral("N")},
      {"A, the register's own cheque number wins",
       {QString(), QStringLiteral("341"), QStringLiteral("777"), QStringLiteral("55-5"), 0},
       QString(),
       'A',
       QStringLiteral("555"),
       341,
       QString(),
       QStringLiteral("N")},
      {"A, a TEF cheque number of zero is not used",
       {QString(), QStringLiteral("341"), QStringLiteral("0"), QString(), 0},
       QString(),
       'A',
       QString(),
       341,
       QString(),
       QStringLiteral("N")},
      {"A, CMC-7 line 0 and an instalment",
       {QStringLiteral("0"), QStringLiteral("341"), QStringLiteral("123"), QString(), 0},
       QStringLiteral("/2"),
       'A',
       QStringLiteral("123/2"),
       341,
       QStringLiteral("0"),
       QStringLiteral("S")},
      {"A, the bank is the first three digits of the TEF bank",
       {QString(), QStringLiteral("BB-00123"), QStringLiteral("9"), QString(), 0},
       QString(),
       'A',
       QStringLiteral("9"),
       1,
       QString(),
       QStringLiteral("N")},
      {"A, a TEF bank the ERP lacks is 999",
       {QString(), QStringLiteral("104"), QStringLiteral("9"), QString(), 7},
       QString(),
       'A',
       QStringLiteral("9"),
       999,
       QString(),
       QStringLiteral("N")},
      // B: the CMC-7 line.
      {"B, number and bank from the line",
       {kCmc7, QString(), QString(), QStringLiteral("999999"), 409},
       QString(),
       'B',
       QStringLiteral("001234"),
       237,
       kDigitosCmc7,
       QStringLiteral("S")},
      {"B, also beside a TEF bank",
       {kCmc7, QStringLiteral("341"), QStringLiteral("5"), QString(), 0},
       QStringLiteral("/3"),
       'B',
       QStringLiteral("001234/3"),
       237,
       kDigitosCmc7,
       QStringLiteral("S")},
      {"B, a bank the ERP lacks is 999",
       {QStringLiteral("10400010018001234"), QString(), QString(), QString(), 0},
       QString(),
       'B',
       QStringLiteral("001234"),
       999,
       QStringLiteral("10400010018001234"),
       QStringLiteral("S")},
      {"B, a short line has no number",
       {QStringLiteral("23700010"), QString(), QString(), QString(), 0},
       QString(),
       'B',
       QString(),
       237,
       QStringLiteral("23700010"),
       QStringLiteral("S")},
      // C: the typed bank, with the typed cheque number.
      {"C, typed bank and number",
       {QString(), QString(), QString(), QStringLiteral("123456"), 409},
       QString(),
       'C',
       QStringLiteral("123456"),
       409,
       QString(),
       QStringLiteral("N")},
      {"C, only the instalment",
       {QStringLiteral("  "), QStringLiteral(" "), QString(), QString(), 237},
       QStringLiteral("/2"),
       'C',
       QStringLiteral("/2"),
       237,
       QString(),
       QStringLiteral("S")},
      {"C, a typed bank the ERP lacks is 999",
       {QString(), QString(), QString(), QString(), 33},
       QString(),
       'C',
       QString(),
       999,
       QString(),
       QStringLiteral("N")},
      // Nothing names the bank: the register's cheque number, an unknown bank.
      {"none",
       {QString(), QString(), QString(), QStringLiteral("12-34"), 0},
       QStringLiteral("/2"),
       0,
       QStringLiteral("1234/2"),
       999,
       QString(),
       QStringLiteral("N")},
  };
  // SCOPED_TRACE labels every failure with the case name, since all cases share one loop.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const DadosCheque d = aplica(c.cheque, c.parcela);
    // In "B, a bank the ERP lacks", the bank is the first three digits, 104. The number is the six
    // digits after the first eleven, "001234". The eight-digit line "23700010" has a bank but is
    // too short for a number, so its document is empty.
    EXPECT_EQ(d.caminho, c.caminho);
    EXPECT_EQ(d.documento, c.documento);
    EXPECT_EQ(d.banco.toLongLong(), c.banco);
    EXPECT_EQ(d.codBarra.toString(), c.codBarra);
    EXPECT_EQ(d.flgAceite, c.flgAceite);
    // tipoAceite is 4 on every path, including the case where nothing names the bank.
    EXPECT_EQ(d.tipoAceite.toInt(), 4);
  }
}

// A bank the rules must read from text that has no digits ends the receivable.
TEST(ChequeRules, BankTextWithoutDigitsFails) {
  // A TEF bank given only as letters has no digits to read a bank code from, so the rules throw
  // std::invalid_argument rather than falling back to 999.
  EXPECT_THROW(aplica({QString(), QStringLiteral("ITAU"), QStringLiteral("1"), QString(), 0}),
               std::invalid_argument);
  // A CMC-7 line made only of separators throws in the same way.
  EXPECT_THROW(aplica({QStringLiteral("<<>>:"), QString(), QString(), QString(), 0}), std::invalid_argument);
}

}  // namespace
}  // namespace pulso::posting
