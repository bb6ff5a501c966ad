/*
 * Brings the ERP's fiscal document register (TAB_SEQ_CUPOM) in line with the NFC-e notes on the
 * POS database, one register at a time. PR_AtualizaChaveNFCe decides whether a run is due, lists
 * the POS's NFC-e registers and hands each register of a served store to reconciliaPdv.
 * reconciliaPdv makes two passes: first it inserts or rewrites the register rows of documents
 * whose note key differs from the coupon's key, then it sets key and number on the rows of
 * documents whose note has no header. cupomLido guards the insert. The only state kept between
 * calls is the hour of the last automatic run.
 */
#include "posting/nfce/nfce_keys.h"

#include "common/operator_ui.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/nfce/nfce_sql.h"
#include "posting/sales/fiscal_register.h"
#include "posting/stores.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

ChaveNFCe::ChaveNFCe(pass::PassContext& ctx) : ctx_(ctx) {}

bool ChaveNFCe::horaDaExecucaoAutomatica() {
  // Two-digit hours compare as texts: 22 and 23, and 00 to 06.
  const QString hora = relogio().toString(QStringLiteral("HH"));
  // Within one hour the run happens once: passes at 23:05 and 23:40 run only at 23:05. The kept
  // hour changes only below, so it also holds through the daytime hours.
  if (hora == ultimaHora_) return false;
  // Only 07 to 21 are refused here: "06" is not greater than "06" and "22" is not less than "22",
  // so 06:59 runs and 21:59 does not.
  if (hora < QLatin1String("22") && hora > QLatin1String("06")) return false;
  // The hour is kept before the work starts, so a run that fails part way is not tried again in
  // the same hour.
  ultimaHora_ = hora;
  return true;
}

void ChaveNFCe::PR_AtualizaChaveNFCe(bool pManutencao, const QDate& pDataManutencao) {
  if (!pManutencao && !horaDaExecucaoAutomatica()) return;
  // inicio is bound as PDATAM only in maintenance. In an automatic run the divergent-key text
  // carries its own ten-day window from the database clock, and inicio bounds only the headerless
  // pass.
  const QDate inicio = pManutencao ? pDataManutencao : relogio().date().addDays(-10);
  try {
    const QList<int> lojas = LojasAtendidas(ctx_);
    sql::Query qryTodosNFCe = ctx_.pos.query(QStringLiteral("qryTodosNFCe"));
    qryTodosNFCe.sql() = TextoQryTodosNFCe(ctx_.pos.posDbKind);
    qryTodosNFCe.open();
    for (sql::RecordSet& pdvs = qryTodosNFCe.records(); !pdvs.eof(); pdvs.next()) {
      const int loja = pdvs.field(QStringLiteral("cod_loja")).asInteger();
      if (!lojas.contains(loja)) continue;  // another copy of the service keeps that store
      reconciliaPdv(loja, pdvs.field(QStringLiteral("cod_pdv")).asInteger(), pManutencao, inicio);
    }
  } catch (const std::exception& e) {
    // The remaining registers are done by the next run.
    ctx_.erp.discardTransaction();
    ctx_.recorder.HandleError(
        {.titulo = QStringLiteral("ERRO NA ROTINA DE ATUALIZAR CHAVE ") + pass::errorClassName(e),
         .texto = QStringLiteral("PR_AtualizaChaveNFCe "),
         .mensagem = pass::errorText(e)});
  }
}

// Reads the POS read flag of one coupon header. The result is true only when LV is 1, so an unread
// header keeps reconciliaPdv from inserting the register row.
bool ChaveNFCe::cupomLido(int loja, int pdv, int cupom, const QVariant& dataProc) {
  sql::Query qry = ctx_.pos.query(QStringLiteral("QryCupomLidoNFCe"));
  qry.sql() = TextoQryCupomLido();
  qry.setParam(QStringLiteral("pLoja"), loja);
  qry.setParam(QStringLiteral("pPdv"), pdv);
  qry.setParam(QStringLiteral("pCupom"), cupom);
  qry.setParam(QStringLiteral("pData"), dataProc);
  qry.open();
  return qry.field(QStringLiteral("LV")).asInteger() == 1;
}

void ChaveNFCe::reconciliaPdv(int loja, int pdv, bool pManutencao, const QDate& inicio) {
  pass::PassContext& ctx = ctx_;
  sql::Query qrChaveDivergNFCE = ctx.pos.query(QStringLiteral("qrChaveDivergNFCE"));
  // The text differs by mode, and PDATAM is bound only in maintenance because only that form names
  // it.
  qrChaveDivergNFCE.sql() = TextoQrChaveDivergNFCE(ctx.pos.posDbKind, pManutencao);
  qrChaveDivergNFCE.setParam(QStringLiteral("pLOJA"), loja);
  qrChaveDivergNFCE.setParam(QStringLiteral("pPDV"), pdv);
  if (pManutencao) qrChaveDivergNFCE.setParam(QStringLiteral("PDATAM"), inicio);
  qrChaveDivergNFCE.open();

  for (sql::RecordSet& docs = qrChaveDivergNFCE.records(); !docs.eof(); docs.next()) {
    const QString chave = docs.field(QStringLiteral("chave")).asString();
    const int cupom = docs.field(QStringLiteral("cupom")).asInteger();
    const int pdvDoc = docs.field(QStringLiteral("PDV")).asInteger();
    const int lojaDoc = docs.field(QStringLiteral("codloja")).asInteger();
    // The raw value is kept to bind pData in cupomLido with exactly what the POS returned for
    // M00AF. The ERP side takes only the date part through dia.
    const QVariant dtaProc = docs.field(QStringLiteral("dta_proc")).value();
    const QDateTime dia = docs.field(QStringLiteral("dta_proc")).asDateTime();
    const int numnota = docs.field(QStringLiteral("numnota")).asInteger();
    const QString onde = QStringLiteral(" no Nortica. Loja: ") + QString::number(lojaDoc) +
                         QStringLiteral(" PDV: ") + QString::number(pdvDoc);

    sql::Query QryVerificaSEQ_CUPOM = ctx.erp.query(QStringLiteral("QryVerificaSEQ_CUPOM"));
    QryVerificaSEQ_CUPOM.sql() = TextoQryVerificaSEQ_CUPOM();
    QryVerificaSEQ_CUPOM.setParam(QStringLiteral("pCod_Loja"), lojaDoc);
    QryVerificaSEQ_CUPOM.setParam(QStringLiteral("pDta_Seq"), dia.date());
    QryVerificaSEQ_CUPOM.setParam(QStringLiteral("pNum_pdv"), pdvDoc);
    QryVerificaSEQ_CUPOM.setParam(QStringLiteral("pNum_seq"), cupom);
    QryVerificaSEQ_CUPOM.open();

    // A NUM_SEQ below 1 is taken to mean that no register row exists for this store, day, register
    // and coupon.
    if (QryVerificaSEQ_CUPOM.field(QStringLiteral("NUM_SEQ")).asInteger() < 1) {
      // A coupon the pass has not read yet gets its register row when it is posted; a row
      // written now would make the pass skip it as already posted.
      if (!cupomLido(lojaDoc, pdvDoc, cupom, dtaProc)) continue;
      ctx.ui.setStatusLine(QStringLiteral("Inserindo Chaves NFCe Divergentes (zanthus)") + onde);
      // The new row carries flag "N", the running version, an empty serial, the note's key, and
      // zero PIS and COFINS in the "0,00" text form.
      InsereTabSeqCupom(ctx, lojaDoc, pdvDoc, cupom, numnota, dia, QStringLiteral("N"), ctx.versaoExe,
                        QString(), chave, QStringLiteral("0,00"), QStringLiteral("0,00"));
      continue;
    }
    // The select turns a null key into '0'. A row with no key therefore never matches a real key
    // and is rewritten below.
    if (QryVerificaSEQ_CUPOM.field(QStringLiteral("NUM_CHAVE_CFE")).asString() == chave) continue;

    ctx.ui.setStatusLine(QStringLiteral("Atualizando Chaves NFCe Divergentes (zanthus)") + onde);
    // The serial is taken from the key itself. When that yields nothing, the register's SAT
    // factory number is used instead.
    QString serie = NumSerieDaChave(chave, ctx.queries.FN_SAT_NFCE_NumSerie());
    if (serie.isEmpty()) serie = RetornaNumFabSat(ctx, pdvDoc, lojaDoc);
    sql::Query qrUpdateChave = ctx.erp.query(QStringLiteral("qrUpdateChave"));
    qrUpdateChave.sql() = TextoQrUpdateChave();
    qrUpdateChave.setParam(QStringLiteral("PNUM_SERIE_SAT"), serie);
    qrUpdateChave.setParam(QStringLiteral("PNUM_CHAVE_CFE"), chave);
    qrUpdateChave.setParam(QStringLiteral("PNUM_CFE"), numnota);
    qrUpdateChave.setParam(QStringLiteral("pCod_Loja"), lojaDoc);
    qrUpdateChave.setParam(QStringLiteral("pDta_Seq"), dia.date());
    qrUpdateChave.setParam(QStringLiteral("pNum_pdv"), pdvDoc);
    qrUpdateChave.setParam(QStringLiteral("pNum_seq"), cupom);
    // Each document commits on its own. An exception on a later document leaves the earlier
    // updates in place, and the catch in PR_AtualizaChaveNFCe discards only the open transaction.
    sql::WriteScope escrita = ctx.erp.writeScope();
    qrUpdateChave.execSql();
    escrita.commit();
  }

  // Documents whose note has no header: the register row (when there is one) takes the key
  // and number printed on the coupon.
  sql::Query qrChaveM45 = ctx.pos.query(QStringLiteral("qrChaveM45"));
  qrChaveM45.sql() = TextoQrChaveM45(ctx.pos.posDbKind);
  qrChaveM45.setParam(QStringLiteral("pLOJA"), loja);
  qrChaveM45.setParam(QStringLiteral("pPDV"), pdv);
  // Same first day as the divergent documents, starting at 00:00 so that the whole first day
  // counts.
  qrChaveM45.setParam(QStringLiteral("PDATAINI"), QDateTime(inicio, QTime(0, 0)));
  qrChaveM45.open();
  for (sql::RecordSet& docs = qrChaveM45.records(); !docs.eof(); docs.next()) {
    sql::Query QryUpdateTab_seq_Cupom = ctx.erp.query(QStringLiteral("QryUpdateTab_seq_Cupom"));
    QryUpdateTab_seq_Cupom.sql() = TextoQryUpdateTab_seq_Cupom();
    QryUpdateTab_seq_Cupom.setParam(QStringLiteral("PNUM_CFE"),
                                    docs.field(QStringLiteral("NOTA")).asInteger());
    QryUpdateTab_seq_Cupom.setParam(QStringLiteral("PNUM_CHAVE_CFE"),
                                    docs.field(QStringLiteral("CHAVE")).asString());
    // The register's own loja and pdv are used here; the query already limits its rows to them.
    QryUpdateTab_seq_Cupom.setParam(QStringLiteral("pCod_Loja"), loja);
    QryUpdateTab_seq_Cupom.setParam(QStringLiteral("pDta_Seq"),
                                    docs.field(QStringLiteral("DATA")).asDateTime().date());
    QryUpdateTab_seq_Cupom.setParam(QStringLiteral("pNum_pdv"), pdv);
    QryUpdateTab_seq_Cupom.setParam(QStringLiteral("pNum_seq"),
                                    docs.field(QStringLiteral("CUPOM")).asInteger());
    // A document with no register row updates nothing, and no row is inserted in this pass.
    sql::WriteScope escrita = ctx.erp.writeScope();
    QryUpdateTab_seq_Cupom.execSql();
    escrita.commit();
  }
}

}  // namespace pulso::posting
