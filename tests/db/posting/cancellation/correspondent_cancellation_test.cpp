// A banking-correspondent cancellation takes out of the ERP the one operation it cancels: the
// pending drawer entry and the tender record of the latest matching operation, nothing of the
// coupon's other operations, and marks only itself read.
#include "posting/cancellation/correspondent_cancellation.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTime>

#include "db/sales_fixture.h"
#include "pass/pos_query_set.h"

namespace pulso::test {
namespace {

constexpr int kOperador = 31;

class CorrespondentCancellation : public SalesFixture {
 protected:
  void SetUp() override {
    SalesFixture::SetUp();
    if (HasFatalFailure()) return;
    naErp(QStringLiteral("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (?, 'OPERADOR')"),
          {kOperador});
  }

  // One operation of a coupon: its drawer entry and its tender record.
  void operacao(int cupom, int seq, int tipo, double valor, const QTime& hora) {
    naErp(QStringLiteral(
              "INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, HRA_MOV, COD_OPERADOR, "
              "COD_ENTIDADE, COD_TIPO, STATUS_MOV, VALOR_MOV, NUM_SEQ, NUM_CUPOM_FISCAL) VALUES (?, ?, ?, "
              "?, ?, 1, ?, 'S', ?, ?, ?)"),
          {kStore, kPdv, dia(), hora, kOperador, tipo, valor, seq, cupom});
    naErp(QStringLiteral(
              "INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, "
              "COD_OPERADOR, VAL_RECEBIDO, COD_TIPO, HORA_MOV, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_LIQUIDO) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
          {kStore, dia(), cupom, kPdv, kOperador, valor, tipo, hora, seq, valor});
  }
  void cancelamento(int cupom, int funcao, double valor, int hora) {
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M42 (M00ZA, M00AC, M00AD, M00AF, M42AE, M42AK, M42AN, M42AJ, LV) VALUES "
              "(?, ?, ?, ?, ?, ?, ?, ?, 0)"),
          {kStore, kPdv, cupom, QDateTime(dia(), QTime(0, 0)), funcao, kOperador, valor, hora});
  }
  // Every unread cancellation, as the pass applies them after its coupons.
  void aplica() {
    consultas().SetSQL();
    service->saleRoad.cursor.reabreCorresBancario();
    sql::RecordSet& lista = consultas().CliBuscaCorresBancario();
    for (lista.first(); !lista.eof(); lista.next()) posting::ProcessaCancCorresBancario(ctx());
  }
  QStringList restantes(const char* tabela, const char* colunas) {
    QStringList linhas;
    for (const QVariantList& r : naErp(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1, 2")
                                           .arg(QLatin1String(colunas), QLatin1String(tabela)))
                                     .rows) {
      linhas << r[0].toString() + u'/' + r[1].toString();
    }
    return linhas;
  }
  QList<int> lidos() {
    QList<int> l;
    for (const QVariantList& r : noPos(QStringLiteral("SELECT LV FROM ZAN_M42 ORDER BY M42AJ")).rows)
      l << r[0].toInt();
    return l;
  }
};

TEST_F(CorrespondentCancellation, RemovesOnlyTheOperationItCancels) {
  // Coupon 300: a bill of 50.00 at 09:10, another of 50.00 at 09:40, one of 20.00; coupon 301:
  // a bill of 50.00 at 09:20. The register cancels one 50.00 at 09:45 (the latest before it,
  // 09:40) and one 20.00 at 00:05, before any operation: that one matches nothing.
  operacao(300, 1, 501, 50.00, QTime(9, 10));
  operacao(300, 2, 501, 50.00, QTime(9, 40));
  operacao(300, 3, 502, 20.00, QTime(9, 15));
  operacao(301, 1, 501, 50.00, QTime(9, 20));
  // A sale's own entry of the same amount is no correspondent operation.
  operacao(302, 1, 1110, 50.00, QTime(9, 41));
  cancelamento(300, 501, 50.00, 945);
  cancelamento(300, 502, 20.00, 5);

  aplica();

  EXPECT_EQ(restantes("TAB_CAIXA_MOV_TEMP", "NUM_CUPOM_FISCAL, NUM_SEQ"),
            QStringList({"300/1", "300/3", "301/1", "302/1"}));
  EXPECT_EQ(restantes("TAB_CUPOM_FINALIZADORA", "NUM_CUPOM_FISCAL, NUM_SEQ_FIN"),
            QStringList({"300/1", "300/3", "301/1", "302/1"}));
  EXPECT_EQ(lidos(), QList<int>({0, 1})) << "00:05 stays unread, 09:45 is read";
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();

  // Another 50.00 cancelled later: the next latest goes (09:20), and the entry of the 00:05
  // cancellation is looked up again and still matches nothing.
  cancelamento(300, 501, 50.00, 1000);
  aplica();
  EXPECT_EQ(restantes("TAB_CAIXA_MOV_TEMP", "NUM_CUPOM_FISCAL, NUM_SEQ"),
            QStringList({"300/1", "300/3", "302/1"}));
  EXPECT_EQ(restantes("TAB_CUPOM_FINALIZADORA", "NUM_CUPOM_FISCAL, NUM_SEQ_FIN"),
            QStringList({"300/1", "300/3", "302/1"}));
  EXPECT_EQ(lidos(), QList<int>({0, 1, 1}));
}

}  // namespace
}  // namespace pulso::test
