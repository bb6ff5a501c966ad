/*
  Firebird forms of the POS statements (POS kind 1)
  --------------------------------------------------
  Every POS statement has a Firebird form that returns the columns of the SQL Server form,
  under the same names (Firebird reports unquoted aliases upper-cased; record-set lookups
  ignore case), with the same rows. What differs from the SQL Server text:

  - Everywhere: convert(FLOAT, x) becomes CAST(x AS DOUBLE PRECISION) (Firebird's FLOAT is
    single precision and would spoil money values); convert(VARCHAR, x) becomes
    CAST(x AS VARCHAR(20)); SUBSTRING(s,23,n) becomes SUBSTRING(s FROM 23 FOR n); the
    "dbo." owner prefix is dropped; the derived tables keep their SQL Server aliases.
  - ZQryCupom: "select FIRST n" instead of "select TOP n" (n is the batch size as a number,
    100 when the text is not a positive number; no limit with ERP kind 2, as on SQL Server);
    DES_HORA as LPAD(EXTRACT(HOUR ...)) || LPAD(EXTRACT(MINUTE ...)) ("HHMM");
    COD_CLIENTE_ENV as CAST(M01AZ AS VARCHAR(20)); the old layout's empty text columns as
    CAST('' AS VARCHAR(n)); the note-header join compares CAST(... AS DATE) of both dates
    (SQL Server compares the dd/mm/yyyy texts); the two-minute filter of ERP kind 2 is
    DATA_CADASTRO < DATEADD(-2 MINUTE TO CURRENT_TIMESTAMP); "M00AF <= GETDATE()" is
    "M00AF <= CURRENT_TIMESTAMP".
  - ZQryItens: conversions only (UNION of ZAN_M43 and ZAN_M03 in the new layout, as there).
  - QrySelFinc: conversions; the ZAN_M02 and ZAN_M04 selects group the plain columns (their
    conversions in the select list follow from them) and filter the coupon's key inside
    each select instead of grouping the whole table and filtering outside (the outer WHERE
    is kept too): the same rows, without reading every tender of the database.
  - QrySelFinc2: conversions; groups by the plain M04BI and M04BL.
  - QryCupomFinalizadoras / QryCupomFinalizadorasNF: conversions; the computed columns are
    those of SQL Server with "AS" before the alias; ROW_NUMBER() OVER (ORDER BY ... DESC)
    unchanged.
  - ZQryMRSat, ZQryItensSAT: CAST(... AS DOUBLE PRECISION) and coalesce (ZQryItensSAT's
    "any other kind" form uses nvl, which Firebird lacks).
  - ZqrySAT: conversions and the same note-header date comparison as ZQryCupom.
  - SQLTrocaCliente, SQLTrocaClienteCanc, QryVerificaNFx, QryBuscaCorresBancario and the
    readers' QryVersaoZanthus and QryVerificaNfce (with "coalesce(serie_nfce,0) > 0", the
    SQL Server line) run unchanged.
  - QryEntidade (ERP) reads DES_TECLA for a Firebird POS, the column of SQL Server POS keys.
*/
#include "pass/pos_query_set.h"

#include <QDateTime>
#include <stdexcept>

#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pos_sql_coupon.h"
#include "pass/pos_sql_statements.h"
#include "pass/pos_sql_tenders.h"

namespace pulso::pass {

namespace {

void replaceText(sql::Query& query, const QStringList& lines) { query.sql() = lines; }

// The integer of a text that must hold nothing but one, as the POS and ERP version readers
// convert them; anything else is a failure with the usual conversion message.
int toIntegerOrThrow(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok)
    throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
  return value;
}

}  // namespace

PosQuerySet::PosQuerySet(db::ErpDataModule& erp, db::PosDataModule& pos, log::Recorder& recorder,
                         log::DebugTrace& debug)
    : SQLIBInsLogVda(erp.query(QStringLiteral("SQLIBInsLogVda"))),
      SQLInsTrocaCliente(erp.query(QStringLiteral("SQLInsTrocaCliente"))),
      QryInsereCupomFin(erp.query(QStringLiteral("QryInsereCupomFin"))),
      QryEntidade(erp.query(QStringLiteral("QryEntidade"))),
      ZQryCupom(pos.query(QStringLiteral("ZQryCupom"))),
      ZQryItens(pos.query(QStringLiteral("ZQryItens"))),
      QrySelFinc(pos.query(QStringLiteral("QrySelFinc"))),
      QrySelFinc2(pos.query(QStringLiteral("QrySelFinc2"))),
      QryCupomFinalizadoras(pos.query(QStringLiteral("QryCupomFinalizadoras"))),
      QryCupomFinalizadorasNF(pos.query(QStringLiteral("QryCupomFinalizadorasNF"))),
      QryVerificaNFx(pos.query(QStringLiteral("QryVerificaNFx"))),
      QryBuscaCorresBancario(pos.query(QStringLiteral("QryBuscaCorresBancario"))),
      SQLTrocaCliente(pos.query(QStringLiteral("SQLTrocaCliente"))),
      SQLTrocaClienteCanc(pos.query(QStringLiteral("SQLTrocaClienteCanc"))),
      ZQryMRSat(pos.query(QStringLiteral("ZQryMRSat"))),
      ZQryItensSAT(pos.query(QStringLiteral("ZQryItensSAT"))),
      ZqrySAT(pos.query(QStringLiteral("ZqrySAT"))),
      erp_(erp),
      pos_(pos),
      recorder_(recorder),
      debug_(debug) {
  // Fixed texts, the same for every kind and layout.
  replaceText(QryVerificaNFx, buildQryVerificaNFx());
  replaceText(QryBuscaCorresBancario, buildQryBuscaCorresBancario());
}

void PosQuerySet::SetSQL() {
  PosSqlVariant v;
  v.posKind = pos_.posDbKind;
  v.erpKind = erp_.erpDbKind;
  v.batchSize = couponBatchSize;
  // One reading serves every statement: texts built from two readings could mix layouts
  // (new columns without their joins) if the version changed in between.
  v.newLayout = RetornaVersaoZanthus() >= kZanthusNewLayout;
  if (v.newLayout) v.serialLength = FN_SAT_NFCE_NumSerie();
  variant_ = v;

  replaceText(SQLIBInsLogVda, buildSQLIBInsLogVda());
  replaceText(ZQryCupom, buildZQryCupom(v));
  debug_.ModoDepuracao(ZQryCupom.text());
  replaceText(ZQryItens, buildZQryItens(v));
  replaceText(QrySelFinc, buildQrySelFinc(v));
  replaceText(SQLTrocaCliente, buildSQLTrocaCliente());
  replaceText(SQLTrocaClienteCanc, buildSQLTrocaClienteCanc());
  replaceText(SQLInsTrocaCliente, buildSQLInsTrocaCliente());
  replaceText(QryInsereCupomFin, buildQryInsereCupomFin());
  replaceText(QryCupomFinalizadorasNF, buildQryCupomFinalizadorasNF(v));
  replaceText(QryCupomFinalizadoras, buildQryCupomFinalizadoras(v));
  replaceText(QrySelFinc2, buildQrySelFinc2(v));
  replaceText(QryEntidade, buildQryEntidade(v.posKind));
  replaceText(ZQryMRSat, buildZQryMRSat(v.posKind));
  replaceText(ZQryItensSAT, buildZQryItensSAT(v.posKind));
  replaceText(ZqrySAT, buildZqrySAT(v));
}

int PosQuerySet::RetornaVersaoZanthus() {
  try {
    sql::Query qry = pos_.query(QStringLiteral("QryVersaoZanthus"));
    qry.sql() = buildQryVersaoZanthus();
    qry.open();
    const QString versao = qry.field(QStringLiteral("NUM_VERSAO_ATUAL")).asString();
    if (versao.isEmpty()) return 0;
    return toIntegerOrThrow(QString(versao).remove(QLatin1Char('.')));
  } catch (const std::exception& e) {
    const QString msg = errorText(e);
    recorder_.HandleError({.titulo = QStringLiteral("RetornaVersaoZanthus"),
                           .texto = QStringLiteral("Erro na function RetornaVersaoZanthus"),
                           .mensagem = QStringLiteral("Erro: ") + msg});
    return 0;
  }
}

int PosQuerySet::RetornaVersaoNortica() {
  // No handling of its own: item posting records what goes wrong here.
  const QString versao = erp_.CliVerifCGCNortica().field(QStringLiteral("NUM_VER_BD_R")).asString();
  if (versao.isEmpty()) return 0;
  QString digits;
  for (const QChar c : versao) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  return toIntegerOrThrow(digits);
}

bool PosQuerySet::VerificaNFCE(int pPdv, int pLoja) {
  try {
    sql::Query qry = pos_.query(QStringLiteral("QryVerificaNfce"));
    qry.sql() = buildQryVerificaNfce(pos_.posDbKind, pPdv, pLoja);
    if (pLoja >= 1) qry.setParam(QStringLiteral("pCod_Loja"), pLoja);
    if (pPdv >= 1) qry.setParam(QStringLiteral("pPdv"), pPdv);
    qry.open();
    return qry.field(QStringLiteral("QUANT")).asInteger() < 1;
  } catch (const std::exception& e) {
    const QString msg = errorText(e);
    recorder_.HandleError({.titulo = QStringLiteral("VerificaNFCE"),
                           .texto = QStringLiteral("Erro na procedure VerificaNFCE"),
                           .mensagem = QStringLiteral("Erro: ") + msg});
    return true;
  }
}

int PosQuerySet::FN_SAT_NFCE_NumSerie() {
  try {
    return VerificaNFCE(0, 0) ? 9 : 3;
  } catch (const std::exception& e) {
    const QString msg = errorText(e);
    recorder_.HandleError({.titulo = QStringLiteral("Erro na Rotina de verificar SAT ou NFCe (Chave) ") + msg,
                           .texto = QStringLiteral("FN_SAT_NFCE_NumSerie por tipo de movimento"),
                           .mensagem = QStringLiteral("Erro: ") + msg});
    return 9;
  }
}

}  // namespace pulso::pass
