/*
 * Posts the items of the pass's current coupon from CliItens into the ERP's TAB_PRODUTO_PDV.
 * ProcessaItens first skips registers whose TAB_PDV type is not zero, then walks the items in
 * order. An item already in the table is skipped with a warning; otherwise the small helpers here
 * and the tax lookups work out its columns, and it is inserted and committed on its own. A
 * deadlock or conflict retries the same item after limits.pause, up to limits.maxAttempts, then
 * throws ItemConflictExhausted; other failures are recorded and end the call with false.
 */
#include "posting/sales/item_posting.h"

#include <QDateTime>
#include <stdexcept>
#include <thread>

#include "common/numbers.h"
#include "common/operator_ui.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/column_limits.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/sales/report_text.h"
#include "posting/sales/tax_codes.h"
#include "sql/connection.h"
#include "sql/db_error.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// Column order of the insert; NUM_PEDIDO goes between VAL_ACRESCIMO and COD_TRIBUTACAO.
const char* const kColunasAntesPedido[] = {
    "NUM_IDENT",         "COD_EAN",           "COD_LOJA",        "COD_VENDEDOR",      "DES_HORA",
    "DES_SITUACAO_TRIB", "DTA_MENSAL",        "DTA_SAIDA",       "FLG_ONLINE",        "NUM_CUPOM_FISCAL",
    "NUM_PDV",           "QTD_TOTAL_PRODUTO", "TIPO_IND",        "TIPO_IND_3_11",     "TIPO_SAIDA",
    "VAL_BC_ICMS",       "VAL_ICMS",          "VAL_PRECO_VENDA", "VAL_TOTAL_PRODUTO", "VAL_VENDA_PDV",
    "VAL_DESCONTO",      "TIM_HORA",          "VAL_ACRESCIMO"};

// Gives 25 columns, or 26 with NUM_PEDIDO; TextoInsereProdutoPdv turns this one list into both the
// column list and the placeholders, so the two cannot drift apart.
QStringList colunasDoInsert(bool comNumPedido) {
  QStringList cols;
  for (const char* c : kColunasAntesPedido) cols << QString::fromLatin1(c);
  if (comNumPedido) cols << QStringLiteral("NUM_PEDIDO");
  cols << QStringLiteral("COD_TRIBUTACAO") << QStringLiteral("NUM_SEQ_ITEM");
  return cols;
}

// A deadlock that outlasted the attempts: passed on to the pass, which keeps the coupon unread.
class ItemConflictExhausted : public sql::DbError {
 public:
  using sql::DbError::DbError;
};

// Short helper that turns a Latin-1 field or parameter name into a QString.
QString f(const char* name) { return QString::fromLatin1(name); }

}  // namespace

// The retail code, padded to 13 characters by common::PreencheZeros.
QString EanDoItem(const QString& codEanRetag) { return common::PreencheZeros(codEanRetag, 13); }

// Coupon numbers from 900000 up give 3 and all lower ones give 0: 899999 gives 0, 900000 gives 3.
// ProcessaItens writes the result to both TIPO_IND and TIPO_SAIDA.
int TipoIndDoCupom(int numCupom) { return numCupom >= 900000 ? 3 : 0; }

// Keeps the hours and minutes of an HHMMSS text: "143015" gives "1430". A shorter text gives what
// there is, and an empty one gives an empty string.
QString DesHoraDoItem(const QString& horaMinSeg) { return horaMinSeg.mid(0, 2) + horaMinSeg.mid(2, 2); }

QTime TimHoraDoItem(const QString& horaMinSeg, const QString& desHoraCupom) {
  // The item's own time is used when it has at least four characters, else the coupon's DES_HORA:
  // an item time of "93" with a coupon time of "0930" reads "0930".
  const QString& source = horaMinSeg.size() > 3 ? horaMinSeg : desHoraCupom;
  bool okH = false;
  bool okM = false;
  const int h = source.mid(0, 2).trimmed().toInt(&okH);
  const int m = source.mid(2, 2).trimmed().toInt(&okM);
  // Seconds are dropped. A non-numeric part or an impossible time such as "2460" fails and throws;
  // ProcessaItens adds the item number to that message.
  const QTime time(h, m, 0);
  if (!okH || !okM || !time.isValid()) {
    throw std::invalid_argument(QStringLiteral("'%1' is not a valid time").arg(source).toStdString());
  }
  return time;
}

QString DtaMensalDoItem(const QDate& dataProc) {
  // Month as two digits, then year as four: MMYYYY.
  return common::ZerosInteiro(dataProc.month(), 2) + common::ZerosInteiro(dataProc.year(), 4);
}

// Sale value plus addition minus discount, in long double: 10.00 + 0.50 - 1.00 gives 9.50.
long double TotalDoItem(double valorVenda, double valAcrescimo, double valDesconto) {
  return static_cast<long double>(valorVenda) + static_cast<long double>(valAcrescimo) -
         static_cast<long double>(valDesconto);
}

double PrecoVendaDoItem(long double total, double quantidade) {
  // Checked before dividing; ProcessaItens already throws its own message for a zero quantity
  // before it calls this.
  if (quantidade == 0) throw std::domain_error("Floating point division by zero");
  // Unit price from the net total: a total of 9.50 over a quantity of 2 gives 4.75.
  return static_cast<double>(total / static_cast<long double>(quantidade));
}

double VendaPdvDoItem(double valorUnitario, double valorVenda, double quantidade) {
  // The POS unit value wins when positive; otherwise the result is sale value over quantity, so a
  // unit value of 0 with a sale of 12.00 and a quantity of 3 gives 4.00. The division is guarded
  // only on that second path.
  if (valorUnitario > 0) return valorUnitario;
  if (quantidade == 0) throw std::domain_error("Floating point division by zero");
  return valorVenda / quantidade;
}

QStringList TextoInsereProdutoPdv(bool comNumPedido) {
  const QStringList cols = colunasDoInsert(comNumPedido);
  QStringList lines{QStringLiteral("INSERT INTO TAB_PRODUTO_PDV  ")};
  // The first column opens the parenthesis and the last closes it; each placeholder is the column
  // name behind a colon, matching the setParam calls in ProcessaItens.
  for (int i = 0; i < cols.size(); ++i) {
    if (i == 0) {
      lines << QLatin1Char('(') + cols[i] + QLatin1Char(',');
    } else if (i == cols.size() - 1) {
      lines << QStringLiteral("  ") + cols[i] + QLatin1Char(')');
    } else {
      lines << QStringLiteral("  ") + cols[i] + QLatin1Char(',');
    }
  }
  lines << QStringLiteral("VALUES");
  for (int i = 0; i < cols.size(); ++i) {
    if (i == 0) {
      lines << QStringLiteral("(:") + cols[i] + QLatin1Char(',');
    } else if (i == cols.size() - 1) {
      lines << QStringLiteral(" :") + cols[i] + QLatin1Char(')');
    } else {
      lines << QStringLiteral(" :") + cols[i] + QLatin1Char(',');
    }
  }
  return lines;
}

int FN_RetornaCodPedido(pass::PassContext& ctx, int pLoja, int pPdv, int pCupom, const QDateTime& pData) {
  try {
    sql::Query QryPedido = ctx.pos.query(QStringLiteral("QryPedido"));
    QryPedido.setSql(
        QStringLiteral("select coalesce(cod_pedido,0) as COD_PEDIDO , coalesce(cod_vendedor,0) as "
                       "COD_VENDEDOR from   zan_pedido "
                       "where  cod_loja    =:pCod_Loja and    pdv_venda   =:pPdv and    data_venda  =:pData "
                       "and    coo_venda   "
                       "=:pNumCupom"));
    QryPedido.setParam(QStringLiteral("pCod_Loja"), pLoja);
    QryPedido.setParam(QStringLiteral("pPdv"), pPdv);
    // Matched by store, register, sale date and coupon number; only the first row's order code is
    // read.
    QryPedido.setParam(QStringLiteral("pData"), pData);
    QryPedido.setParam(QStringLiteral("pNumCupom"), pCupom);
    QryPedido.open();
    if (QryPedido.isEmpty()) return 0;
    const int codPedido = QryPedido.field(QStringLiteral("COD_PEDIDO")).asInteger();
    // A null order code comes back as 0 from coalesce, and anything not above zero is answered as
    // 0, the same as no row.
    return codPedido > 0 ? codPedido : 0;
  } catch (const std::exception& e) {
    ctx.recorder.HandleError(
        {.loja = pLoja,
         .data = pData,
         .pdv = pPdv,
         .cupom = pCupom,
         .titulo = QStringLiteral("ERRO NA ROTINA DE RETORNAR COD PEDIDO ") + pass::errorClassName(e),
         .texto = QStringLiteral("FN_RetornaCodPedido"),
         .mensagem = pass::errorText(e)});
    // A failing read is recorded, and the item gets order 0 rather than failing its insert.
    return 0;
  }
}

bool ProcessaItens(pass::PassContext& ctx, const ItemRetryLimits& limits) {
  db::ErpDataModule& erp = ctx.erp;
  log::DebugTrace& debug = ctx.debug;
  sql::QueryPtr ins;
  try {
    debug.ModoDepuracao(QStringLiteral(" 1 - ProcessaItens"));
    // NUM_PEDIDO is inserted only from version kVersaoComNumPedido on; the same flag shapes the
    // insert text and decides whether the parameter is set.
    const bool comNumPedido = ctx.queries.RetornaVersaoNortica() >= kVersaoComNumPedido;
    erp.CriaSQLQry(ins);
    // The insert text is set once; each item only changes its parameters.
    ins->sql() = TextoInsereProdutoPdv(comNumPedido);

    const pass::CouponKey& cupom = ctx.cupomAtual();
    sql::Query QryValidaPdv = erp.query(QStringLiteral("QryValidaPdv"));
    QryValidaPdv.setSql(QStringLiteral(
        "SELECT TAB_PDV.COD_LOJA, TAB_PDV.COD_PDVINT, TAB_PDV.FLG_EMUSO, TAB_PDV.FLG_CAIXA_RECEB, "
        "TAB_PDV.TIPO_PDV "
        "FROM TAB_PDV WHERE TAB_PDV.COD_LOJA = :COD_LOJA AND TAB_PDV.COD_PDVINT = :NUM_PDV ORDER BY "
        "TAB_PDV.COD_PDVINT"));
    QryValidaPdv.setParam(QStringLiteral("COD_LOJA"), cupom.loja);
    QryValidaPdv.setParam(QStringLiteral("NUM_PDV"), cupom.pdv);
    QryValidaPdv.open();
    // A register found in TAB_PDV with a non-zero TIPO_PDV posts no items, and the call answers
    // false; a register missing from TAB_PDV goes on as an ordinary one.
    if (!QryValidaPdv.isEmpty() && QryValidaPdv.field(QStringLiteral("TIPO_PDV")).asInteger() != 0)
      return false;

    sql::RecordSet& itens = ctx.queries.CliItens();
    sql::Query QryValidaItemCupom = erp.query(QStringLiteral("QryValidaItemCupom"));
    QryValidaItemCupom.setSql(
        QStringLiteral("SELECT COUNT(NUM_SEQ_ITEM) AS QTD_REG FROM TAB_PRODUTO_PDV WHERE "
                       "TAB_PRODUTO_PDV.COD_LOJA = :COD_LOJA AND "
                       "TAB_PRODUTO_PDV.DTA_SAIDA = :DTA_SAIDA AND TAB_PRODUTO_PDV.NUM_PDV = :NUM_PDV AND "
                       "TAB_PRODUTO_PDV.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND "
                       "TAB_PRODUTO_PDV.NUM_SEQ_ITEM = :NUM_SEQ_ITEM"));

    debug.ModoDepuracao(QStringLiteral(" 2 - ProcessaItens"));
    // Starts from the first item whatever the cursor position; i counts items done, and the cursor
    // moves only together with i.
    itens.first();
    const int n = itens.recordCount();
    int i = 1;
    debug.ModoDepuracao(QStringLiteral(" 3 - ProcessaItens"));

    // Tax values carry over from one item to the next when a lookup fails.
    double valIcms = 0;
    double valBcIcms = 0;
    QString letra;
    sql::RecordSet CDSTributacao;
    bool retry = false;
    // Counts consecutive conflicts on the current item; it goes back to 0 whenever the cursor
    // moves on.
    int failedAttempts = 0;
    // ean and total are kept outside the loop so that the retry warning at the top of the next
    // round can name the item whose insert failed.
    QString ean;
    long double total = 0;

    while (i <= n) {
      const int loja = itens.field(f("CodLoja")).asInteger();
      const QDateTime dataProc = itens.field(f("DataProc")).asDateTime();
      const int pdv = itens.field(f("Pdv")).asInteger();
      const int numCupom = itens.field(f("NroCupom")).asInteger();
      const int seqItem = itens.field(f("Item")).asInteger();

      // Set only by a conflict below; the row under the cursor is still the failed item, so this
      // round redoes it after the warning and the pause.
      if (retry) {
        retry = false;
        ctx.recorder.HandleError({.loja = loja,
                                  .data = dataProc,
                                  .pdv = pdv,
                                  .cupom = numCupom,
                                  .titulo = QStringLiteral("Nova Tentativa de inserção."),
                                  .texto = QStringLiteral("REG ") + QString::number(i) + QLatin1Char(' ') +
                                           ctx.stepLabel + QStringLiteral(" Prod: ") + ean +
                                           QStringLiteral(", Valor Total: ") +
                                           TextoNumero(static_cast<double>(total)),
                                  .mensagem = QStringLiteral("O item será processado novamente agora."),
                                  .sql = QStringLiteral("O item será processado novamente agora."),
                                  .tipo = log::kAvisoPulso,
                                  .verificaConexao = false});
        if (limits.pause.count() > 0) std::this_thread::sleep_for(limits.pause);
      }

      // Each item is committed alone, so a coupon stopped part way already has some items in the
      // ERP; this check lets a later run skip those and insert only the rest. A skipped item
      // counts as done, and the loop moves on.
      QryValidaItemCupom.setParam(QStringLiteral("COD_LOJA"), loja);
      QryValidaItemCupom.setParam(QStringLiteral("DTA_SAIDA"), dataProc.date());
      QryValidaItemCupom.setParam(QStringLiteral("NUM_PDV"), pdv);
      QryValidaItemCupom.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), numCupom);
      QryValidaItemCupom.setParam(QStringLiteral("NUM_SEQ_ITEM"), seqItem);
      QryValidaItemCupom.open();
      if (QryValidaItemCupom.field(QStringLiteral("QTD_REG")).asInteger() >= 1) {
        ctx.recorder.HandleError(
            {.loja = loja,
             .data = dataProc,
             .pdv = pdv,
             .cupom = numCupom,
             .titulo = QStringLiteral("Validação de itens do cupom"),
             .texto = QStringLiteral("Leitura duplicada desconsiderada."),
             .mensagem = QStringLiteral("Item duplicado na leitura do cupom. Sequencial: ") +
                         QString::number(seqItem),
             .tipo = log::kAvisoPulso,
             .verificaConexao = false});
        ++i;
        failedAttempts = 0;
        itens.next();
        continue;
      }

      debug.ModoDepuracao(QStringLiteral(" 4 - ProcessaItens"));
      ctx.ui.setStatusLine(common::ZerosInteiro(itens.recNo() + 1, 3) + QLatin1Char('/') +
                           common::ZerosInteiro(n, 3) + QStringLiteral(". Incluindo itens. Cupom: (") +
                           QString::number(numCupom) + QLatin1Char(')'));

      ean = EanDoItem(itens.field(f("codEanRetag")).asString());
      debug.ModoDepuracao(QStringLiteral(" 5 - ProcessaItens"));
      const int tipoInd = TipoIndDoCupom(numCupom);
      debug.ModoDepuracao(QStringLiteral(" 6 - ProcessaItens"));
      // Fills valIcms, valBcIcms and letra through references, from the item's Tributaca code.
      AtribuiTributacao(ctx, itens.field(f("Tributaca")).asString(), valIcms, valBcIcms, letra);
      ctx.stepLabel = QStringLiteral("Incluindo item TAB_PRODUTO_PDV. EAN: ") + ean;
      const double valorVenda = itens.field(f("ValorVenda")).asFloat();
      const double valAcrescimo = itens.field(f("ValAcrescimo")).asFloat();
      const double valDesconto = itens.field(f("ValDesconto")).asFloat();
      const double quantidade = itens.field(f("Quantidade")).asFloat();
      total = TotalDoItem(valorVenda, valAcrescimo, valDesconto);
      debug.ModoDepuracao(QStringLiteral(" 7 - ProcessaItens"));

      const int codVendedor = itens.field(f("CodVendedor")).asInteger();
      ins->setParam(f("NUM_IDENT"), numCupom);
      ins->setParam(f("COD_EAN"), ean);
      ins->setParam(f("COD_LOJA"), loja);
      ins->setParam(f("COD_VENDEDOR"), codVendedor != 0 ? codVendedor : 0);
      const QString horaMinSeg = itens.field(f("HoraMinSeg")).asString();
      ins->setParam(f("DES_HORA"), DesHoraDoItem(horaMinSeg));
      debug.ModoDepuracao(QStringLiteral(" 8 - ProcessaItens"));
      ins->setParam(f("DES_SITUACAO_TRIB"), letra);
      ins->setParam(f("VAL_ICMS"), common::Arredonda(2, valIcms));
      debug.ModoDepuracao(QStringLiteral(" 9 - ProcessaItens"));

      // COD_TRIBUTACAO is 0 when the lookup finds no row; otherwise the first row's code is used.
      int codTributacao = 0;
      if (SelecionaTributacao(ctx, CodigoTributacaoItem(itens.field(f("Tributaca")).asInteger()),
                              CDSTributacao) >= 1) {
        CDSTributacao.first();
        codTributacao = CDSTributacao.field(QStringLiteral("COD_TRIBUTACAO")).asInteger();
      }
      debug.ModoDepuracao(QStringLiteral(" 10 - ProcessaItens"));
      ins->setParam(f("DTA_MENSAL"), DtaMensalDoItem(dataProc.date()));
      ins->setParam(f("DTA_SAIDA"), dataProc.date());
      ins->setParam(f("FLG_ONLINE"), QStringLiteral("S"));
      ins->setParam(f("NUM_CUPOM_FISCAL"), numCupom);
      ins->setParam(f("NUM_PDV"), pdv);
      ins->setParam(f("QTD_TOTAL_PRODUTO"), quantidade);
      ins->setParam(f("TIPO_IND"), tipoInd);
      ins->setParam(f("TIPO_IND_3_11"), 0);
      ins->setParam(f("TIPO_SAIDA"), tipoInd);
      ins->setParam(f("VAL_BC_ICMS"), common::Arredonda(2, valBcIcms));
      // Thrown outside the insert's own handler, so it ends the whole call through the outer one.
      if (quantidade == 0) {
        // What the register left out cannot be divided by: the coupon is held, naming it.
        throw std::invalid_argument(
            QStringLiteral("Quantidade '%1' do item %2 (ZAN_M03.M03AO) não é válida")
                .arg(itens.field(f("Quantidade")).asString(), QString::number(seqItem))
                .toStdString());
      }
      ins->setParam(f("VAL_PRECO_VENDA"), PrecoVendaDoItem(total, quantidade));
      ins->setParam(f("VAL_TOTAL_PRODUTO"), static_cast<double>(total));
      ins->setParam(f("VAL_VENDA_PDV"),
                    VendaPdvDoItem(itens.field(f("ValorUnitario")).asFloat(), valorVenda, quantidade));
      ins->setParam(f("VAL_DESCONTO"), valDesconto);
      // The parse error is thrown again with the item number, so the recorded message names the
      // item whose time was bad.
      try {
        ins->setParam(f("TIM_HORA"),
                      TimHoraDoItem(horaMinSeg, ctx.queries.CliCupom().field(f("DES_HORA")).asString()));
      } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(QStringLiteral("Hora do item %1 (ZAN_M03.M03AS): %2")
                                        .arg(QString::number(seqItem), QString::fromStdString(e.what()))
                                        .toStdString());
      }
      ins->setParam(f("VAL_ACRESCIMO"), valAcrescimo);
      ins->setParam(f("COD_TRIBUTACAO"), codTributacao);
      ins->setParam(f("NUM_SEQ_ITEM"), seqItem);
      debug.ModoDepuracao(QStringLiteral(" 11 - ProcessaItens"));
      if (comNumPedido)
        ins->setParam(f("NUM_PEDIDO"), FN_RetornaCodPedido(ctx, loja, pdv, numCupom, dataProc));

      try {
        debug.ModoDepuracao(QStringLiteral(" 12 - ProcessaItens"));
        QString dump = QStringLiteral(" ProcessaItens ");
        // Every parameter name and value is written to the debug trace before the insert.
        for (const QString& name : ins->paramNames()) {
          dump += QStringLiteral("\r\n Param : ") + name + QStringLiteral(" - Valor : ") +
                  ins->param(name).toString();
        }
        debug.ModoDepuracao(dump);
        pass::AjustaTextos(ctx, *ins);
        // Each item gets its own write scope and commit, so items already committed stay when a
        // later one fails.
        sql::WriteScope scope = erp.writeScope();
        ins->execSql();
        debug.ModoDepuracao(QStringLiteral(" 13 - ProcessaItens"));
        scope.commit();
        // Only after the commit do i, the attempt count and the cursor move on.
        ++i;
        failedAttempts = 0;
        itens.next();
      } catch (const std::exception& e) {
        // A refused insert leaves nothing of its transaction behind, whoever began it.
        erp.discardTransaction();
        const QString message = pass::errorText(e);
        debug.ModoDepuracao(QStringLiteral(" 14 - ProcessaItens ") + message);
        const QString upper = message.toUpper();
        // Checked on the message as given, not upper-cased. The item is not inserted, a warning is
        // recorded, and the call returns false, which leaves the coupon's remaining items
        // unposted.
        if (message.contains(QLatin1String("EXC_PROD_DIVERSOS"))) {
          ctx.recorder.HandleError(
              {.loja = loja,
               .data = dataProc,
               .pdv = pdv,
               .cupom = numCupom,
               .titulo = QStringLiteral("PRODUTO NÃO CADASTRADO."),
               .texto = QStringLiteral("ProcessaItens : ") + ctx.stepLabel + QStringLiteral(" Prod: ") + ean +
                        QStringLiteral(", Valor Total: ") + TextoNumero(valorVenda),
               .mensagem = QStringLiteral("Parametro na Regra da Empresa Marcado Para Não Inserir Produtos "
                                          "como Diversos"),
               .sql = QStringLiteral("PRODUTO NÃO INSERIDO COMO DIVERSOS"),
               .tipo = log::kAvisoPulso,
               .verificaConexao = false});
          return false;
        }
        // Upper-cased so that DEADLOCK or CONFLITO match in any case. With maxAttempts 3, the
        // first two failures record a superseded warning and retry, and the third throws. A
        // maxAttempts of 1 or less throws on the first failure.
        if (upper.contains(QLatin1String("DEADLOCK")) || upper.contains(QLatin1String("CONFLITO"))) {
          ++failedAttempts;
          const QString texto = QStringLiteral("20 - REG ") + QString::number(i) + QLatin1Char(' ') +
                                ctx.stepLabel + QStringLiteral(" Prod: ") + ean +
                                QStringLiteral(", Valor Total: ") + TextoNumero(static_cast<double>(total));
          if (failedAttempts >= limits.maxAttempts) {
            // Attempting it without end would hold the pass on this item for good; the pass
            // keeps the coupon unread and takes it up again.
            ctx.recorder.HandleError(
                {.loja = loja,
                 .data = dataProc,
                 .pdv = pdv,
                 .cupom = numCupom,
                 .titulo = QStringLiteral("Conflito na inclusão de itens."),
                 .texto = texto,
                 .mensagem = message,
                 .sql = QStringLiteral("Limite de %1 tentativas atingido. O cupom não será marcado "
                                       "como lido.")
                            .arg(limits.maxAttempts),
                 .verificaConexao = false});
            // The outer handler rethrows this type, unlike other exceptions, so it reaches the
            // caller.
            throw ItemConflictExhausted(message, sql::DbError::Kind::UpdateConflict);
          }
          ctx.recorder.HandleError({.loja = loja,
                                    .data = dataProc,
                                    .pdv = pdv,
                                    .cupom = numCupom,
                                    .titulo = QStringLiteral("Conflito na inclusão de itens."),
                                    .texto = texto,
                                    .mensagem = message,
                                    .sql = QStringLiteral("O item será processado novamente."),
                                    .verificaConexao = false,
                                    .superada = true});
          retry = true;
          // Leaves i and the cursor where they are, so the next round redoes this item.
          continue;
        }
        // Any other insert failure is recorded and ends the call with false, leaving the later
        // items unposted.
        ctx.recorder.HandleError({.loja = loja,
                                  .data = dataProc,
                                  .pdv = pdv,
                                  .cupom = numCupom,
                                  .titulo = QStringLiteral("Erro inclusão TAB_PRODUTO_PDV."),
                                  .texto = QStringLiteral("2 - ProcessaItens : ") + ctx.stepLabel +
                                           QStringLiteral(" Prod: ") + ean +
                                           QStringLiteral(", Valor Total: ") + TextoNumero(valorVenda),
                                  .mensagem = message,
                                  .sql = QStringLiteral("BUG")});
        return false;
      }
    }
    // Reached only when every row was inserted or skipped as a duplicate; with no items the call
    // returns true at once.
    return true;
  } catch (const ItemConflictExhausted&) {
    throw;
  } catch (const std::exception& e) {
    ctx.recorder.falhaNaFunction(QStringLiteral("ProcessaItens"), e);
    return false;
  }
}

}  // namespace pulso::posting
