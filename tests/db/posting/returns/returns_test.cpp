// Returned items become stock adjustments with the store's exchange code, once (state 0 -> 1);
// a cancelled voucher reverses its own adjustment, once (1 -> 2), and nothing else.
#include "posting/returns/returns.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "db/sales_fixture.h"

namespace pulso::test {
namespace {

constexpr int kCodigoTroca = 12;

class Returns : public SalesFixture {
 protected:
  void SetUp() override {
    SalesFixture::SetUp();
    if (HasFatalFailure()) return;
    service->erp.defaults.CodTrocaNconf = QString::number(kCodigoTroca);
    naErp(
        QStringLiteral("INSERT INTO TAB_CODIGO_BARRA (COD_EAN, COD_PRODUTO) VALUES ('7891000100103', 'P1')"));
  }

  // One returned item of exchange `troca`, registered now, with its voucher.
  void devolucao(int troca, int item, const QString& ean, double quantidade, int nota = 555) {
    noPos(QStringLiteral("INSERT INTO TAB_TROCA_VALE (COD_LOJA, COD_TROCA, DATA_CADASTRO) VALUES (?, ?, ?) "),
          {kStore, troca, registro});
    noPos(QStringLiteral(
              "INSERT INTO TAB_TROCA_ITEM_DEV (COD_LOJA, COD_TROCA, COD_TROCA_ITEM_DEV, COD_MERCADORIA, "
              "NUMNOTA, QUANTIDADE, DATA_CADASTRO, LV) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
          {kStore, troca, item, QStringLiteral("0000") + ean, nota, quantidade, registro});
  }
  void cancelaVale(int troca) {
    noPos(QStringLiteral("UPDATE TAB_TROCA_VALE SET FLG_STATUS_VALE = 'C' WHERE COD_TROCA = ?"), {troca});
  }
  // As the pass calls it: its statements set for the pass.
  void processa() {
    consultas().SetSQL();
    posting::ProcessaDevolucaoLoja(ctx(), kStore, QDate::currentDate());
  }

  QList<int> estados() {
    QList<int> l;
    for (const QVariantList& r :
         noPos(QStringLiteral("SELECT LV FROM TAB_TROCA_ITEM_DEV ORDER BY COD_TROCA, COD_TROCA_ITEM_DEV"))
             .rows) {
      l << r[0].toInt();
    }
    return l;
  }
  // "code/quantity/cancelled/reason" of every adjustment of product P1.
  QStringList ajustes() {
    QStringList l;
    for (const QVariantList& r :
         naErp(QStringLiteral("SELECT COD_AJUSTE, QTD_AJUSTE, FLG_CANCELADO, MOTIVO, NUM_DOCUMENTO FROM "
                              "TAB_AJUSTE_ESTOQUE ORDER BY QTD_AJUSTE DESC, COD_AJUSTE"))
             .rows) {
      l << QStringLiteral("%1/%2/%3/%4/%5")
               .arg(r[0].toInt())
               .arg(r[1].toDouble())
               .arg(r[2].toString(), r[3].toString(), r[4].toString());
    }
    return l;
  }

  const QDateTime registro{QDate::currentDate(), QTime(10, 30)};
};

TEST_F(Returns, EachItemGoesThroughItsStatesOnceAndAVoucherReversesOnlyItsOwnAdjustment) {
  devolucao(1, 1, QStringLiteral("7891000100103"), 2.0);
  devolucao(2, 1, QStringLiteral("7890000000000"), 1.0);  // unknown to the ERP
  // A manual adjustment of another code for the same product and document.
  naErp(QStringLiteral(
            "INSERT INTO TAB_AJUSTE_ESTOQUE (COD_PRODUTO, COD_LOJA, COD_AJUSTE, QTD_AJUSTE, "
            "NUM_DOCUMENTO, MOTIVO, DTA_AJUSTE) VALUES ('P1', ?, 99, 1, '555', 'MANUAL', CURRENT_DATE)"),
        {kStore});

  processa();
  EXPECT_EQ(estados(), QList<int>({1, 1})) << resumoOcorrencias().toStdString();
  EXPECT_EQ(ajustes(), QStringList({"12/2/N//555", "99/1/N/MANUAL/555"}));
  processa();
  EXPECT_EQ(ajustes().size(), 2) << "read once";

  cancelaVale(1);
  cancelaVale(2);
  processa();
  EXPECT_EQ(estados(), QList<int>({2, 2}));
  const QStringList esperado{"12/2/S/Cancelamento (VOUCHER ZANTHUS)/555", "99/1/N/MANUAL/555",
                             "12/-2/N/Cancelamento (VOUCHER ZANTHUS)/555"};
  EXPECT_EQ(ajustes(), esperado);

  // The voucher cancelled again (or the call repeated): nothing more.
  cancelaVale(1);
  processa();
  EXPECT_EQ(ajustes(), esperado);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(Returns, WithoutAnExchangeCodeNothingIsRead) {
  service->erp.defaults.CodTrocaNconf.clear();
  devolucao(1, 1, QStringLiteral("7891000100103"), 2.0);
  processa();
  EXPECT_EQ(estados(), QList<int>({0}));
  EXPECT_TRUE(ajustes().isEmpty());
}

// The ERP refusing the adjustment leaves the item unread: it is posted at a later call.
TEST_F(Returns, AnErpFailureLeavesTheItemsUnread) {
  naErp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_AJUSTE 'recusado'"));
  naErp(QStringLiteral(
      "CREATE TRIGGER TRG_TESTE_AJUSTE FOR TAB_AJUSTE_ESTOQUE BEFORE INSERT AS BEGIN EXCEPTION "
      "EXC_TESTE_AJUSTE; END"));
  devolucao(1, 1, QStringLiteral("7891000100103"), 2.0);
  processa();
  EXPECT_EQ(estados(), QList<int>({0}));
  const auto registradas = ocorrencias(QStringLiteral("ProcessaDevolucao"));
  ASSERT_EQ(registradas.size(), 1);
  EXPECT_EQ(registradas[0][QStringLiteral("DES_TEXTO")].toString(),
            QStringLiteral("Erro na procedure processaDevolucao"));

  naErp(QStringLiteral("DROP TRIGGER TRG_TESTE_AJUSTE"));
  processa();
  EXPECT_EQ(estados(), QList<int>({1}));
  EXPECT_EQ(ajustes(), QStringList({"12/2/N//555"}));
}

}  // namespace
}  // namespace pulso::test
