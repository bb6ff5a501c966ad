#include "common/documents.h"

#include <gtest/gtest.h>

namespace pulso::common {
namespace {

TEST(DocumentsTest, ValidaCNPJ) {
  struct Case {
    const char* cnpj;
    bool valid;
  } cases[] = {
      {"11222333000181", true},
      {"11.222.333/0001-81", true},
      {"11444777000161", true},
      {"04252011000110", true},  // both check digits 0/1 from small remainders
      {"4252011000110", true},   // a number stored without its leading zero
      {"11222333000182", false},
      {"11222333000191", false},
      {"11.222.333/0001-18", false},
      {"11 222 333 0001 81", false},  // blanks are not skipped
      {"1122233300018A", false},
      {"", false},
      {"./-", false},
      {"12", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidaCNPJ(QString::fromLatin1(c.cnpj)), c.valid) << c.cnpj;
}

TEST(DocumentsTest, ValidaCPF) {
  struct Case {
    const char* cpf;
    bool valid;
  } cases[] = {
      {"52998224725", true},
      {"11144477735", true},
      {"12345678909", true},
      {"12345679700", true},  // both check digits 0 from remainders below 2
      {"52998224724", false},
      {"52998224715", false},
      {"529.982.247-25", false},  // masked: not digits only
      {"5299822472", false},
      {"529982247250", false},
      {"5299822472A", false},
      {" 2998224725", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidaCPF(QString::fromLatin1(c.cpf)), c.valid) << c.cpf;
}

TEST(DocumentsTest, MascaraCPF) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"52998224725", "529.982.247-25"},
      {"  52998224725 ", "529.982.247-25"},
      {"998224725", "  9.982.247-25"},  // padded with blanks, blanks kept
      {"12345678", "   .123.456-78"},
      {"1234567", ""},                 // not longer than 7
      {"   1234", ""},                 // 7 characters with the blanks
      {"    1234", "   .   . 12-34"},  // longer than 7 before trimming
      {"          ", ""},              // blank
      {"", ""},
      {"12345678000195", "123.456.780-00"},  // a CNPJ keeps its first 11 characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MascaraCPF(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected))
        << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace pulso::common
