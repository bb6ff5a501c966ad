/*
 * Small conversions and ERP lookups shared by the treasury and the other posting steps. Tender
 * keys and amounts are turned into text, and HHMM numbers into times. A POS function and a
 * movement type are resolved to TAB_TIPO_MOV rows, the running step is named, and a bank is
 * checked. Each lookup builds a named ERP query, binds one parameter and reads the row it opens
 * on, so an empty result gives a neutral answer.
 */
#include "posting/finance/tender_values.h"

#include <QTime>
#include <stdexcept>

#include "common/dates.h"
#include "common/numbers.h"
#include "common/regional.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "pass/financial_posting_context.h"
#include "pass/pass_context.h"
#include "sql/query.h"

namespace pulso::posting {

QString ChaveFinalizadora(qint64 codigo) { return common::ZerosInteiro(codigo, 2); }

// The absolute value is formatted so the sign never counts as a digit in the grouping. Example:
// -1234567.891 rounds to -1234567.89. Separators go in at positions 4 and then 1, giving
// "1,234,567", and the result is "-1,234,567.89", or "-1.234.567,89" with a comma as the regional
// decimal.
QString FormataValor(double valor) {
  const QChar decimal = common::regional().decimalSeparator;
  const QChar milhar = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
  const double arredondado = common::Arredonda(2, valor);
  QString texto = QString::number(arredondado < 0 ? -arredondado : arredondado, 'f', 2);
  QString inteiro = texto.left(texto.size() - 3);
  for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3) inteiro.insert(i, milhar);
  texto = inteiro + decimal + texto.right(2);
  return arredondado < 0 ? QLatin1Char('-') + texto : texto;
}

// Blanks are trimmed first: " 42 " gives 42, while "4a" and "" throw.
qint64 NumeroOuFalha(const QString& texto) {
  bool ok = false;
  const qint64 n = texto.trimmed().toLongLong(&ok);
  if (!ok)
    throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(texto).toStdString());
  return n;
}

QDateTime HoraMovimento(qint64 horaMov) {
  // Padding to four digits lets three-digit values split too: 930 becomes "0930", giving hours
  // "09" and minutes "30".
  const QString texto = common::ZerosInteiro(horaMov, 4);
  // Hours are what precedes the last two digits, so a value past 9999 fails instead of being
  // read as a plausible time.
  const QTime hora(static_cast<int>(NumeroOuFalha(texto.left(texto.size() - 2))),
                   static_cast<int>(NumeroOuFalha(texto.right(2))), 0);
  // QTime rejects hours above 23 or minutes above 59. For example, 1260 would be 12:60 and throws.
  if (!hora.isValid())
    throw std::invalid_argument(QStringLiteral("'%1' is not a valid time").arg(texto).toStdString());
  return QDateTime(common::kEmptyDate(), hora);
}

int TipoMovimentoPdv(db::ErpDataModule& erp, int funcao) {
  sql::Query QryBuscaTipoPDV = erp.query(QStringLiteral("QryBuscaTipoPDV"));
  QryBuscaTipoPDV.setSql(QStringLiteral("SELECT COD_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO_PDV = :COD_TIPO"));
  QryBuscaTipoPDV.setParam(QStringLiteral("COD_TIPO"), funcao);
  QryBuscaTipoPDV.open();
  // With several matching rows, the first one read wins. No row gives 0, which callers treat as no
  // mapping.
  return QryBuscaTipoPDV.isEmpty() ? 0 : QryBuscaTipoPDV.field(QStringLiteral("COD_TIPO")).asInteger();
}

TipoMovimento AbreTipoMov(db::ErpDataModule& erp, int codTipo) {
  sql::Query SQLQryTipoMov = erp.query(QStringLiteral("SQLQryTipoMov"));
  SQLQryTipoMov.setSql(
      QStringLiteral("SELECT COD_TIPO, STATUS_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO =:COD_TIPO"));
  SQLQryTipoMov.setParam(QStringLiteral("COD_TIPO"), codTipo);
  SQLQryTipoMov.open();
  // No row gives the default object with `existe` false, which the treasury reads as a function
  // without a movement.
  if (SQLQryTipoMov.isEmpty()) return {};
  return {true, SQLQryTipoMov.field(QStringLiteral("COD_TIPO")).asInteger(),
          SQLQryTipoMov.field(QStringLiteral("STATUS_TIPO")).asString()};
}

void DefineEtapa(pass::PassContext& ctx, pass::FinancialPostingContext& fin, const QString& etapa) {
  fin.stepLabel = etapa;
  // Both labels are written, because occurrence texts read the posting context while failures
  // escaping to the pass read the pass's label.
  ctx.stepLabel = etapa;
}

bool BancoCadastrado(db::ErpDataModule& erp, qint64 banco) {
  sql::Query QryBuscaBanco = erp.query(QStringLiteral("QryBuscaBanco"));
  QryBuscaBanco.setSql(
      QStringLiteral("select tab_banco.cod_banco from tab_banco where cod_banco = :Cod_Banco"));
  QryBuscaBanco.setParam(QStringLiteral("Cod_Banco"), banco);
  QryBuscaBanco.open();
  return !QryBuscaBanco.isEmpty();
}

}  // namespace pulso::posting
