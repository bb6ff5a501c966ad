// Treasury movements of tender lines (TAB_CAIXA_MOV_TEMP): the main movement, the change, the
// pair of a treasury-only tender, a checked treasury and the ERP's refusals.
#include "posting/finance/treasury.h"

#include <gtest/gtest.h>

#include "db/erp_data_module.h"
#include "db/tender_fixture.h"

namespace pulso::test {
namespace {

class Treasury : public TenderFixture {
 protected:
  // Step label stored in `fin` before each treasury call. RefusalsAreRecordedByRow builds its
  // expected occurrence text from this same constant, so changing it also changes those
  // expectations.
  static constexpr auto kEtapa = "1 - INCLUINDO FINANCEIRO: ";

  // Sale tender lines of the coupon through the treasury, one after the other, as the
  // dispatch sends them.
  void tesourariaVenda(int numero, const QList<int>& seqs) {
    abreCupom(numero);
    for (int seq : seqs) {
      // This ASSERT sits inside a void helper, so a missing line only returns from the helper. The
      // test body goes on unless it checks for the fatal failure; the `<< seq` names the line that
      // was absent.
      ASSERT_TRUE(vaiParaLinha(consultas().CliSelFinc(), seq)) << seq;
      // Opens the entity of the line's own COD_FINALIZADORA, which is the entity the movement is
      // written under (the COD_ENTIDADE of resumo).
      abreEntidade(consultas().CliSelFinc().field(QStringLiteral("COD_FINALIZADORA")).asInteger());
      // Source 1 marks a sale line read from CliSelFinc; tesourariaNaoFiscal uses 0 with
      // CliSelFinc2. Both fields are set again before every call, so one line's settings never
      // carry into the next.
      fin.treasurySource = 1;
      fin.stepLabel = QString::fromLatin1(kEtapa);
      posting::ProcessaTesouraria(ctx(), fin);
    }
  }
  // Single-line shorthand, used by most tests with sequence 1.
  void tesourariaVenda(int numero, int seq) { tesourariaVenda(numero, QList<int>{seq}); }

  // A non-fiscal line `seq` of the coupon through the treasury.
  void tesourariaNaoFiscal(int numero, int seq) {
    abreCupom(numero);
    ASSERT_TRUE(vaiParaLinha(consultas().CliSelFinc2(), seq)) << seq;
    abreEntidade(consultas().CliSelFinc2().field(QStringLiteral("COD_FINALIZADORA")).asInteger());
    // Source 0 is the non-fiscal side, paired with the CliSelFinc2 cursor positioned above.
    fin.treasurySource = 0;
    fin.stepLabel = QString::fromLatin1(kEtapa);
    posting::ProcessaTesouraria(ctx(), fin);
  }

  // Every movement of the coupon ordered by COD_MOV. resumo keeps this order, so expected lists
  // must follow the order the movements were inserted.
  QList<QVariantMap> movimentos(int numero) {
    return mapas(
        naErp(QStringLiteral("SELECT * FROM TAB_CAIXA_MOV_TEMP WHERE NUM_CUPOM_FISCAL = ? ORDER BY COD_MOV"),
              {numero}));
  }

  // "type/status/amount/sequence/change flag/entity" of each movement of the coupon.
  QStringList resumo(int numero) {
    QStringList linhas;
    for (const QVariantMap& m : movimentos(numero)) {
      // Each movement becomes one string, e.g. "1110/S/50.00/3/0/10". The amount always has two
      // decimals, so 50 prints as "50.00" and -30 would print as "-30.00". A NULL column converts
      // through QVariant to 0 or an empty text.
      linhas << QStringLiteral("%1/%2/%3/%4/%5/%6")
                    .arg(m.value(QStringLiteral("COD_TIPO")).toInt())
                    .arg(m.value(QStringLiteral("STATUS_MOV")).toString())
                    .arg(m.value(QStringLiteral("VALOR_MOV")).toDouble(), 0, 'f', 2)
                    .arg(m.value(QStringLiteral("NUM_SEQ")).toInt())
                    .arg(m.value(QStringLiteral("NUM_TIPO_TROCO")).toInt())
                    .arg(m.value(QStringLiteral("COD_ENTIDADE")).toInt());
    }
    return linhas;
  }
};

// Checks every column of the single movement written for a plain cash line, not only the summary
// fields.
TEST_F(Treasury, CashSaleWritesOneMovementFieldByField) {
  cupom(100);
  TenderPdv t;
  t.seq = 3;
  t.valor = 50.0;
  // The POS time is hours and minutes packed together: 932 is 9:32, which is the HRA_MOV checked
  // below.
  t.hora = 932;
  fiscal(100, t);

  tesourariaVenda(100, 3);

  const QList<QVariantMap> linhas = movimentos(100);
  // On failure the recorded occurrences are printed, since a refused insert shows up there rather
  // than as a movement.
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  confere(linhas.first(), {{QStringLiteral("COD_LOJA"), kStore},
                           {QStringLiteral("COD_CAIXA"), kPdv},
                           {QStringLiteral("DTA_MOV"), dia()},
                           {QStringLiteral("HRA_MOV"), QTime(9, 32)},
                           {QStringLiteral("COD_OPERADOR"), kOperador},
                           {QStringLiteral("COD_ENTIDADE"), kDinheiro},
                           {QStringLiteral("COD_TIPO"), 1110},
                           {QStringLiteral("STATUS_MOV"), QStringLiteral("S")},
                           {QStringLiteral("VALOR_MOV"), 50.0},
                           {QStringLiteral("STATUS_ONLINE"), QStringLiteral("S")},
                           {QStringLiteral("NUM_SEQ"), 3},
                           {QStringLiteral("NUM_CUPOM_FISCAL"), 100},
                           {QStringLiteral("NUM_TIPO_TROCO"), 0}});
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// One case per tender kind and amount. Each case gets a fresh coupon, and the resulting movement
// summaries are compared with `esperado`.
TEST_F(Treasury, SaleTenderMovementsByKindAndAmounts) {
  struct Caso {
    const char* nome;
    int finalizadora;
    int funcao;
    double recebido;
    double troco;
    QStringList esperado;  // type/status/amount/sequence/change flag/entity
  };
  // From the table: a cash sale is type 1110/S, and a change is type 99/N for the change amount
  // only. A cheque without change writes nothing. Tender 7 writes 1110 for the received amount
  // plus 95 for the change, and a negative receipt of -30 writes only 95 with 30.00. Function 1112
  // still writes type 1110, while function 777 writes nothing.
  const QList<Caso> casos{
      {"cash sale", 1, 1110, 50.0, 0.0, {QStringLiteral("1110/S/50.00/1/0/10")}},
      {"cash change line", 1, 1110, 0.0, 10.0, {QStringLiteral("99/N/10.00/1/0/10")}},
      {"card with change", 3, 1110, 105.0, 5.0, {QStringLiteral("99/N/5.00/1/0/11")}},
      {"cheque without change", 4, 1110, 100.0, 0.0, {}},
      {"cheque with change", 4, 1110, 100.0, 7.0, {QStringLiteral("99/N/7.00/1/0/12")}},
      {"treasury-only tender with change",
       7,
       1110,
       100.0,
       20.0,
       {QStringLiteral("1110/S/100.00/1/0/17"), QStringLiteral("95/S/20.00/1/0/17")}},
      {"treasury-only tender given back", 7, 1110, -30.0, 0.0, {QStringLiteral("95/S/30.00/1/0/17")}},
      {"kind 5 sale", 5, 1110, 40.0, 0.0, {QStringLiteral("1110/S/40.00/1/0/15")}},
      {"sale variant 1112", 1, 1112, 25.0, 0.0, {QStringLiteral("1110/S/25.00/1/0/10")}},
      {"function without movement type", 1, 777, 25.0, 0.0, {}},
  };
  // Coupon numbers 301 to 310, one per case, so resumo of one case never sees another case's rows.
  int numero = 300;
  for (const Caso& c : casos) {
    ++numero;
    cupom(numero);
    TenderPdv t;
    t.finalizadora = c.finalizadora;
    t.funcao = c.funcao;
    t.valor = c.recebido;
    t.troco = c.troco;
    fiscal(numero, t);
    tesourariaVenda(numero, 1);
    EXPECT_EQ(resumo(numero), c.esperado) << c.nome;
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// Registers without SAT on Zanthus versions above 112.10.39 keep the change inside the net
// amount of a cash sale; the drawer only got the difference.
TEST_F(Treasury, ChangeInsideTheNetAmountOnNewerRegistersWithoutSat) {
  // Version 112.10.40 is just above the limit. The TAB_PDV row gives register 3 a COD_SAT, so
  // register 3 counts as a SAT register and kPdv does not.
  noPos(QStringLiteral("UPDATE TAB_CONTROLE_VERSAO SET NUM_VERSAO_ATUAL = '112.10.40'"));
  naErp(QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, TIPO_PDV, COD_SAT) VALUES (?, 3, "
                       "'SAT', 0, 1)"),
        {kStore});
  // The same line (100 received, 20 change) on both registers, as coupons 400+pdv.
  for (int pdv : {kPdv, 3}) {
    cupom(400 + pdv, pdv);
    TenderPdv t;
    t.valor = 100.0;
    t.troco = 20.0;
    fiscal(400 + pdv, t, pdv);
    tesourariaVenda(400 + pdv, 1);
  }
  // Without SAT the movement is 60.00, 20 less than the 80.00 (100 − 20) of the SAT register.
  EXPECT_EQ(resumo(400 + kPdv), QStringList{QStringLiteral("1110/S/60.00/1/0/10")});
  EXPECT_EQ(resumo(403), QStringList{QStringLiteral("1110/S/80.00/1/0/10")});

  // At exactly 112.10.39 the kPdv line gives 80.00 again, so the reduced amount applies only
  // strictly above that version.
  noPos(QStringLiteral("UPDATE TAB_CONTROLE_VERSAO SET NUM_VERSAO_ATUAL = '112.10.39'"));
  cupom(410);
  TenderPdv t;
  t.valor = 100.0;
  t.troco = 20.0;
  fiscal(410, t);
  tesourariaVenda(410, 1);
  EXPECT_EQ(resumo(410), QStringList{QStringLiteral("1110/S/80.00/1/0/10")});
}

// Non-fiscal lines (account receipts, withdrawals) go through the source-0 path, one coupon per
// case from 501 up.
TEST_F(Treasury, NonFiscalLineMovements) {
  // A drawer withdrawal the chain registered as movement type 60 for POS function 160.
  naErp(
      QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, COD_TIPO_PDV, STATUS_TIPO) VALUES (60, "
                     "'SANGRIA', 160, 'N')"));
  struct Caso {
    const char* nome;
    int finalizadora;
    int funcao;
    double valor;
    QStringList esperado;
  };
  // A cash account receipt (501) writes a movement whose type equals the function. Cheque and card
  // receipts write nothing. Function 160 maps to type 60 through the row inserted above. A
  // paid-out withdrawal of -50 writes 99/N with the change flag 1 and a positive 50.00. Function
  // 1506 writes a 1110 sale movement.
  const QList<Caso> casos{
      {"account receipt in cash", 1, 501, 80.0, {QStringLiteral("501/S/80.00/1/0/10")}},
      {"account receipt by cheque", 4, 501, 80.0, {}},
      {"account receipt by card", 3, 503, 80.0, {}},
      {"withdrawal", 1, 160, 50.0, {QStringLiteral("60/N/50.00/1/0/10")}},
      {"withdrawal paid out", 1, 160, -50.0, {QStringLiteral("99/N/50.00/1/1/10")}},
      {"sale's non-fiscal line", 1, 1506, 30.0, {QStringLiteral("1110/S/30.00/1/0/10")}},
  };
  int numero = 500;
  for (const Caso& c : casos) {
    ++numero;
    cupom(numero);
    TenderPdv t;
    t.finalizadora = c.finalizadora;
    t.funcao = c.funcao;
    t.valor = c.valor;
    naoFiscal(numero, t);
    tesourariaNaoFiscal(numero, 1);
    EXPECT_EQ(resumo(numero), c.esperado) << c.nome;
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// The ERP's treasurer closed the register's day: nothing more reaches it, the coupons are
// read, and the warning is written once for the register and day.
TEST_F(Treasury, CheckedTreasuryWarnsOncePerRegisterAndDay) {
  // A status row of type 1 for this store, register kPdv and day marks that register's treasury as
  // already checked.
  naErp(
      QStringLiteral(
          "INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) VALUES (?, ?, ?, 1)"),
      {kStore, kPdv, dia()});
  // Coupons 601 and 602 each carry a cash line and a card line with change, all on kPdv.
  for (int numero : {601, 602}) {
    cupom(numero);
    TenderPdv dinheiro;
    dinheiro.valor = 30.0;
    fiscal(numero, dinheiro);
    TenderPdv cartao;
    cartao.seq = 2;
    cartao.finalizadora = 3;
    cartao.valor = 20.0;
    cartao.troco = 2.0;
    fiscal(numero, cartao);
  }
  cupom(603, 3);  // another register, not checked
  TenderPdv outro;
  outro.valor = 15.0;
  fiscal(603, outro, 3);
  cupom(604);  // non-fiscal lines only
  TenderPdv sangria;
  sangria.funcao = 501;
  sangria.valor = 12.0;
  naoFiscal(604, sangria);

  // Five treasury calls hit the checked register (four sale lines and one non-fiscal line), and
  // one call goes to register 3.
  for (int numero : {601, 602}) tesourariaVenda(numero, {1, 2});
  tesourariaVenda(603, 1);
  tesourariaNaoFiscal(604, 1);

  // Not a single movement reaches the checked register.
  EXPECT_EQ(naErp(QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_CAIXA = ?"), {kPdv})
                .rows.value(0)
                .value(0)
                .toInt(),
            0);
  EXPECT_EQ(resumo(603), QStringList{QStringLiteral("1110/S/15.00/1/0/10")});
  // One warning for all five calls. Its NUM_CUPOM_FISCAL is 0 because it concerns the register and
  // day, not a coupon.
  const QList<QVariantMap> avisos = ocorrencias(QStringLiteral("Aviso: Tesouraria Já Conferida "));
  ASSERT_EQ(avisos.size(), 1) << resumoOcorrencias().toStdString();
  confere(avisos.first(),
          {{QStringLiteral("DES_TEXTO"), QStringLiteral("Somente o Financeiro não será incluído.")},
           {QStringLiteral("NUM_TIPO"), 1},
           {QStringLiteral("COD_LOJA"), kStore},
           {QStringLiteral("NUM_PDV"), kPdv},
           {QStringLiteral("NUM_CUPOM_FISCAL"), 0}});
  // The warning is the only occurrence, so the skipped lines raise no errors of their own.
  EXPECT_EQ(ocorrencias().size(), 1) << resumoOcorrencias().toStdString();
  // Coupons of the checked register still end with LV 1. Coupon 603, whose movement was written,
  // keeps 0.
  EXPECT_EQ(lvDoCupom(601), 1);
  EXPECT_EQ(lvDoCupom(602), 1);
  EXPECT_EQ(lvDoCupom(603), 0);
  EXPECT_EQ(lvDoCupom(604), 1);
}

// Three lines: cash 30, a change line of 4, and tender 7 with 50 received and 6 change.
TEST_F(Treasury, RunningTwiceWritesNothingTwice) {
  cupom(700);
  TenderPdv dinheiro;
  dinheiro.valor = 30.0;
  fiscal(700, dinheiro);
  TenderPdv troco;
  troco.seq = 2;
  troco.troco = 4.0;
  fiscal(700, troco);
  TenderPdv vale;
  vale.seq = 3;
  vale.finalizadora = 7;
  vale.valor = 50.0;
  vale.troco = 6.0;
  fiscal(700, vale);

  // The second pass over the same lines must add no rows; the four movements below are those of
  // the first pass. The tender 7 line writes 1110 for the full 50 plus 95 for the 6, both with
  // sequence 3.
  for (int vez = 0; vez < 2; ++vez) tesourariaVenda(700, {1, 2, 3});
  EXPECT_EQ(resumo(700),
            (QStringList{QStringLiteral("1110/S/30.00/1/0/10"), QStringLiteral("99/N/4.00/1/0/10"),
                         QStringLiteral("1110/S/50.00/3/0/17"), QStringLiteral("95/S/6.00/3/0/17")}));
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// Each refused row is reported with its own step number; the operator and movement type the
// ERP does not know are named for whoever registers them.
TEST_F(Treasury, RefusalsAreRecordedByRow) {
  // Expected occurrence: title, text (the step number, ProcessaTesouraria, the label and the
  // amount), the tail of the recorded SQL, and NUM_TIPO.
  struct Esperado {
    QString titulo;
    QString texto;
    QString sql;
    int tipo;
  };
  struct Caso {
    const char* nome;
    TenderPdv linha;
    bool semTroco99;
    QList<Esperado> esperado;
  };
  // The amount in the text uses a comma decimal, e.g. "50,00".
  const QString cauda = QString::fromLatin1(kEtapa) + QStringLiteral(" - VALOR: ");
  // Builds a sale line; 1432 (14:32) is the default valid time.
  const auto linha = [](int finalizadora, double valor, double troco, QVariant operador, int hora = 1432) {
    TenderPdv t;
    t.finalizadora = finalizadora;
    t.valor = valor;
    t.troco = troco;
    t.operador = std::move(operador);
    t.hora = hora;
    return t;
  };
  // Text amounts are received minus change: 100 − 20 = 80,00, 105 − 5 = 100,00, and 0 − 10 =
  // -10,00. With an unknown operator, a main row gives one occurrence of type 2 and the tender 7
  // pair gives two. The change row gives type 1 with SQL naming the operator. The time 2575
  // (25:75) gives an EConvertError.
  const QList<Caso> casos{
      {"main row, unknown operator",
       linha(1, 50.0, 0.0, 99),
       false,
       {{QStringLiteral("1 - ERRO AO INCLUIR TESOURARIA EDatabaseError"),
         QStringLiteral("2 - ProcessaTesouraria : ") + cauda + QStringLiteral("50,00"), QString(), 2}}},
      {"treasury-only pair, unknown operator",
       linha(7, 100.0, 20.0, 99),
       false,
       {{QStringLiteral("ERRO AO INCLUIR TESOURARIA EDatabaseError"),
         QStringLiteral("ProcessaTesouraria : ") + cauda + QStringLiteral("80,00"), QString(), 2},
        {QStringLiteral("ERRO AO INCLUIR TESOURARIA EDatabaseError"),
         QStringLiteral("3 - ProcessaTesouraria : ") + cauda + QStringLiteral("80,00"), QString(), 2}}},
      {"change, unknown operator",
       linha(3, 105.0, 5.0, 99),
       false,
       {{QStringLiteral("ERRO AO INCLUIR TESOURARIA EDatabaseError"),
         QStringLiteral("7 - ProcessaTesouraria : ") + cauda + QStringLiteral("100,00"),
         QStringLiteral("OPERADOR:  (99) NÃO CADASTRADO NO I-NORTICA"), 1}}},
      {"change, unknown movement type",
       linha(3, 105.0, 5.0, kOperador),
       true,
       {{QStringLiteral("ERRO AO INCLUIR TESOURARIA EDatabaseError"),
         QStringLiteral("8 - ProcessaTesouraria : ") + cauda + QStringLiteral("100,00"),
         QStringLiteral("TIPO DE MOVIMENTO:  (1110) NÃO CADASTRADO NO I-NORTICA"), 1}}},
      {"main row, time that does not exist",
       linha(1, 50.0, 0.0, kOperador, 2575),
       false,
       {{QStringLiteral("ERRO AO INCLUIR TESOURARIA EConvertError"),
         QStringLiteral("6 - ProcessaTesouraria : ") + cauda + QStringLiteral("50,00"), QString(), 2}}},
      {"change, time that does not exist",
       linha(1, 0.0, 10.0, kOperador, 2575),
       false,
       {{QStringLiteral("ERRO AO INCLUIR TESOURARIA EConvertError"),
         QStringLiteral(" 13 - ProcessaTesouraria : ") + cauda + QStringLiteral("-10,00"), QString(), 2}}},
  };
  int numero = 800;
  for (const Caso& c : casos) {
    ++numero;
    // Occurrences are cleared per case, so `registradas` holds only this case's rows.
    naErp(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"));
    // Type 99 is removed only for this case, making its change row refused. It is put back right
    // after the call because the cases share one ERP database.
    if (c.semTroco99) naErp(QStringLiteral("DELETE FROM TAB_TIPO_MOV WHERE COD_TIPO = 99"));
    cupom(numero);
    fiscal(numero, c.linha);
    tesourariaVenda(numero, 1);
    if (c.semTroco99) {
      naErp(QStringLiteral(
          "INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, STATUS_TIPO) VALUES (99, 'TROCO', 'N')"));
    }
    // A refused row leaves no movement for the coupon.
    EXPECT_TRUE(movimentos(numero).isEmpty()) << c.nome;
    const QList<QVariantMap> registradas = ocorrencias();
    // Occurrences are compared by position, so their recording order must match `esperado`.
    ASSERT_EQ(registradas.size(), c.esperado.size()) << c.nome << "\n" << resumoOcorrencias().toStdString();
    for (int i = 0; i < registradas.size(); ++i) {
      const Esperado& e = c.esperado.at(i);
      confere(registradas.at(i),
              {{QStringLiteral("DES_TITULO"), e.titulo},
               {QStringLiteral("DES_TEXTO"), e.texto},
               {QStringLiteral("NUM_TIPO"), e.tipo},
               {QStringLiteral("COD_LOJA"), kStore},
               {QStringLiteral("NUM_PDV"), kPdv},
               {QStringLiteral("NUM_CUPOM_FISCAL"), numero},
               {QStringLiteral("DTA_CUPOM"), dia()}},
              QString::fromLatin1(c.nome));
      // The recorder puts the last debug step in front of the statement text.
      const QString sql = registradas.at(i).value(QStringLiteral("DES_SQL")).toString();
      // Checked with endsWith because of the prefixed debug step. For an empty expected SQL, only
      // the trailing "- " is required.
      EXPECT_TRUE(sql.endsWith(QStringLiteral("- ") + e.sql)) << c.nome << ": " << sql.toStdString();
      // The exception text of each refusal is always recorded.
      EXPECT_FALSE(registradas.at(i).value(QStringLiteral("DES_EXCECAO")).toString().isEmpty()) << c.nome;
    }
  }
}

// An Oracle POS records the documents of a day opening on its 155 line; a 156 line stands
// for an opening without document (154) or with one (155).
TEST_F(Treasury, OpeningDocumentsOfAnOraclePos) {
  // Types 154, 155 and 156 are registered, each with the same number as its POS function.
  for (int tipo : {154, 155, 156}) {
    naErp(
        QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, COD_TIPO_PDV, STATUS_TIPO) VALUES (?, "
                       "'ABERTURA', ?, 'S')"),
        {tipo, tipo});
  }
  // `lv` is the coupon's LV expected after the call.
  struct Caso {
    const char* nome;
    int documentos;  // M04AJ of the coupon's 155 line; -1: no such line
    int funcao;      // the line posted
    QStringList esperado;
    int lv;
  };
  // With a preceding 155 line of M04AJ 1, a 156 line becomes type 155; with no 155 line, it
  // becomes 154; with M04AJ 2, it stays 156. A 155 line with M04AJ 0 writes nothing and leaves the
  // coupon at LV 1.
  const QList<Caso> casos{
      {"156 with one document", 1, 156, {QStringLiteral("155/S/10.00/2/0/10")}, 0},
      {"156 without document", -1, 156, {QStringLiteral("154/S/10.00/2/0/10")}, 0},
      {"156 with two documents", 2, 156, {QStringLiteral("156/S/10.00/2/0/10")}, 0},
      {"155 without its document", 0, 155, {}, 1},
  };
  int numero = 950;
  for (const Caso& c : casos) {
    ++numero;
    cupom(numero);
    if (c.documentos >= 0) {
      TenderPdv abertura;
      abertura.funcao = 155;
      abertura.valor = 0.0;
      abertura.extra = {{QStringLiteral("M04AJ"), c.documentos}};
      naoFiscal(numero, abertura);
    }
    TenderPdv linha;
    linha.seq = 2;
    linha.funcao = c.funcao;
    linha.valor = 10.0;
    // Only the case that posts a 155 line carries M04AJ on the posted line itself.
    if (c.funcao == 155) linha.extra = {{QStringLiteral("M04AJ"), c.documentos}};
    naoFiscal(numero, linha);

    // The steps of tesourariaNaoFiscal are done by hand so that the POS kind can be switched
    // around this single call.
    abreCupom(numero);
    ASSERT_TRUE(vaiParaLinha(consultas().CliSelFinc2(), 2));
    abreEntidade(1);
    fin.treasurySource = 0;
    // The statements are already prepared for this database; only the treasury's own choices
    // follow the POS kind.
    service->pos.posDbKind = sql::DbKind::Oracle;
    posting::ProcessaTesouraria(ctx(), fin);
    // Restored at once, so later cases and the fixture go on with Firebird.
    service->pos.posDbKind = sql::DbKind::Firebird;
    EXPECT_EQ(resumo(numero), c.esperado) << c.nome;
    EXPECT_EQ(lvDoCupom(numero), c.lv) << c.nome;
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// While the last entity loaded at start-up is a card entity, the treasury moves a tender's
// money under the synthetic entity of its key.
TEST_F(Treasury, PassEntityKindOneMovesUnderTheSyntheticEntity) {
  // Entities 18 and 19 share key "09"; only 19 is given the "S" flag.
  entidade(18, QStringLiteral("DINHEIRO LOJA"), 0, QStringLiteral("09"));
  entidade(19, QStringLiteral("DINHEIRO SINTETICO"), 0, QStringLiteral("09"), QStringLiteral("S"));
  cupom(900);
  TenderPdv t;
  t.finalizadora = 9;
  t.valor = 10.0;
  fiscal(900, t);

  // After this load the last entity is 19, of kind 0, so the movement goes under 18.
  service->erp.CarregaCaches();  // last entity: 19, kind 0
  tesourariaVenda(900, 1);
  EXPECT_EQ(resumo(900), QStringList{QStringLiteral("1110/S/10.00/1/0/18")});

  // The earlier movement is cleared because, as RunningTwiceWritesNothingTwice shows, a rerun of
  // the same line writes nothing.
  naErp(QStringLiteral("DELETE FROM TAB_CAIXA_MOV_TEMP"));
  entidade(99, QStringLiteral("ULTIMA"), 1, QStringLiteral("99"));
  // Now the last entity loaded is 99, of kind 1, and the same line moves under 19.
  service->erp.CarregaCaches();  // last entity: 99, kind 1
  tesourariaVenda(900, 1);
  EXPECT_EQ(resumo(900), QStringList{QStringLiteral("1110/S/10.00/1/0/19")});
}

}  // namespace
}  // namespace pulso::test
