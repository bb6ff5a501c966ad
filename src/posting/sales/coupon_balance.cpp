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
  long double itens = 0;
  const sql::RecordSet& cliItens = ctx.queries.CliItens();
  const int venda = cliItens.columnIndex(QStringLiteral("ValorVenda"));
  const int acrescimo = cliItens.columnIndex(QStringLiteral("ValAcrescimo"));
  const int desconto = cliItens.columnIndex(QStringLiteral("ValDesconto"));
  for (int i = 0; i < cliItens.recordCount(); ++i) {
    itens += static_cast<long double>(cliItens.value(i, venda).toDouble()) +
             static_cast<long double>(cliItens.value(i, acrescimo).toDouble()) -
             static_cast<long double>(cliItens.value(i, desconto).toDouble());
  }

  // The same text reads on every POS kind.
  sql::Query qry = ctx.pos.query(QStringLiteral("ZQryTotalFinalizadoras"));
  qry.setSql(QStringLiteral(
      "SELECT SUM(M02AK) AS VAL_RECEBIDO, SUM(M02AL) AS VAL_TROCO FROM ZAN_M02 WHERE M00ZA = :CodLoja AND "
      "M00AC = :Pdv AND M00AD = :NroCupom AND M00AF = :DataProc"));
  qry.setParam(QStringLiteral("CodLoja"), c.loja);
  qry.setParam(QStringLiteral("Pdv"), c.pdv);
  qry.setParam(QStringLiteral("NroCupom"), c.cupom);
  qry.setParam(QStringLiteral("DataProc"), c.dataProc);
  qry.open();
  const double recebido =
      qry.field(QStringLiteral("VAL_RECEBIDO")).asFloat() - qry.field(QStringLiteral("VAL_TROCO")).asFloat();
  const double totalItens = common::Arredonda(2, static_cast<double>(itens));
  const double totalRecebido = common::Arredonda(2, recebido);
  if (std::fabs(common::Arredonda(2, totalItens - totalRecebido)) <= 0.01) return;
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
