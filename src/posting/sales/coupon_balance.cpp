/*
 * Compares, for the coupon under the pass's cursor, the sum of its item rows in CliItens with what
 * its tender lines on the POS received less change, and records a warning when they differ by more
 * than a cent. Both tender reads go through one local lambda that binds the coupon's four key
 * values as parameters.
 */
#include "posting/sales/coupon_balance.h"

#include <cmath>

#include "common/numbers.h"
#include "db/pos_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/sales/report_text.h"
#include "sql/query.h"

namespace pulso::posting {

void ConfereTotaisDoCupom(pass::PassContext& ctx) {
  const pass::CouponKey& c = ctx.cupomAtual();
  // Accumulated in long double and rounded only once, after the loop.
  long double itens = 0;
  const sql::RecordSet& cliItens = ctx.queries.CliItens();
  // Column positions are looked up once by name; each row is then read by its index.
  const int venda = cliItens.columnIndex(QStringLiteral("ValorVenda"));
  const int acrescimo = cliItens.columnIndex(QStringLiteral("ValAcrescimo"));
  const int desconto = cliItens.columnIndex(QStringLiteral("ValDesconto"));
  for (int i = 0; i < cliItens.recordCount(); ++i) {
    itens += static_cast<long double>(cliItens.value(i, venda).toDouble()) +
             static_cast<long double>(cliItens.value(i, acrescimo).toDouble()) -
             static_cast<long double>(cliItens.value(i, desconto).toDouble());
  }

  // Tendered: the fiscal lines, and the non-fiscal lines that pay part of the sale. The same
  // texts read on every POS kind.
  const auto recebido = [&](const QString& nome, const QString& texto) {
    sql::Query qry = ctx.pos.query(nome);
    qry.setSql(texto);
    qry.setParam(QStringLiteral("CodLoja"), c.loja);
    qry.setParam(QStringLiteral("Pdv"), c.pdv);
    qry.setParam(QStringLiteral("NroCupom"), c.cupom);
    qry.setParam(QStringLiteral("DataProc"), c.dataProc);
    qry.open();
    // Each read gives a single row of sums; received minus change is what that table's lines
    // actually paid.
    return qry.field(QStringLiteral("VAL_RECEBIDO")).asFloat() -
           qry.field(QStringLiteral("VAL_TROCO")).asFloat();
  };
  const double fiscais = recebido(
      QStringLiteral("ZQryTotalFinalizadoras"),
      QStringLiteral("SELECT SUM(M02AK) AS VAL_RECEBIDO, SUM(M02AL) AS VAL_TROCO FROM ZAN_M02 WHERE M00ZA = "
                     ":CodLoja AND M00AC = :Pdv AND M00AD = :NroCupom AND M00AF = :DataProc"));
  const double naoFiscais = recebido(
      QStringLiteral("ZQryTotalFinalizadorasNF"),
      QStringLiteral("SELECT SUM(M04AK) AS VAL_RECEBIDO, SUM(M04AW) AS VAL_TROCO FROM ZAN_M04 WHERE M00ZA = "
                     ":CodLoja AND M00AC = :Pdv AND M00AD = :NroCupom AND M00AF = :DataProc AND M04AE IN "
                     "(1506, 1509)"));
  // Each side is rounded to two places before comparing, and the difference is rounded again, so
  // 25.30 against 25.31 passes (0.01) while 25.30 against 25.32 is recorded (0.02).
  const double totalItens = common::Arredonda(2, static_cast<double>(itens));
  const double totalRecebido = common::Arredonda(2, fiscais + naoFiscais);
  if (std::fabs(common::Arredonda(2, totalItens - totalRecebido)) <= 0.01) return;
  // Recorded as a warning without checking the connection; the function returns normally either
  // way, so nothing stops the coupon here.
  ctx.recorder.HandleError({.loja = c.loja,
                            .data = c.dataProc,
                            .pdv = c.pdv,
                            .cupom = c.cupom,
                            .titulo = QStringLiteral("Conferência de totais do cupom"),
                            .texto = QStringLiteral("Total dos itens: ") + TextoNumero(totalItens) +
                                     QStringLiteral("; total recebido menos troco: ") +
                                     TextoNumero(totalRecebido),
                            .mensagem = QStringLiteral("Os itens lançados não fecham com as finalizadoras "
                                                       "do cupom no PDV."),
                            .tipo = log::kAvisoPulso,
                            .verificaConexao = false});
}

}  // namespace pulso::posting
