/*
 * Holds the ERP-side helpers that both summary-map paths share: inserting a TAB_MR row, checking
 * whether one exists, recognising the refusal for a store without fiscal control, computing one
 * slot's tax, and the two lookups it needs. The insert and the existence check pass their failures
 * on. The two lookups catch theirs, record them, return a default and set the caller's flag, so a
 * caller can tell a real answer from a failed read.
 */
#include "posting/summary/summary_map_row.h"

#include "common/numbers.h"
#include "db/erp_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "posting/summary/summary_sql.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

// Only the two grand totals and gross sales are rounded to four places; the other amounts go as
// held. The ten bases go to VAL_BC_ICMS_0 through VAL_BC_ICMS_9 by array index.
void GravaMapa(pass::PassContext& ctx, const LinhaMapa& m) {
  sql::Query SQLIBInsMR = ctx.erp.query(QStringLiteral("SQLIBInsMR"));
  SQLIBInsMR.sql() = TextoInsertMR();
  SQLIBInsMR.setParam(QStringLiteral("NUM_CRO"), m.NUM_CRO);
  SQLIBInsMR.setParam(QStringLiteral("COD_LOJA"), m.COD_LOJA);
  SQLIBInsMR.setParam(QStringLiteral("DTA_LANCAMENTO"), m.DTA_LANCAMENTO);
  SQLIBInsMR.setParam(QStringLiteral("NUM_PDV"), m.NUM_PDV);
  SQLIBInsMR.setParam(QStringLiteral("NUM_REDUCAO_Z"), m.NUM_REDUCAO_Z);
  SQLIBInsMR.setParam(QStringLiteral("COD_MR"), m.COD_MR);
  SQLIBInsMR.setParam(QStringLiteral("NUM_CUP_INICIAL"), m.NUM_CUP_INICIAL);
  SQLIBInsMR.setParam(QStringLiteral("NUM_CUP_FINAL"), m.NUM_CUP_FINAL);
  SQLIBInsMR.setParam(QStringLiteral("VAL_GT_INICIAL"), common::Arredonda(4, m.VAL_GT_INICIAL));
  SQLIBInsMR.setParam(QStringLiteral("VAL_GT_FINAL"), common::Arredonda(4, m.VAL_GT_FINAL));
  SQLIBInsMR.setParam(QStringLiteral("VAL_VENDA_BRUTA"), common::Arredonda(4, m.VAL_VENDA_BRUTA));
  SQLIBInsMR.setParam(QStringLiteral("VAL_DESCONTOS"), m.VAL_DESCONTOS);
  SQLIBInsMR.setParam(QStringLiteral("VAL_CANCELAMTO"), m.VAL_CANCELAMTO);
  SQLIBInsMR.setParam(QStringLiteral("VAL_SUBSTITUICAO"), m.VAL_SUBSTITUICAO);
  SQLIBInsMR.setParam(QStringLiteral("VAL_ISENTO"), m.VAL_ISENTO);
  SQLIBInsMR.setParam(QStringLiteral("VAL_NAO_TRIBUT"), m.VAL_NAO_TRIBUT);
  for (int n = 0; n < 10; ++n)
    SQLIBInsMR.setParam(QStringLiteral("VAL_BC_ICMS_%1").arg(n), m.VAL_BC_ICMS[static_cast<size_t>(n)]);
  SQLIBInsMR.setParam(QStringLiteral("VAL_IMPOSTO"), m.VAL_IMPOSTO);
  // The commit is reached only when the insert succeeds.
  sql::WriteScope escrita = ctx.erp.writeScope();
  SQLIBInsMR.execSql();
  escrita.commit();
}

bool ExisteMapa(pass::PassContext& ctx, int pLoja, const QDate& pDia, int pPdv) {
  sql::Query QryExisteMR = ctx.erp.query(QStringLiteral("QryExisteMR"));
  QryExisteMR.sql() = TextoExisteMR();
  QryExisteMR.setParam(QStringLiteral("COD_LOJA"), pLoja);
  QryExisteMR.setParam(QStringLiteral("DTA_LANCAMENTO"), pDia);
  QryExisteMR.setParam(QStringLiteral("NUM_PDV"), pPdv);
  QryExisteMR.open();
  // True when the query's QUANT is at least 1.
  return QryExisteMR.field(QStringLiteral("QUANT")).asInteger() > 0;
}

bool RecusaSemControleFiscal(const QString& mensagem) {
  // The match ignores case because the message is uppercased first.
  return mensagem.toUpper().contains(QLatin1String("EXC_NAO_TEM_CONTROLE_FISCAL"));
}

// Example: a rate of 17.5 on a base of 200 gives 35, which is the same whether rounded or
// truncated.
double ImpostoDoSlot(double aliquota, double base, bool trunca) {
  const double imposto = common::Arredonda(3, aliquota) / 100.0 * base;
  return trunca ? common::Trunca(2, common::Arredonda(4, imposto)) : common::Arredonda(2, imposto);
}

int BuscaCodBCMR(pass::PassContext& ctx, double ValICMS, bool* falhou) {
  sql::QueryPtr qry;
  try {
    ctx.erp.CriaSQLQry(qry);
    qry->sql() = TextoBuscaCodBCMR();
    qry->setParam(QStringLiteral("VAL_ICMS"), ValICMS);
    qry->open();
    // With no matching row the result is -1. With several rows it is the first row's COD_BC_MR.
    const int coluna = qry->isEmpty() ? -1 : qry->field(QStringLiteral("COD_BC_MR")).asInteger();
    sql::LimpaSQLQry(qry);
    return coluna;
  } catch (const std::exception& e) {
    // The recorded failure returns -1, the same value as a rate with no column, so callers must
    // check falhou.
    ctx.recorder.falhaNaFunction(QStringLiteral("BuscaCodBCMR"), e);
    if (falhou) *falhou = true;
    return -1;
  }
}

int VerificaPdvTruncaArredonda(pass::PassContext& ctx, int pCOD_PDV, int pCOD_LOJA, bool* falhou) {
  try {
    sql::Query QryPdvTruncaArredonda = ctx.erp.query(QStringLiteral("QryPdvTruncaArredonda"));
    QryPdvTruncaArredonda.sql() = TextoQryPdvTruncaArredonda();
    QryPdvTruncaArredonda.setParam(QStringLiteral("PCOD_LOJA"), pCOD_LOJA);
    QryPdvTruncaArredonda.setParam(QStringLiteral("PCOD_PDV"), pCOD_PDV);
    QryPdvTruncaArredonda.open();
    // The first row's TIPO_DECIMAL, where 0 means rounding.
    return QryPdvTruncaArredonda.field(QStringLiteral("TIPO_DECIMAL")).asInteger();
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.loja = pCOD_LOJA,
                              .pdv = pCOD_PDV,
                              .titulo = QStringLiteral("Erro ICMS Impressora"),
                              .texto = pass::errorText(e)});
    if (falhou) *falhou = true;
    // A failure returns 0 (rounding) along with the flag.
    return 0;
  }
}

}  // namespace pulso::posting
