// PDV order commissions through the real pass and their reversal called directly, as the
// cancellation does: instalment headers that add up to the amount, item rows, the ERP's
// procedure, the order status; a second booking or a second reversal changes nothing.
#include "posting/sales/order_commissions.h"

#include <gtest/gtest.h>

#include "db/pass_fixture.h"

namespace pulso::test {
namespace {

constexpr int kPedido = 4321;
constexpr int kVendedor = 8;

// The case with n 0 checks only instalment 1, because the loop runs once per expected value. The
// 100.01 case traces 33.34 + 33.34 = 66.68, leaving 33.33 for the last instalment.
TEST(OrderCommissionInstalments, TheLastInstalmentTakesTheRoundingDifference) {
  struct Caso {
    double V;
    int n;
    QList<double> parcelas;
  };
  const Caso casos[] = {
      {100.00, 3, {33.33, 33.33, 33.34}}, {100.01, 3, {33.34, 33.34, 33.33}}, {100.00, 0, {100.00}}};
  for (const Caso& c : casos) {
    for (int i = 1; i <= c.parcelas.size(); ++i) {
      EXPECT_NEAR(posting::ParcelaComissao(c.V, c.n, i), c.parcelas[i - 1], 0.000001)
          << c.V << " " << c.n << " " << i;
    }
  }
}

// SetUp turns on commissions for the store and registers card entity 11. It creates ERP order 4321
// for seller 8, with percentages 2, 5 and 1, and creates the POS order that coupon 301 settles.
class OrderCommissions : public PassFixture {
 protected:
  void SetUp() override {
    PassFixture::SetUp();
    if (HasFatalFailure()) return;
    dbs.erp(QStringLiteral("UPDATE TAB_PARAMETRO_LOJA SET FLG_COMISSAO = 'S' WHERE COD_LOJA = ?"), {kLoja});
    dbs.erp(QStringLiteral(
        "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (11, 'CARTAO', 1)"));
    dbs.erp(QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, NUM_CONDICAO, "
                           "COD_CONDICAO) VALUES (11, ?, '03', 30, 2)"),
            {kLoja});
    dbs.erp(QStringLiteral("INSERT INTO TAB_PEDIDO (NUM_PED_SEQ, COD_LOJA, COD_VENDEDOR) VALUES (?, ?, ?)"),
            {kPedido, kLoja, kVendedor});
    dbs.erp(
        QStringLiteral("INSERT INTO TAB_VENDEDOR (COD_LOJA, COD_VENDEDOR, PER_COMISSAO, PER_COMISSAO_PRAZO, "
                       "PER_COMISSAO_OFERTA) VALUES (?, ?, 2, 5, 1)"),
        {kLoja, kVendedor});
    dbs.pos(
        QStringLiteral("INSERT INTO ZAN_PEDIDO (COD_PEDIDO, COD_VENDEDOR, COD_LOJA, PDV_VENDA, DATA_VENDA, "
                       "COO_VENDA) VALUES (?, ?, ?, ?, ?, 301)"),
        {kPedido, kVendedor, kLoja, kPdv, hoje.date()});
    // Coupon 301 settles the order: one item of 100.00 of the order, paid by card in 3.
    cupom(301, hoje);
    dbs.pos(QStringLiteral(
                "INSERT INTO ZAN_M03 (M00ZA, M00AC, M00AD, M00AF, M03CD, M03AS, M03AJ, M03AP, M03DQ, M03AO, "
                "M03AH, "
                "M03AY, M03BE) VALUES (?, ?, 301, ?, 1, '083000', 1, 100, 100, 1, 7891000100103, 18, ?)"),
            {kLoja, kPdv, hoje, kPedido});
    // Coupon 301's payment: 100 split into 3, which gives the three instalments below.
    dbs.pos(
        QStringLiteral("INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02AI, M02AK, M02AE, M02ZC, M02BBA) "
                       "VALUES (?, ?, 301, ?, 3, 100, 1110, 1, 3)"),
        {kLoja, kPdv, hoje});
  }

  // One line per instalment, ordered by NUM_PARCELA, in the form "number/count instalment total
  // closed-flag commission", with two decimals, e.g. "1/3 33.33 100.00 N 5.00".
  QStringList cabecalhos() const {
    QStringList r;
    for (const QVariantList& row :
         dbs.erp(QStringLiteral(
                     "SELECT NUM_PARCELA, QTD_PARCELA, VAL_PARCELA, VAL_TOTAL, FLG_FECHADA, VAL_COMISSAO "
                     "FROM TAB_COMISSAO WHERE NUM_DOCTO = ? ORDER BY NUM_PARCELA"),
                 {kPedido})
             .rows) {
      r << QStringLiteral("%1/%2 %3 %4 %5 %6")
               .arg(row[0].toInt())
               .arg(row[1].toInt())
               .arg(row[2].toDouble(), 0, 'f', 2)
               .arg(row[3].toDouble(), 0, 'f', 2)
               .arg(row[4].toString())
               .arg(row[5].toDouble(), 0, 'f', 2);
    }
    return r;
  }
  // Sorted by amount, highest first, so a booking of 5.00 comes before its reversal of -5.00.
  QStringList livro() const {
    QStringList r;
    for (const QVariantList& row : dbs.erp(QStringLiteral("SELECT VAL_COMISSAO, FLG_CANCELADO FROM "
                                                          "TAB_COMISSAO_VENDEDOR ORDER BY VAL_COMISSAO DESC"))
                                       .rows) {
      r << QStringLiteral("%1 %2").arg(row[0].toDouble(), 0, 'f', 2).arg(row[1].toString());
    }
    return r;
  }

  // Used as the coupon's day and timestamp, and as the completion date that the order is expected
  // to carry.
  const QDateTime hoje = dia(0);
};

TEST_F(OrderCommissions, ASaleBooksItsInstalmentsOnceAndItsCancellationReversesThemOnce) {
  passa();
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
  // The whole commission of 5.00 sits on the first instalment. The other two carry 0.
  const QStringList esperado{QStringLiteral("1/3 33.33 100.00 N 5.00"),
                             QStringLiteral("2/3 33.33 100.00 N 0.00"),
                             QStringLiteral("3/3 33.34 100.00 N 0.00")};
  EXPECT_EQ(cabecalhos(), esperado);
  const auto itens =
      dbs.erp(QStringLiteral("SELECT VAL_PRODUTO, PER_COMISSAO, VAL_COMISSAO, TIPO_COMISSAO FROM "
                             "TAB_COMISSAO_PRODUTO"))
          .rows;
  ASSERT_EQ(itens.size(), 1);
  EXPECT_DOUBLE_EQ(itens[0][0].toDouble(), 100.0);
  EXPECT_DOUBLE_EQ(itens[0][1].toDouble(), 5.0) << "paid by card: the seller's percentage for credit sales";
  EXPECT_DOUBLE_EQ(itens[0][2].toDouble(), 5.0);
  EXPECT_EQ(itens[0][3].toInt(), 0);
  const auto pedido =
      dbs.erp(QStringLiteral("SELECT TIPO_RECEBIMENTO, DTA_EFETIVACAO FROM TAB_PEDIDO WHERE NUM_PED_SEQ = ?"),
              {kPedido})
          .rows;
  // Posting the sale sets the order's TIPO_RECEBIMENTO to 2 and its completion date to the
  // coupon's day.
  EXPECT_EQ(pedido[0][0].toInt(), 2);
  EXPECT_EQ(pedido[0][1].toDateTime(), hoje);

  // Booked again (a coupon posted again): nothing more.
  pass::PassContext& ctx = service.saleRoad.ctx;
  // The last argument 2 books the sale again. Since the headers stay the same, a repeated booking
  // adds nothing.
  posting::ProcessaComissaoPedidoPDV(ctx, kLoja, kPdv, 301, hoje, 2);
  EXPECT_EQ(cabecalhos(), esperado);

  // The cancellation of coupon 301 reverses the commission; asked twice, once.
  for (int vez = 0; vez < 2; ++vez) posting::ProcessaComissaoPedidoPDV(ctx, kLoja, kPdv, 301, hoje, 3);
  EXPECT_EQ(livro(), (QStringList{QStringLiteral("5.00 N"), QStringLiteral("-5.00 S")}));
  for (const QString& c : cabecalhos()) EXPECT_TRUE(c.contains(QLatin1String(" S "))) << c.toStdString();
  EXPECT_EQ(
      dbs.erp(QStringLiteral("SELECT TIPO_RECEBIMENTO FROM TAB_PEDIDO WHERE NUM_PED_SEQ = ?"), {kPedido})
          .rows[0][0]
          .toInt(),
      3);

  // The cancelled coupon's order goes back to status 0 with no completion date.
  posting::AtualizaStatusPedido(ctx, 0, kLoja, kPdv, 301, hoje.date());
  const auto volta =
      dbs.erp(QStringLiteral("SELECT TIPO_RECEBIMENTO, DTA_EFETIVACAO FROM TAB_PEDIDO WHERE NUM_PED_SEQ = ?"),
              {kPedido})
          .rows;
  EXPECT_EQ(volta[0][0].toInt(), 0);
  EXPECT_TRUE(volta[0][1].isNull());
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// An NFC-e cancelled after its sale was posted reverses the order's commission as a
// cancellation coupon does: the headers closed, the seller's total and its reversal, the order
// back; the document read again changes nothing more.
TEST_F(OrderCommissions, ACancelledNfceReversesTheCommissionOfItsSale) {
  // Gives the POS register its NFC-e numbering, so the pass takes up the NFC-e document written
  // below.
  dbs.pos(
      QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (?, ?, 2, 1)"),
      {kLoja, kPdv});
  passa();
  ASSERT_EQ(cabecalhos().size(), 3);
  // A ZAN_M45 row with LV 0 is the cancelled NFC-e of coupon 301, still unread by the pass.
  dbs.pos(QStringLiteral("INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD, M45ZZA03, M45ZZA08, "
                         "LV) VALUES (?, ?, 301, ?, 'CHAVE-301', 7301, 9, 1, 0)"),
          {kLoja, kPdv, hoje});
  passa();
  EXPECT_EQ(
      dbs.pos(QStringLiteral("SELECT LV FROM ZAN_M45 WHERE M00AD = 301")).rows.value(0).value(0).toInt(), 1);
  EXPECT_EQ(livro(), (QStringList{QStringLiteral("5.00 N"), QStringLiteral("-5.00 S")}));
  for (const QString& c : cabecalhos()) EXPECT_TRUE(c.contains(QLatin1String(" S "))) << c.toStdString();
  EXPECT_EQ(
      dbs.erp(QStringLiteral("SELECT TIPO_RECEBIMENTO FROM TAB_PEDIDO WHERE NUM_PED_SEQ = ?"), {kPedido})
          .rows[0][0]
          .toInt(),
      3);

  // Marking the document unread makes the next pass read it again. The ledger still holds one
  // booking and one reversal.
  dbs.pos(QStringLiteral("UPDATE ZAN_M45 SET LV = 0"));
  passa();
  EXPECT_EQ(livro(), (QStringList{QStringLiteral("5.00 N"), QStringLiteral("-5.00 S")}));
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

}  // namespace
}  // namespace pulso::test
