// Due dates of receivables from payment conditions, with the holidays given by the test.
#include "posting/finance/due_dates.h"

#include <gtest/gtest.h>

#include <QList>
#include <stdexcept>

namespace pulso::posting {
namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Holidays by day and month, as the ERP keeps them.
TesteFeriado feriados(QList<QDate> datas) {
  return [datas](const QDate& data) {
    for (const QDate& f : datas) {
      if (f.day() == data.day() && f.month() == data.month()) return true;
    }
    return false;
  };
}

struct Caso {
  int codigo;
  int numero;  // condition number
  int base;    // base day
  QDate venda;
  QDate vencimento;
  QList<QDate> feriados = {};
};

void confere(const QList<Caso>& casos) {
  for (const Caso& c : casos) {
    EXPECT_EQ(CalculaVencimento(c.numero, c.codigo, c.base, c.venda, feriados(c.feriados)), c.vencimento)
        << "code " << c.codigo << " N " << c.numero << " B " << c.base << " sale "
        << c.venda.toString(Qt::ISODate).toStdString();
  }
}

TEST(DueDates, LeapYearsAndWeekdays) {
  EXPECT_TRUE(ValidaAnoBisexto(2024));
  EXPECT_FALSE(ValidaAnoBisexto(2025));
  EXPECT_FALSE(ValidaAnoBisexto(1900));
  EXPECT_TRUE(ValidaAnoBisexto(2000));
  EXPECT_FALSE(ValidaAnoBisexto(2100));
  EXPECT_EQ(DiaDaSemana(d(2024, 3, 17)), 1);  // Sunday
  EXPECT_EQ(DiaDaSemana(d(2024, 3, 18)), 2);  // Monday
  EXPECT_EQ(DiaDaSemana(d(2024, 3, 16)), 7);  // Saturday
}

TEST(DueDates, DayCountRules) {
  confere({
      {1, 10, 0, d(2025, 3, 15), d(2025, 3, 15)},
      {2, 30, 0, d(2025, 3, 15), d(2025, 4, 14)},
      {3, 45, 0, d(2024, 12, 20), d(2025, 2, 3)},
      {2, 1, 0, d(2024, 2, 28), d(2024, 2, 29)},
      {2, 1, 0, d(2025, 2, 28), d(2025, 3, 1)},
      // Codes without a rule of their own add the condition number too.
      {0, 5, 3, d(2025, 3, 15), d(2025, 3, 20)},
      {9, 5, 0, d(2025, 3, 15), d(2025, 3, 20)},
      {10, 5, 0, d(2025, 3, 15), d(2025, 3, 20)},
      {11, 5, 0, d(2025, 3, 15), d(2025, 3, 20)},
      {13, 5, 0, d(2025, 3, 15), d(2025, 3, 20)},
      {15, 20, 0, d(2025, 12, 20), d(2026, 1, 9)},
  });
}

TEST(DueDates, NextSundayThenDays) {
  confere({
      {4, 7, 0, d(2025, 3, 12), d(2025, 3, 23)},  // Wednesday: Sunday 16, then 7 days
      {4, 0, 0, d(2025, 2, 16), d(2025, 2, 16)},  // a Sunday is its own Sunday
      {4, 0, 0, d(2024, 3, 16), d(2024, 3, 17)},  // Saturday
      {4, 3, 0, d(2024, 12, 30), d(2025, 1, 8)},  // Monday: Sunday 5 January, then 3 days
  });
}

TEST(DueDates, MonthPartRules) {
  confere({
      {5, 0, 0, d(2025, 2, 16), d(2025, 2, 28)},
      {5, 0, 0, d(2025, 2, 10), d(2025, 2, 15)},
      {5, 0, 0, d(2025, 2, 15), d(2025, 2, 15)},
      {5, 0, 0, d(2024, 2, 16), d(2024, 2, 29)},
      {5, 10, 0, d(2025, 12, 20), d(2026, 1, 10)},
      {6, 1, 0, d(2024, 2, 3), d(2024, 3, 1)},
      {6, 0, 0, d(2025, 12, 10), d(2025, 12, 31)},
      {6, 30, 0, d(2025, 4, 30), d(2025, 5, 30)},
      {7, 5, 0, d(2025, 5, 20), d(2025, 5, 25)},
      {7, 5, 0, d(2025, 5, 21), d(2025, 6, 5)},
      {7, 0, 0, d(2025, 2, 10), d(2025, 2, 10)},
      {7, 0, 0, d(2025, 2, 11), d(2025, 2, 20)},
      {7, 1, 0, d(2025, 2, 21), d(2025, 3, 1)},
      {7, 1, 0, d(2024, 2, 21), d(2024, 3, 1)},
  });
}

TEST(DueDates, DueDayOfTheMonth) {
  confere({
      {8, 10, 0, d(2025, 3, 10), d(2025, 4, 10)},
      {8, 10, 0, d(2025, 3, 5), d(2025, 3, 10)},
      {8, 20, 0, d(2025, 11, 25), d(2025, 12, 20)},
      {8, 10, 0, d(2025, 12, 20), d(2026, 1, 10)},  // December runs into January
      {8, 15, 0, d(2025, 12, 15), d(2026, 1, 15)},  // same day in December: one month on
      {8, 31, 0, d(2025, 4, 15), d(2025, 5, 16)},   // April has no day 31: 31 days on
      {8, 30, 0, d(2025, 2, 10), d(2025, 3, 12)},   // nor February a day 30
      {8, 29, 0, d(2024, 2, 10), d(2024, 2, 29)},   // a leap February has day 29
      {8, 31, 0, d(2025, 1, 30), d(2025, 2, 28)},
      {8, 31, 0, d(2024, 1, 30), d(2024, 2, 28)},  // also in leap years
      {8, 29, 0, d(2025, 1, 31), d(2025, 2, 28)},
      {8, 31, 0, d(2025, 3, 31), d(2025, 4, 30)},  // same day, one month on, last day of April
  });
}

TEST(DueDates, ClosingDayAndDueDay) {
  confere({
      {8, 10, 25, d(2025, 3, 20), d(2025, 4, 10)},
      {8, 10, 25, d(2025, 3, 25), d(2025, 5, 10)},  // on the closing day: the next period
      {8, 10, 25, d(2025, 3, 26), d(2025, 5, 10)},
      {8, 10, 25, d(2025, 12, 26), d(2026, 2, 10)},
      {8, 28, 20, d(2025, 3, 10), d(2025, 3, 28)},
      {8, 28, 20, d(2025, 3, 21), d(2025, 4, 28)},
      {8, 5, 5, d(2025, 12, 5), d(2026, 1, 5)},
      {8, 30, 10, d(2025, 2, 5), d(2025, 2, 28)},  // a February due day above 28 is the 28th
      {8, 30, 10, d(2025, 2, 15), d(2025, 3, 28)},
      {8, 29, 10, d(2024, 2, 5), d(2024, 2, 28)},  // also in a leap year
      {8, 10, 31, d(2025, 1, 15), d(2025, 2, 10)},
      {8, 10, 31, d(2025, 3, 31), d(2025, 5, 10)},
  });
}

TEST(DueDates, BusinessDays) {
  const QList<QDate> segunda18 = {d(2024, 3, 18)};
  confere({
      {12, 3, 0, d(2024, 3, 14), d(2024, 3, 19)},             // Thursday: Friday, Monday, Tuesday
      {12, 3, 0, d(2024, 3, 14), d(2024, 3, 20), segunda18},  // Monday a holiday
      {12, 0, 0, d(2024, 3, 16), d(2024, 3, 16)},             // no days: the anchor, even a Saturday
      {12, 1, 0, d(2024, 3, 15), d(2024, 3, 18)},
      {12, 3, 0, d(2023, 12, 29), d(2024, 1, 4), {d(2000, 1, 1)}},  // over New Year's Day
      // Weekday anchors (1 = Sunday).
      {12, 1, 2, d(2024, 4, 1), d(2024, 4, 2)},    // Monday, anchored on Monday: itself
      {12, 1, 6, d(2024, 3, 13), d(2024, 3, 18)},  // Wednesday: Friday 15, then one day
      {12, 0, 2, d(2024, 3, 14), d(2024, 3, 18)},  // Thursday: the next Monday
      {12, 2, 2, d(2024, 3, 14), d(2024, 3, 20)},
      {12, 1, 1, d(2024, 3, 16), d(2024, 3, 18)},  // Saturday: Sunday 17, then Monday
      // Day-of-month anchors (base day - 7).
      {12, 0, 17, d(2025, 3, 5), d(2025, 3, 10)},
      {12, 2, 17, d(2025, 3, 5), d(2025, 3, 12)},
      {12, 1, 17, d(2025, 3, 10), d(2025, 3, 11)},
      {12, 1, 17, d(2025, 3, 20), d(2025, 4, 11)},  // past day 10: day 10 of April
      // No anchor at all.
      {12, 5, -1, d(2025, 3, 20), d(2025, 3, 20)},
  });
}

TEST(DueDates, BusinessDaysOfTheNextMonth) {
  confere({
      {14, 1, 0, d(2024, 3, 10), d(2024, 4, 1)},
      {14, 1, 0, d(2024, 3, 10), d(2024, 4, 2), {d(2024, 4, 1)}},
      {14, 1, 0, d(2025, 3, 31), d(2025, 4, 1)},
      {14, 1, 0, d(2024, 8, 5), d(2024, 9, 2)},    // 1 September is a Sunday
      {14, 0, 0, d(2024, 2, 10), d(2024, 2, 29)},  // no days: the last day of the sale's month
      {14, 5, 0, d(2025, 12, 3), d(2026, 1, 8), {d(2025, 1, 1)}},
  });
}

TEST(DueDates, HolidaysAreAskedForWeekdaysOnly) {
  QList<QDate> perguntas;
  const TesteFeriado registra = [&perguntas](const QDate& data) {
    perguntas << data;
    return false;
  };
  EXPECT_EQ(CalculaVencimento(3, 12, 0, d(2024, 3, 14), registra), d(2024, 3, 19));
  EXPECT_EQ(perguntas, (QList<QDate>{d(2024, 3, 15), d(2024, 3, 18), d(2024, 3, 19)}));
  perguntas.clear();
  EXPECT_EQ(CalculaVencimento(10, 2, 0, d(2024, 3, 14), registra), d(2024, 3, 24));
  EXPECT_TRUE(perguntas.isEmpty());
}

TEST(DueDates, DatesThatDoNotExistRaise) {
  struct Falha {
    int numero;
    int base;
    QDate venda;
    const char* mensagem;
  } casos[] = {
      {10, 31, d(2025, 4, 10), "'31/04/2025' is not a valid date"},  // closing day April lacks
      {10, 30, d(2025, 2, 10), "'30/02/2025' is not a valid date"},
      {31, 10, d(2025, 4, 10), "'31/04/2025' is not a valid date"},  // due day April lacks
      {31, 10, d(2025, 6, 1), "'31/06/2025' is not a valid date"},
  };
  for (const Falha& c : casos) {
    try {
      CalculaVencimento(c.numero, 8, c.base, c.venda, feriados({}));
      ADD_FAILURE() << "no failure for " << c.mensagem;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.mensagem);
    }
  }
  EXPECT_THROW(CalculaVencimento(1, 2, 0, QDate(), feriados({})), std::invalid_argument);
}

struct CasoCarencia {
  QDate vencimento;
  QDate venda;
  int numCond;
  int dias;
  QDate resultado;
};

TEST(DueDates, GraceWindow) {
  const CasoCarencia casos[] = {
      // No grace: the due date stays, 29 February becoming 28 February.
      {d(2024, 2, 29), d(2024, 2, 1), 25, 0, d(2024, 2, 28)},
      {d(2025, 4, 10), d(2025, 4, 22), 25, 0, d(2025, 4, 10)},
      {d(2025, 4, 10), d(2025, 4, 22), 25, -3, d(2025, 4, 10)},
      // Closing 25 April, five days of grace: 20 to 25 April, both ends included.
      {d(2025, 4, 10), d(2025, 4, 22), 25, 5, d(2025, 5, 25)},
      {d(2025, 4, 10), d(2025, 4, 20), 25, 5, d(2025, 5, 25)},
      {d(2025, 4, 10), d(2025, 4, 25), 25, 5, d(2025, 5, 25)},
      {d(2025, 4, 10), d(2025, 4, 19), 25, 5, d(2025, 4, 10)},
      {d(2025, 4, 10), d(2025, 4, 26), 25, 5, d(2025, 4, 10)},
      {d(2024, 2, 29), d(2024, 2, 1), 25, 5, d(2024, 2, 28)},  // outside the window
      // February closing days that roll into March.
      {d(2024, 2, 10), d(2024, 2, 28), 30, 3, d(2024, 4, 1)},  // leap: 30 Feb is 1 March
      {d(2025, 2, 10), d(2025, 2, 26), 29, 3, d(2025, 4, 1)},  // 29 Feb is 1 March
      {d(2025, 2, 10), d(2025, 3, 2), 30, 1, d(2025, 4, 2)},   // 30 Feb is 2 March
      {d(2025, 2, 10), d(2025, 2, 25), 30, 1, d(2025, 2, 10)},
      {d(2024, 2, 10), d(2024, 2, 27), 29, 5, d(2024, 3, 29)},  // leap: 29 Feb exists
      // A closing a month after which is 29 February.
      {d(2024, 1, 10), d(2024, 1, 29), 29, 2, d(2024, 2, 28)},
      // Closing days other months lack run on the same way.
      {d(2025, 4, 10), d(2025, 4, 30), 31, 2, d(2025, 6, 1)},  // 31 April is 1 May
      {d(2024, 2, 10), d(2024, 3, 1), 31, 1, d(2024, 4, 2)},   // leap: 31 Feb is 2 March
      {d(2025, 2, 10), d(2025, 3, 3), 31, 1, d(2025, 4, 3)},   // 31 Feb is 3 March
  };
  for (const CasoCarencia& c : casos) {
    EXPECT_EQ(CarenciaCalculada(c.vencimento, c.venda, c.numCond, c.dias), c.resultado)
        << "due " << c.vencimento.toString(Qt::ISODate).toStdString() << " sale "
        << c.venda.toString(Qt::ISODate).toStdString() << " closing day " << c.numCond << " grace " << c.dias;
  }
}

TEST(DueDates, GraceClosingDayOutsideTheMonthRaises) {
  EXPECT_THROW(CarenciaCalculada(d(2025, 4, 10), d(2025, 4, 9), 0, 5), std::invalid_argument);
  EXPECT_THROW(CarenciaCalculada(d(2025, 4, 10), d(2025, 4, 9), 32, 5), std::invalid_argument);
  EXPECT_THROW(CarenciaCalculada(QDate(), d(2025, 4, 9), 10, 0), std::invalid_argument);
}

}  // namespace
}  // namespace pulso::posting
