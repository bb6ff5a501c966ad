/*
 * Computes receivable due dates from a payment condition code, a count N and a base day, and moves
 * a computed due date past an entity's grace period. The date rules are pure functions that take a
 * holiday test. FeriadosDoErp builds that test from TAB_FERIADO by day and month only, so every
 * holiday repeats each year. Invalid dates throw std::invalid_argument with a dd/mm/yyyy text.
 * CalculaCarencia is the only entry point that catches: it records the failure and returns the
 * computed date with 29 February turned into 28.
 */
#include "posting/finance/due_dates.h"

#include <QDateTime>
#include <stdexcept>

#include "db/erp_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// The conditions were written for date texts in dd/mm/yyyy: a date that does not exist fails
// with the text it was built from.
[[noreturn]] void dataInvalida(int ano, int mes, int dia) {
  // Example: year 2023, month 2, day 30 gives "30/02/2023".
  const QString texto = QStringLiteral("%1/%2/%3")
                            .arg(dia, 2, 10, QLatin1Char('0'))
                            .arg(mes, 2, 10, QLatin1Char('0'))
                            .arg(ano, 4, 10, QLatin1Char('0'));
  throw std::invalid_argument(QStringLiteral("'%1' is not a valid date").arg(texto).toStdString());
}

QDate diaDoMes(int ano, int mes, int dia) {
  const QDate data(ano, mes, dia);
  if (!data.isValid()) dataInvalida(ano, mes, dia);
  return data;
}

QDate exigeData(const QDate& data) {
  if (!data.isValid()) throw std::invalid_argument("'' is not a valid date");
  return data;
}

QDate ultimoDia(const QDate& data) { return QDate(data.year(), data.month(), data.daysInMonth()); }

// 29 February is written as 28 February (the ERP's own date reading does the same).
QDate semVinteNoveFevereiro(const QDate& data) {
  if (data.isValid() && data.month() == 2 && data.day() > 28) return QDate(data.year(), 2, 28);
  return data;
}

// DiaDaSemana numbers Sunday 1 and Saturday 7.
bool fimDeSemana(const QDate& data) {
  const int dia = DiaDaSemana(data);
  return dia == 1 || dia == 7;
}

bool diaUtil(const QDate& data, const TesteFeriado& feriado) {
  // Weekends first: the holiday table is asked about weekdays only.
  return !fimDeSemana(data) && !(feriado && feriado(data));
}

// The qtd-th business day after `inicio` (inicio itself when qtd is 0 or less).
QDate avancaDiasUteis(QDate inicio, int qtd, const TesteFeriado& feriado) {
  // Counting starts on the day after inicio. Example: a Friday with qtd 1 and no holidays gives
  // the following Monday.
  int contados = 0;
  while (contados < qtd) {
    inicio = inicio.addDays(1);
    if (diaUtil(inicio, feriado)) ++contados;
  }
  return inicio;
}

// Days to the next Sunday, counted from the sale's weekday (a Sunday itself gives 0).
int diasAteDomingo(const QDate& data) { return (8 - DiaDaSemana(data)) % 7; }

// N is the fixed due day and S the sale date. Examples for a sale on 15 March: N 20 gives 20
// March, N 10 gives 10 April, and N 15 gives 15 April. For a sale on 20 December, N 5 gives 5
// January of the next year. An N outside the sale month's days is added to S as a plain day count.
QDate regraDiaFixo(int N, const QDate& S) {
  const int sd = S.day();
  const int M = S.month();
  const int Y = S.year();
  if (N < sd && M == 12) return diaDoMes(Y + 1, 1, N);
  if (N < 1 || N > S.daysInMonth()) return S.addDays(N);
  if (M == 1 && sd > 28 && N >= 29 && N <= 31) return QDate(Y, 2, 28);
  if (N > sd) return QDate(Y, M, N);
  if (N < sd) {
    // Only January can be followed by a month without day N, and that case is taken above.
    const QDate proximo = QDate(Y, M, 1).addMonths(1);
    return diaDoMes(proximo.year(), proximo.month(), N);
  }
  return QDate(Y, M, N).addMonths(1);
}

// B is the closing day; the period runs after the previous month's closing and before this
// month's. Example with N 5 and B 25: a sale on 10 March is inside the period and gives 5 April,
// while a sale on 25 or 26 March is outside and gives 5 May. A B that the sale month lacks throws.
QDate regraFechamento(int N, int B, const QDate& S) {
  const int M = S.month();
  const int Y = S.year();
  const QDate fechamento = diaDoMes(Y, M, B);
  const QDate fechamentoAnterior = fechamento.addMonths(-1);
  const QDate base = (M == 2 && N > 28) ? QDate(Y, 2, 28) : diaDoMes(Y, M, N);
  const bool dentroDoPeriodo = S > fechamentoAnterior && S < fechamento;
  if (N < B) return base.addMonths(dentroDoPeriodo ? 1 : 2);
  return dentroDoPeriodo ? base : base.addMonths(1);
}

// The N-th business day after the sale month's last day, so N 1 gives the first business day of
// the next month.
QDate regraDiaUtilDoMesSeguinte(int N, const QDate& S, const TesteFeriado& feriado) {
  return avancaDiasUteis(ultimoDia(S), N, feriado);
}

}  // namespace

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool ValidaAnoBisexto(int Ano) { return (Ano % 4 == 0 && Ano % 100 != 0) || Ano % 400 == 0; }

// Qt numbers Monday 1 to Sunday 7; % 7 + 1 moves this to Sunday 1 to Saturday 7.
int DiaDaSemana(const QDate& data) { return data.dayOfWeek() % 7 + 1; }

// Matches on day and month only, so a row applies to every year.
bool VerificaFeriado(db::ErpDataModule& erp, const QDate& data) {
  sql::Query QryFeriado = erp.query(QStringLiteral("QryFeriado"));
  QryFeriado.setSql(
      QStringLiteral("SELECT NUM_DIA, NUM_MES, DES_FERIADO FROM TAB_FERIADO WHERE NUM_DIA = :NUM_DIA AND "
                     "NUM_MES = :NUM_MES"));
  QryFeriado.setParam(QStringLiteral("NUM_DIA"), data.day());
  QryFeriado.setParam(QStringLiteral("NUM_MES"), data.month());
  QryFeriado.open();
  return !QryFeriado.isEmpty();
}

// The test holds erp by reference and must not outlive it. Each call runs one query.
TesteFeriado FeriadosDoErp(db::ErpDataModule& erp) {
  return [&erp](const QDate& data) { return VerificaFeriado(erp, data); };
}

// Returns the days from data to the qtd-th business day after an anchor. An ancora of 0 anchors at
// data, 1–7 at the next such weekday, and 8 or more at day ancora − 7. Example: a Wednesday (4)
// with ancora 2 starts 7 − 4 + 2 = 5 days later, on Monday. With ancora 12, a sale on the 8th
// starts on the 5th of the next month.
int ContaDiasUteis(int qtd, int ancora, const QDate& data, const TesteFeriado& feriado) {
  exigeData(data);
  if (ancora < 0) return 0;
  QDate inicio = data;
  if (ancora >= 1 && ancora <= 7) {
    // The next day that falls on weekday `ancora`, or the date itself.
    const int dia = DiaDaSemana(data);
    if (dia < ancora) {
      inicio = data.addDays(ancora - dia);
    } else if (dia > ancora) {
      inicio = data.addDays(7 - dia + ancora);
    }
  } else if (ancora >= 8) {
    const int diaAncora = ancora - 7;
    const int sd = data.day();
    if (sd < diaAncora) {
      inicio = data.addDays(diaAncora - sd);
    } else if (sd > diaAncora) {
      inicio = data.addMonths(1).addDays(-(sd - diaAncora));
    }
  }
  return static_cast<int>(data.daysTo(avancaDiasUteis(inicio, qtd, feriado)));
}

QDate CalculaVencimento(int NumCondicao, int CodCondicao, int NumDiaBase, const QDate& DataVenda,
                        const TesteFeriado& feriado) {
  const QDate S = exigeData(DataVenda);
  const int N = NumCondicao;
  switch (CodCondicao) {
    case 1:
      return S;
    // Example: a sale on a Wednesday (4) waits (8 − 4) % 7 = 4 days to Sunday, then adds N.
    case 4:
      return S.addDays(diasAteDomingo(S) + N);
    // A sale up to the 15th counts from the 15th; a later sale counts from the month's last day.
    case 5:
      return (S.day() > 15 ? ultimoDia(S) : QDate(S.year(), S.month(), 15)).addDays(N);
    case 6:
      return ultimoDia(S).addDays(N);
    // The base is the end of the sale's ten-day block: the 10th, the 20th or the month's last day.
    case 7: {
      const int sd = S.day();
      const QDate base = sd <= 10   ? QDate(S.year(), S.month(), 10)
                         : sd <= 20 ? QDate(S.year(), S.month(), 20)
                                    : ultimoDia(S);
      return base.addDays(N);
    }
    case 8:
      return NumDiaBase == 0 ? regraDiaFixo(N, S) : regraFechamento(N, NumDiaBase, S);
    case 12:
      return S.addDays(ContaDiasUteis(N, NumDiaBase, S, feriado));
    case 14:
      return regraDiaUtilDoMesSeguinte(N, S, feriado);
    default:  // 2, 3 and every code without a rule of its own
      return S.addDays(N);
  }
}

QDate CalculaVencimento(db::ErpDataModule& erp, int NumCondicao, int CodCondicao, int NumDiaBase,
                        const QDate& DataVenda) {
  return CalculaVencimento(NumCondicao, CodCondicao, NumDiaBase, DataVenda, FeriadosDoErp(erp));
}

// The closing day is day NumCond of the due month. A sale from diasCarencia days before closing up
// to the closing itself moves the due date one month on. Example: closing day 10 and 3 grace days;
// a sale on 8 April with a due date in April gives 10 May.
QDate CarenciaCalculada(const QDate& DtaVencCalculado, const QDate& DtaVenda, int NumCond, int diasCarencia) {
  const QDate vencimento = exigeData(DtaVencCalculado);
  if (diasCarencia < 1) return semVinteNoveFevereiro(vencimento);
  if (NumCond < 1 || NumCond > 31) dataInvalida(vencimento.year(), vencimento.month(), NumCond);
  // A closing day the month lacks runs on into the next month, as 30 February does.
  const QDate fechamento = QDate(vencimento.year(), vencimento.month(), 1).addDays(NumCond - 1);
  if (DtaVenda >= fechamento.addDays(-diasCarencia) && DtaVenda <= fechamento) {
    return semVinteNoveFevereiro(fechamento.addMonths(1));
  }
  return semVinteNoveFevereiro(vencimento);
}

// An entity without a row gives 0, which CarenciaCalculada treats as no grace.
int DiasCarencia(db::ErpDataModule& erp, int CodEntidade) {
  sql::Query QryCarencia = erp.query(QStringLiteral("QryCarencia"));
  QryCarencia.setSql(QStringLiteral(
      "SELECT TAB_ENTIDADE.QTD_DIAS_CARENCIA as Carencia FROM TAB_ENTIDADE WHERE TAB_ENTIDADE.COD_ENTIDADE = "
      ":CodEntidade"));
  QryCarencia.setParam(QStringLiteral("CodEntidade"), CodEntidade);
  QryCarencia.open();
  return QryCarencia.isEmpty() ? 0 : QryCarencia.field(QStringLiteral("Carencia")).asInteger();
}

QDate CalculaCarencia(db::ErpDataModule& erp, log::Recorder& recorder, const QDate& DtaVencCalculado,
                      const QDate& DtaVenda, int NumCond, int CodEntidade) {
  try {
    return CarenciaCalculada(DtaVencCalculado, DtaVenda, NumCond, DiasCarencia(erp, CodEntidade));
  } catch (const std::exception& e) {
    recorder.falhaNaFunction(QStringLiteral("CalculaCarencia"), e);
    return semVinteNoveFevereiro(DtaVencCalculado);
  }
}

}  // namespace pulso::posting
