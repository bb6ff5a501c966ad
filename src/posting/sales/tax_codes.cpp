/*
 * Translates the POS tax code of an item into ERP TAB_TRIBUTACAO data. The SQL texts name a
 * different code column depending on the POS database kind, and both read it through the shared
 * kParamCodigo parameter. AtribuiTributacao works out the ICMS value, base and tax letter for the
 * current CliItens row. SelecionaTributacao copies the matching rows into a caller's record set,
 * preferring rows with COD_BC_MR. Both record failures instead of passing them on.
 */
#include "posting/sales/tax_codes.h"

#include <QDateTime>

#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/sales/report_text.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {
// One parameter name used by both query texts and by their setParam calls, so the text and the
// binding cannot drift apart.
const QString kParamCodigo = QStringLiteral("COD_TRIBUTACAO_PDV");
}

// Maps TIPO_TRIBUTACAO to the tax letter: 1 gives I, 3 gives F, 6 and 8 give N, and any other
// value (including 0 when no row was found) gives T.
QString LetraTributacao(int tipoTributacao) {
  switch (tipoTributacao) {
    case 1:
      return QStringLiteral("I");
    case 3:
      return QStringLiteral("F");
    case 6:
    case 8:
      return QStringLiteral("N");
    default:
      return QStringLiteral("T");
  }
}

bool LetraTemBaseICMS(const QString& letra) { return letra == QLatin1String("T"); }

QString CodigoTributacaoConsulta(const QString& tribut) { return common::PreencheZeros(tribut, 2); }

// Pads only a single character. Example: 5 gives "05" and 12 gives "12"; -5 is already two
// characters and stays "-5".
QString CodigoTributacaoItem(int tributaca) {
  QString code = QString::number(tributaca);
  if (code.size() == 1) code.prepend(QLatin1Char('0'));
  return code;
}

// SQL Server POS databases keep the code in COD_TRIBUTACAO_PDV; every other kind uses
// COD_TRIB_ZANTHUS.
QString ColunaCodigoPdv(sql::DbKind posDbKind) {
  return posDbKind == sql::DbKind::SqlServer ? QStringLiteral("COD_TRIBUTACAO_PDV")
                                             : QStringLiteral("COD_TRIB_ZANTHUS");
}

// The POS code is a parameter: it comes from the POS database and never becomes SQL text.
QStringList TextoConsTrib(sql::DbKind posDbKind) {
  return {QStringLiteral("SELECT"),
          QStringLiteral("COD_SIT_TRIBUTARIA,"),
          QStringLiteral("TIPO_TRIBUTACAO"),
          QStringLiteral("FROM"),
          QStringLiteral("TAB_TRIBUTACAO"),
          QStringLiteral("WHERE "),
          ColunaCodigoPdv(posDbKind) + QStringLiteral(" =  :") + kParamCodigo};
}

// The alias gives callers a COD_TRIBUTACAO_PDV column whatever the database kind. exigeBcMr adds
// the COD_BC_MR condition as a last line.
QStringList TextoSelecionaTributacao(sql::DbKind posDbKind, bool exigeBcMr) {
  const bool sqlServer = posDbKind == sql::DbKind::SqlServer;
  QStringList lines{QStringLiteral("  SELECT"),
                    QStringLiteral(" COD_TRIBUTACAO,"),
                    exigeBcMr ? QStringLiteral(" VAL_ICMS,") : QStringLiteral("VAL_ICMS,"),
                    QStringLiteral(" TIPO_TRIBUTACAO,"),
                    QStringLiteral(" COD_BC_MR,"),
                    sqlServer ? QStringLiteral(" COD_TRIBUTACAO_PDV,")
                              : QStringLiteral(" COD_TRIB_ZANTHUS as COD_TRIBUTACAO_PDV,"),
                    QStringLiteral(" VAL_REDUCAO_BASE_CALCULO"),
                    QStringLiteral("FROM"),
                    QStringLiteral(" TAB_TRIBUTACAO"),
                    QStringLiteral(" where  ") + ColunaCodigoPdv(posDbKind) + QStringLiteral(" = :") +
                        kParamCodigo + QLatin1Char(' ')};
  if (exigeBcMr) lines << QStringLiteral("and( COD_BC_MR is not null or COD_BC_MR <> '' )");
  return lines;
}

void AtribuiTributacao(pass::PassContext& ctx, const QString& Tribut, double& ValICMS, double& ValBCICMS,
                       QString& DesSitTrib) {
  try {
    sql::Query QryConsTrib = ctx.erp.query(QStringLiteral("QryConsTrib"));
    QryConsTrib.sql() = TextoConsTrib(ctx.pos.posDbKind);
    QryConsTrib.setParam(kParamCodigo, CodigoTributacaoConsulta(Tribut));
    QryConsTrib.open();
    const sql::RecordSet& CliConsTrib = QryConsTrib.records();
    // With no matching row, tipo is 0, so the letter is T and an ICMS base is computed.
    const int tipo =
        CliConsTrib.isEmpty() ? 0 : CliConsTrib.field(QStringLiteral("TIPO_TRIBUTACAO")).asInteger();

    const sql::RecordSet& item = ctx.queries.CliItens();
    // ValICMS comes from the item row whatever the tax type, and the base is reset so that non-T
    // letters leave it at 0.
    ValICMS = item.field(QStringLiteral("ICMS")).asFloat();
    ValBCICMS = 0;
    const QString letra = LetraTributacao(tipo);
    if (LetraTemBaseICMS(letra)) {
      // Example: surcharge 0.5, sale value 10 and discount 1 give a base of 9.5.
      ValBCICMS = item.field(QStringLiteral("ValAcrescimo")).asFloat() +
                  item.field(QStringLiteral("ValorVenda")).asFloat() -
                  item.field(QStringLiteral("ValDesconto")).asFloat();
    }
    DesSitTrib = letra;
  } catch (const std::exception& e) {
    // The failure is recorded and not rethrown; outputs assigned before the exception keep their
    // new values.
    ctx.recorder.falhaNaProcedure(QStringLiteral("AtribuiTributacao"), e);
  }
}

int SelecionaTributacao(pass::PassContext& ctx, const QString& pCOD_TRIBUTACAO_PDV,
                        sql::RecordSet& CDSTributacao, bool* falhou) {
  try {
    CDSTributacao.clear();
    sql::Query Qry_tributacao = ctx.erp.query(QStringLiteral("Qry_tributacao"));
    const sql::DbKind posKind = ctx.pos.posDbKind;
    // The first attempt asks only for rows with COD_BC_MR. Only when it returns nothing is the
    // query run again without that condition.
    Qry_tributacao.sql() = TextoSelecionaTributacao(posKind, true);
    Qry_tributacao.setParam(kParamCodigo, pCOD_TRIBUTACAO_PDV);
    Qry_tributacao.open();
    if (Qry_tributacao.isEmpty()) {
      Qry_tributacao.sql() = TextoSelecionaTributacao(posKind, false);
      Qry_tributacao.open();
    }
    CDSTributacao.assign(Qry_tributacao.records().columns(), Qry_tributacao.records().allRows());
    return CDSTributacao.recordCount();
  } catch (const std::exception& e) {
    CDSTributacao.clear();
    ctx.recorder.falhaNaFunction(QStringLiteral("SelecionaTributacao"), e);
    // falhou is set only on failure and left untouched on success, so the caller must start it at
    // false. The result 0 also matches a search that simply found no rows.
    if (falhou) *falhou = true;
    return 0;
  }
}

}  // namespace pulso::posting
