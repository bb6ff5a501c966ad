/*
 * Turns customer returns read from the POS exchange tables into ERP stock adjustments for one
 * store, in two phases. New items (LV = 0) become positive adjustments. Items whose voucher has
 * status 'C' get their positive adjustment flagged cancelled plus a negative one. In each phase
 * the ERP writes run in one write scope and are committed, and only then are the POS rows marked
 * in a second scope through the shared prepared updates. Nothing runs when the ERP default
 * exchange code is empty. Any exception discards both transactions and is recorded, not rethrown.
 */
#include "posting/returns/returns.h"

#include <QDateTime>
#include <cmath>

#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// The same text as the literal in the UPDATE of TextoUpdTabAjusteEstoque.
const char* const kMotivoCancelamento = "Cancelamento (VOUCHER ZANTHUS)";

// Builds the select's QUANTIDADE column, cast to a floating type in the POS dialect; qualificada
// adds the table prefix for the join query. For example, SqlServer unqualified gives " ,convert
// (FLOAT,QUANTIDADE) as QUANTIDADE".
QString quantidade(sql::DbKind kind, bool qualificada) {
  const QString coluna =
      qualificada ? QStringLiteral("tab_troca_item_dev.QUANTIDADE") : QStringLiteral("QUANTIDADE");
  const QString sep = qualificada ? QStringLiteral(" , ") : QStringLiteral(" ,");
  switch (kind) {
    case sql::DbKind::SqlServer:
      return sep + QStringLiteral("convert (FLOAT,") + coluna + QStringLiteral(") as QUANTIDADE");
    case sql::DbKind::Oracle:
      return sep + QStringLiteral("CAST(") + coluna +
             (qualificada ? QStringLiteral(" as FLOAT) as QUANTIDADE")
                          : QStringLiteral(" AS FLOAT) as QUANTIDADE"));
    default:
      // Firebird's FLOAT is single precision.
      return sep + QStringLiteral("CAST(") + coluna + QStringLiteral(" AS DOUBLE PRECISION) as QUANTIDADE");
  }
}

// The product of a returned item: its EAN-13 is characters 5 to 17 of the POS code.
QString produto(pass::PassContext& ctx, const QString& mercadoria) {
  sql::Query qry = ctx.erp.query(QStringLiteral("QryCodigoBarraTroca"));
  qry.setSql(QStringLiteral("SELECT COD_PRODUTO FROM TAB_CODIGO_BARRA WHERE COD_EAN = :COD_EAN"));
  qry.setParam(QStringLiteral("COD_EAN"), mercadoria.mid(4, 13));
  qry.open();
  // An unmatched EAN gives an empty string, which both phases treat as "skip this item".
  return qry.isEmpty() ? QString() : qry.field(QStringLiteral("COD_PRODUTO")).asString();
}

// " 12 " gives 12, while "12a" throws. The caller's catch then ends the run before any query is
// opened.
int codigoAjuste(const QString& texto) {
  bool ok = false;
  const int codigo = texto.trimmed().toInt(&ok);
  if (!ok) throw sql::DbError(QStringLiteral("'") + texto + QStringLiteral("' is not a valid integer value"));
  return codigo;
}

void insereAjuste(pass::PassContext& ctx, const QString& prod, int loja, int ajuste, double qtd, int nota,
                  const QString& motivo, const QDate& hoje) {
  // The shared prepared insert is reused, so every parameter is set on each call. The note number
  // is written as text, the same form the UPDATE's PNUM_DOCTO compares against.
  sql::Query& ins = ctx.queries.SQLInsTrocaCliente;
  ins.setParam(QStringLiteral("COD_PRODUTO"), prod);
  ins.setParam(QStringLiteral("COD_LOJA"), loja);
  ins.setParam(QStringLiteral("COD_AJUSTE"), ajuste);
  ins.setParam(QStringLiteral("QTD_AJUSTE"), qtd);
  ins.setParam(QStringLiteral("NUM_DOCUMENTO"), QString::number(nota));
  ins.setParam(QStringLiteral("MOTIVO"), motivo);
  ins.setParam(QStringLiteral("DTA_AJUSTE"), hoje);
  ins.execSql();
}

// Only fills the keys (store, exchange, item) of the prepared POS update; the caller executes it.
void avancaItem(sql::Query& upd, const sql::Query& linha) {
  upd.setParam(QStringLiteral("cod_loja"), linha.field(QStringLiteral("COD_LOJA")).asInteger());
  upd.setParam(QStringLiteral("cod_troca"), linha.field(QStringLiteral("COD_TROCA")).asInteger());
  upd.setParam(QStringLiteral("cod_troca_item_dev"),
               linha.field(QStringLiteral("COD_TROCA_ITEM_DEV")).asInteger());
}

}  // namespace

QString TextoTrocaCliente(sql::DbKind posDbKind) {
  return QStringLiteral("SELECT COD_MERCADORIA ,NUMNOTA ,COD_LOJA") + quantidade(posDbKind, false) +
         QStringLiteral(
             " ,DATA_CADASTRO ,COD_TROCA_ITEM_DEV ,COD_TROCA FROM tab_troca_item_dev WHERE LV = 0 AND "
             "COD_LOJA "
             "=:COD_LOJA");
}

QString TextoTrocaClienteCanc(sql::DbKind posDbKind) {
  return QStringLiteral(
             "SELECT tab_troca_item_dev.COD_MERCADORIA , tab_troca_item_dev.NUMNOTA , "
             "tab_troca_item_dev.COD_LOJA") +
         quantidade(posDbKind, true) +
         QStringLiteral(
             " , tab_troca_item_dev.DATA_CADASTRO , tab_troca_item_dev.COD_TROCA_ITEM_DEV , "
             "tab_troca_item_dev.COD_TROCA FROM tab_troca_item_dev , tab_troca_vale WHERE "
             "tab_troca_item_dev.cod_loja = tab_troca_vale.cod_loja and tab_troca_item_dev.cod_troca = "
             "tab_troca_vale.cod_troca and tab_troca_item_dev.data_cadastro = tab_troca_vale.data_cadastro "
             "and "
             "tab_troca_item_dev.LV = 1 and tab_troca_vale.flg_status_vale = 'C' and "
             "tab_troca_item_dev.cod_loja "
             "=:COD_LOJA and tab_troca_item_dev.data_cadastro >=:PDATA");
}

QString TextoUpdTabAjusteEstoque() {
  // Only the return's own adjustment: the store's exchange code, not cancelled yet, and not a
  // reversal (whose quantity is negative).
  return QStringLiteral(
      "UPDATE tab_ajuste_estoque z SET z.flg_cancelado = 'S' , z.motivo = 'Cancelamento (VOUCHER ZANTHUS)' "
      "where "
      "z.dta_inclusao >=:PDATA and z.num_documento =:PNUM_DOCTO and z.cod_produto =:PCOD_PROD and z.cod_loja "
      "=:PCOD_LOJA and z.cod_ajuste =:PCOD_AJUSTE and coalesce(z.flg_cancelado, 'N') <> 'S' and z.qtd_ajuste "
      "> 0");
}

void ProcessaDevolucao(pass::PassContext& ctx) {
  // The store comes from the current row of CliCupom, and the day is today.
  ProcessaDevolucaoLoja(ctx, ctx.queries.CliCupom().field(QStringLiteral("CodLoja")).asInteger(),
                        QDate::currentDate());
}

void ProcessaDevolucaoLoja(pass::PassContext& ctx, int loja, const QDate& hoje) {
  const QString codigo = ctx.erp.defaults.CodTrocaNconf;
  if (codigo.isEmpty()) return;
  db::ErpDataModule& erp = ctx.erp;
  db::PosDataModule& pos = ctx.pos;
  try {
    const int ajuste = codigoAjuste(codigo);
    const sql::DbKind kind = pos.posDbKind;

    // First phase: new returns.
    sql::Query QryTrocaCliente = pos.query(QStringLiteral("QryTrocaCliente"));
    QryTrocaCliente.setSql(TextoTrocaCliente(kind));
    QryTrocaCliente.setParam(QStringLiteral("COD_LOJA"), loja);
    QryTrocaCliente.open();
    if (!QryTrocaCliente.isEmpty()) {
      // One ERP scope covers every insert of the phase and is committed once, after the loop.
      sql::WriteScope escritaErp = erp.writeScope();
      for (QryTrocaCliente.first(); !QryTrocaCliente.eof(); QryTrocaCliente.next()) {
        const QString prod = produto(ctx, QryTrocaCliente.field(QStringLiteral("COD_MERCADORIA")).asString());
        if (prod.isEmpty()) continue;
        insereAjuste(ctx, prod, QryTrocaCliente.field(QStringLiteral("COD_LOJA")).asInteger(), ajuste,
                     QryTrocaCliente.field(QStringLiteral("QUANTIDADE")).asFloat(),
                     QryTrocaCliente.field(QStringLiteral("NUMNOTA")).asInteger(), QString(), hoje);
      }
      escritaErp.commit();
      sql::WriteScope escritaPos = pos.writeScope();
      // A second pass over the same result set marks every row read, including the ones skipped
      // for an unknown product.
      for (QryTrocaCliente.first(); !QryTrocaCliente.eof(); QryTrocaCliente.next()) {
        avancaItem(ctx.queries.SQLTrocaCliente, QryTrocaCliente);
        ctx.queries.SQLTrocaCliente.execSql();
      }
      escritaPos.commit();
    }

    // Second phase: vouchers cancelled.
    sql::Query qrTrocaClienteCanc = pos.query(QStringLiteral("qrTrocaClienteCanc"));
    qrTrocaClienteCanc.setSql(TextoTrocaClienteCanc(kind));
    qrTrocaClienteCanc.setParam(QStringLiteral("COD_LOJA"), loja);
    // Midnight of hoje, so only items registered on hoje or later are taken.
    qrTrocaClienteCanc.setParam(QStringLiteral("PDATA"), QDateTime(hoje, QTime(0, 0)));
    qrTrocaClienteCanc.open();
    if (!qrTrocaClienteCanc.isEmpty()) {
      sql::WriteScope escritaErp = erp.writeScope();
      for (qrTrocaClienteCanc.first(); !qrTrocaClienteCanc.eof(); qrTrocaClienteCanc.next()) {
        const QString prod =
            produto(ctx, qrTrocaClienteCanc.field(QStringLiteral("COD_MERCADORIA")).asString());
        if (prod.isEmpty()) continue;
        const int lojaItem = qrTrocaClienteCanc.field(QStringLiteral("COD_LOJA")).asInteger();
        const int nota = qrTrocaClienteCanc.field(QStringLiteral("NUMNOTA")).asInteger();
        // A fresh query is built for each item.
        sql::Query upd = erp.query(QStringLiteral("qrUpdTabAjusteEstoque"));
        upd.setSql(TextoUpdTabAjusteEstoque());
        // The item's registration day at midnight, so any matching adjustment included from that
        // day on is flagged.
        upd.setParam(QStringLiteral("PDATA"),
                     QDateTime(qrTrocaClienteCanc.field(QStringLiteral("DATA_CADASTRO")).asDateTime().date(),
                               QTime(0, 0)));
        upd.setParam(QStringLiteral("PNUM_DOCTO"), QString::number(nota));
        upd.setParam(QStringLiteral("PCOD_PROD"), prod);
        upd.setParam(QStringLiteral("PCOD_LOJA"), lojaItem);
        upd.setParam(QStringLiteral("PCOD_AJUSTE"), ajuste);
        // The flag comes before the reversal is inserted. Because the UPDATE requires qtd_ajuste >
        // 0, a later run never flags the negative row.
        upd.execSql();
        insereAjuste(ctx, prod, lojaItem, ajuste,
                     -std::fabs(qrTrocaClienteCanc.field(QStringLiteral("QUANTIDADE")).asFloat()), nota,
                     QString::fromLatin1(kMotivoCancelamento), hoje);
      }
      escritaErp.commit();
      sql::WriteScope escritaPos = pos.writeScope();
      for (qrTrocaClienteCanc.first(); !qrTrocaClienteCanc.eof(); qrTrocaClienteCanc.next()) {
        avancaItem(ctx.queries.SQLTrocaClienteCanc, qrTrocaClienteCanc);
        ctx.queries.SQLTrocaClienteCanc.execSql();
      }
      escritaPos.commit();
    }
  } catch (const std::exception& e) {
    // Both sides are discarded, whichever scope was open. A phase's ERP commit already done is not
    // undone.
    erp.discardTransaction();
    pos.discardTransaction();
    ctx.recorder.HandleError({.titulo = QStringLiteral("ProcessaDevolucao"),
                              .texto = QStringLiteral("Erro na procedure processaDevolucao"),
                              .mensagem = QStringLiteral("Erro: ") + pass::errorText(e)});
  }
}

}  // namespace pulso::posting
