// One receivable per sale tender, written for the tender lines of the coupon the cursor stands
// on: card instalments against the store, cheques by what the register recorded
// of them, agreements and other tenders against the buyer, the due dates, a checked treasury,
// and the ERP's refusals told apart by their texts.
#include "posting/finance/analytic_receivables.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <chrono>

#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/finance_fixture.h"
#include "pass/pos_query_set.h"

namespace pulso::test {
namespace {

using namespace std::chrono_literals;

// Texts must be there, not null.
void confere(const QVariantMap& linha, const QVariantMap& esperado) { confereLinha(linha, esperado, true); }

// Fixture for the analytic receivables posting. Each test builds entities, buyers and coupons in
// the ERP and POS databases, posts one coupon's tender lines through ProcessaFinAnalitico, and
// then reads back TAB_FLUXO and the occurrence table. Coupon numbers are kCupom plus an offset, so
// several coupons in one test never share rows.
class AnalyticReceivables : public FinanceFixture {
 protected:
  // Base coupon number. Document numbers such as "4711/0" and "4712" in the expectations are built
  // from it, so changing it means changing those strings too.
  static constexpr int kCupom = 4711;

  // Runs the base setup first. If that setup failed fatally, the test stops here, before the
  // fixture's `fin` settings are touched.
  void SetUp() override {
    FinanceFixture::SetUp();
    if (HasFatalFailure()) return;
    // The card insert pause is zeroed for every test. The retry tests below insert a card several
    // times in one posting.
    fin.cardInsertPause = 0ms;
  }

  // A card entity (key 03): 30 days, 2.5 % fee, bank account 341 / 1234-5.
  void entidadeCartao() {
    // Key "03" is the card tender: finalizadora 3 in the tests posts against this entity. Its fee
    // of 2.5 % shows up as VAL_TAXA_ADM, for example 2.5 on 100.0 and 2.375 on 95.0.
    entidade({.codigo = 10,
              .descricao = QStringLiteral("CARTAO"),
              .tipo = 1,
              .tecla = QStringLiteral("03"),
              .numCondicao = 30,
              .codCondicao = 2,
              .banco = 341,
              .cc = QStringLiteral("1234-5"),
              .taxa = 2.5,
              .categoria = 3,
              .subcategoria = 4});
  }
  // Entity `codigo` of kind `tipo` on key `tecla`: 20 days, 40 days of grace.
  void entidadeCliente(int codigo, int tipo, const QString& tecla) {
    // Shared by agreements and other kinds. Its 20-day condition gives 14 Mar + 20 = 3 Apr when no
    // grace applies. It pays into bank 104, and the expectations check that as COD_BANCO_PGTO.
    entidade({.codigo = codigo,
              .descricao = QStringLiteral("ENTIDADE"),
              .tipo = tipo,
              .tecla = tecla,
              .numCondicao = 20,
              .codCondicao = 2,
              .banco = 104,
              .cc = QStringLiteral("99-0"),
              .categoria = 5,
              .subcategoria = 6});
    // Grace is set after the entity row exists, since `entidade` takes no grace field. Tests that
    // expect grace on agreements depend on this 40-day value.
    naErp(QStringLiteral("UPDATE TAB_ENTIDADE SET QTD_DIAS_CARENCIA = 40 WHERE COD_ENTIDADE = ?"), {codigo});
  }
  // Gives buyer `cliente` its own condition for `entidade`. AgreementDueDates uses it to choose
  // between the buyer's condition and the entity's.
  void condicaoCliente(int cliente, int entidade, int numero, int codigo) {
    // One row per call. Calling it twice for the same buyer gives the buyer several conditions,
    // and the due-date test relies on which one counts as first.
    naErp(QStringLiteral(
              "INSERT INTO TAB_CLIENTE_CONDICAO (COD_CLIENTE, COD_ENTIDADE, NUM_CONDICAO, COD_CONDICAO) "
              "VALUES (?, ?, ?, ?)"),
          {cliente, entidade, numero, codigo});
  }

  // The coupon with the given tender lines, each posted as a receivable with its entity
  // found as the financial dispatch finds it (the treasury is left out).
  void posta(int numero, const QList<PagamentoPdv>& pagamentos, int pdv = kPdv) {
    // The coupon header has to exist before its tender lines and before positioning. The posting
    // reads the coupon the cursor stands on.
    cupom(numero, pdv);
    for (const PagamentoPdv& p : pagamentos) pagamento(numero, p, pdv);
    // Stops before posting if positioning failed fatally, so a missing coupon is not reported as a
    // posting fault.
    posicionaCupom(numero);
    if (HasFatalFailure()) return;
    // ProcessaFinAnalitico runs once per tender line. A coupon with three lines therefore makes
    // three posting calls, and each may write one or more TAB_FLUXO rows.
    paraCadaLinha([this] { posting::ProcessaFinAnalitico(ctx(), fin); });
  }

  // Rows of one coupon are ordered by NUM_REGISTRO, which follows insert order. Instalment n is
  // therefore linhas[n-1] in the checks.
  QList<QVariantMap> fluxoDo(int numero) {
    return mapas(
        naErp(QStringLiteral("SELECT * FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = ? ORDER BY NUM_REGISTRO"),
              {numero}));
  }

  // A GEN_ID increment of 0 reads the generator's current value without moving it. The result is
  // the number of values handed out since the last restart.
  int geradorFluxo() {
    return naErp(QStringLiteral("SELECT GEN_ID(GEN_TAB_FLUXO, 0) FROM RDB$DATABASE"))
        .rows.value(0)
        .value(0)
        .toInt();
  }

  // Rows 1 to `ate` of TAB_FLUXO taken by another coupon, and the ERP's numbering set back to
  // hand them out again.
  void numeracaoOcupada(int ate) {
    // Fills rows 1..ate under the same store with coupon 1. Every number the generator hands out
    // up to `ate` then collides with an existing primary key.
    for (int n = 1; n <= ate; ++n) {
      naErp(
          QStringLiteral("INSERT INTO TAB_FLUXO (NUM_REGISTRO, COD_LOJA, NUM_CUPOM_FISCAL) VALUES (?, ?, 1)"),
          {n, kStore});
    }
    // After a restart with 0 the next value is 1. For example, with ate = 2 the card insert gets 1
    // (conflict), then 2 (conflict), then 3.
    naErp(QStringLiteral("ALTER SEQUENCE GEN_TAB_FLUXO RESTART WITH 0"));
  }

  // Reads the LV mark of a coupon on a register from the POS table. A missing coupon yields 0,
  // because toInt on an empty value returns 0. The checked-treasury test expects 1 after posting.
  int lvDo(int numero, int pdv = kPdv) {
    return noPos(QStringLiteral("SELECT LV FROM ZAN_M00 WHERE M00AD = ? AND M00AC = ?"), {numero, pdv})
        .rows.value(0)
        .value(0)
        .toInt();
  }
};

// The sale date the expectations use for emission, entry and occurrence dates. Due dates below are
// counted from it: 14 Mar 2024 + 30 days = 13 Apr 2024.
const QDate kVenda(2024, 3, 14);

// ------------------------------------------------------------------------------------ cards

TEST_F(AnalyticReceivables, CardInThreeInstalmentsAgainstTheStore) {
  // Only the card entity is set up. A card's partner is the store itself (TIPO_PARCEIRO 3,
  // COD_PARCEIRO kStore), not a buyer.
  entidadeCartao();
  // One tender of 100.0 in 3 instalments. Hora 1432 is expected back as HRA_MOV 14:32, and the TEF
  // fields are expected in the TEF columns. Transaction 7 and administrator 12 come back as the
  // texts "7" and "12".
  posta(kCupom, {{.seq = 1,
                  .finalizadora = 3,
                  .valor = 100.0,
                  .hora = 1432,
                  .parcelas = 3,
                  .bandeira = QStringLiteral("VISA"),
                  .autorizacao = QStringLiteral("A1B2"),
                  .bin = 411111,
                  .nsuSitef = QStringLiteral("998877"),
                  .nsuHost = QStringLiteral("H123"),
                  .rede = QStringLiteral("REDE"),
                  .estabelecimento = QStringLiteral("E55"),
                  .transacao = 7,
                  .administradora = 12}});

  // No occurrences are expected. The summary is printed on failure so a silent refusal is visible.
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  const auto linhas = fluxoDo(kCupom);
  ASSERT_EQ(linhas.size(), 3);
  // Fields every instalment shares. TITULAR fields are empty texts, not null, and bank, barcode
  // and acceptance fields are null for a card. DTA_VENCIMENTO is 13 Apr, the entity's 30 days from
  // the sale, on every instalment.
  const QVariantMap comum{
      {QStringLiteral("COD_LOJA"), kStore},
      {QStringLiteral("TIPO_CONTA"), 1},
      {QStringLiteral("TIPO_PARCEIRO"), 3},
      {QStringLiteral("COD_PARCEIRO"), kStore},
      {QStringLiteral("DES_PARCEIRO"), QStringLiteral("LOJA CENTRO")},
      {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("12345678000195")},
      {QStringLiteral("NUM_CGC_CPF_TITULAR"), QString(QLatin1String(""))},
      {QStringLiteral("DES_TITULAR"), QString(QLatin1String(""))},
      {QStringLiteral("COD_ENTIDADE"), 10},
      {QStringLiteral("DTA_EMISSAO"), kVenda},
      {QStringLiteral("DTA_ENTRADA"), kVenda},
      {QStringLiteral("NUM_PEDIDO"), kCupom},
      {QStringLiteral("COD_BANCO"), QVariant()},
      {QStringLiteral("COD_BARRA"), QVariant()},
      {QStringLiteral("FLG_ACEITE"), QVariant()},
      {QStringLiteral("TIPO_ACEITE"), QVariant()},
      {QStringLiteral("COD_CONVENIO"), QVariant()},
      {QStringLiteral("NUM_PDV"), kPdv},
      {QStringLiteral("NUM_CUPOM_FISCAL"), kCupom},
      {QStringLiteral("NUM_CONDICAO"), 30},
      {QStringLiteral("COD_CONDICAO"), 2},
      {QStringLiteral("COD_CATEGORIA"), 3},
      {QStringLiteral("COD_SUBCATEGORIA"), 4},
      {QStringLiteral("COD_BANCO_PGTO"), 341},
      {QStringLiteral("DES_CC"), QStringLiteral("1234-5")},
      {QStringLiteral("DTA_VENCIMENTO"), QDate(2024, 4, 13)},
      {QStringLiteral("QTD_PARCELA"), 3},
      {QStringLiteral("FLG_LEITURA_VDA"), QStringLiteral("S")},
      {QStringLiteral("COD_SUPERVISOR"), 32},
      {QStringLiteral("COD_BANDEIRA_TEF"), QStringLiteral("VISA")},
      {QStringLiteral("COD_AUTORIZACAO_TEF"), QStringLiteral("A1B2")},
      {QStringLiteral("NUM_BIN_TEF"), 411111},
      {QStringLiteral("NUM_NSU_HOST_TEF"), QStringLiteral("H123")},
      {QStringLiteral("NUM_NSU_SITEF"), QStringLiteral("998877")},
      {QStringLiteral("COD_INSTITUICAO_TEF"), QStringLiteral("REDE")},
      {QStringLiteral("COD_ESTABELECIMENTO_TEF"), QStringLiteral("E55")},
      {QStringLiteral("COD_TRANSACAO_TEF"), QStringLiteral("7")},
      {QStringLiteral("COD_ADMINISTRADORA_TEF"), QStringLiteral("12")},
      {QStringLiteral("HRA_MOV"), QTime(14, 32)},
      {QStringLiteral("COD_OPERADOR"), 31},
      {QStringLiteral("VAL_TOTAL_NF"), 100.0},
      {QStringLiteral("VAL_TAXA_ADM"), 2.5},
      {QStringLiteral("COD_TIPO"), 1110},
      {QStringLiteral("FLG_IMPORT"), QStringLiteral("N")},
  };
  // Per-instalment expectations. 100.0 / 3 gives 33.33 twice and the last row takes the rounding
  // rest: 100.00 − 66.66 = 33.34. The treasury value of each row equals its instalment, because
  // there was no change.
  const struct {
    const char* documento;
    int parcela;
    double valor;
    int seqFin;
  } esperado[] = {{"4711/0", 1, 33.33, 1}, {"4711/2", 2, 33.33, 4}, {"4711/3", 3, 33.34, 5}};
  // Each row is checked against the shared fields and then against its own document, number, value
  // and NUM_SEQ_FIN. SCOPED_TRACE names the instalment in any failure.
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    confere(linhas[n], comum);
    confere(linhas[n], {{QStringLiteral("NUM_DOCTO"), QString::fromLatin1(esperado[n].documento)},
                        {QStringLiteral("NUM_PARCELA"), esperado[n].parcela},
                        {QStringLiteral("VAL_PARCELA"), esperado[n].valor},
                        {QStringLiteral("VAL_TESOURARIA"), esperado[n].valor},
                        {QStringLiteral("NUM_SEQ_FIN"), esperado[n].seqFin}});
  }
}

// Without instalments the card is one receivable of what was received; the treasury value is
// what stayed after the change. With one instalment the instalment is both.
TEST_F(AnalyticReceivables, CardWithoutOrWithOneInstalment) {
  // Two coupons, 4711 and 4712, with the same card tender. Only the instalment count differs, 0
  // against 1.
  entidadeCartao();
  // With no instalments, VAL_PARCELA is the 100.0 received and VAL_TESOURARIA is 100.0 − 5.0
  // change = 95.0. The fee is taken on 95.0: 2.5 % of 95.0 = 2.375.
  posta(kCupom, {{.finalizadora = 3, .valor = 100.0, .troco = 5.0, .parcelas = 0}});
  // With one instalment both values are 100.0. NUM_DOCTO is the plain coupon number "4712" with no
  // "/n" suffix.
  posta(kCupom + 1, {{.finalizadora = 3, .valor = 100.0, .troco = 5.0, .parcelas = 1}});

  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  const auto semParcelas = fluxoDo(kCupom);
  ASSERT_EQ(semParcelas.size(), 1);
  confere(semParcelas[0], {{QStringLiteral("NUM_DOCTO"), QStringLiteral("4711")},
                           {QStringLiteral("VAL_PARCELA"), 100.0},
                           {QStringLiteral("VAL_TESOURARIA"), 95.0},
                           {QStringLiteral("VAL_TOTAL_NF"), 100.0},
                           {QStringLiteral("VAL_TAXA_ADM"), 2.375},
                           {QStringLiteral("NUM_PARCELA"), 1},
                           {QStringLiteral("QTD_PARCELA"), 1},
                           {QStringLiteral("NUM_SEQ_FIN"), 1}});
  const auto umaParcela = fluxoDo(kCupom + 1);
  ASSERT_EQ(umaParcela.size(), 1);
  confere(umaParcela[0], {{QStringLiteral("NUM_DOCTO"), QStringLiteral("4712")},
                          {QStringLiteral("VAL_PARCELA"), 100.0},
                          {QStringLiteral("VAL_TESOURARIA"), 100.0},
                          {QStringLiteral("NUM_PARCELA"), 1},
                          {QStringLiteral("QTD_PARCELA"), 1}});
}

// ------------------------------------------------------------------- instalments of every kind

// A tender in instalments owes what was received once, whatever its kind: the rows share the
// amount in two decimals and the last takes what rounding left. A cheque owes its face value
// (received), the others what stayed after the change; the treasury value shares what stayed.
TEST_F(AnalyticReceivables, InstalmentsOfEveryKindAddUpToWhatWasReceived) {
  // Sets up one entity per tender key: card "03", cheque "04", and agreements or others on "05",
  // "06" and "09". Finalizadora n in the cases below is posted against the entity on key "0n".
  entidadeCartao();
  entidade({.codigo = 20,
            .descricao = QStringLiteral("CHEQUE"),
            .tipo = 2,
            .tecla = QStringLiteral("04"),
            .numCondicao = 30,
            .codCondicao = 2,
            .banco = 341});
  // Bank 237 is registered so the cheque case's CMC-7 line finds its bank.
  banco(237);
  entidadeCliente(30, 3, QStringLiteral("05"));
  entidadeCliente(40, 4, QStringLiteral("06"));
  entidadeCliente(90, 9, QStringLiteral("09"));
  // Buyer 500 carries agreement 77 and is the buyer of every non-card case.
  cliente(500, QStringLiteral("MARIA"), QStringLiteral("52998224725"), QStringLiteral("S"), 77);
  // The CMC-7 line the cheque case passes. The cheque's expected document "001234" comes from it
  // rather than from a typed field.
  const QString cmc7 = QStringLiteral("<23700010<0180012345>675000123456:");
  // One case per kind: the tender posted, the expected VAL_PARCELA and VAL_TESOURARIA per row, and
  // the expected NUM_DOCTO per row.
  struct Caso {
    const char* nome;
    PagamentoPdv pagamento;
    QList<double> parcelas;
    QList<double> tesouraria;
    QStringList documentos;
  };
  // For the cheque, 100.0 received with 10.0 change gives instalments 33.33/33.33/33.34 of the
  // face value and treasury 30.0 each (90.0 / 3). For kind 4, 110.0 − 10.0 = 100.0 splits as
  // 33.33/33.33/33.34 in both columns. Kind 9 has an empty document.
  const Caso casos[] = {
      {"card",
       {.finalizadora = 3, .valor = 90.0, .parcelas = 3},
       {30.0, 30.0, 30.0},
       {30.0, 30.0, 30.0},
       {"4711/0", "4711/2", "4711/3"}},
      {"cheque with change",
       {.finalizadora = 4,
        .valor = 100.0,
        .troco = 10.0,
        .cliente = QStringLiteral("500"),
        .parcelas = 3,
        .cmc7 = cmc7},
       {33.33, 33.33, 33.34},
       {30.0, 30.0, 30.0},
       {"001234/0", "001234/2", "001234/3"}},
      {"agreement",
       {.finalizadora = 5, .valor = 90.0, .cliente = QStringLiteral("500"), .parcelas = 3},
       {30.0, 30.0, 30.0},
       {30.0, 30.0, 30.0},
       {"4713/0", "4713/2", "4713/3"}},
      {"agreement of kind 4 with change",
       {.finalizadora = 6, .valor = 110.0, .troco = 10.0, .cliente = QStringLiteral("500"), .parcelas = 3},
       {33.33, 33.33, 33.34},
       {33.33, 33.33, 33.34},
       {"4714/0", "4714/2", "4714/3"}},
      {"other kind",
       {.finalizadora = 9, .valor = 10.0, .cliente = QStringLiteral("500"), .parcelas = 4},
       {2.5, 2.5, 2.5, 2.5},
       {2.5, 2.5, 2.5, 2.5},
       {"", "", "", ""}},
      {"other kind, one instalment",
       {.finalizadora = 9, .valor = 10.0, .cliente = QStringLiteral("500"), .parcelas = 1},
       {10.0},
       {10.0},
       {""}},
  };
  // Each case gets its own coupon number, raised right after reading the rows, so a failed ASSERT
  // cannot make two cases share one.
  int numero = kCupom;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    posta(numero, {c.pagamento});
    const auto linhas = fluxoDo(numero);
    ++numero;
    // ASSERT ends the test on a count mismatch, so indexing c.parcelas[n] below stays in range.
    ASSERT_EQ(linhas.size(), c.parcelas.size()) << resumoOcorrencias().toStdString();
    double soma = 0.0;
    for (qsizetype n = 0; n < linhas.size(); ++n) {
      SCOPED_TRACE(n);
      confere(linhas[n], {{QStringLiteral("NUM_PARCELA"), int(n + 1)},
                          {QStringLiteral("QTD_PARCELA"), int(c.parcelas.size())},
                          {QStringLiteral("VAL_PARCELA"), c.parcelas[n]},
                          {QStringLiteral("VAL_TESOURARIA"), c.tesouraria[n]},
                          {QStringLiteral("NUM_DOCTO"), c.documentos[n]}});
      soma += linhas[n].value(QStringLiteral("VAL_PARCELA")).toDouble();
    }
    // Finalizadora 4 is the cheque tender, whose instalments add up to the full value received.
    // The others add up to value minus change. A tolerance of 0.001 absorbs the two-decimal
    // rounding.
    EXPECT_NEAR(soma, c.pagamento.valor - (c.pagamento.finalizadora == 4 ? 0.0 : c.pagamento.troco), 0.001);
  }
  // Checked once after all cases, so a case that raised an occurrence fails here even if its rows
  // matched.
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// ------------------------------------------------------------------- agreements and others

TEST_F(AnalyticReceivables, AgreementsAndOtherTendersAgainstTheBuyer) {
  // Three entities on keys "05", "06" and "09", one per tender line of the coupon below.
  entidadeCliente(30, 3, QStringLiteral("05"));
  entidadeCliente(40, 4, QStringLiteral("06"));
  entidadeCliente(90, 9, QStringLiteral("09"));
  // Document "191" is shorter than a CPF and is expected back zero-padded to "00000000191".
  cliente(500, QStringLiteral("MARIA"), QStringLiteral("191"), QStringLiteral("S"), 77);
  // Document with surrounding blanks, expected back trimmed as the 14-digit "11222333000181".
  cliente(501, QStringLiteral("EMPRESA"), QStringLiteral(" 11222333000181 "), QStringLiteral("S"), 78);

  posta(kCupom,
        {{.seq = 1, .finalizadora = 5, .valor = 60.0, .troco = 10.0, .cliente = QStringLiteral("500")},
         {.seq = 2, .finalizadora = 6, .valor = 20.0, .cliente = QStringLiteral("501")},
         {.seq = 3, .finalizadora = 9, .valor = 7.5, .cliente = QStringLiteral("500")}});

  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  const auto linhas = fluxoDo(kCupom);
  ASSERT_EQ(linhas.size(), 3);
  // Shared by all three rows: buyer partner (TIPO_PARCEIRO 0), a single instalment, no cheque bank
  // or card flag, and the 20-day condition of entity 30/40/90 as set up by entidadeCliente.
  const QVariantMap comum{{QStringLiteral("TIPO_CONTA"), 1},
                          {QStringLiteral("TIPO_PARCEIRO"), 0},
                          {QStringLiteral("NUM_PARCELA"), 1},
                          {QStringLiteral("QTD_PARCELA"), 1},
                          {QStringLiteral("COD_BANCO"), QVariant()},
                          {QStringLiteral("COD_BANDEIRA_TEF"), QVariant()},
                          {QStringLiteral("FLG_LEITURA_VDA"), QStringLiteral("S")},
                          {QStringLiteral("COD_CATEGORIA"), 5},
                          {QStringLiteral("COD_BANCO_PGTO"), 104},
                          {QStringLiteral("NUM_CONDICAO"), 20},
                          {QStringLiteral("COD_CONDICAO"), 2}};
  // Every row is checked against the shared fields first. The per-row checks below only add what
  // differs.
  for (const QVariantMap& l : linhas) confere(l, comum);
  // Agreement: the buyer's document in 11 digits, its agreement, with grace (40 days up to the
  // 20th of the due month take the sale on to the next month).
  confere(linhas[0], {{QStringLiteral("COD_PARCEIRO"), 500},
                      {QStringLiteral("DES_PARCEIRO"), QStringLiteral("MARIA")},
                      {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("00000000191")},
                      {QStringLiteral("NUM_CGC_CPF_TITULAR"), QStringLiteral("00000000191")},
                      {QStringLiteral("DES_TITULAR"), QStringLiteral("MARIA")},
                      {QStringLiteral("COD_ENTIDADE"), 30},
                      {QStringLiteral("COD_CONVENIO"), 77},
                      {QStringLiteral("NUM_DOCTO"), QStringLiteral("4711")},
                      {QStringLiteral("VAL_PARCELA"), 50.0},
                      {QStringLiteral("VAL_TOTAL_NF"), 50.0},
                      {QStringLiteral("VAL_TESOURARIA"), 50.0},
                      {QStringLiteral("DTA_VENCIMENTO"), QDate(2024, 5, 20)},
                      {QStringLiteral("NUM_SEQ_FIN"), 1}});
  // Kind 4 is an agreement too; a company's document in 14 digits.
  confere(linhas[1], {{QStringLiteral("COD_PARCEIRO"), 501},
                      {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("11222333000181")},
                      {QStringLiteral("COD_ENTIDADE"), 40},
                      {QStringLiteral("COD_CONVENIO"), 78},
                      {QStringLiteral("NUM_DOCTO"), QStringLiteral("4711")},
                      {QStringLiteral("VAL_PARCELA"), 20.0},
                      {QStringLiteral("NUM_SEQ_FIN"), 2}});
  // Any other kind: no document, no agreement, the condition without grace.
  confere(linhas[2], {{QStringLiteral("COD_PARCEIRO"), 500},
                      {QStringLiteral("COD_ENTIDADE"), 90},
                      {QStringLiteral("COD_CONVENIO"), QVariant()},
                      {QStringLiteral("NUM_DOCTO"), QString(QLatin1String(""))},
                      {QStringLiteral("VAL_PARCELA"), 7.5},
                      {QStringLiteral("VAL_TOTAL_NF"), 7.5},
                      {QStringLiteral("DTA_VENCIMENTO"), QDate(2024, 4, 3)},
                      {QStringLiteral("NUM_SEQ_FIN"), 3}});
}

// The due date of an agreement: the buyer's own condition for the entity, with grace only
// under the day-of-month rule; otherwise the deposit date, or the entity's condition with
// grace. A buyer whose (first) condition names another entity takes the entity's.
TEST_F(AnalyticReceivables, AgreementDueDates) {
  // Entity 30 carries 20 days and 40 days of grace. Each case adds its own buyer conditions on
  // top.
  entidadeCliente(30, 3, QStringLiteral("05"));
  // The expected due date and condition per case. Sale 14 Mar: the condition in days without grace
  // gives 14 Mar + 20 = 3 Apr, and the entity's condition with grace gives 20 May. A deposit date,
  // when it is used, becomes the due date as given.
  const struct {
    const char* nome;
    QList<QList<int>> condicoes;  // entity, number, code
    QVariant deposito;
    QDate vencimento;
    int numCondicao;
    int codCondicao;
  } casos[] = {
      {"own day-of-month condition, with grace", {{30, 10, 8}}, QVariant(), QDate(2024, 5, 10), 10, 8},
      {"own condition in days: no grace, no deposit date",
       {{30, 20, 2}},
       QDate(2024, 6, 1),
       QDate(2024, 4, 3),
       20,
       2},
      {"entity's condition, deposit date", {}, QDate(2024, 5, 2), QDate(2024, 5, 2), 20, 2},
      {"entity's condition with grace", {}, QVariant(), QDate(2024, 5, 20), 20, 2},
      {"first condition of another entity", {{31, 1, 1}, {30, 30, 2}}, QVariant(), QDate(2024, 5, 20), 20, 2},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A fresh buyer code per case (600, 601, …) keeps one case's conditions from reaching another.
    const int codigo = 600 + n;
    const int numero = kCupom + n;
    ++n;
    // Buyer without the trailing agreement argument. Only the due date and condition are checked
    // here.
    cliente(codigo, QStringLiteral("CLIENTE"), QStringLiteral("52998224725"), QStringLiteral("S"));
    for (const QList<int>& cond : c.condicoes) condicaoCliente(codigo, cond[0], cond[1], cond[2]);
    posta(
        numero,
        {{.finalizadora = 5, .valor = 10.0, .cliente = QString::number(codigo), .dataDeposito = c.deposito}});
    const auto linhas = fluxoDo(numero);
    ASSERT_EQ(linhas.size(), 1);
    confere(linhas[0], {{QStringLiteral("DTA_VENCIMENTO"), c.vencimento},
                        {QStringLiteral("NUM_CONDICAO"), c.numCondicao},
                        {QStringLiteral("COD_CONDICAO"), c.codCondicao}});
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// A buyer the ERP does not know gets no receivable, and that is no failure.
TEST_F(AnalyticReceivables, UnknownBuyerOfAnAgreementWritesNothing) {
  // Entities for both tender keys exist, so the only thing missing is the buyer.
  entidadeCliente(30, 3, QStringLiteral("05"));
  entidadeCliente(90, 9, QStringLiteral("09"));
  // Buyer "99999" is not registered and buyer "0" is none. Neither line gives a value, and neither
  // may write or raise an occurrence.
  posta(kCupom, {{.seq = 1, .finalizadora = 5, .cliente = QStringLiteral("99999")},
                 {.seq = 2, .finalizadora = 9, .cliente = QStringLiteral("0")}});
  EXPECT_TRUE(fluxo().isEmpty());
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// ------------------------------------------------------------------------------------ cheques

TEST_F(AnalyticReceivables, ChequesByWhatTheRegisterRecorded) {
  // Cheque entity on key "04" with 30 days and bank 341, which every cheque row carries as
  // COD_BANCO_PGTO.
  entidade({.codigo = 20,
            .descricao = QStringLiteral("CHEQUE"),
            .tipo = 2,
            .tecla = QStringLiteral("04"),
            .numCondicao = 30,
            .codCondicao = 2,
            .banco = 341});
  // Grace that would take the sale to 30 May: cheques have none.
  naErp(QStringLiteral("UPDATE TAB_ENTIDADE SET QTD_DIAS_CARENCIA = 50 WHERE COD_ENTIDADE = 20"));
  // Banks 237 and 341 are registered; 409 is deliberately not, for case C.
  banco(237);
  banco(341);
  // The buyer is matched by document: the tenders pass the CPF, not code 500, and the rows expect
  // partner 500.
  cliente(500, QStringLiteral("MARIA"), QStringLiteral("52998224725"));
  const QString cmc7 = QStringLiteral("<23700010<0180012345>675000123456:");
  const QString cpf = QStringLiteral("52998224725");
  // A: TEF bank, no line, the deposit date.
  posta(kCupom, {{.finalizadora = 4,
                  .valor = 150.0,
                  .troco = 20.0,
                  .cliente = cpf,
                  .dataDeposito = QDate(2024, 4, 30),
                  .bancoTef = QStringLiteral("341"),
                  .chequeTef = QStringLiteral("000321")}});
  // B: the CMC-7 line; due by the condition, without grace.
  posta(kCupom + 1, {{.finalizadora = 4, .valor = 80.0, .cliente = cpf, .cmc7 = cmc7, .cheque = 778899}});
  // C: a typed bank the ERP lacks.
  posta(kCupom + 2, {{.finalizadora = 4, .valor = 30.0, .cliente = cpf, .banco = 409, .cheque = 5566}});

  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  // Shared by the three cheques: buyer partner 500, entity 20, TIPO_ACEITE 4, no agreement, and
  // pay-in bank 341 from the entity.
  const QVariantMap comum{{QStringLiteral("TIPO_PARCEIRO"), 0},
                          {QStringLiteral("COD_PARCEIRO"), 500},
                          {QStringLiteral("DES_PARCEIRO"), QStringLiteral("MARIA")},
                          {QStringLiteral("NUM_CGC_CPF"), cpf},
                          {QStringLiteral("COD_ENTIDADE"), 20},
                          {QStringLiteral("TIPO_ACEITE"), 4},
                          {QStringLiteral("COD_CONVENIO"), QVariant()},
                          {QStringLiteral("COD_BANCO_PGTO"), 341}};
  // A is the TEF cheque. Its document and bank come from the TEF fields, it has an empty barcode
  // and acceptance "N", and it is due on the deposit date 30 Apr. It owes the full 150.0, while
  // the treasury keeps 150.0 − 20.0 change = 130.0.
  const auto a = fluxoDo(kCupom);
  ASSERT_EQ(a.size(), 1);
  confere(a[0], comum);
  confere(a[0], {{QStringLiteral("NUM_DOCTO"), QStringLiteral("000321")},
                 {QStringLiteral("COD_BANCO"), 341},
                 {QStringLiteral("COD_BARRA"), QString(QLatin1String(""))},
                 {QStringLiteral("FLG_ACEITE"), QStringLiteral("N")},
                 {QStringLiteral("VAL_PARCELA"), 150.0},
                 {QStringLiteral("VAL_TOTAL_NF"), 150.0},
                 {QStringLiteral("VAL_TESOURARIA"), 130.0},
                 {QStringLiteral("DTA_VENCIMENTO"), QDate(2024, 4, 30)}});
  // B is read from the CMC-7 line: bank 237 and document "001234", not the typed cheque 778899. It
  // has acceptance "S" and is due 14 Mar + 30 = 13 Apr, ignoring the entity's 50 days of grace.
  const auto b = fluxoDo(kCupom + 1);
  ASSERT_EQ(b.size(), 1);
  confere(b[0], comum);
  confere(b[0], {{QStringLiteral("NUM_DOCTO"), QStringLiteral("001234")},
                 {QStringLiteral("COD_BANCO"), 237},
                 {QStringLiteral("COD_BARRA"), QStringLiteral("237000100180012345675000123456")},
                 {QStringLiteral("FLG_ACEITE"), QStringLiteral("S")},
                 {QStringLiteral("VAL_PARCELA"), 80.0},
                 {QStringLiteral("DTA_VENCIMENTO"), QDate(2024, 4, 13)}});
  // C typed bank 409, which the ERP lacks, and is expected with COD_BANCO 999. The typed cheque
  // number 5566 becomes the document as is.
  const auto c = fluxoDo(kCupom + 2);
  ASSERT_EQ(c.size(), 1);
  confere(c[0], comum);
  confere(c[0], {{QStringLiteral("NUM_DOCTO"), QStringLiteral("5566")},
                 {QStringLiteral("COD_BANCO"), 999},
                 {QStringLiteral("COD_BARRA"), QString(QLatin1String(""))},
                 {QStringLiteral("FLG_ACEITE"), QStringLiteral("N")},
                 {QStringLiteral("VAL_PARCELA"), 30.0}});
}

// An unknown cheque writer is registered and the registration writes the cheque; with
// automatic registration off nothing is written.
TEST_F(AnalyticReceivables, UnknownChequeWriterIsRegisteredOnlyWhenSwitchedOn) {
  // Cheque entity without a bank. Buyer "52998224725" is not registered, so the writer is unknown.
  entidade({.codigo = 20,
            .descricao = QStringLiteral("CHEQUE"),
            .tipo = 2,
            .tecla = QStringLiteral("04"),
            .numCondicao = 30,
            .codCondicao = 2});
  // StatusCli 0 is the setting under which nothing is written for the unknown writer, and nothing
  // is reported as an occurrence either.
  service->erp.defaults.StatusCli = 0;
  posta(kCupom, {{.finalizadora = 4, .valor = 80.0, .cliente = QStringLiteral("52998224725"), .banco = 237}});
  EXPECT_TRUE(fluxo().isEmpty());
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();

  // With StatusCli 1 the same tender registers the writer and then writes the cheque.
  service->erp.defaults.StatusCli = 1;
  posta(kCupom + 1,
        {{.finalizadora = 4, .valor = 80.0, .cliente = QStringLiteral("52998224725"), .banco = 237}});
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  // The automatic registration is expected under code 1 with the name "CADASTRO AUTOMATICO". The
  // fixture has no other client, so the new one is the first code.
  EXPECT_EQ(naErp(QStringLiteral("SELECT DES_CLIENTE FROM TAB_CLIENTE WHERE COD_CLIENTE = 1"))
                .rows.value(0)
                .value(0),
            QStringLiteral("CADASTRO AUTOMATICO"));
  const auto linhas = fluxoDo(kCupom + 1);
  ASSERT_EQ(linhas.size(), 1);
  // The titular's document is expected as eleven zeros, not the CPF passed on the tender.
  confere(linhas[0], {{QStringLiteral("COD_PARCEIRO"), 1},
                      {QStringLiteral("DES_PARCEIRO"), QStringLiteral("CADASTRO AUTOMATICO")},
                      {QStringLiteral("NUM_CGC_CPF_TITULAR"), QStringLiteral("00000000000")},
                      {QStringLiteral("VAL_PARCELA"), 80.0}});
}

// ---------------------------------------------------------------------- a checked treasury

TEST_F(AnalyticReceivables, CheckedTreasuryWarnsOncePerRegisterAndDayAndMarksTheCoupon) {
  // Two registers, kPdv and 3, have their treasury checked on the sale date. Three card coupons
  // follow, two on kPdv and one on register 3.
  entidadeCartao();
  tesourariaConferida(kVenda);
  tesourariaConferida(kVenda, 3);
  posta(kCupom, {{.finalizadora = 3}});
  posta(kCupom + 1, {{.finalizadora = 3}});
  posta(kCupom + 2, {{.finalizadora = 3}}, 3);

  // Nothing reaches TAB_FLUXO for a checked day, yet each coupon still gets LV = 1 in the POS
  // table.
  EXPECT_TRUE(fluxo().isEmpty());
  EXPECT_EQ(lvDo(kCupom), 1);
  EXPECT_EQ(lvDo(kCupom + 1), 1);
  EXPECT_EQ(lvDo(kCupom + 2, 3), 1);
  // One warning per register and day. Two coupons on kPdv give one warning, not two, and register
  // 3 gives the other.
  const auto avisos = ocorrencias(QStringLiteral("Aviso: Tesouraria Já Conferida "));
  ASSERT_EQ(avisos.size(), 2) << resumoOcorrencias().toStdString();
  // Both occurrences are these warnings; no error is recorded beside them.
  EXPECT_EQ(ocorrencias().size(), 2) << resumoOcorrencias().toStdString();
  const int pdvs[] = {kPdv, 3};
  for (int n = 0; n < 2; ++n) {
    // The warnings carry coupon 0, since they concern the register and day rather than one coupon.
    // They have NUM_TIPO 1, while error occurrences below have NUM_TIPO 2.
    confere(avisos[n],
            {{QStringLiteral("COD_LOJA"), kStore},
             {QStringLiteral("NUM_PDV"), pdvs[n]},
             {QStringLiteral("NUM_CUPOM_FISCAL"), 0},
             {QStringLiteral("DTA_CUPOM"), kVenda},
             {QStringLiteral("DES_TEXTO"), QStringLiteral("Somente o Financeiro não será incluído.")},
             {QStringLiteral("NUM_TIPO"), 1}});
  }
}

// ------------------------------------------------------------------------ movement type

TEST_F(AnalyticReceivables, MovementTypeOfTheFunction) {
  // Function codes and the movement type each is expected to map to. 1112, 1506 and 1509 count as
  // the sale type 1110, 501 maps to itself, and an unknown 4242 maps to 0.
  const struct {
    int funcao;
    int tipo;
  } casos[] = {{1110, 1110}, {1112, 1110}, {1506, 1110}, {1509, 1110}, {501, 501}, {4242, 0}};
  for (const auto& c : casos) {
    EXPECT_EQ(posting::receivable::tipoMovimentoDaFuncao(service->erp, c.funcao), c.tipo) << c.funcao;
  }
  // A function the ERP maps to a sale-like code counts as a sale.
  naErp(QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, COD_TIPO_PDV) VALUES (1113, 'X', 77)"));
  // After a TAB_TIPO_MOV row links POS code 77 to type 1113, function 77 is treated as a sale and
  // maps to 1110, not to 1113.
  EXPECT_EQ(posting::receivable::tipoMovimentoDaFuncao(service->erp, 77), 1110);
}

// ---------------------------------------------------------- refusals and the card's retries

// A card refused for a key conflict is inserted again while the coupon has no financial
// record, as many times as allowed; then the failure is recorded.
TEST_F(AnalyticReceivables, CardInsertRetriesAKeyConflictBoundedly) {
  // The first run occupies rows 1 and 2. The card insert conflicts twice and succeeds on the third
  // try, so the default retry count allows at least two retries.
  entidadeCartao();
  numeracaoOcupada(2);
  posta(kCupom, {{.finalizadora = 3, .valor = 10.0}});
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  ASSERT_EQ(fluxoDo(kCupom).size(), 1);
  EXPECT_EQ(fluxoDo(kCupom)[0].value(QStringLiteral("NUM_REGISTRO")).toInt(), 3);

  // Clears the first run's rows before occupying 1..10, so the second run can only conflict.
  naErp(QStringLiteral("DELETE FROM TAB_FLUXO"));
  numeracaoOcupada(10);
  // With 4 retries and 10 occupied numbers, every attempt conflicts. The generator ends at 5, the
  // first insert plus four retries, and then the failure is recorded once.
  fin.cardInsertRetries = 4;
  posta(kCupom + 1, {{.finalizadora = 3, .valor = 10.0}});
  EXPECT_TRUE(fluxoDo(kCupom + 1).isEmpty());
  EXPECT_EQ(geradorFluxo(), 5);  // one insert and four more
  const auto erros = ocorrencias(QStringLiteral("Erro na inclusão do financeiro. EDatabaseError"));
  ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
  // The error names the coupon, register and sale date with NUM_TIPO 2. The exception text names
  // the PK_FLUXO constraint, which proves it was the key conflict.
  confere(erros[0], {{QStringLiteral("COD_LOJA"), kStore},
                     {QStringLiteral("NUM_PDV"), kPdv},
                     {QStringLiteral("NUM_CUPOM_FISCAL"), kCupom + 1},
                     {QStringLiteral("DTA_CUPOM"), kVenda},
                     {QStringLiteral("DES_TEXTO"),
                      QStringLiteral("6 - ProcessaFinAnalitico : 1 - INCLUINDO FINANCEIRO: ")},
                     {QStringLiteral("NUM_TIPO"), 2}});
  EXPECT_TRUE(erros[0].value(QStringLiteral("DES_EXCECAO")).toString().contains(QLatin1String("PK_FLUXO")));
}

// No retry when the coupon already has its financial record, nor for tenders other than cards.
TEST_F(AnalyticReceivables, KeyConflictIsNotRetriedWhenTheRecordExistsOrForOtherKinds) {
  // Card and kind-9 entities plus buyer 500, so both a card tender and another kind can be posted.
  entidadeCartao();
  entidadeCliente(90, 9, QStringLiteral("09"));
  cliente(500, QStringLiteral("MARIA"), QStringLiteral("52998224725"), QStringLiteral("S"));
  // A TAB_CUPOM_PDV row with NUM_SEQ_FIN 1 for coupon 4711 makes that coupon count as already
  // having its financial record.
  naErp(QStringLiteral(
            "INSERT INTO TAB_CUPOM_PDV (COD_LOJA, DTA_VENDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN) "
            "VALUES (?, ?, ?, ?, 1)"),
        {kStore, kVenda, kPdv, kCupom});
  // All numbers 1..10 collide. Each insert below uses one generator value, so a count above one
  // would mean a retry.
  numeracaoOcupada(10);
  posta(kCupom, {{.finalizadora = 3}});
  // The card on a coupon that already has its record is tried once: the generator reads 1.
  EXPECT_EQ(geradorFluxo(), 1);
  posta(kCupom + 1, {{.finalizadora = 9, .cliente = QStringLiteral("500")}});
  // The kind-9 tender on coupon 4712 has no existing record, yet it is also tried once (generator
  // 2), because only cards are retried.
  EXPECT_EQ(geradorFluxo(), 2);
  EXPECT_TRUE(fluxoDo(kCupom).isEmpty());
  EXPECT_TRUE(fluxoDo(kCupom + 1).isEmpty());
  // Both single attempts are recorded as errors, one occurrence each.
  EXPECT_EQ(ocorrencias(QStringLiteral("Erro na inclusão do financeiro. EDatabaseError")).size(), 2)
      << resumoOcorrencias().toStdString();
}

// The ERP's refusals of a record that exists or of a checked day are expected; anything else
// is recorded.
TEST_F(AnalyticReceivables, RefusalsToldApartByTheirTexts) {
  // Kind-9 tender with a registered buyer, so the only obstacle is the ERP's refusal.
  entidadeCliente(90, 9, QStringLiteral("09"));
  cliente(500, QStringLiteral("MARIA"), QStringLiteral("52998224725"), QStringLiteral("S"));
  // Refusal texts and whether each must be recorded. The first three are expected refusals and
  // leave no occurrence; "valor invalido" is recorded.
  const struct {
    const char* mensagem;
    bool registra;
  } casos[] = {{"registro existe", false},
               {"titulo existente", false},
               {"Tesouraria conferida", false},
               {"valor invalido", true}};
  int numero = kCupom;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    // Occurrences are cleared per case, so the count below belongs to this case alone.
    naErp(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"));
    // Makes the ERP refuse the insert for this coupon with the given text. The coupon number then
    // rises each pass so refusals do not overlap.
    recusaFluxo(numero, QString::fromLatin1(c.mensagem));
    posta(numero, {{.finalizadora = 9, .cliente = QStringLiteral("500")}});
    EXPECT_TRUE(fluxoDo(numero).isEmpty());
    EXPECT_EQ(ocorrencias(QStringLiteral("Erro na inclusão do financeiro. EDatabaseError")).size(),
              c.registra ? 1 : 0)
        << resumoOcorrencias().toStdString();
    ++numero;
  }
}

// Data the receivable cannot be built from ends the tender's posting with one occurrence.
TEST_F(AnalyticReceivables, UnreadableTenderDataEndsThePosting) {
  // Card and cheque entities plus a buyer, so only the tender data itself is at fault.
  entidadeCartao();
  entidade({.codigo = 20, .descricao = QStringLiteral("CHEQUE"), .tipo = 2, .tecla = QStringLiteral("04")});
  cliente(500, QStringLiteral("MARIA"), QStringLiteral("52998224725"));
  // Hora 2575 is read as 25 h 75 min (hora 1432 became 14:32 above), which is no time of day.
  posta(kCupom, {{.finalizadora = 3, .hora = 2575}});
  // The TEF bank "ITAU" is not a number, so the cheque's bank cannot be read from it.
  posta(kCupom + 1,
        {{.finalizadora = 4, .cliente = QStringLiteral("52998224725"), .bancoTef = QStringLiteral("ITAU")}});
  EXPECT_TRUE(fluxo().isEmpty());
  // Both failures are reported under "Erro na procedure ProcessaFinAnalitico" with store, register
  // and coupon 0. Their exception text starts with "Erro: ".
  const auto erros = ocorrencias(QStringLiteral("ProcessaFinAnalitico"));
  ASSERT_EQ(erros.size(), 2) << resumoOcorrencias().toStdString();
  for (const QVariantMap& e : erros) {
    confere(e, {{QStringLiteral("COD_LOJA"), 0},
                {QStringLiteral("NUM_PDV"), 0},
                {QStringLiteral("NUM_CUPOM_FISCAL"), 0},
                {QStringLiteral("DES_TEXTO"), QStringLiteral("Erro na procedure ProcessaFinAnalitico")},
                {QStringLiteral("NUM_TIPO"), 2}});
    EXPECT_TRUE(e.value(QStringLiteral("DES_EXCECAO")).toString().startsWith(QLatin1String("Erro: ")));
  }
}

// ---------------------------------------------------------------------- the small lookups

TEST_F(AnalyticReceivables, AgreementCodeAndFinancialRecordLookups) {
  // RetornaCodConv returns the buyer's agreement code, 77 for buyer 500. For unknown buyer 501 it
  // returns 0, not an error.
  cliente(500, QStringLiteral("MARIA"), QStringLiteral("52998224725"), QStringLiteral("S"), 77);
  EXPECT_EQ(posting::RetornaCodConv(ctx(), 500), 77);
  EXPECT_EQ(posting::RetornaCodConv(ctx(), 501), 0);

  entidadeCartao();
  // A card tender with seq 2 is posted, so a financial record exists for seq 2 only.
  posta(kCupom, {{.seq = 2, .finalizadora = 3}});
  const QDateTime meioDia(kVenda, QTime(12, 0));
  // The lookup matches on sale day, store, register, coupon and sequence. Noon of the sale date
  // finds seq 2, while seq 3 or the next day do not.
  EXPECT_TRUE(posting::verificaExistenciaFinanceiro(ctx(), meioDia, kStore, kPdv, kCupom, 2));
  EXPECT_FALSE(posting::verificaExistenciaFinanceiro(ctx(), meioDia, kStore, kPdv, kCupom, 3));
  EXPECT_FALSE(posting::verificaExistenciaFinanceiro(ctx(), meioDia.addDays(1), kStore, kPdv, kCupom, 2));
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

}  // namespace
}  // namespace pulso::test
