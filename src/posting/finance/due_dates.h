#pragma once

#include <QDate>
#include <functional>

namespace pulso::db {
class ErpDataModule;
}
namespace pulso::log {
class Recorder;
}

namespace pulso::posting {

// Answers whether a date is a holiday. The ERP keeps holidays by day and month only, so a
// holiday repeats every year.
using TesteFeriado = std::function<bool(const QDate&)>;

// Gregorian leap year: divisible by 4 and not by 100, or divisible by 400.
bool ValidaAnoBisexto(int Ano);

// Day of the week as the payment conditions number it: 1 = Sunday ... 7 = Saturday.
int DiaDaSemana(const QDate& data);

// Holiday test on the ERP: TAB_FERIADO has a row for the date's day and month (QryFeriado).
// A failing lookup throws to the caller.
bool VerificaFeriado(db::ErpDataModule& erp, const QDate& data);
// VerificaFeriado bound to a data module, for CalculaVencimento.
TesteFeriado FeriadosDoErp(db::ErpDataModule& erp);

// Business-day count of condition code 12: how many days after `data` the due date falls.
// `ancora` (the base day) chooses the day the count starts from: 0 the date itself, 1 to 7 the
// date's weekday or the next such weekday (1 = Sunday), 8 and above day (ancora - 7) of the month
// or of the next month; a negative base day leaves no anchor and gives 0. From the day after the
// anchor `qtd` days are counted, skipping Saturdays, Sundays and holidays (asked only for
// weekdays); the last one counted is the due date, the anchor itself when `qtd` is 0 or less.
int ContaDiasUteis(int qtd, int ancora, const QDate& data, const TesteFeriado& feriado);

// The due date of a sale under a payment condition: condition number (a count of days or a due
// day), condition code (the rule) and base day (closing day or anchor; 0 when absent). Holidays
// matter to codes 12 and 14 only. Throws std::invalid_argument ("'31/04/2024' is not a valid
// date") when the rule needs a date that does not exist: code 8 with a base day the sale's month
// lacks, or a due day beyond the length of a month other than February.
QDate CalculaVencimento(int NumCondicao, int CodCondicao, int NumDiaBase, const QDate& DataVenda,
                        const TesteFeriado& feriado);
// The same with the ERP's holidays.
QDate CalculaVencimento(db::ErpDataModule& erp, int NumCondicao, int CodCondicao, int NumDiaBase,
                        const QDate& DataVenda);

// The due date pushed past the grace window of `diasCarencia` days. With no grace (below 1) the
// calculated due date stays. Otherwise the grace closing is day NumCond of the due date's month
// (a day the month lacks runs on into the next month: 30 February is 1 March in a leap year and
// 2 March in other years, 31 April is 1 May); a sale within the `diasCarencia` days up to that
// closing, both ends included, falls due one month after the closing. A 29 February result
// becomes 28 February. Throws std::invalid_argument for a closing day outside 1 to 31.
QDate CarenciaCalculada(const QDate& DtaVencCalculado, const QDate& DtaVenda, int NumCond, int diasCarencia);

// QTD_DIAS_CARENCIA of the entity (QryCarencia): 0 when null or when the entity is unknown.
int DiasCarencia(db::ErpDataModule& erp, int CodEntidade);

// CarenciaCalculada with the grace days of entity CodEntidade. Records every failure as an
// occurrence and then answers the calculated due date (29 February becoming 28 February), so a
// receivable never gets an empty due date.
QDate CalculaCarencia(db::ErpDataModule& erp, log::Recorder& recorder, const QDate& DtaVencCalculado,
                      const QDate& DtaVenda, int NumCond, int CodEntidade);

}  // namespace pulso::posting
