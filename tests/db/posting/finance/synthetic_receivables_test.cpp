// The daily receivable of a synthetic entity: one row per store, entity and sale date against
// the store, that every tender of the day adds to; a checked day refusing it; the partner when
// the store record is missing.
#include "posting/finance/synthetic_receivables.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/finance_fixture.h"
#include "pass/pos_query_set.h"

namespace pulso::test {
namespace {

const QDate kVenda(2024, 3, 14);

class SyntheticReceivables : public FinanceFixture {
 protected:
  static constexpr int kCupom = 4711;

  void SetUp() override {
    FinanceFixture::SetUp();
    if (HasFatalFailure()) return;
    // Synthetic cards on key 07, due in 30 days.
    entidade({.codigo = 50,
              .descricao = QStringLiteral("CARTAO DIA"),
              .tipo = 1,
              .tecla = QStringLiteral("07"),
              .sintetico = QStringLiteral("S"),
              .numCondicao = 30,
              .codCondicao = 2,
              .banco = 341,
              .cc = QStringLiteral("1234-5"),
              .categoria = 3,
              .subcategoria = 4});
  }

  // The store as the financial dispatch reads it for the tender line.
  static sql::RecordSet lojaFinanc() {
    return sql::RecordSet({QStringLiteral("COD_LOJA"), QStringLiteral("DES_LOJA"), QStringLiteral("NUM_CGC")},
                          {{kStore, QStringLiteral("LOJA CENTRO"), QStringLiteral("12345678000195")}});
  }
  static sql::RecordSet semLoja() {
    return sql::RecordSet({QStringLiteral("COD_LOJA"), QStringLiteral("DES_LOJA"), QStringLiteral("NUM_CGC")},
                          {});
  }

  // The coupon with the given tender lines, each posted to the daily receivable of its entity.
  void posta(int numero, const QList<PagamentoPdv>& pagamentos, const QDate& data = kVenda,
             const sql::RecordSet& loja = lojaFinanc()) {
    cupomEm(numero, data);
    for (const PagamentoPdv& p : pagamentos) pagamento(numero, p, kPdv, data);
    posicionaCupom(numero);
    if (HasFatalFailure()) return;
    paraCadaLinha([&] { posting::ProcessaFinSintetico(ctx(), fin, loja); });
  }
};

// One insert and two updates: the day's row keeps the first sale's coupon, document and due
// date and sums every amount.
TEST_F(SyntheticReceivables, TendersOfOneDayAddUpInOneRow) {
  posta(kCupom, {{.seq = 1, .finalizadora = 7, .valor = 15.0, .supervisor = 44, .cheque = 3344},
                 {.seq = 2, .finalizadora = 7, .valor = 25.5}});
  posta(kCupom + 1, {{.seq = 1, .finalizadora = 7, .valor = 10.0, .troco = 0.75}});

  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  const auto linhas = fluxo();
  ASSERT_EQ(linhas.size(), 1);
  confereLinha(linhas[0], {
                              {QStringLiteral("COD_LOJA"), kStore},
                              {QStringLiteral("TIPO_CONTA"), 1},
                              {QStringLiteral("TIPO_PARCEIRO"), 3},
                              {QStringLiteral("COD_PARCEIRO"), kStore},
                              {QStringLiteral("DES_PARCEIRO"), QStringLiteral("LOJA CENTRO")},
                              {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("12345678000195")},
                              {QStringLiteral("NUM_CGC_CPF_TITULAR"), QStringLiteral("12345678000195")},
                              {QStringLiteral("DES_TITULAR"), QStringLiteral("LOJA CENTRO")},
                              {QStringLiteral("COD_ENTIDADE"), 50},
                              {QStringLiteral("DTA_EMISSAO"), kVenda},
                              {QStringLiteral("DTA_ENTRADA"), kVenda},
                              {QStringLiteral("NUM_PEDIDO"), kCupom},
                              {QStringLiteral("NUM_DOCTO"), QStringLiteral("3344")},
                              {QStringLiteral("NUM_PDV"), kPdv},
                              {QStringLiteral("NUM_CUPOM_FISCAL"), kCupom},
                              {QStringLiteral("NUM_CONDICAO"), 30},
                              {QStringLiteral("COD_CONDICAO"), 2},
                              {QStringLiteral("COD_CATEGORIA"), 3},
                              {QStringLiteral("COD_SUBCATEGORIA"), 4},
                              {QStringLiteral("COD_BANCO_PGTO"), 341},
                              {QStringLiteral("DES_CC"), QStringLiteral("1234-5")},
                              {QStringLiteral("DTA_VENCIMENTO"), QDate(2024, 4, 13)},
                              {QStringLiteral("VAL_PARCELA"), 15.0 + 25.5 + 9.25},
                              // the first sale counts in the day's total like the others
                              {QStringLiteral("VAL_TOTAL_NF"), 15.0 + 25.5 + 9.25},
                              {QStringLiteral("NUM_PARCELA"), 1},
                              {QStringLiteral("QTD_PARCELA"), 1},
                              {QStringLiteral("FLG_LEITURA_VDA"), QStringLiteral("S")},
                              {QStringLiteral("VAL_TESOURARIA"), 15.0},
                              {QStringLiteral("COD_SUPERVISOR"), 44},
                              {QStringLiteral("COD_TIPO"), QVariant()},
                              {QStringLiteral("HRA_MOV"), QVariant()},
                              {QStringLiteral("NUM_SEQ_FIN"), QVariant()},
                              {QStringLiteral("COD_BANDEIRA_TEF"), QVariant()},
                          });
}

// Another day, or another entity of the same day, is a receivable of its own.
TEST_F(SyntheticReceivables, EachDayAndEntityHasItsOwnRow) {
  entidade({.codigo = 51,
            .descricao = QStringLiteral("CHEQUE DIA"),
            .tipo = 2,
            .tecla = QStringLiteral("08"),
            .sintetico = QStringLiteral("S")});
  posta(kCupom, {{.seq = 1, .finalizadora = 7, .valor = 15.0}, {.seq = 2, .finalizadora = 8, .valor = 4.0}});
  posta(kCupom + 1, {{.finalizadora = 7, .valor = 20.0}}, kVenda.addDays(1));
  posta(kCupom + 2, {{.finalizadora = 7, .valor = 1.0}}, kVenda.addDays(1));

  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  const auto linhas = fluxo();
  ASSERT_EQ(linhas.size(), 3);
  const struct {
    int entidade;
    QDate data;
    double valor;
    int cupom;
  } esperado[] = {
      {50, kVenda, 15.0, kCupom}, {51, kVenda, 4.0, kCupom}, {50, kVenda.addDays(1), 21.0, kCupom + 1}};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    confereLinha(linhas[n], {{QStringLiteral("COD_ENTIDADE"), esperado[n].entidade},
                             {QStringLiteral("DTA_EMISSAO"), esperado[n].data},
                             {QStringLiteral("VAL_PARCELA"), esperado[n].valor},
                             {QStringLiteral("NUM_CUPOM_FISCAL"), esperado[n].cupom}});
  }
}

// A day whose treasury the ERP checked refuses the new row and the additions alike: one
// occurrence per tender, naming the statement.
TEST_F(SyntheticReceivables, CheckedDayRefusesEveryTender) {
  posta(kCupom, {{.finalizadora = 7, .valor = 15.0}});
  tesourariaConferida(kVenda);
  posta(kCupom + 1,
        {{.seq = 1, .finalizadora = 7, .valor = 5.0}, {.seq = 2, .finalizadora = 7, .valor = 6.0}});
  posta(kCupom + 2, {{.finalizadora = 7, .valor = 7.0}}, kVenda.addDays(1));
  tesourariaConferida(kVenda.addDays(2));
  posta(kCupom + 3, {{.finalizadora = 7, .valor = 8.0}}, kVenda.addDays(2));

  const auto linhas = fluxo();
  ASSERT_EQ(linhas.size(), 2);
  EXPECT_DOUBLE_EQ(linhas[0].value(QStringLiteral("VAL_PARCELA")).toDouble(), 15.0);
  const auto erros = ocorrencias(QStringLiteral("ERRO AO INCLUIR FINANCEIRO EDatabaseError"));
  ASSERT_EQ(erros.size(), 3) << resumoOcorrencias().toStdString();
  EXPECT_EQ(ocorrencias().size(), 3) << resumoOcorrencias().toStdString();
  const struct {
    int cupom;
    QDate data;
    const char* texto;
  } esperado[] = {{kCupom + 1, kVenda, "4 - ProcessaFinSintetico : 2 - INCLUINDO FINANCEIRO: "},
                  {kCupom + 1, kVenda, "4 - ProcessaFinSintetico : 2 - INCLUINDO FINANCEIRO: "},
                  {kCupom + 3, kVenda.addDays(2), "2 - ProcessaFinSintetico : 2 - INCLUINDO FINANCEIRO: "}};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    confereLinha(erros[n], {{QStringLiteral("COD_LOJA"), kStore},
                            {QStringLiteral("NUM_PDV"), kPdv},
                            {QStringLiteral("NUM_CUPOM_FISCAL"), esperado[n].cupom},
                            {QStringLiteral("DTA_CUPOM"), esperado[n].data},
                            {QStringLiteral("DES_TEXTO"), QString::fromUtf8(esperado[n].texto)},
                            {QStringLiteral("NUM_TIPO"), 2}});
    EXPECT_TRUE(erros[n]
                    .value(QStringLiteral("DES_EXCECAO"))
                    .toString()
                    .contains(QLatin1String("EXC_TES_CONFERIDA")));
  }
}

// Without the store's record the cash customer is the partner; a cheque or other kind without
// a cash customer either is not posted.
TEST_F(SyntheticReceivables, WithoutTheStoreRecordTheCashCustomerIsThePartner) {
  entidade({.codigo = 51,
            .descricao = QStringLiteral("CHEQUE DIA"),
            .tipo = 2,
            .tecla = QStringLiteral("08"),
            .sintetico = QStringLiteral("S")});
  posta(kCupom, {{.finalizadora = 8, .valor = 15.0}}, kVenda, semLoja());
  EXPECT_TRUE(fluxo().isEmpty());

  clienteAVista();
  posta(kCupom + 1, {{.finalizadora = 8, .valor = 15.0}}, kVenda, semLoja());
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  const auto linhas = fluxo();
  ASSERT_EQ(linhas.size(), 1);
  confereLinha(linhas[0], {{QStringLiteral("COD_PARCEIRO"), 900},
                           {QStringLiteral("TIPO_PARCEIRO"), 3},
                           {QStringLiteral("DES_PARCEIRO"), QString(QLatin1String(""))},
                           {QStringLiteral("COD_ENTIDADE"), 51}});
}

// A refusal of a record that exists is expected; any other failure leaves the day short of the
// tender and is recorded.
TEST_F(SyntheticReceivables, OtherFailuresAreRecorded) {
  recusaFluxo(kCupom, QStringLiteral("registro EXISTE"));
  recusaFluxo(kCupom + 1, QStringLiteral("valor invalido"));
  posta(kCupom, {{.finalizadora = 7, .valor = 15.0}});
  posta(kCupom + 1, {{.finalizadora = 7, .valor = 15.0}});
  EXPECT_TRUE(fluxo().isEmpty());
  const auto erros = ocorrencias(QStringLiteral("ERRO AO INCLUIR FINANCEIRO EDatabaseError"));
  ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(erros[0].value(QStringLiteral("NUM_CUPOM_FISCAL")).toInt(), kCupom + 1);
  EXPECT_TRUE(
      erros[0].value(QStringLiteral("DES_EXCECAO")).toString().contains(QLatin1String("valor invalido")));
}

// A condition the sale's month cannot meet ends the tender with the routine's occurrence.
TEST_F(SyntheticReceivables, UnbuildableDueDateEndsTheTender) {
  naErp(
      QStringLiteral("UPDATE TAB_ENTIDADE_LOJA SET COD_CONDICAO = 8, NUM_CONDICAO = 10, NUM_DIA_BASE = 32"));
  posta(kCupom, {{.finalizadora = 7, .valor = 15.0}});
  EXPECT_TRUE(fluxo().isEmpty());
  const auto erros = ocorrencias(QStringLiteral("ProcessaFinSintetico"));
  ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
  confereLinha(erros[0],
               {{QStringLiteral("COD_LOJA"), 0},
                {QStringLiteral("NUM_CUPOM_FISCAL"), 0},
                {QStringLiteral("DES_TEXTO"), QStringLiteral("Erro na procedure ProcessaFinSintetico")},
                {QStringLiteral("NUM_TIPO"), 2}});
  EXPECT_TRUE(erros[0].value(QStringLiteral("DES_EXCECAO")).toString().startsWith(QLatin1String("Erro: ")));
}

}  // namespace
}  // namespace pulso::test
