/*
 * Writes the read flag LV of one ZAN_M00 coupon row in the POS database, keyed by store, register,
 * coupon number and processing date. Both public functions build a ChaveCupom and hand it to
 * gravaFlag, which runs the update in its own write scope and turns any exception into text. The
 * callers record a non-empty text through the recorder, naming the coupon.
 */
#include "pass/processed_flags.h"

#include "db/pos_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::pass {

namespace {

struct ChaveCupom {
  // Kept as the QVariant that was read, not cut to a date, so the equality on M00AF compares the
  // same value the POS holds, time of day included.
  QVariant dataProc;  // as read from the POS, time of day included
  int loja = 0;
  int pdv = 0;
  int cupom = 0;
};

// Returns the failure text, or an empty text when the update went through.
QString gravaFlag(PassContext& ctx, const ChaveCupom& chave, int pLV) {
  db::PosDataModule& conexao = ctx.pos;
  try {
    sql::Query ZQryUpdFrtRtg = conexao.query(QStringLiteral("ZQryUpdFrtRtg"));
    ZQryUpdFrtRtg.setSql(
        QStringLiteral("UPDATE ZAN_M00 SET LV = :LV WHERE M00AD = :NroCupom AND M00AC = :Pdv AND "
                       "M00AF = :DataProc AND M00ZA = :CodLoja"));
    ZQryUpdFrtRtg.setParam(QStringLiteral("LV"), pLV);
    ZQryUpdFrtRtg.setParam(QStringLiteral("NroCupom"), chave.cupom);
    ZQryUpdFrtRtg.setParam(QStringLiteral("Pdv"), chave.pdv);
    ZQryUpdFrtRtg.setParam(QStringLiteral("DataProc"), chave.dataProc);
    ZQryUpdFrtRtg.setParam(QStringLiteral("CodLoja"), chave.loja);
    // The write scope opens only after every parameter is set. Commit is reached only when execSql
    // returned, so an exception skips it and lands in the catch.
    sql::WriteScope escrita = conexao.writeScope();
    ZQryUpdFrtRtg.execSql();
    escrita.commit();
    return QString();
  } catch (const std::exception& e) {
    return errorText(e);
  }
}

}  // namespace

bool AtualizaFlagCupom(PassContext& ctx, int pLV) {
  ChaveCupom chave;
  // Stands in for the date in the error record when cupomAtual throws before the coupon is read.
  // The key fields then stay 0.
  QDateTime data = QDateTime::currentDateTime();
  QString erro;
  try {
    const CouponKey& c = ctx.cupomAtual();
    chave.dataProc = QVariant(c.dataProc);
    chave.loja = c.loja;
    chave.pdv = c.pdv;
    chave.cupom = c.cupom;
    data = c.dataProc;
    // gravaFlag catches its own failures, so this catch only sees an exception thrown while
    // reading the current coupon.
    erro = gravaFlag(ctx, chave, pLV);
  } catch (const std::exception& e) {
    erro = errorText(e);
  }
  if (erro.isEmpty()) return true;
  ctx.recorder.HandleError({.loja = chave.loja,
                            .data = data,
                            .pdv = chave.pdv,
                            .cupom = chave.cupom,
                            .titulo = QStringLiteral("AtualizaFlagCupom"),
                            .texto = QStringLiteral("Erro na execução da procedure AtualizaFlagCupom"),
                            .mensagem = erro});
  return false;
}

void atualizaFlagCupomParam(PassContext& ctx, const QDateTime& pData, int pLoja, int pPdv, int pCupom,
                            int pLV) {
  // No cursor is read here: the key is used as given, its date with its time.
  const QString erro = gravaFlag(ctx, {QVariant(pData), pLoja, pPdv, pCupom}, pLV);
  if (erro.isEmpty()) return;
  ctx.recorder.HandleError({.loja = pLoja,
                            .data = pData,
                            .pdv = pPdv,
                            .cupom = pCupom,
                            .titulo = QStringLiteral("AtualizaFlagCupomParam"),
                            .texto = QStringLiteral("Erro na execução da procedure AtualizaFlagCupomParam"),
                            .mensagem = erro});
}

}  // namespace pulso::pass
