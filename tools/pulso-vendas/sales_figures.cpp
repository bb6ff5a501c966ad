/*
 * Read-only access to ERP sales figures for the sales window. ConectaSomenteLeitura sets the
 * module's read-only flag before connecting and turns each failure path into text. VendasPorPdv
 * first loads store names, then the grouped item totals and the grouped map totals, and merges
 * both into one row per store, day and register held in a sorted std::map. Amounts are turned into
 * whole cents as they are read, and formataValor writes them back in the stores' money format.
 * UltimoDiaComVendas supplies the day the window starts on.
 */
#include "sales_figures.h"

#include <QMap>
#include <cmath>
#include <map>
#include <tuple>

#include "common/control_signals.h"
#include "db/erp_data_module.h"
#include "sql/query.h"

namespace pulso::vendas {

namespace {

// Rounding to the nearest cent, rather than truncating, absorbs binary error: 19.9 * 100 is
// 1989.9999999999998, which llround turns into 1990.
qint64 centavos(double valor) { return std::llround(valor * 100.0); }

using Chave = std::tuple<int, QDate, int>;

}  // namespace

bool ConectaSomenteLeitura(db::ErpDataModule& erp, QString* erro) {
  // The flag is set before ConectaBD and stays set even when the connection fails.
  erp.somenteLeitura = true;
  try {
    // The three exception kinds are translated into text so callers only see true or false, and a
    // null erro simply skips the text.
    if (erp.ConectaBD(0)) return true;
    if (erro) *erro = erp.vErro;
  } catch (const common::ApplicationExit& e) {
    if (erro) *erro = e.reason();
  } catch (const common::SilentAbort&) {
    if (erro) *erro = QStringLiteral("Configuração de conexão recusada");
  } catch (const std::exception& e) {
    if (erro) *erro = QString::fromLocal8Bit(e.what());
  }
  return false;
}

QList<VendaPdv> VendasPorPdv(db::ErpDataModule& erp, const QDate& de, const QDate& ate) {
  // Names are loaded first so that every row made below can carry its store's name; a store
  // missing from TAB_LOJA gets an empty name.
  QMap<int, QString> fantasias;
  {
    sql::Query lojas = erp.query(QStringLiteral("QryLojas"));
    lojas.setSql(QStringLiteral("SELECT COD_LOJA, DES_FANTASIA FROM TAB_LOJA"));
    lojas.open();
    for (lojas.first(); !lojas.eof(); lojas.next()) {
      fantasias.insert(lojas.field(QStringLiteral("COD_LOJA")).asInteger(),
                       lojas.field(QStringLiteral("DES_FANTASIA")).asString());
    }
  }
  std::map<Chave, VendaPdv> linhas;
  // operator[] creates the row the first time a key appears, so a register that has only items or
  // only a map still gets a row. The other flag stays false and the other amount stays 0. Writing
  // the key fields again on a later call stores the same values.
  const auto linha = [&](int loja, const QDate& dia, int pdv) -> VendaPdv& {
    VendaPdv& v = linhas[Chave{loja, dia, pdv}];
    v.loja = loja;
    v.dia = dia;
    v.pdv = pdv;
    v.fantasia = fantasias.value(loja);
    return v;
  };
  {
    sql::Query itens = erp.query(QStringLiteral("QryItens"));
    // Coupons flagged as cancelled are left out, and a NULL flag counts as not cancelled through
    // COALESCE.
    itens.setSql(QStringLiteral(
        "SELECT COD_LOJA, DTA_SAIDA, NUM_PDV, SUM(VAL_TOTAL_PRODUTO) AS VAL_ITENS FROM TAB_PRODUTO_PDV "
        "WHERE DTA_SAIDA BETWEEN :DE AND :ATE AND COALESCE(FLG_CUPOM_CANCELADO, 'N') <> 'S' "
        "GROUP BY COD_LOJA, DTA_SAIDA, NUM_PDV"));
    itens.setParam(QStringLiteral("DE"), de);
    itens.setParam(QStringLiteral("ATE"), ate);
    itens.open();
    for (itens.first(); !itens.eof(); itens.next()) {
      VendaPdv& v = linha(itens.field(QStringLiteral("COD_LOJA")).asInteger(),
                          itens.field(QStringLiteral("DTA_SAIDA")).asDate(),
                          itens.field(QStringLiteral("NUM_PDV")).asInteger());
      // The amount is assigned rather than added because the query already returns one summed row
      // per store, day and register.
      v.itens = centavos(itens.field(QStringLiteral("VAL_ITENS")).asFloat());
      v.temItens = true;
    }
  }
  {
    sql::Query mapas = erp.query(QStringLiteral("QryMapas"));
    // The map's net amount is gross sales minus cancellations minus discounts, with each NULL
    // taken as 0, summed per store, day and register.
    mapas.setSql(QStringLiteral(
        "SELECT COD_LOJA, DTA_LANCAMENTO, NUM_PDV, SUM(COALESCE(VAL_VENDA_BRUTA, 0) - "
        "COALESCE(VAL_CANCELAMTO, 0) "
        "- COALESCE(VAL_DESCONTOS, 0)) AS VAL_MAPA FROM TAB_MR WHERE DTA_LANCAMENTO BETWEEN :DE AND :ATE "
        "GROUP BY COD_LOJA, DTA_LANCAMENTO, NUM_PDV"));
    mapas.setParam(QStringLiteral("DE"), de);
    mapas.setParam(QStringLiteral("ATE"), ate);
    mapas.open();
    for (mapas.first(); !mapas.eof(); mapas.next()) {
      VendaPdv& v = linha(mapas.field(QStringLiteral("COD_LOJA")).asInteger(),
                          mapas.field(QStringLiteral("DTA_LANCAMENTO")).asDate(),
                          mapas.field(QStringLiteral("NUM_PDV")).asInteger());
      // A register with items but no map keeps mapa at 0 and temMapa false, so its diferenca
      // equals minus the items total.
      v.mapa = centavos(mapas.field(QStringLiteral("VAL_MAPA")).asFloat());
      v.temMapa = true;
    }
  }
  QList<VendaPdv> todas;
  // std::map iterates in tuple order, by store, then day, then register, and that order becomes
  // the table's row order.
  for (const auto& [chave, v] : linhas) todas.append(v);
  return todas;
}

QDate UltimoDiaComVendas(db::ErpDataModule& erp) {
  sql::Query q = erp.query(QStringLiteral("QryUltimoDia"));
  q.setSql(QStringLiteral("SELECT MAX(DTA_SAIDA) AS DTA_ULT_VDA FROM TAB_PRODUTO_PDV"));
  q.open();
  // The result is invalid when the query returns no row or MAX is NULL because TAB_PRODUTO_PDV is
  // empty.
  return q.isEmpty() || q.field(QStringLiteral("DTA_ULT_VDA")).isNull()
             ? QDate()
             : q.field(QStringLiteral("DTA_ULT_VDA")).asDate();
}

// For -123456 the sign is "-", abs is 123456 and inteiro is "1234". The loop inserts a dot at
// position 1, giving "1.234", and the cents are padded to two digits, giving "-1.234,56". For -50
// the result is "-0,50". Inserting from the right keeps the earlier positions valid.
QString formataValor(qint64 centavos) {
  const QString sinal = centavos < 0 ? QStringLiteral("-") : QString();
  const qint64 abs = centavos < 0 ? -centavos : centavos;
  QString inteiro = QString::number(abs / 100);
  for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3) inteiro.insert(i, QLatin1Char('.'));
  return sinal + inteiro + QLatin1Char(',') + QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace pulso::vendas
