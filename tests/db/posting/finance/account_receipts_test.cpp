// Non-fiscal tender lines: their treasury movements, and the receivables of customer account
// payments received at the register by card or cheque (functions 500 to 505).
#include "posting/finance/account_receipts.h"

#include <gtest/gtest.h>

#include "common/documents.h"
#include "db/erp_data_module.h"
#include "db/tender_fixture.h"

namespace pulso::test {
namespace {

// Drives ProcessaCuponsNaoFiscais one coupon at a time over a TenderFixture. It checks the rows
// written to TAB_FLUXO, TAB_CAIXA_MOV_TEMP, TAB_CLIENTE and the occurrence log.
class AccountReceipts : public TenderFixture {
 protected:
  static constexpr int kCliente = 500;
  static constexpr auto kCpf = "52998224725";
  // Sent as the cheque line's CMC-7. The expected COD_BARRA and NUM_DOCTO in the cheque tests are
  // read from it.
  static constexpr auto kCmc7 = "<23700010<0180012345>675000123456:";

  void SetUp() override {
    TenderFixture::SetUp();
    if (HasFatalFailure()) return;
    // The cash customer stands for a card payment nobody identified.
    naErp(QStringLiteral("INSERT INTO TAB_PARAMETRO_EMPRESA (COD_PARCEIRO) VALUES (900)"));
    // Customer 900 matches the COD_PARCEIRO of the parameter row above and has an empty CGC.
    naErp(QStringLiteral(
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (900, 'A VISTA', '')"));
    // Called only after the parameter row and customer 900 exist, so whatever these two calls read
    // already includes them.
    service->erp.AbreCliCliAvista(service->erp.RetornaCliAVista());
    naErp(QStringLiteral(
              "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (?, 'FULANO DE TAL', ?)"),
          {kCliente, QString::fromLatin1(kCpf)});
    // The customer has a condition of its own (10 days), for another tender.
    naErp(QStringLiteral(
              "INSERT INTO TAB_CLIENTE_CONDICAO (COD_CLIENTE, COD_ENTIDADE, NUM_CONDICAO, COD_CONDICAO) "
              "VALUES (?, 99, 10, 2)"),
          {kCliente});
    // Bank 237 is the COD_BANCO the cheque receivables are expected to carry.
    naErp(QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO, DES_BANCO) VALUES (237, 'BRADESCO')"));
  }

  void naoFiscais(int numero) {
    abreCupom(numero);
    fin.stepLabel = QStringLiteral("PROCESSANDO CUPOM FINALIZADORA Op. Não Fiscal!");
    // fin is passed with its step label set. Each call processes the coupon abreCupom opened.
    posting::ProcessaCuponsNaoFiscais(ctx(), fin);
  }

  // An 80.00 card line whose cliente is "0", meaning no customer. The first test shows where each
  // extra column lands: M04AZB to the TEF brand, M04BA to the authorisation, M04BM to the host
  // NSU, M04BP to the institution, M04BR to the establishment, M04BX 77 to transaction "77" and
  // M04CE 5 to administrator "5".
  static TenderPdv recebimentoCartao(int funcao, int seq = 1) {
    TenderPdv t;
    t.seq = seq;
    t.finalizadora = 3;
    t.funcao = funcao;
    t.valor = 80.0;
    t.cliente = QStringLiteral("0");
    t.nsu = QStringLiteral("123456");
    t.bin = 412345;
    t.extra = {{QStringLiteral("M04AZB"), QStringLiteral("VISA")},
               {QStringLiteral("M04BA"), QStringLiteral("A1B2")},
               {QStringLiteral("M04BM"), QStringLiteral("H99")},
               {QStringLiteral("M04BP"), QStringLiteral("REDE")},
               {QStringLiteral("M04BR"), QStringLiteral("E1")},
               {QStringLiteral("M04BX"), 77},
               {QStringLiteral("M04CE"), 5}};
    return t;
  }

  // A 120.00 cheque line for kCpf with a CMC-7. Its cheque number 4455 appears in warning texts,
  // while the receivable's NUM_DOCTO comes out as "001234".
  static TenderPdv recebimentoCheque(int funcao, int seq = 1) {
    TenderPdv t;
    t.seq = seq;
    t.finalizadora = 4;
    t.funcao = funcao;
    t.valor = 120.0;
    t.cliente = QString::fromLatin1(kCpf);
    t.cmc7 = QString::fromLatin1(kCmc7);
    t.cheque = 4455;
    return t;
  }

  // Filters by coupon number only, not by store, and orders by NUM_SEQ_FIN, so the first map is
  // the lowest sequence.
  QList<QVariantMap> recebiveis(int numero) {
    return mapas(naErp(
        QStringLiteral("SELECT * FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = ? ORDER BY NUM_SEQ_FIN"), {numero}));
  }
  // Counts the whole table. A zero after a loop therefore covers every case the test ran.
  int conta(const QString& tabela) {
    return naErp(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).rows.value(0).value(0).toInt();
  }
};

TEST_F(AccountReceipts, CardReceiptIsAReceivableAgainstTheStore) {
  cupom(100);
  // The line has sequence 0, yet the receivable below is expected with NUM_SEQ_FIN 1.
  naoFiscal(100, recebimentoCartao(501, 0));
  naoFiscais(100);

  const QList<QVariantMap> r = recebiveis(100);
  ASSERT_EQ(r.size(), 1) << resumoOcorrencias().toStdString();
  // confere checks only the listed columns. A card receipt is owed by the store (TIPO_PARCEIRO 3,
  // COD_PARCEIRO kStore). Its due date follows the entity's condition of 30, and its TEF columns
  // are filled from the line's extras.
  confere(r.first(), {{QStringLiteral("COD_LOJA"), kStore},
                      {QStringLiteral("TIPO_CONTA"), 1},
                      {QStringLiteral("TIPO_PARCEIRO"), 3},
                      {QStringLiteral("COD_PARCEIRO"), kStore},
                      {QStringLiteral("DES_PARCEIRO"), QStringLiteral("LOJA CENTRO")},
                      {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("12345678000195")},
                      {QStringLiteral("NUM_CGC_CPF_TITULAR"), QString()},
                      {QStringLiteral("DES_TITULAR"), QString()},
                      {QStringLiteral("COD_ENTIDADE"), kCartao},
                      {QStringLiteral("DTA_EMISSAO"), dia()},
                      {QStringLiteral("DTA_ENTRADA"), dia()},
                      {QStringLiteral("NUM_PEDIDO"), 100},
                      {QStringLiteral("NUM_DOCTO"), QStringLiteral("100")},
                      {QStringLiteral("COD_BANCO"), QVariant()},
                      {QStringLiteral("NUM_PDV"), kPdv},
                      {QStringLiteral("NUM_CUPOM_FISCAL"), 100},
                      {QStringLiteral("NUM_CONDICAO"), 30},
                      {QStringLiteral("COD_CONDICAO"), 2},
                      {QStringLiteral("COD_CATEGORIA"), 5},
                      {QStringLiteral("COD_SUBCATEGORIA"), 6},
                      {QStringLiteral("COD_BANCO_PGTO"), 341},
                      {QStringLiteral("DES_CC"), QStringLiteral("1234-5")},
                      {QStringLiteral("DTA_VENCIMENTO"), QDate(2024, 4, 13)},
                      {QStringLiteral("VAL_PARCELA"), 80.0},
                      {QStringLiteral("VAL_TOTAL_NF"), 80.0},
                      {QStringLiteral("NUM_PARCELA"), 1},
                      {QStringLiteral("QTD_PARCELA"), 1},
                      {QStringLiteral("FLG_LEITURA_VDA"), QStringLiteral("S")},
                      {QStringLiteral("DES_OBSERVACAO"),
                       QStringLiteral("Titulo referente a recebimento de Conta no PDV")},
                      {QStringLiteral("VAL_TESOURARIA"), 80.0},
                      {QStringLiteral("COD_SUPERVISOR"), 0},
                      {QStringLiteral("COD_BANDEIRA_TEF"), QStringLiteral("VISA")},
                      {QStringLiteral("COD_AUTORIZACAO_TEF"), QStringLiteral("A1B2")},
                      {QStringLiteral("NUM_BIN_TEF"), 412345},
                      {QStringLiteral("NUM_NSU_HOST_TEF"), QStringLiteral("H99")},
                      {QStringLiteral("NUM_NSU_SITEF"), QStringLiteral("123456")},
                      {QStringLiteral("COD_INSTITUICAO_TEF"), QStringLiteral("REDE")},
                      {QStringLiteral("COD_ESTABELECIMENTO_TEF"), QStringLiteral("E1")},
                      {QStringLiteral("COD_TRANSACAO_TEF"), QStringLiteral("77")},
                      {QStringLiteral("COD_ADMINISTRADORA_TEF"), QStringLiteral("5")},
                      {QStringLiteral("COD_OPERADOR"), kOperador},
                      {QStringLiteral("COD_TIPO"), 500},
                      {QStringLiteral("FLG_IMPORT"), QStringLiteral("N")},
                      {QStringLiteral("HRA_MOV"), QTime(14, 32)},
                      {QStringLiteral("NUM_SEQ_FIN"), 1}});
  // A receipt in anything but cash reaches the treasury through its receivable.
  EXPECT_EQ(conta(QStringLiteral("TAB_CAIXA_MOV_TEMP")), 0);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  // Progress is reported in two steps on ui.statusLines, and the last line is blank once
  // processing ends.
  EXPECT_TRUE(ui.statusLines.contains(QStringLiteral("Inserindo Cupom não fiscal...")));
  EXPECT_TRUE(ui.statusLines.contains(QStringLiteral("Processando Recebimento...")));
  EXPECT_EQ(ui.statusLines.last(), QString());
}

// Without a SITEF authorisation only the host's references of the card are kept.
TEST_F(AccountReceipts, CardReceiptWithoutSitefAuthorisation) {
  cupom(110);
  TenderPdv t = recebimentoCartao(502);
  // With NSU "0", brand, authorisation, transaction and SITEF NSU become "0" and BIN becomes 0.
  // Host NSU, institution, establishment and administrator keep the line's values.
  t.nsu = QStringLiteral("0");
  naoFiscal(110, t);
  naoFiscais(110);
  const QList<QVariantMap> r = recebiveis(110);
  ASSERT_EQ(r.size(), 1) << resumoOcorrencias().toStdString();
  confere(r.first(), {{QStringLiteral("COD_BANDEIRA_TEF"), QStringLiteral("0")},
                      {QStringLiteral("COD_AUTORIZACAO_TEF"), QStringLiteral("0")},
                      {QStringLiteral("NUM_BIN_TEF"), 0},
                      {QStringLiteral("NUM_NSU_HOST_TEF"), QStringLiteral("H99")},
                      {QStringLiteral("NUM_NSU_SITEF"), QStringLiteral("0")},
                      {QStringLiteral("COD_INSTITUICAO_TEF"), QStringLiteral("REDE")},
                      {QStringLiteral("COD_ESTABELECIMENTO_TEF"), QStringLiteral("E1")},
                      {QStringLiteral("COD_TRANSACAO_TEF"), QStringLiteral("0")},
                      {QStringLiteral("COD_ADMINISTRADORA_TEF"), QStringLiteral("5")}});
}

TEST_F(AccountReceipts, ChequeReceiptIsAReceivableAgainstTheCustomer) {
  struct Caso {
    const char* nome;
    QVariant dataDep;
    QDate vencimento;
  };
  // Without a deposit date the customer's own condition decides, whatever tender it was given
  // for.
  const QList<Caso> casos{{"deposit date", QDateTime(QDate(2024, 4, 20), QTime(0, 0)), QDate(2024, 4, 20)},
                          {"customer condition", QVariant(), QDate(2024, 3, 24)}};
  int numero = 200;
  for (const Caso& c : casos) {
    ++numero;
    cupom(numero);
    // Sequence 2 is carried to the receivable as NUM_SEQ_FIN 2.
    TenderPdv t = recebimentoCheque(500, 2);
    t.dataDep = c.dataDep;
    naoFiscal(numero, t);
    naoFiscais(numero);
    const QList<QVariantMap> r = recebiveis(numero);
    ASSERT_EQ(r.size(), 1) << c.nome << "\n" << resumoOcorrencias().toStdString();
    // A cheque is owed by the customer found by CPF. That customer is both partner and holder, the
    // bank is the 237 seeded above, and the acceptance flags are set. Category 7/8 differs from
    // the card's 5/6.
    confere(r.first(),
            {{QStringLiteral("TIPO_PARCEIRO"), 0},
             {QStringLiteral("COD_PARCEIRO"), kCliente},
             {QStringLiteral("DES_PARCEIRO"), QStringLiteral("FULANO DE TAL")},
             {QStringLiteral("NUM_CGC_CPF"), QString::fromLatin1(kCpf)},
             {QStringLiteral("NUM_CGC_CPF_TITULAR"), QString::fromLatin1(kCpf)},
             {QStringLiteral("DES_TITULAR"), QStringLiteral("FULANO DE TAL")},
             {QStringLiteral("COD_ENTIDADE"), kCheque},
             {QStringLiteral("NUM_DOCTO"), QStringLiteral("001234")},
             {QStringLiteral("COD_BANCO"), 237},
             {QStringLiteral("COD_BARRA"), QStringLiteral("237000100180012345675000123456")},
             {QStringLiteral("FLG_ACEITE"), QStringLiteral("S")},
             {QStringLiteral("TIPO_ACEITE"), 4},
             {QStringLiteral("NUM_CONDICAO"), 10},
             {QStringLiteral("COD_CONDICAO"), 2},
             {QStringLiteral("COD_CATEGORIA"), 7},
             {QStringLiteral("COD_SUBCATEGORIA"), 8},
             {QStringLiteral("DTA_VENCIMENTO"), c.vencimento},
             {QStringLiteral("VAL_PARCELA"), 120.0},
             {QStringLiteral("VAL_TOTAL_NF"), 120.0},
             {QStringLiteral("VAL_TESOURARIA"), 120.0},
             {QStringLiteral("COD_BANDEIRA_TEF"), QVariant()},
             {QStringLiteral("COD_TIPO"), 500},
             {QStringLiteral("NUM_SEQ_FIN"), 2}},
            QString::fromLatin1(c.nome));
  }
  // Neither cheque case wrote a treasury movement.
  EXPECT_EQ(conta(QStringLiteral("TAB_CAIXA_MOV_TEMP")), 0);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// Functions 500 to 505 by card and cheque become a receivable of movement type 500; in cash
// they move the treasury; other operations and the cancellation and exchange lines post no
// receivable, and the last two no treasury movement either.
TEST_F(AccountReceipts, WhatEachNonFiscalLinePosts) {
  struct Caso {
    QString nome;
    TenderPdv linha;
    int recebiveis;
    QStringList tesouraria;  // "type/amount/entity"
  };
  QList<Caso> casos;
  // Twelve cases in all: a card and a cheque for each function from 500 to 505, each expecting one
  // receivable and no treasury movement.
  for (int funcao = 500; funcao <= 505; ++funcao) {
    casos.append({QStringLiteral("card %1").arg(funcao), recebimentoCartao(funcao), 1, {}});
    casos.append({QStringLiteral("cheque %1").arg(funcao), recebimentoCheque(funcao), 1, {}});
  }
  // This cash line keeps finalizadora at the struct's default. The next case sets it to 0 and
  // expects the same movement against entity 10.
  TenderPdv dinheiro;
  dinheiro.funcao = 501;
  dinheiro.valor = 60.0;
  casos.append({QStringLiteral("cash receipt"), dinheiro, 0, {QStringLiteral("501/60.00/10")}});
  TenderPdv chaveZero = dinheiro;
  chaveZero.finalizadora = 0;
  casos.append({QStringLiteral("tender code 0 is key 01"), chaveZero, 0, {QStringLiteral("501/60.00/10")}});
  // Function 160 becomes treasury type 60 only through the TAB_TIPO_MOV row inserted before the
  // loop.
  TenderPdv sangria;
  sangria.funcao = 160;
  sangria.valor = 50.0;
  casos.append({QStringLiteral("withdrawal"), sangria, 0, {QStringLiteral("60/50.00/10")}});
  // Cancellation and exchange are copies of the cash receipt that differ only in function, and
  // both expect nothing at all.
  TenderPdv cancelamento = dinheiro;
  cancelamento.funcao = 147;
  casos.append({QStringLiteral("cancellation"), cancelamento, 0, {}});
  TenderPdv troca = dinheiro;
  troca.funcao = 148;
  casos.append({QStringLiteral("exchange"), troca, 0, {}});
  // Tender 42 has no entity, so nothing is posted. The final check shows no occurrence is logged
  // for it either.
  TenderPdv semEntidade = recebimentoCartao(501);
  semEntidade.finalizadora = 42;
  casos.append({QStringLiteral("tender without entity"), semEntidade, 0, {}});

  naErp(
      QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, COD_TIPO_PDV, STATUS_TIPO) VALUES (60, "
                     "'SANGRIA', 160, 'N')"));
  // Each case gets its own coupon from 301 up, so the per-coupon queries see only that case.
  int numero = 300;
  for (const Caso& c : casos) {
    ++numero;
    cupom(numero);
    naoFiscal(numero, c.linha);
    naoFiscais(numero);
    const QList<QVariantMap> r = recebiveis(numero);
    EXPECT_EQ(r.size(), c.recebiveis) << c.nome.toStdString();
    if (!r.isEmpty()) {
      EXPECT_EQ(r.first().value(QStringLiteral("COD_TIPO")).toInt(), 500) << c.nome.toStdString();
    }
    QStringList tesouraria;
    for (const QVariantMap& m : mapas(naErp(
             QStringLiteral("SELECT * FROM TAB_CAIXA_MOV_TEMP WHERE NUM_CUPOM_FISCAL = ?"), {numero}))) {
      // Builds "type/amount/entity" with two decimals; the cash receipt gives "501/60.00/10".
      tesouraria << QStringLiteral("%1/%2/%3")
                        .arg(m.value(QStringLiteral("COD_TIPO")).toInt())
                        .arg(m.value(QStringLiteral("VALOR_MOV")).toDouble(), 0, 'f', 2)
                        .arg(m.value(QStringLiteral("COD_ENTIDADE")).toInt());
    }
    EXPECT_EQ(tesouraria, c.tesouraria) << c.nome.toStdString();
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(AccountReceipts, UnregisteredChequeCustomerIsRegistered) {
  // Set up before the coupon is processed. The unknown document below then leads to a new customer
  // row rather than a warning.
  service->erp.AbreCliLoja();
  cupom(400);
  TenderPdv t = recebimentoCheque(501);
  t.cliente = QStringLiteral("11144477735");
  naoFiscal(400, t);
  naoFiscais(400);

  // The new customer's code is not known in advance, so it is read back by its name and then
  // required on the receivable.
  const QList<QVariantMap> clientes =
      mapas(naErp(QStringLiteral("SELECT * FROM TAB_CLIENTE WHERE DES_CLIENTE = 'CADASTRO AUTOMATICO'")));
  ASSERT_EQ(clientes.size(), 1) << resumoOcorrencias().toStdString();
  const int codigo = clientes.first().value(QStringLiteral("COD_CLIENTE")).toInt();
  confere(clientes.first(), {{QStringLiteral("NUM_CGC"), QStringLiteral("11144477735")}});
  const QList<QVariantMap> r = recebiveis(400);
  ASSERT_EQ(r.size(), 1) << resumoOcorrencias().toStdString();
  confere(r.first(), {{QStringLiteral("COD_PARCEIRO"), codigo},
                      {QStringLiteral("DES_PARCEIRO"), QStringLiteral("CADASTRO AUTOMATICO")},
                      {QStringLiteral("NUM_DOCTO"), QStringLiteral("001234")},
                      {QStringLiteral("COD_TIPO"), 501}});

  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// A payment whose customer the ERP does not know is never dropped without a word. By card it is
// owed through the store, the partner of every card receipt: posted on the entity's condition.
// By cheque without automatic registration there is nobody to post it against: a warning
// names the coupon and the amount.
TEST_F(AccountReceipts, PaymentOfAnUnknownCustomerIsPostedOrWarned) {
  // With StatusCli at 0, the same unknown cheque document that was registered above produces a
  // warning instead.
  service->erp.defaults.StatusCli = 0;
  cupom(410);
  TenderPdv cartao = recebimentoCartao(501, 1);
  // An unknown CNPJ does not stop a card receipt. It is still owed by the store on the entity's
  // condition of 30, at sequence 1.
  cartao.cliente = QStringLiteral("11222333000181");
  naoFiscal(410, cartao);
  TenderPdv cheque = recebimentoCheque(502, 2);
  cheque.cliente = QStringLiteral("11144477735");
  naoFiscal(410, cheque);
  naoFiscais(410);

  const QList<QVariantMap> r = recebiveis(410);
  ASSERT_EQ(r.size(), 1) << resumoOcorrencias().toStdString();
  confere(r.first(), {{QStringLiteral("TIPO_PARCEIRO"), 3},
                      {QStringLiteral("COD_PARCEIRO"), kStore},
                      {QStringLiteral("COD_ENTIDADE"), kCartao},
                      {QStringLiteral("VAL_PARCELA"), 80.0},
                      {QStringLiteral("NUM_CONDICAO"), 30},
                      {QStringLiteral("DTA_VENCIMENTO"), QDate(2024, 4, 13)},
                      {QStringLiteral("NUM_SEQ_FIN"), 1}});
  // The only occurrence names the coupon, the masked CPF, cheque 4455 and the amount written with
  // a decimal comma.
  const QList<QVariantMap> o = ocorrencias();
  ASSERT_EQ(o.size(), 1) << resumoOcorrencias().toStdString();
  confere(o.first(),
          {{QStringLiteral("NUM_TIPO"), 1},
           {QStringLiteral("COD_LOJA"), kStore},
           {QStringLiteral("NUM_PDV"), kPdv},
           {QStringLiteral("NUM_CUPOM_FISCAL"), 410},
           {QStringLiteral("DTA_CUPOM"), dia()},
           {QStringLiteral("DES_TITULO"), QStringLiteral("RECEBIMENTO NÃO INCLUÍDO")},
           {QStringLiteral("DES_TEXTO"),
            QStringLiteral("INCLUINDO RECEBIMENTO:  Cliente não encontrado. CPF/CNPJ: 111.444.777-35 - "
                           "Nr.Cheque: 4455 - VALOR: 120,00")}});
}

TEST_F(AccountReceipts, RunningTwiceWritesNothingTwice) {
  cupom(500);
  // A card receivable, a cheque receivable and one cash treasury movement. The second run must add
  // none of them.
  naoFiscal(500, recebimentoCartao(501, 1));
  naoFiscal(500, recebimentoCheque(502, 2));
  TenderPdv dinheiro;
  dinheiro.seq = 3;
  dinheiro.funcao = 503;
  dinheiro.valor = 60.0;
  naoFiscal(500, dinheiro);

  naoFiscais(500);
  naoFiscais(500);
  EXPECT_EQ(recebiveis(500).size(), 2);
  EXPECT_EQ(conta(QStringLiteral("TAB_CAIXA_MOV_TEMP")), 1);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// A refused receivable is recorded with what identifies it: the customer and value, and for a
// cheque its number.
TEST_F(AccountReceipts, RefusedReceivableTexts) {
  naErp(QStringLiteral("CREATE EXCEPTION E_FALHA_TESTE 'falha de teste'"));
  // Refuses every receivable of coupons 601 and 602 only. Coupon 603 is refused instead by the
  // checked treasury of register 3.
  naErp(QStringLiteral(
      "CREATE TRIGGER TRG_FALHA_TESTE FOR TAB_FLUXO ACTIVE BEFORE INSERT POSITION 10 AS BEGIN "
      "IF (NEW.NUM_CUPOM_FISCAL = 601 OR NEW.NUM_CUPOM_FISCAL = 602) THEN EXCEPTION E_FALHA_TESTE; END"));
  // Marks register 3's treasury as checked for the coupon's day.
  naErp(
      QStringLiteral(
          "INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) VALUES (?, 3, ?, 1)"),
      {kStore, dia()});
  cupom(601);
  naoFiscal(601, recebimentoCartao(501));
  cupom(602);
  naoFiscal(602, recebimentoCheque(501));
  cupom(603, 3);  // a register whose treasury is checked
  naoFiscal(603, recebimentoCheque(501), 3);

  for (int numero : {601, 602, 603}) naoFiscais(numero);

  const QString cpf = common::MascaraCPF(QString::fromLatin1(kCpf));
  // Only the three refusals are logged under this title, in coupon order.
  const QList<QVariantMap> o = ocorrencias(QStringLiteral("ERRO AO INCLUIR RECEBIMENTO EDatabaseError"));
  ASSERT_EQ(o.size(), 3) << resumoOcorrencias().toStdString();
  confere(o.at(0), {{QStringLiteral("DES_TEXTO"),
                     QStringLiteral("INCLUINDO RECEBIMENTO: Finalizadora do tipo Dinheiro  - VALOR: 80,00")},
                    {QStringLiteral("NUM_CUPOM_FISCAL"), 601},
                    {QStringLiteral("NUM_PDV"), kPdv},
                    {QStringLiteral("NUM_TIPO"), 2}});
  confere(o.at(1), {{QStringLiteral("DES_TEXTO"), QStringLiteral("INCLUINDO RECEBIMENTO:  CPF/CNPJ: ") + cpf +
                                                      QStringLiteral(" - Nr.Cheque: 4455 - VALOR: 120,00")},
                    {QStringLiteral("NUM_CUPOM_FISCAL"), 602}});
  // For 603 the text has no cheque number, and the next check expects the treasury exception in
  // DES_EXCECAO rather than the test exception.
  confere(o.at(2), {{QStringLiteral("DES_TEXTO"), QStringLiteral("INCLUINDO RECEBIMENTO:  CPF/CNPJ: ") + cpf +
                                                      QStringLiteral(" - VALOR: 120,00")},
                    {QStringLiteral("NUM_CUPOM_FISCAL"), 603},
                    {QStringLiteral("NUM_PDV"), 3}});
  EXPECT_TRUE(
      o.at(2).value(QStringLiteral("DES_EXCECAO")).toString().contains(QLatin1String("EXC_TES_CONFERIDA")));
  // The checked register's coupon is read and warned about by the treasury.
  EXPECT_EQ(ocorrencias(QStringLiteral("Aviso: Tesouraria Já Conferida ")).size(), 1);
  // Coupon 603 is still marked read despite the refusal.
  EXPECT_EQ(lvDoCupom(603), 1);
  // None of the three receivables was kept.
  EXPECT_EQ(conta(QStringLiteral("TAB_FLUXO")), 0);
}

}  // namespace
}  // namespace pulso::test
