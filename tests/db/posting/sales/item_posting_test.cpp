// Item posting against real ERP and POS databases: the values of a TAB_PRODUTO_PDV row, the
// registers that post nothing, a coupon read twice, the refusals of the ERP told apart by their
// messages, and a conflict that outlasts its attempts leaving the coupon unread for the pass.
#include "posting/sales/item_posting.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <chrono>

#include "db/pos_data_module.h"
#include "db/sales_fixture.h"
#include "road/integration_pass.h"
#include "sql/db_error.h"

namespace pulso {
namespace {

using namespace std::chrono_literals;

// Five attempts per item with a zero pause between them, so conflict tests never wait. The first
// field is the attempt limit: ConflictOutlastingItsAttemptsIsPassedOn passes {3, 0ms} and expects
// the text "Limite de 3 tentativas".
const posting::ItemRetryLimits kSemPausa{5, 0ms};

// Every test here works on coupons that SalesFixture writes to the POS database. Each test calls
// abreCupons after the coupons are written and before anything is posted.
class ItemPostingTest : public test::SalesFixture {
 protected:
  void SetUp() override {
    SalesFixture::SetUp();
    // A fatal failure in the base SetUp leaves the databases unusable, so the tax codes are not
    // written.
    if (HasFatalFailure()) return;
    // Default items carry POS tax code 1. The ERP entry keyed "01" turns it into COD_TRIBUTACAO 10
    // with situation T, as ItemBecomesOneRowWithEveryColumn checks.
    tributacaoPdv(1);
    tributacaoErp(10, QStringLiteral("01"), 0);
  }

  // The check is EXPECT, not ASSERT, so ProcessaItens still runs if the coupon cannot be reached,
  // and the coupon number is printed with the failure.
  bool postaCupom(int numero, const posting::ItemRetryLimits& limites = kSemPausa) {
    EXPECT_TRUE(vaiParaCupom(numero)) << numero;
    return posting::ProcessaItens(ctx(), limites);
  }

  // The ERP refuses the insert of item `seq` with `mensagem`, the next `vezes` times it is tried.
  void recusaItem(int seq, const QString& mensagem, int vezes) {
    // A fresh fixture is built for each test. The ERP objects are therefore created on the first
    // call of a test, and later calls only reset the refusal row and the sequence.
    if (!recusaCriada_) {
      naErp(QStringLiteral("CREATE TABLE TESTE_RECUSA (NUM_SEQ_ITEM INTEGER, MENSAGEM VARCHAR(200))"));
      naErp(QStringLiteral("CREATE SEQUENCE GEN_TESTE_RECUSA"));
      naErp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_RECUSA 'recusa'"));
      // Before the insert, the trigger finds a message only for the refused sequence number. It
      // raises the message while the incremented sequence is still 0 or below, then lets every
      // later insert through.
      naErp(QStringLiteral(
          "CREATE TRIGGER TRG_TESTE_RECUSA FOR TAB_PRODUTO_PDV ACTIVE BEFORE INSERT POSITION 5 AS "
          "DECLARE VARIABLE M VARCHAR(200); "
          "BEGIN "
          "  M = NULL; "
          "  SELECT MENSAGEM FROM TESTE_RECUSA WHERE NUM_SEQ_ITEM = NEW.NUM_SEQ_ITEM INTO :M; "
          "  IF (M IS NOT NULL) THEN "
          "    IF (GEN_ID(GEN_TESTE_RECUSA, 1) <= 0) THEN EXCEPTION EXC_TESTE_RECUSA M; "
          "END"));
      recusaCriada_ = true;
    }
    // Only one item is refused at a time, and a setting left by an earlier case in the same test
    // is dropped.
    naErp(QStringLiteral("DELETE FROM TESTE_RECUSA"));
    naErp(QStringLiteral("INSERT INTO TESTE_RECUSA VALUES (?, ?)"), {seq, mensagem});
    // Starting below zero counts the refusals. With vezes 2 the increments give -1 and then 0, so
    // both are refused, and the third attempt gets 1 and goes in.
    naErp(QStringLiteral("ALTER SEQUENCE GEN_TESTE_RECUSA RESTART WITH %1").arg(-vezes));
  }

  // Three items of 5,00 with bar codes 1, 2 and 3.
  void cupomDeTresItens(int numero) {
    cupom(numero);
    // Bar code 2 reaches the ERP padded to 13 digits as 0000000000002, which is the EAN that the
    // refusal tests expect in their texts.
    for (int seq = 1; seq <= 3; ++seq) item(numero, {.seq = seq, .valor = 5.0, .ean = seq});
  }

  // Keeps the order in which produtos returns the rows, so a comparison with {1, 2, 3} checks both
  // which items went in and their order.
  QList<int> sequencias(int numero) {
    QList<int> seqs;
    for (const QVariantMap& p : produtos(numero)) seqs << p.value(QStringLiteral("NUM_SEQ_ITEM")).toInt();
    return seqs;
  }

  // Becomes true once the table, sequence, exception and trigger exist in the ERP.
  bool recusaCriada_ = false;
};

// Traced values: the total is 20 - 1 + 0.5 = 19.5, which is also the ICMS base. The sale price is
// 19.5 / 2 = 9.75. VAL_VENDA_PDV keeps the unit price of 10. Time "143259" loses its seconds,
// giving "1432" and 14:32:00.
TEST_F(ItemPostingTest, ItemBecomesOneRowWithEveryColumn) {
  cupom(1234);
  item(1234, {.seq = 1,
              .hora = QStringLiteral("143259"),
              .valor = 20.0,
              .unitario = 10.0,
              .quantidade = 2.0,
              .icms = 18.0,
              .desconto = 1.0,
              .acrescimo = 0.5,
              .vendedor = 12});
  // Reopens the coupon queries so that they see the rows written just above.
  abreCupons();

  ASSERT_TRUE(postaCupom(1234)) << resumoOcorrencias().toStdString();

  const QList<QVariantMap> linhas = produtos(1234);
  ASSERT_EQ(linhas.size(), 1);
  test::confereLinha(linhas[0], {{"NUM_IDENT", 1234},
                                 {"COD_EAN", "7891000100103"},
                                 {"COD_LOJA", kStore},
                                 {"COD_VENDEDOR", 12},
                                 {"DES_HORA", "1432"},
                                 {"DES_SITUACAO_TRIB", "T"},
                                 {"DTA_MENSAL", "032024"},
                                 {"DTA_SAIDA", dia()},
                                 {"FLG_ONLINE", "S"},
                                 {"NUM_CUPOM_FISCAL", 1234},
                                 {"NUM_PDV", kPdv},
                                 {"QTD_TOTAL_PRODUTO", 2.0},
                                 {"TIPO_IND", 0},
                                 {"TIPO_IND_3_11", 0},
                                 {"TIPO_SAIDA", 0},
                                 {"VAL_BC_ICMS", 19.5},
                                 {"VAL_ICMS", 18.0},
                                 {"VAL_PRECO_VENDA", 9.75},
                                 {"VAL_TOTAL_PRODUTO", 19.5},
                                 {"VAL_VENDA_PDV", 10.0},
                                 {"VAL_DESCONTO", 1.0},
                                 {"TIM_HORA", QTime(14, 32, 0)},
                                 {"VAL_ACRESCIMO", 0.5},
                                 {"NUM_PEDIDO", QVariant()},
                                 {"COD_TRIBUTACAO", 10},
                                 {"NUM_SEQ_ITEM", 1}});
  // A clean posting writes no occurrence at all.
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  // stepLabel is left at the last step, which names the item's bar code. The status line counts
  // items as 001/001.
  EXPECT_EQ(ctx().stepLabel, QStringLiteral("Incluindo item TAB_PRODUTO_PDV. EAN: 7891000100103"));
  EXPECT_TRUE(ui.statusLines.contains(QStringLiteral("001/001. Incluindo itens. Cupom: (1234)")));
}

TEST_F(ItemPostingTest, ItemValuesAtTheirEdges) {
  // The extra tax codes serve the last three cases. POS 5 and 12 have ERP entries, and POS 9 has
  // none.
  tributacaoPdv(5);
  tributacaoPdv(12);
  tributacaoPdv(9, 7.0);
  tributacaoErp(50, QStringLiteral("05"), 1);
  tributacaoErp(120, QStringLiteral("12"), 0);
  struct Caso {
    const char* nome;
    int cupom;
    test::ItemPdv item;
    QVariantMap naMemoria;  // CliItens values the POS column types cannot carry
    QVariantMap esperado;
  };
  // Traced values: with no unit price, 10 - 1.5 + 0.5 = 9 is the total and the base, 9 / 2 = 4.5
  // is the sale price, and 10 / 2 = 5 is the register's price. With a unit price of 4.99, the sale
  // price stays 10 / 2 = 5. Coupon numbers from 900000 up set TIPO_IND and TIPO_SAIDA to 3 instead
  // of 0.
  const QList<Caso> casos = {
      {"coupon 899999 is an ordinary sale", 899999, {}, {}, {{"TIPO_IND", 0}, {"TIPO_SAIDA", 0}}},
      {"coupon 900000 on", 900000, {}, {}, {{"TIPO_IND", 3}, {"TIPO_SAIDA", 3}}},
      {"totals without a unit price",
       11,
       {.valor = 10.0, .unitario = 0.0, .quantidade = 2.0, .desconto = 1.5, .acrescimo = 0.5},
       {},
       {{"VAL_TOTAL_PRODUTO", 9.0}, {"VAL_PRECO_VENDA", 4.5}, {"VAL_VENDA_PDV", 5.0}, {"VAL_BC_ICMS", 9.0}}},
      {"a unit price above 0 is the register's price",
       12,
       {.valor = 10.0, .unitario = 4.99, .quantidade = 2.0},
       {},
       {{"VAL_VENDA_PDV", 4.99}, {"VAL_PRECO_VENDA", 5.0}}},
      {"four-character time",
       13,
       {.hora = QStringLiteral("1432")},
       {},
       {{"DES_HORA", "1432"}, {"TIM_HORA", QTime(14, 32)}}},
      {"three-character time takes the coupon's",
       14,
       {.hora = QStringLiteral("143")},
       {},
       {{"DES_HORA", "143"}, {"TIM_HORA", QTime(9, 5)}}},
      {"six-digit bar code", 15, {.ean = 123456}, {}, {{"COD_EAN", "0000000123456"}}},
      {"bar code text with blanks around",
       16,
       {},
       {{"codEanRetag", "  123456 "}},
       {{"COD_EAN", "0000000123456"}}},
      {"longer bar code kept whole", 17, {.ean = 78910001001031}, {}, {{"COD_EAN", "78910001001031"}}},
      // 0.105 - 0.02 is 0.08499999999999999 in binary; rounding reads it as 0.085.
      {"rate and base rounded half away from zero on their significant digits",
       18,
       {},
       {{"ICMS", 12.344999999999999}, {"ValorVenda", 0.105}, {"ValDesconto", 0.02}},
       {{"VAL_ICMS", 12.35}, {"VAL_BC_ICMS", 0.09}}},
      {"POS tax code 5 is looked up as 05",
       19,
       {.tributacao = 5},
       {},
       {{"COD_TRIBUTACAO", 50}, {"DES_SITUACAO_TRIB", "I"}, {"VAL_BC_ICMS", 0.0}}},
      {"POS tax code 12 as 12",
       20,
       {.tributacao = 12},
       {},
       {{"COD_TRIBUTACAO", 120}, {"DES_SITUACAO_TRIB", "T"}}},
      {"POS tax code unknown to the ERP",
       21,
       {.tributacao = 9, .valor = 8.0, .icms = 7.0},
       {},
       {{"COD_TRIBUTACAO", 0}, {"DES_SITUACAO_TRIB", "T"}, {"VAL_BC_ICMS", 8.0}, {"VAL_ICMS", 7.0}}},
  };
  // All coupons are written before the single abreCupons, so every case reads from the same opened
  // queries.
  for (const Caso& c : casos) {
    cupom(c.cupom);
    item(c.cupom, c.item);
  }
  abreCupons();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(vaiParaCupom(c.cupom));
    // The overrides go into the current CliItens row after positioning, because only there can
    // they hold values that the POS columns cannot store.
    for (auto it = c.naMemoria.cbegin(); it != c.naMemoria.cend(); ++it) {
      consultas().CliItens().setValue(it.key(), it.value());
    }
    // The check is EXPECT, so a case that fails to post still has its row checked and reports
    // under its own trace name.
    EXPECT_TRUE(posting::ProcessaItens(ctx(), kSemPausa));
    const QList<QVariantMap> linhas = produtos(c.cupom);
    ASSERT_EQ(linhas.size(), 1);
    test::confereLinha(linhas[0], c.esperado);
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// With version 5.8.14 NUM_PEDIDO stays null. From 5.8.15 on, it takes order 77, which is found
// through the POS order row that matches the store, the register, the day and the coupon.
TEST_F(ItemPostingTest, OrderNumberFromErpVersion5815) {
  struct Caso {
    const char* versao;
    int cupom;
    QVariant pedido;
  };
  const Caso casos[] = {{"5.8.14", 301, QVariant()}, {"5.8.15", 302, 77}};
  for (const Caso& c : casos) {
    cupom(c.cupom);
    item(c.cupom, {});
    // Both coupons get an order 77 of their own in ZAN_PEDIDO, linked by COO_VENDA, so the version
    // alone decides the result.
    noPos(QStringLiteral("INSERT INTO ZAN_PEDIDO (COD_PEDIDO, COD_VENDEDOR, COD_LOJA, PDV_VENDA, DATA_VENDA, "
                         "COO_VENDA) VALUES (77, 3, ?, ?, ?, ?)"),
          {kStore, kPdv, dia(), c.cupom});
  }
  abreCupons();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.versao);
    // The version is changed between cases. It only takes effect once the store row is read again
    // on the next line.
    naErp(QStringLiteral("UPDATE TAB_LOJA SET NUM_VER_BD_R = ?"), {QString::fromLatin1(c.versao)});
    service->pos.AbreCliVerifCGC();  // the ERP store row, with its version, is read again
    EXPECT_TRUE(postaCupom(c.cupom)) << resumoOcorrencias().toStdString();
    const QList<QVariantMap> linhas = produtos(c.cupom);
    ASSERT_EQ(linhas.size(), 1);
    test::confereLinha(linhas[0], {{"NUM_PEDIDO", c.pedido}});
  }
}

// A register whose TAB_PDV row has TIPO_PDV 1 makes ProcessaItens return false and post no item. A
// register with no TAB_PDV row posts as usual. Neither case writes an occurrence.
TEST_F(ItemPostingTest, OnlyOrdinaryRegistersPostItems) {
  naErp(QStringLiteral(
            "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, TIPO_PDV) VALUES (?, 4, 'RECEB', 1)"),
        {kStore});
  struct Caso {
    const char* nome;
    int pdv;
    bool resultado;
    int linhas;
  };
  const Caso casos[] = {{"register of kind 1", 4, false, 0}, {"register missing from TAB_PDV", 9, true, 1}};
  int numero = 400;
  for (const Caso& c : casos) {
    // The coupons are numbered 401 and 402. The second argument places each coupon, and each item,
    // on the case's register.
    cupom(++numero, c.pdv);
    item(numero, {}, c.pdv);
  }
  abreCupons();
  numero = 400;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(postaCupom(++numero), c.resultado);
    EXPECT_EQ(produtos(numero).size(), c.linhas);
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// A coupon posted again keeps its three rows and writes one type 1 warning per item. The warnings
// differ only by the sequence number in DES_EXCECAO.
TEST_F(ItemPostingTest, SecondReadingPostsNothingAndWarnsOncePerItem) {
  cupomDeTresItens(500);
  abreCupons();
  ASSERT_TRUE(postaCupom(500));
  ASSERT_EQ(sequencias(500), (QList<int>{1, 2, 3}));
  ASSERT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();

  // Reopening makes the same coupon be read a second time.
  abreCupons();
  EXPECT_TRUE(postaCupom(500));

  EXPECT_EQ(sequencias(500), (QList<int>{1, 2, 3}));
  const QList<QVariantMap> avisos = ocorrencias();
  ASSERT_EQ(avisos.size(), 3) << resumoOcorrencias().toStdString();
  QStringList mensagens;
  for (const QVariantMap& a : avisos) {
    test::confereLinha(a, {{"DES_TITULO", "Validação de itens do cupom"},
                           {"DES_TEXTO", "Leitura duplicada desconsiderada."},
                           {"NUM_TIPO", 1},
                           {"COD_LOJA", kStore},
                           {"NUM_PDV", kPdv},
                           {"NUM_CUPOM_FISCAL", 500},
                           {"DTA_CUPOM", dia()}});
    mensagens << a.value(QStringLiteral("DES_EXCECAO")).toString();
  }
  // Sorting makes the comparison independent of the order in which ocorrencias returns the
  // warnings.
  mensagens.sort();
  EXPECT_EQ(mensagens, (QStringList{QStringLiteral("Item duplicado na leitura do cupom. Sequencial: 1"),
                                    QStringLiteral("Item duplicado na leitura do cupom. Sequencial: 2"),
                                    QStringLiteral("Item duplicado na leitura do cupom. Sequencial: 3")}));
}

// A refusal whose message holds "deadlock" or "CONFLITO" is tried again. Each try writes one type
// 2 conflict and one type 1 retry notice, and all three items go in. Any other message, including
// a lower-case exc_prod_diversos, stops the coupon after item 1 with one error and a false result.
TEST_F(ItemPostingTest, RefusedInsertIsDecidedByItsMessage) {
  struct Caso {
    const char* nome;
    const char* mensagem;
    int vezes;
    bool resultado;
    QList<int> postados;
    int conflitos;
    int erros;
  };
  const Caso casos[] = {
      {"deadlock in lower case is tried again",
       "lock conflict on no wait transaction, deadlock",
       2,
       true,
       {1, 2, 3},
       2,
       0},
      {"CONFLITO is tried again", "CONFLITO DE ATUALIZACAO", 1, true, {1, 2, 3}, 1, 0},
      {"exc_prod_diversos in lower case is no product rule", "exc_prod_diversos", 1, false, {1}, 0, 1},
      {"anything else ends the coupon", "valor invalido", 1, false, {1}, 0, 1},
  };
  int numero = 600;
  // Coupons 601 to 604 are all written before the single abreCupons. The loop below walks the same
  // numbers again.
  for (std::size_t k = 0; k < std::size(casos); ++k) cupomDeTresItens(++numero);
  abreCupons();
  numero = 600;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ++numero;
    // Occurrences are cleared for each case, so the counts below belong to one coupon only.
    naErp(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"));
    recusaItem(2, QString::fromLatin1(c.mensagem), c.vezes);

    EXPECT_EQ(postaCupom(numero), c.resultado);

    EXPECT_EQ(sequencias(numero), c.postados);
    const QList<QVariantMap> conflitos = ocorrencias(QStringLiteral("Conflito na inclusão de itens."));
    const QList<QVariantMap> novas = ocorrencias(QStringLiteral("Nova Tentativa de inserção."));
    const QList<QVariantMap> erros = ocorrencias(QStringLiteral("Erro inclusão TAB_PRODUTO_PDV."));
    ASSERT_EQ(conflitos.size(), c.conflitos) << resumoOcorrencias().toStdString();
    EXPECT_EQ(novas.size(), c.conflitos);
    ASSERT_EQ(erros.size(), c.erros) << resumoOcorrencias().toStdString();
    // Item 2 of cupomDeTresItens appears in every text with its padded EAN and product, and with
    // the total of 5 formatted without decimals.
    const QString item =
        QStringLiteral("Incluindo item TAB_PRODUTO_PDV. EAN: 0000000000002 Prod: 0000000000002");
    for (const QVariantMap& o : conflitos) {
      test::confereLinha(
          o, {{"NUM_TIPO", 2},
              {"NUM_CUPOM_FISCAL", numero},
              {"DES_TEXTO", QStringLiteral("20 - REG 2 ") + item + QStringLiteral(", Valor Total: 5")}});
      EXPECT_TRUE(
          o.value(QStringLiteral("DES_EXCECAO")).toString().contains(QString::fromLatin1(c.mensagem)));
      EXPECT_TRUE(o.value(QStringLiteral("DES_SQL"))
                      .toString()
                      .endsWith(QStringLiteral(" - O item será processado novamente.")));
    }
    for (const QVariantMap& o : novas) {
      test::confereLinha(o,
                         {{"NUM_TIPO", 1},
                          {"DES_TEXTO", QStringLiteral("REG 2 ") + item + QStringLiteral(", Valor Total: 5")},
                          {"DES_EXCECAO", "O item será processado novamente agora."}});
      EXPECT_TRUE(o.value(QStringLiteral("DES_SQL"))
                      .toString()
                      .endsWith(QStringLiteral(" - O item será processado novamente agora.")));
    }
    for (const QVariantMap& o : erros) {
      test::confereLinha(o, {{"NUM_TIPO", 2},
                             {"DES_TEXTO", QStringLiteral("2 - ProcessaItens : ") + item +
                                               QStringLiteral(", Valor Total: 5")}});
      // An error that is not a conflict is logged with a DES_SQL text ending in " - BUG".
      EXPECT_TRUE(o.value(QStringLiteral("DES_SQL")).toString().endsWith(QStringLiteral(" - BUG")));
    }
  }
}

// The company parameter FLG_INSERE_DIVERSOS is 'N', and only bar code 1 is in TAB_CODIGO_BARRA.
// Item 1 therefore goes in, and item 2 stops the coupon with one type 1 "PRODUTO NÃO CADASTRADO"
// warning. Item 3 is never tried.
TEST_F(ItemPostingTest, CompanyRuleAgainstMiscellaneousProductsStopsTheCoupon) {
  naErp(
      QStringLiteral("INSERT INTO TAB_PARAMETRO_EMPRESA (COD_EMPRESA, FLG_INSERE_DIVERSOS) VALUES (1, 'N')"));
  naErp(QStringLiteral("INSERT INTO TAB_CODIGO_BARRA (COD_EAN, COD_PRODUTO) VALUES ('0000000000001', '1')"));
  cupomDeTresItens(700);
  abreCupons();

  EXPECT_FALSE(postaCupom(700));

  EXPECT_EQ(sequencias(700), (QList<int>{1}));
  const QList<QVariantMap> avisos = ocorrencias();
  ASSERT_EQ(avisos.size(), 1) << resumoOcorrencias().toStdString();
  test::confereLinha(
      avisos[0],
      {{"DES_TITULO", "PRODUTO NÃO CADASTRADO."},
       {"DES_TEXTO",
        "ProcessaItens : Incluindo item TAB_PRODUTO_PDV. EAN: 0000000000002 Prod: 0000000000002, "
        "Valor Total: 5"},
       {"DES_EXCECAO", "Parametro na Regra da Empresa Marcado Para Não Inserir Produtos como Diversos"},
       {"NUM_TIPO", 1},
       {"NUM_CUPOM_FISCAL", 700}});
  EXPECT_TRUE(avisos[0]
                  .value(QStringLiteral("DES_SQL"))
                  .toString()
                  .endsWith(QStringLiteral(" - PRODUTO NÃO INSERIDO COMO DIVERSOS")));
}

// A second item with quantity 0 and no unit price, or with hour 25, ends the coupon after item 1.
// It writes a single type 2 error whose store, register and coupon are all 0, and whose exception
// text starts with "Erro: ".
TEST_F(ItemPostingTest, UnreadableItemEndsThePostingWithAnError) {
  struct Caso {
    const char* nome;
    test::ItemPdv segundo;
  };
  const Caso casos[] = {
      {"quantity 0", {.seq = 2, .unitario = 0.0, .quantidade = 0.0}},
      {"hour 25", {.seq = 2, .hora = QStringLiteral("2561")}},
  };
  int numero = 800;
  for (const Caso& c : casos) {
    cupom(++numero);
    item(numero, {.seq = 1});
    item(numero, c.segundo);
    item(numero, {.seq = 3});
  }
  abreCupons();
  numero = 800;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Cleared per case so that exactly one error can be counted for each coupon.
    naErp(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"));
    EXPECT_FALSE(postaCupom(++numero));
    EXPECT_EQ(sequencias(numero), (QList<int>{1}));
    const QList<QVariantMap> erros = ocorrencias();
    ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
    test::confereLinha(erros[0], {{"DES_TITULO", "ProcessaItens"},
                                  {"DES_TEXTO", "Erro na function ProcessaItens"},
                                  {"NUM_TIPO", 2},
                                  {"COD_LOJA", 0},
                                  {"NUM_PDV", 0},
                                  {"NUM_CUPOM_FISCAL", 0}});
    EXPECT_TRUE(
        erros[0].value(QStringLiteral("DES_EXCECAO")).toString().startsWith(QStringLiteral("Erro: ")));
  }
}

// With 1000 refusals and a limit of 3, each attempt writes a conflict. A retry notice follows only
// the first two attempts, and the third conflict records the limit before the DbError leaves
// ProcessaItens.
TEST_F(ItemPostingTest, ConflictOutlastingItsAttemptsIsPassedOn) {
  cupomDeTresItens(900);
  recusaItem(2, QStringLiteral("deadlock"), 1000);
  abreCupons();

  // Three attempts per item, no pause.
  EXPECT_THROW(postaCupom(900, {3, 0ms}), sql::DbError);

  EXPECT_EQ(sequencias(900), (QList<int>{1}));
  const QList<QVariantMap> conflitos = ocorrencias(QStringLiteral("Conflito na inclusão de itens."));
  ASSERT_EQ(conflitos.size(), 3) << resumoOcorrencias().toStdString();
  EXPECT_EQ(ocorrencias(QStringLiteral("Nova Tentativa de inserção.")).size(), 2);
  EXPECT_TRUE(
      conflitos.last()
          .value(QStringLiteral("DES_SQL"))
          .toString()
          .endsWith(QStringLiteral("Limite de 3 tentativas atingido. O cupom não será marcado como lido.")));
}

TEST_F(ItemPostingTest, PassLeavesTheCouponUnreadUntilItsItemsGoIn) {
  cupomDeTresItens(950);
  recusaItem(2, QStringLiteral("deadlock"), 1000);
  road::PassAssembly& road = service->saleRoad;
  // The return value of ProcessaItens is dropped here. Each coupon attempt tries an item twice,
  // and the pass tries the coupon twice, so 2 × 2 = 4 conflicts are expected.
  road.pass.ProcessaItens = [](pass::PassContext& c) { posting::ProcessaItens(c, {2, 0ms}); };
  road.pass.maxTentativasCupom = 2;
  road.pass.pausaEntreTentativas = 0ms;
  // Returns the LV flag of coupon 950 in ZAN_M00. A missing row also reads as 0.
  const auto lido = [&] {
    return noPos(QStringLiteral("SELECT LV FROM ZAN_M00 WHERE M00AD = 950")).rows.value(0).value(0).toInt();
  };
  // Counts the coupon in TAB_SEQ_CUPOM, the ERP's record that the coupon was taken in.
  const auto registrado = [&] {
    return naErp(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 950"))
        .rows.value(0)
        .value(0)
        .toInt();
  };

  road.pass.ExecutaFrenteRetag(QDateTime::currentDateTime(), 0);

  // After its attempts run out, the coupon stays unread and unrecorded.
  EXPECT_EQ(lido(), 0);
  EXPECT_EQ(registrado(), 0);
  EXPECT_TRUE(produtos(950).isEmpty());  // what went in was taken back with the coupon
  EXPECT_EQ(ocorrencias(QStringLiteral("Conflito na inclusão de itens.")).size(), 4)
      << resumoOcorrencias().toStdString();

  // Clearing the refusal alone is not enough. The coupon is also held back until the held coupons
  // are released, so the second pass can take it.
  naErp(QStringLiteral("DELETE FROM TESTE_RECUSA"));
  road.retidos.liberaTodos();  // held after its tries until released
  road.pass.ExecutaFrenteRetag(QDateTime::currentDateTime(), 0);

  EXPECT_EQ(lido(), 1);
  EXPECT_EQ(registrado(), 1);
  EXPECT_EQ(sequencias(950), (QList<int>{1, 2, 3}));
}

}  // namespace
}  // namespace pulso
