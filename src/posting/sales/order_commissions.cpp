/*
 * Books and reverses seller commissions for PDV orders and moves the ERP order's receipt status,
 * reading the order from the POS database (zan_pedido) and writing the ERP tables TAB_COMISSAO,
 * TAB_COMISSAO_PRODUTO, TAB_COMISSAO_VENDEDOR and TAB_PEDIDO. ProcessaComissaoPedidoPDV checks the
 * store's FLG_COMISSAO and the order, then opens one write scope and calls venda (type 2) or
 * cancelamento (type 3), then sets the status in that same scope. venda reads the current coupon's
 * CliSelFinc and CliItens, so those must already be positioned on the coupon. Both helpers locate
 * the document's rows through the shared kFiltro and consulta binder.
 */
#include "posting/sales/order_commissions.h"

#include <cmath>

#include "common/numbers.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/finance/financial_dispatch.h"
#include "posting/finance/tender_values.h"
#include "posting/sales/item_posting.h"
#include "sql/connection.h"
#include "sql/dialect.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// Shared WHERE clause that identifies one commission document by store, seller, register, order
// number (NUM_DOCTO) and movement date; the count, key lookup, close and sum queries all append to
// it, so they always see the same set of headers.
const QStringList kFiltro{QStringLiteral("WHERE"), QStringLiteral("COD_LOJA = :COD_LOJA"),
                          QStringLiteral("AND"),   QStringLiteral("COD_VENDEDOR = :COD_VENDEDOR"),
                          QStringLiteral("AND"),   QStringLiteral("NUM_PDV = :NUM_PDV"),
                          QStringLiteral("AND"),   QStringLiteral("NUM_DOCTO = :NUM_DOCTO"),
                          QStringLiteral("AND"),   QStringLiteral("DTA_MOVIMENTO = :DTA_MOVIMENTO")};

// One commission document: pedido is the PDV order code and is bound as NUM_DOCTO. data carries
// only the date, matching DTA_MOVIMENTO.
struct Documento {
  int loja, vendedor, pdv, pedido;
  QDate data;
};

// Builds an ERP query from text lines and binds the five document values. It binds only the names
// the text actually contains, so a text that omits one of them is never given an unknown
// parameter.
sql::Query consulta(pass::PassContext& ctx, const QStringList& linhas, const Documento& d) {
  sql::Query q = ctx.erp.query();
  for (const QString& l : linhas) q.addLine(l);
  const QStringList nomes = q.paramNames();
  const auto set = [&](const char* n, const QVariant& v) {
    if (nomes.contains(QLatin1String(n))) q.setParam(QString::fromLatin1(n), v);
  };
  set("COD_LOJA", d.loja);
  set("COD_VENDEDOR", d.vendedor);
  set("NUM_PDV", d.pdv);
  set("NUM_DOCTO", d.pedido);
  set("DTA_MOVIMENTO", d.data);
  return q;
}

// Reads a numeric column, or 0 when the query returned no row. The rate choice below uses this, so
// a product or seller with no row counts as a rate of 0.
double numero(const sql::Query& q, const char* c) {
  return q.isEmpty() ? 0.0 : q.field(QString::fromLatin1(c)).asFloat();
}

// Creates the instalment headers, then one product row per order item against the first header,
// then runs the stored procedure. The early count check makes a repeated call for the same
// document write nothing.
void venda(pass::PassContext& ctx, const Documento& d) {
  // Booked once per document: a coupon posted again finds its headers.
  sql::Query existe =
      consulta(ctx, QStringList{QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_COMISSAO")} + kFiltro, d);
  existe.open();
  if (existe.field(QStringLiteral("QTD")).asInteger() > 0) return;

  sql::RecordSet& fin = ctx.queries.CliSelFinc();
  fin.first();
  // The sale type comes from the first tender row only, and is 0 when the coupon has no tender. A
  // non-zero type later selects the seller's PER_COMISSAO_PRAZO rate.
  const int tipo =
      fin.isEmpty()
          ? 0
          : RetornaTipoFin(ctx,
                           common::ZerosInteiro(fin.field(QStringLiteral("COD_FINALIZADORA")).asInteger(), 2),
                           d.loja);
  const double V = fin.isEmpty() ? 0.0 : fin.field(QStringLiteral("VAL_RECEBIDO")).asFloat();
  const int n = fin.isEmpty() ? 0 : fin.field(QStringLiteral("NUM_PARC_SITEF")).asInteger();

  sql::Query QryComissao = ctx.erp.query(QStringLiteral("QryComissao"));
  QryComissao.setSql(QStringLiteral(
      "INSERT INTO TAB_COMISSAO (COD_LOJA, COD_VENDEDOR, NUM_PDV, NUM_DOCTO, VAL_PARCELA, TIPO_VENDA, "
      "FLG_FECHADA, "
      "DTA_MOVIMENTO, NUM_PARCELA, QTD_PARCELA, VAL_TOTAL) VALUES (:COD_LOJA, :COD_VENDEDOR, :NUM_PDV, "
      ":NUM_DOCTO, "
      ":VAL_PARCELA, :TIPO_VENDA, :FLG_FECHADA, :DTA_MOVIMENTO, :NUM_PARCELA, :QTD_PARCELA, :VAL_TOTAL)"));
  // At least one header is written. With n 0 or negative, a single header of QTD_PARCELA 1 carries
  // the whole V.
  const int parcelas = n < 1 ? 1 : n;
  for (int i = 1; i <= parcelas; ++i) {
    QryComissao.setParam(QStringLiteral("COD_LOJA"), d.loja);
    QryComissao.setParam(QStringLiteral("COD_VENDEDOR"), d.vendedor);
    QryComissao.setParam(QStringLiteral("NUM_PDV"), d.pdv);
    QryComissao.setParam(QStringLiteral("NUM_DOCTO"), d.pedido);
    // Example: V 100 and n 3 give instalments 1 and 2 from ParcelaComissao(100,3,1) and (100,3,2),
    // and the last from (100,3,3), which absorbs the rounding difference.
    QryComissao.setParam(QStringLiteral("VAL_PARCELA"), n < 1 ? V : ParcelaComissao(V, n, i));
    QryComissao.setParam(QStringLiteral("TIPO_VENDA"), 0);
    QryComissao.setParam(QStringLiteral("FLG_FECHADA"), QStringLiteral("N"));
    QryComissao.setParam(QStringLiteral("DTA_MOVIMENTO"), d.data);
    QryComissao.setParam(QStringLiteral("NUM_PARCELA"), i);
    QryComissao.setParam(QStringLiteral("QTD_PARCELA"), parcelas);
    QryComissao.setParam(QStringLiteral("VAL_TOTAL"), V);
    QryComissao.execSql();
  }
  // The first instalment's header, whatever order the database keeps them in.
  sql::Query chave = consulta(ctx,
                              QStringList{QStringLiteral("SELECT COD_COMISSAO FROM TAB_COMISSAO")} + kFiltro +
                                  QStringList{QStringLiteral("ORDER BY NUM_PARCELA, COD_COMISSAO")},
                              d);
  chave.open();
  // Every product row below is tied to this one code, not spread across the instalments.
  const int codComissao = chave.field(QStringLiteral("COD_COMISSAO")).asInteger();

  sql::RecordSet& itens = ctx.queries.CliItens();
  sql::Query QryComissaoItens = ctx.erp.query(QStringLiteral("QryComissaoItens"));
  QryComissaoItens.setSql(
      QStringLiteral("INSERT INTO TAB_COMISSAO_PRODUTO (COD_COMISSAO, COD_LOJA, COD_VENDEDOR, COD_PRODUTO, "
                     "NUM_PDV, VAL_PRODUTO, "
                     "VAL_COMISSAO, PER_COMISSAO, TIPO_COMISSAO) VALUES (:COD_COMISSAO, :COD_LOJA, "
                     ":COD_VENDEDOR, :COD_PRODUTO, "
                     ":NUM_PDV, :VAL_PRODUTO, :VAL_COMISSAO, :PER_COMISSAO, :TIPO_COMISSAO)"));
  for (itens.first(); !itens.eof(); itens.next()) {
    // Only items that came from an order get a commission row. Items with CodPedido 0 or below are
    // skipped.
    if (itens.field(QStringLiteral("CodPedido")).asInteger() <= 0) continue;
    const double quantidade = itens.field(QStringLiteral("Quantidade")).asFloat();
    double u = itens.field(QStringLiteral("ValorUnitario")).asFloat();
    // A quantity of 0 gives no unit price from the total (and no division by zero).
    if (u <= 0) u = quantidade != 0 ? itens.field(QStringLiteral("ValorVenda")).asFloat() / quantidade : 0.0;
    // Example: 2.5 gives 2, 3.5 gives 4, and a weighed 0.4 gives 0, which makes the product value
    // and its commission 0.
    const double q = std::nearbyint(quantidade);  // halves to the even neighbour
    // Discount and surcharge are applied per unit before multiplying. Example: u 10, discount 1,
    // surcharge 0.5 and quantity 2.6 (q 3) give (10 - 1 + 0.5) * 3 = 28.5.
    const double valProduto = (u - itens.field(QStringLiteral("ValDesconto")).asFloat() +
                               itens.field(QStringLiteral("ValAcrescimo")).asFloat()) *
                              q;

    sql::Query prod = ctx.erp.query(QStringLiteral("QryBuscaCodProd"));
    prod.setSql(QStringLiteral("SELECT COD_PRODUTO FROM TAB_CODIGO_BARRA WHERE COD_EAN = :COD_EAN"));
    // The EAN is padded to 13 characters to match TAB_CODIGO_BARRA. When no barcode row is found,
    // codProduto is empty and the store-product lookup then finds nothing, so the seller's rates
    // apply.
    prod.setParam(QStringLiteral("COD_EAN"),
                  common::PreencheZeros(itens.field(QStringLiteral("codEanRetag")).asString(), 13));
    prod.open();
    const QString codProduto =
        prod.isEmpty() ? QString() : prod.field(QStringLiteral("COD_PRODUTO")).asString();
    sql::Query pl = ctx.erp.query(QStringLiteral("QrySeProdComissao"));
    pl.setSql(
        QStringLiteral("SELECT PER_COMISSAO, VAL_OFERTA FROM TAB_PRODUTO_LOJA WHERE COD_LOJA = :COD_LOJA AND "
                       "COD_PRODUTO = :COD_PRODUTO"));
    pl.setParam(QStringLiteral("COD_LOJA"), d.loja);
    pl.setParam(QStringLiteral("COD_PRODUTO"), codProduto);
    pl.open();
    sql::Query vend = ctx.erp.query(QStringLiteral("QryComissaoVend"));
    vend.setSql(
        QStringLiteral("SELECT PER_COMISSAO, PER_COMISSAO_PRAZO, PER_COMISSAO_OFERTA FROM TAB_VENDEDOR WHERE "
                       "COD_LOJA = :COD_LOJA "
                       "AND COD_VENDEDOR = :COD_VENDEDOR"));
    vend.setParam(QStringLiteral("COD_LOJA"), d.loja);
    vend.setParam(QStringLiteral("COD_VENDEDOR"), d.vendedor);
    vend.open();
    // Rate precedence: the product's own store rate (tipoComissao 1), then the seller's offer rate
    // when the product has an offer price, then the seller's term rate for a non-zero tender type,
    // else the seller's standard rate. Every seller rate keeps tipoComissao 0.
    double per = 0;
    int tipoComissao = 0;
    if (numero(pl, "PER_COMISSAO") > 0) {
      per = numero(pl, "PER_COMISSAO");
      tipoComissao = 1;
    } else if (numero(pl, "VAL_OFERTA") > 0) {
      per = numero(vend, "PER_COMISSAO_OFERTA");
    } else if (tipo != 0) {
      per = numero(vend, "PER_COMISSAO_PRAZO");
    } else {
      per = numero(vend, "PER_COMISSAO");
    }
    QryComissaoItens.setParam(QStringLiteral("COD_COMISSAO"), codComissao);
    QryComissaoItens.setParam(QStringLiteral("COD_LOJA"), d.loja);
    QryComissaoItens.setParam(QStringLiteral("COD_VENDEDOR"), d.vendedor);
    QryComissaoItens.setParam(QStringLiteral("COD_PRODUTO"), codProduto);
    QryComissaoItens.setParam(QStringLiteral("NUM_PDV"), d.pdv);
    QryComissaoItens.setParam(QStringLiteral("VAL_PRODUTO"), valProduto);
    // Example: per 5 on valProduto 28.5 gives 1.425.
    QryComissaoItens.setParam(QStringLiteral("VAL_COMISSAO"), per * valProduto / 100.0);
    QryComissaoItens.setParam(QStringLiteral("PER_COMISSAO"), per);
    QryComissaoItens.setParam(QStringLiteral("TIPO_COMISSAO"), tipoComissao);
    QryComissaoItens.execSql();
  }
  // The stored procedure runs only when the received value is positive. With no tender row, V is 0
  // and the headers and product rows stay without it.
  if (V > 0) {
    sql::Query SQLAtualizaComissao = ctx.erp.query(QStringLiteral("SQLAtualizaComissao"));
    SQLAtualizaComissao.setSql(
        QStringLiteral("EXECUTE PROCEDURE STP_ATUALIZA_COMISSAO(:COD_LOJA, :COD_VENDEDOR, :COD_COMISSAO, "
                       ":NUM_DOCTO, :NUM_PDV)"));
    sql::AdaptaSQLQry(SQLAtualizaComissao, ctx.erp.erpDbKind);
    SQLAtualizaComissao.setParam(QStringLiteral("COD_LOJA"), d.loja);
    SQLAtualizaComissao.setParam(QStringLiteral("COD_VENDEDOR"), d.vendedor);
    SQLAtualizaComissao.setParam(QStringLiteral("COD_COMISSAO"), codComissao);
    SQLAtualizaComissao.setParam(QStringLiteral("NUM_DOCTO"), d.pedido);
    SQLAtualizaComissao.setParam(QStringLiteral("NUM_PDV"), d.pdv);
    SQLAtualizaComissao.execSql();
  }
  // Rewinds CliItens so code that runs after this sees the coupon's items from the first row
  // again.
  itens.first();
}

// Closes the document's open headers and writes two ledger rows for the seller: the document's
// commission total and its negative, flagged as cancelled, so the two rows add up to 0.
void cancelamento(pass::PassContext& ctx, const Documento& d) {
  const QStringList abertos = QStringList{QStringLiteral("AND"), QStringLiteral("FLG_FECHADA = 'N'")};
  sql::Query abre =
      consulta(ctx,
               QStringList{QStringLiteral("SELECT"), QStringLiteral(" FLG_FECHADA, "),
                           QStringLiteral(" VAL_COMISSAO "), QStringLiteral("FROM TAB_COMISSAO")} +
                   kFiltro + abertos,
               d);
  abre.open();
  // Nothing open: reversed already (or never booked); a second reversal would count it twice.
  if (abre.isEmpty()) return;
  // Only the headers still open are closed, so headers closed earlier keep their state.
  sql::Query fecha = consulta(
      ctx, QStringList{QStringLiteral("UPDATE TAB_COMISSAO SET FLG_FECHADA = 'S'")} + kFiltro + abertos, d);
  fecha.execSql();
  // The sum uses kFiltro without the open-only condition, so it covers every header of the
  // document, including those just closed.
  const QStringList total =
      QStringList{QStringLiteral("SELECT"), QStringLiteral(" COD_VENDEDOR,"), QStringLiteral(" COD_LOJA,"),
                  QStringLiteral(" SUM(VAL_COMISSAO) AS VAL_COMISSAO"), QStringLiteral("FROM TAB_COMISSAO")} +
      kFiltro +
      QStringList{QStringLiteral("GROUP BY"), QStringLiteral(" COD_VENDEDOR,"), QStringLiteral(" COD_LOJA")};
  sql::Query soma = consulta(ctx, total, d);
  soma.open();
  // With no grouped row, valor is 0 and only the non-cancelled ledger row is written.
  const double valor = numero(soma, "VAL_COMISSAO");
  const QStringList insere{QStringLiteral("INSERT INTO TAB_COMISSAO_VENDEDOR "),
                           QStringLiteral(" (COD_VENDEDOR,    "),
                           QStringLiteral("  COD_LOJA,        "),
                           QStringLiteral("  VAL_COMISSAO,    "),
                           QStringLiteral("  FLG_QUITADO,     "),
                           QStringLiteral("  DTA_FECHAMENTO,  "),
                           QStringLiteral("  FLG_CANCELADO,   "),
                           QStringLiteral("  FLG_IMPRESSO)    "),
                           QStringLiteral("VALUES"),
                           QStringLiteral(" (:COD_VENDEDOR,   "),
                           QStringLiteral("  :COD_LOJA,       "),
                           QStringLiteral("  :VAL_COMISSAO,   "),
                           QStringLiteral("  :FLG_QUITADO,    "),
                           QStringLiteral("  :DTA_FECHAMENTO, "),
                           QStringLiteral("  :FLG_CANCELADO,  "),
                           QStringLiteral("  :FLG_IMPRESSO)   ")};
  const auto livro = [&](double v, const QString& cancelado) {
    sql::Query q = ctx.erp.query();
    for (const QString& l : insere) q.addLine(l);
    q.setParam(QStringLiteral("COD_VENDEDOR"), d.vendedor);
    q.setParam(QStringLiteral("COD_LOJA"), d.loja);
    q.setParam(QStringLiteral("VAL_COMISSAO"), v);
    q.setParam(QStringLiteral("FLG_QUITADO"), QStringLiteral("N"));
    // The closing date is the day the pass runs, not the document's movement date.
    q.setParam(QStringLiteral("DTA_FECHAMENTO"), QDate::currentDate());
    q.setParam(QStringLiteral("FLG_CANCELADO"), cancelado);
    q.setParam(QStringLiteral("FLG_IMPRESSO"), QStringLiteral("N"));
    q.execSql();
  };
  livro(valor, QStringLiteral("N"));
  // Example: a total of 12.5 writes 12.5 with FLG_CANCELADO N and -12.5 with S.
  if (!soma.isEmpty()) livro(-valor, QStringLiteral("S"));
}

}  // namespace

// Splits V into n two-decimal instalments, with the last one taking whatever the rounding left
// over; n below 1 returns V untouched for every i.
double ParcelaComissao(double V, int n, int i) {
  if (n < 1) return V;
  double p = common::Arredonda(2, V / n);
  if (i < n) return p;
  double s = 0;
  for (int k = 1; k <= n; ++k) s += p;
  // Summing p n times makes s equal to what the earlier instalments plus p add up to. Example: V
  // 100 and n 3; if Arredonda gives 33.33, then s is 99.99 and the last instalment is 33.33 + 0.01
  // = 33.34.
  return common::Arredonda(2, p + (V - s));
}

void AtualizaStatusPedido(pass::PassContext& ctx, int pTIPO, int pLoja, int pPdv, int pCupom,
                          const QDate& pData) {
  try {
    // The lookup is made at midnight of pData. A result of 0 (no order, or a lookup failure) ends
    // the call before anything is written.
    const int pedido = FN_RetornaCodPedido(ctx, pLoja, pPdv, pCupom, QDateTime(pData, QTime(0, 0)));
    if (pedido <= 0) return;
    sql::Query q = ctx.erp.query(QStringLiteral("qryUpdatePedidoStatus"));
    for (const char* l : {"UPDATE TAB_PEDIDO SET ", "  TIPO_RECEBIMENTO =:pTIPO",
                          ", DTA_EFETIVACAO       =:pDATA", "WHERE ", "  NUM_PED_SEQ =:pNUM_PEDIDO"}) {
      q.addLine(QString::fromLatin1(l));
    }
    q.setParam(QStringLiteral("pTIPO"), pTIPO);
    q.setParam(QStringLiteral("pNUM_PEDIDO"), pedido);
    // Type 0 writes a null DTA_EFETIVACAO; any other type writes pData at midnight.
    q.setParam(QStringLiteral("pDATA"), pTIPO == 0 ? QVariant(QMetaType(QMetaType::QDateTime))
                                                   : QVariant(QDateTime(pData, QTime(0, 0))));
    sql::WriteScope w = ctx.erp.writeScope();
    q.execSql();
    w.commit();
  } catch (const std::exception& e) {
    // Drops the open ERP transaction so the failed update is not committed later by another scope;
    // the failure is only recorded and the caller goes on.
    ctx.erp.discardTransaction();
    ctx.recorder.HandleError({.loja = pLoja,
                              .data = QDateTime(pData, QTime(0, 0)),
                              .pdv = pPdv,
                              .cupom = pCupom,
                              .titulo = QStringLiteral("Atualiza Status Pedido"),
                              .texto = QStringLiteral("Erro na rotina de Atualizar status de pedido"),
                              .mensagem = QStringLiteral("Erro: ") + pass::errorText(e)});
  }
}

void ProcessaComissaoPedidoPDV(pass::PassContext& ctx, int pCOD_LOJA, int pCOD_PDV, int pNUM_CUPOM,
                               const QDateTime& pDATA, int pTIPO) {
  const QString etapa = QStringLiteral("Processando Comissão Vendedor");
  // Both labels are set before any query, so a failure recorded here or by the financial code
  // names this step.
  ctx.stepLabel = etapa;
  ctx.financial.stepLabel = etapa;
  try {
    sql::Query flg = ctx.erp.query(QStringLiteral("QryVerificaFLGComissao"));
    for (const char* l :
         {"SELECT", " FLG_COMISSAO", "FROM", " TAB_PARAMETRO_LOJA", "WHERE", " COD_LOJA =:COD_lOJA"}) {
      flg.addLine(QString::fromLatin1(l));
    }
    // The parameter name is bound exactly as the SQL text spells it.
    flg.setParam(QStringLiteral("COD_lOJA"), pCOD_LOJA);
    flg.open();
    sql::Query QryPedido = ctx.pos.query(QStringLiteral("QryPedido"));
    QryPedido.setSql(
        QStringLiteral("select coalesce(cod_pedido,0) as COD_PEDIDO , coalesce(cod_vendedor,0) as "
                       "COD_VENDEDOR from   zan_pedido "
                       "where  cod_loja    =:pCod_Loja and    pdv_venda   =:pPdv and    data_venda  =:pData "
                       "and    coo_venda   "
                       "=:pNumCupom"));
    QryPedido.setParam(QStringLiteral("pCod_Loja"), pCOD_LOJA);
    QryPedido.setParam(QStringLiteral("pPdv"), pCOD_PDV);
    // zan_pedido is matched on the sale date at midnight, so the time part of pDATA is dropped.
    QryPedido.setParam(QStringLiteral("pData"), QDateTime(pDATA.date(), QTime(0, 0)));
    QryPedido.setParam(QStringLiteral("pNumCupom"), pNUM_CUPOM);
    QryPedido.open();
    const int pedido = QryPedido.isEmpty() ? 0 : QryPedido.field(QStringLiteral("COD_PEDIDO")).asInteger();
    // Stores without a parameter row, stores whose flag is not "S", and coupons without a PDV
    // order return before the write scope opens, so nothing is written and the order status is not
    // updated.
    if (flg.isEmpty() || flg.field(QStringLiteral("FLG_COMISSAO")).asString() != QLatin1String("S") ||
        pedido <= 0) {
      return;
    }
    // Since pedido is above 0 here, QryPedido has a row. The seller comes from the POS order and
    // is 0 when the POS left it null.
    const Documento d{pCOD_LOJA, QryPedido.field(QStringLiteral("COD_VENDEDOR")).asInteger(), pCOD_PDV,
                      pedido, pDATA.date()};
    // The commission rows and the status update share this scope. An exception before commit
    // leaves the catch block to discard all of them together.
    sql::WriteScope w = ctx.erp.writeScope();
    if (pTIPO == 2) venda(ctx, d);
    if (pTIPO == 3) cancelamento(ctx, d);
    sql::Query status = ctx.erp.query(QStringLiteral("QryUpdatePedido"));
    for (const char* l : {"UPDATE TAB_PEDIDO SET ", "  TIPO_RECEBIMENTO = :pSTATUS", "WHERE ",
                          "  NUM_PED_SEQ =:pNUM_PEDIDO"}) {
      status.addLine(QString::fromLatin1(l));
    }
    // The status is set to pTIPO even for types other than 2 and 3, which book nothing.
    status.setParam(QStringLiteral("pSTATUS"), pTIPO);
    status.setParam(QStringLiteral("pNUM_PEDIDO"), pedido);
    status.execSql();
    w.commit();
  } catch (const std::exception& e) {
    ctx.erp.discardTransaction();
    ctx.recorder.HandleError(
        {.loja = pCOD_LOJA,
         .data = pDATA,
         .pdv = pCOD_PDV,
         .cupom = pNUM_CUPOM,
         .titulo = QStringLiteral("ERRO NA ROTINA DE COMISSÃO DE PEDIDO PDV ") + pass::errorClassName(e),
         .texto = etapa,
         .mensagem = pass::errorText(e)});
  }
}

}  // namespace pulso::posting
