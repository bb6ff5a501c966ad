// How each coupon was paid (TAB_CUPOM_FINALIZADORA): one record per POS tender line, the change
// folded into the lines as the POS queries fold it.
#include "posting/finance/coupon_tender_records.h"

#include <gtest/gtest.h>

#include "db/tender_fixture.h"

namespace pulso::test {
namespace {

// Fixture that posts one coupon's tender lines and reads back what landed in
// TAB_CUPOM_FINALIZADORA; cupom, item, fiscal, naoFiscal, abreCupom, confere, mapas, naErp and
// ocorrencias come from TenderFixture and are used as given.
class CouponTenderRecords : public TenderFixture {
 protected:
  // Opens the coupon in the POS query set, then runs the fiscal step and then the non-fiscal step
  // against the same `fin` state, so a test sees what one whole posting of the coupon writes.
  void registros(int numero) {
    abreCupom(numero);
    posting::ProcessaCupomFinalizadora(ctx(), fin);
    posting::ProcessaCupomFinalizadoraNF(ctx(), fin);
  }

  // Reads the coupon's records ordered by sequence and then tender, so tests can address them by
  // position: index 0 is the lowest NUM_SEQ_FIN.
  QList<QVariantMap> linhas(int numero) {
    return mapas(
        naErp(QStringLiteral("SELECT * FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = ? AND NUM_PDV = ? AND "
                             "NUM_CUPOM_FISCAL = ? ORDER BY NUM_SEQ_FIN, COD_FINALIZADORA"),
              {kStore, kPdv, numero}));
  }
  // Counts every record in the table rather than one coupon's, so a record written twice by a
  // repeated posting shows up in the number.
  int total() {
    return naErp(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA"))
        .rows.value(0)
        .value(0)
        .toInt();
  }
};

// Cash 50 and card 40 for a sale of 80: the change of 10 is paid by a line of its own, and the
// largest line carries it.
TEST_F(CouponTenderRecords, ChangePaidInAnotherTenderIsFoldedIntoTheLargestLine) {
  // Each case changes only the tender that pays the change, and what the cash record is then
  // expected to hold in VAL_TROCO and VAL_LIQUIDO.
  struct Caso {
    const char* nome;
    int finalizadoraTroco;
    double trocoDinheiro;
    double liquidoDinheiro;
  };
  // Change given in a treasury-only tender (a change voucher) is the treasury's business: the
  // cash record keeps what it received.
  const QList<Caso> casos{{"change in cash", 1, 10.0, 40.0}, {"change in a voucher", 7, 0.0, 50.0}};
  // Starts below the first coupon so the pre-increment gives 101, 102: each case posts its own
  // coupon and the per-coupon read sees only that case.
  int numero = 100;
  for (const Caso& c : casos) {
    ++numero;
    cupom(numero);
    // A single item of 80 sold by vendedor 12; the COD_VENDEDOR expected on both records comes
    // from this item, not from the tender lines.
    item(numero, ItemPdv{.seq = 1, .valor = 80.0, .vendedor = 12});
    // A buyer row on the POS side whose document is expected back in NUM_CPF_NFX, while
    // NUM_CPF_CNPJ stays "0" because no tender line types a customer.
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M01 (M00ZA, M00AC, M00AD, M00AF, M01BV) VALUES (?, ?, ?, ?, '52998224725')"),
          {kStore, kPdv, numero, dataProc()});
    // Cash line of 50 typed at 930, bank 33, with M02AR set to 32; these come back as HORA_MOV
    // 9:30, COD_BANCO 33 and COD_SUPERVISOR 32.
    TenderPdv dinheiro;
    dinheiro.seq = 1;
    dinheiro.valor = 50.0;
    dinheiro.hora = 930;
    dinheiro.banco = 33;
    dinheiro.extra = {{QStringLiteral("M02AR"), 32}};
    fiscal(numero, dinheiro);
    // Card line of 40 whose NSU and BIN are expected in NUM_NSU_SITEF and NUM_BIN_TEF of the
    // second record.
    TenderPdv cartao;
    cartao.seq = 2;
    cartao.finalizadora = 3;
    cartao.valor = 40.0;
    cartao.nsu = QStringLiteral("778899");
    cartao.bin = 412345;
    fiscal(numero, cartao);
    // The change line carries only troco = 10 and no amount; it yields no record of its own, which
    // is why two records and not three are expected.
    TenderPdv troco;
    troco.seq = 3;
    troco.finalizadora = c.finalizadoraTroco;
    troco.troco = 10.0;
    fiscal(numero, troco);

    // Received 50 + 40 = 90 against a sale of 80 leaves 10 of change. With tender 1 the cash
    // record, the larger line, takes VAL_TROCO 10 and VAL_LIQUIDO 50 - 10 = 40; with tender 7 it
    // keeps 0 and 50. The card record stays 40 and 40 in both cases.
    registros(numero);

    const QList<QVariantMap> r = linhas(numero);
    // A wrong record count stops this case and prints the recorded failures, since the column
    // checks below would only index past the list.
    ASSERT_EQ(r.size(), 2) << c.nome << "\n" << resumoOcorrencias().toStdString();
    // Full column check of the cash record: NUM_DOCTO is the coupon number as text, and a
    // non-cheque line keeps COD_BARRA empty and DTA_VENCIMENTO_CHEQUE null.
    confere(r.at(0),
            {{QStringLiteral("COD_LOJA"), kStore},
             {QStringLiteral("DTA_VENDA"), dia()},
             {QStringLiteral("NUM_CUPOM_FISCAL"), numero},
             {QStringLiteral("NUM_PDV"), kPdv},
             {QStringLiteral("COD_OPERADOR"), kOperador},
             {QStringLiteral("COD_CLIENTE"), 0},
             {QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("0")},
             {QStringLiteral("VAL_RECEBIDO"), 50.0},
             {QStringLiteral("VAL_TROCO"), c.trocoDinheiro},
             {QStringLiteral("COD_TIPO"), 1110},
             {QStringLiteral("HORA_MOV"), QTime(9, 30)},
             {QStringLiteral("NUM_SEQ_FIN"), 1},
             {QStringLiteral("COD_FINALIZADORA"), 1},
             {QStringLiteral("VAL_LIQUIDO"), c.liquidoDinheiro},
             {QStringLiteral("NUM_DOCTO"), QString::number(numero)},
             {QStringLiteral("COD_BANCO"), 33},
             {QStringLiteral("COD_BARRA"), QString()},
             {QStringLiteral("NUM_PARCELA"), 1},
             {QStringLiteral("QTD_PARCELA"), 1},
             {QStringLiteral("COD_SUPERVISOR"), 32},
             {QStringLiteral("NUM_NSU_SITEF"), QString()},
             {QStringLiteral("NUM_BIN_TEF"), 0},
             {QStringLiteral("DTA_VENCIMENTO_CHEQUE"), QVariant()},
             {QStringLiteral("COD_VENDEDOR"), 12},
             {QStringLiteral("NUM_CPF_NFX"), QStringLiteral("52998224725")}},
            QString::fromLatin1(c.nome));
    // Only the columns in which the card record differs from the cash record, plus the vendor, are
    // checked here.
    confere(r.at(1),
            {{QStringLiteral("VAL_RECEBIDO"), 40.0},
             {QStringLiteral("VAL_TROCO"), 0.0},
             {QStringLiteral("VAL_LIQUIDO"), 40.0},
             {QStringLiteral("COD_FINALIZADORA"), 3},
             {QStringLiteral("NUM_SEQ_FIN"), 2},
             {QStringLiteral("NUM_NSU_SITEF"), QStringLiteral("778899")},
             {QStringLiteral("NUM_BIN_TEF"), 412345},
             {QStringLiteral("COD_VENDEDOR"), 12}},
            QString::fromLatin1(c.nome));
  }
  // Checked once after both cases, so a failure recorded by either case fails the test.
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// A cheque's document and bank come from its CMC-7 line, its TEF check or the typed bank; any
// other tender has the coupon number and the line's bank.
TEST_F(CouponTenderRecords, DocumentAndBankByTender) {
  // Each case sets the cheque-related columns of one tender line and the NUM_DOCTO and COD_BANCO
  // it must produce.
  struct Caso {
    const char* nome;
    int finalizadora;
    QVariant cmc7;
    QVariant bancoTef;
    QVariant chequeTef;
    int banco;
    QVariant cheque;
    QString documento;  // "#" stands for the coupon number
    int codBanco;
  };
  // Cheque cases in order of precedence: the CMC-7 line wins over typed bank 5; without it the TEF
  // bank and cheque win over the typed cheque; then the typed bank and cheque number; bank 0 stays
  // 0. The cash case carries a CMC-7 line too but still gets the coupon number and its own bank 8.
  const QList<Caso> casos{
      {"cheque with CMC-7", 4, QStringLiteral("<23700010<0180012345>675000123456:"), QVariant(), QVariant(),
       5, QVariant(), QStringLiteral("001234"), 237},
      {"cheque checked through TEF", 4, QVariant(), QStringLiteral("341-7"), QStringLiteral("000777"), 5, 555,
       QStringLiteral("000777"), 341},
      {"cheque with typed bank", 4, QVariant(), QVariant(), QVariant(), 104, 4455, QStringLiteral("4455"),
       104},
      {"cheque with no bank at all", 4, QVariant(), QVariant(), QVariant(), 0, 4456, QStringLiteral("4456"),
       0},
      {"cash", 1, QStringLiteral("<23700010<0180012345>675000123456:"), QVariant(), QVariant(), 8, 123,
       QStringLiteral("#"), 8},
  };
  // Coupons 201 to 205, one per case, so each per-coupon read returns a single record.
  int numero = 200;
  for (const Caso& c : casos) {
    ++numero;
    cupom(numero);
    TenderPdv t;
    t.finalizadora = c.finalizadora;
    t.valor = 30.0;
    t.cmc7 = c.cmc7;
    t.bancoTef = c.bancoTef;
    t.chequeTef = c.chequeTef;
    t.banco = c.banco;
    t.cheque = c.cheque;
    fiscal(numero, t);
    registros(numero);
    const QList<QVariantMap> r = linhas(numero);
    ASSERT_EQ(r.size(), 1) << c.nome << "\n" << resumoOcorrencias().toStdString();
    // Resolves the "#" marker to this case's coupon number, e.g. "205" for the cash case.
    const QString documento = c.documento == QLatin1String("#") ? QString::number(numero) : c.documento;
    confere(r.first(),
            {{QStringLiteral("NUM_DOCTO"), documento},
             {QStringLiteral("COD_BANCO"), c.codBanco},
             {QStringLiteral("COD_BARRA"), c.cmc7.toString()}},
            QString::fromLatin1(c.nome));
    // After posting, fin holds the line's tender key as two zero-padded digits: tender 4 gives
    // "04", tender 1 gives "01".
    EXPECT_EQ(fin.tenderKey, QStringLiteral("%1").arg(c.finalizadora, 2, 10, QLatin1Char('0'))) << c.nome;
    // The cheque tender is expected to leave kind 2 and cash kind 0.
    EXPECT_EQ(fin.tenderKind, c.finalizadora == 4 ? 2 : 0) << c.nome;
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(CouponTenderRecords, CustomerTypedForAFiscalLine) {
  // Text the register typed as the customer on a fiscal line, with the customer code and document
  // it must become.
  struct Caso {
    QVariant texto;
    qint64 codCliente;
    QString documento;
  };
  // Expected outcomes: "12345" becomes customer code 12345 with document "0"; "123456" becomes
  // neither; an 11-digit text stays the document as typed; a 12-digit text is left-padded to 14;
  // "0" and a null value give 0 and "0".
  const QList<Caso> casos{
      {QStringLiteral("12345"), 12345, QStringLiteral("0")},
      {QStringLiteral("123456"), 0, QStringLiteral("0")},
      {QStringLiteral("52998224725"), 0, QStringLiteral("52998224725")},
      {QStringLiteral("123456789012"), 0, QStringLiteral("00123456789012")},
      {QStringLiteral("0"), 0, QStringLiteral("0")},
      {QVariant(), 0, QStringLiteral("0")},
  };
  int numero = 300;
  for (const Caso& c : casos) {
    ++numero;
    cupom(numero);
    TenderPdv t;
    t.valor = 10.0;
    t.cliente = c.texto;
    // The line keeps the default tender and sequence of TenderPdv; only the amount and the
    // customer text change.
    fiscal(numero, t);
    registros(numero);
    const QList<QVariantMap> r = linhas(numero);
    ASSERT_EQ(r.size(), 1) << c.texto.toString().toStdString() << "\n" << resumoOcorrencias().toStdString();
    confere(r.first(),
            {{QStringLiteral("COD_CLIENTE"), c.codCliente}, {QStringLiteral("NUM_CPF_CNPJ"), c.documento}},
            c.texto.toString());
  }
  // None of these customer texts may record a failure; contrast with "ABC" in the next test.
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// A customer code that is no number fails the coupon's first line: nothing of the coupon is
// written, and the failure is recorded once.
TEST_F(CouponTenderRecords, FailingFiscalLineEndsTheCoupon) {
  // Both lines of coupon 400 carry the same non-numeric customer text, so the second line would
  // fail too if it were ever reached.
  cupom(400);
  for (int seq : {1, 2}) {
    TenderPdv t;
    t.seq = seq;
    t.valor = 10.0 * seq;
    t.cliente = QStringLiteral("ABC");
    fiscal(400, t);
  }
  registros(400);
  // Not even the first line's record is left: the failing coupon writes nothing at all.
  EXPECT_TRUE(linhas(400).isEmpty());
  const QList<QVariantMap> o = ocorrencias();
  // One occurrence only, proving the second line was not attempted after the first one failed.
  ASSERT_EQ(o.size(), 1) << resumoOcorrencias().toStdString();
  // The title joins the table name with the exception class; NUM_TIPO 2 is the value the other
  // failure records of these tests carry as well.
  confere(o.first(), {{QStringLiteral("DES_TITULO"),
                       QStringLiteral("ERRO AO INCLUIR TAB_CUPOM_FINALIZADORA EConvertError")},
                      {QStringLiteral("DES_TEXTO"), QStringLiteral("PROCESSANDO CUPOM FINALIZADORA!")},
                      {QStringLiteral("NUM_TIPO"), 2},
                      {QStringLiteral("COD_LOJA"), kStore},
                      {QStringLiteral("NUM_PDV"), kPdv},
                      {QStringLiteral("NUM_CUPOM_FISCAL"), 400},
                      {QStringLiteral("DTA_CUPOM"), dia()}});
}

TEST_F(CouponTenderRecords, OnlyFiscalSalesAreWritten) {
  cupom(500);
  TenderPdv venda;
  // Function 1112 on a fiscal line is written with COD_TIPO 1110, while the line with function 501
  // is expected to write nothing.
  venda.funcao = 1112;
  venda.valor = 10.0;
  fiscal(500, venda);
  TenderPdv recebimento;
  recebimento.seq = 2;
  recebimento.funcao = 501;  // bound to movement type 501
  recebimento.valor = 20.0;
  fiscal(500, recebimento);
  registros(500);
  const QList<QVariantMap> r = linhas(500);
  // Only the sale line with sequence 1 is written; the receipt-bound line leaves no record.
  ASSERT_EQ(r.size(), 1) << resumoOcorrencias().toStdString();
  confere(r.first(), {{QStringLiteral("NUM_SEQ_FIN"), 1}, {QStringLiteral("COD_TIPO"), 1110}});
}

TEST_F(CouponTenderRecords, NonFiscalLines) {
  // Deletes movement type 503 so that the case using function 503 finds no movement type and gets
  // COD_TIPO 0.
  naErp(QStringLiteral("DELETE FROM TAB_TIPO_MOV WHERE COD_TIPO = 503"));
  struct Caso {
    const char* nome;
    TenderPdv linha;
    // Each case posts one non-fiscal line and names the columns its record must hold, or none when
    // no record may be written.
    QVariantMap esperado;  // empty: no record
  };
  // Builds a non-fiscal line from function, amount, change, customer and the coupon it reverses;
  // unset arguments stay zero or null.
  const auto linha = [](int funcao, double valor, double troco = 0.0, QVariant cliente = QVariant(),
                        QVariant estorno = QVariant()) {
    TenderPdv t;
    t.funcao = funcao;
    t.valor = valor;
    t.troco = troco;
    t.cliente = std::move(cliente);
    t.estorno = std::move(estorno);
    return t;
  };
  // Function 148 with change 20 writes nothing, but without change it is written under the
  // reversed coupon 77; 503, 501, 502 and 1506 write one record each; 160 writes none.
  const QList<Caso> casos{
      {"exchange given back", linha(148, 10.0, 20.0, QVariant(), 77), {}},
      {"exchange",
       linha(148, 10.0, 0.0, QVariant(), 77),
       {{QStringLiteral("NUM_CUPOM_FISCAL"), 77}, {QStringLiteral("COD_TIPO"), 1110}}},
      {"receipt without movement type", linha(503, 25.0), {{QStringLiteral("COD_TIPO"), 0}}},
      {"receipt",
       linha(501, 25.0, 0.0, QStringLiteral("123456")),
       {{QStringLiteral("COD_TIPO"), 501},
        {QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("00000123456")},
        {QStringLiteral("COD_CLIENTE"), 0},
        {QStringLiteral("COD_VENDEDOR"), 0},
        {QStringLiteral("NUM_CPF_NFX"), QStringLiteral("0")},
        {QStringLiteral("VAL_RECEBIDO"), 25.0},
        {QStringLiteral("VAL_LIQUIDO"), 25.0}}},
      {"receipt without customer",
       linha(502, 25.0, 0.0, QString()),
       {{QStringLiteral("NUM_CPF_CNPJ"), QString()}}},
      {"sale's non-fiscal line", linha(1506, 15.0), {{QStringLiteral("COD_TIPO"), 1110}}},
      {"other operation", linha(160, 15.0), {}},
  };
  int numero = 600;
  for (const Caso& c : casos) {
    ++numero;
    cupom(numero);
    naoFiscal(numero, c.linha);
    registros(numero);
    // Reads the whole table rather than this coupon's records, because the exchange case is
    // written under coupon 77 and not under its own number.
    const QList<QVariantMap> r = mapas(naErp(QStringLiteral("SELECT * FROM TAB_CUPOM_FINALIZADORA")));
    if (c.esperado.isEmpty()) {
      EXPECT_TRUE(r.isEmpty()) << c.nome;
    } else {
      ASSERT_EQ(r.size(), 1) << c.nome << "\n" << resumoOcorrencias().toStdString();
      confere(r.first(), c.esperado, QString::fromLatin1(c.nome));
    }
    // Empties the table after every case so the unfiltered read above sees only the next case's
    // record.
    naErp(QStringLiteral("DELETE FROM TAB_CUPOM_FINALIZADORA"));
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// The net amount is rounded to cents half to even; card BINs below 1 and empty good-for dates
// are not kept.
TEST_F(CouponTenderRecords, RoundingBinAndGoodForDate) {
  // Each case sets the net amount, the BIN and the good-for date of one line and what the record
  // must keep of them.
  struct Caso {
    double liquido;
    QVariant bin;
    QVariant vencimento;
    double esperadoLiquido;
    int esperadoBin;
  };
  // Half to even at the third decimal: 2.125 keeps the even cent, giving 2.12, and 2.375 goes up
  // to 2.38. BINs 0 and -5 are both stored as 0, and 123456 is kept.
  const QList<Caso> casos{
      {2.125, 0, QVariant(), 2.12, 0},
      {2.375, -5, QDateTime(QDate(2024, 4, 10), QTime(0, 0)), 2.38, 0},
      {2.0, 123456, QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 2.0, 123456},
  };
  int numero = 700;
  for (const Caso& c : casos) {
    ++numero;
    cupom(numero);
    TenderPdv t;
    t.valor = 5.0;
    t.bin = c.bin;
    t.dataDep = c.vencimento;
    fiscal(numero, t);
    // Opens the coupon by hand instead of through registros so the amount can be overwritten in
    // the open record set before posting; only the fiscal step runs.
    abreCupom(numero);
    // Three-decimal amounts do not fit the POS columns here; the record set takes them.
    consultas().CliCupomFinalizadoras().setValue(QStringLiteral("VAL_RECEB_FIN"), c.liquido);
    posting::ProcessaCupomFinalizadora(ctx(), fin);
    const QList<QVariantMap> r = linhas(numero);
    ASSERT_EQ(r.size(), 1) << resumoOcorrencias().toStdString();
    // A null good-for date turns into an invalid QDate, so the expected column is null; the year
    // check makes the third case's date null as well.
    const QDate data = c.vencimento.toDate();
    confere(r.first(),
            {{QStringLiteral("VAL_LIQUIDO"), c.esperadoLiquido},
             {QStringLiteral("NUM_BIN_TEF"), c.esperadoBin},
             {QStringLiteral("DTA_VENCIMENTO_CHEQUE"),
              data.isValid() && data.year() > 1899 ? QVariant(data) : QVariant()}},
            QString::number(c.liquido));
  }
}

TEST_F(CouponTenderRecords, CouponPostedTwiceWritesNothingTwice) {
  // Two fiscal lines, cash then card, and one non-fiscal receipt line: three records in all after
  // one posting.
  cupom(800);
  for (int seq : {1, 2}) {
    TenderPdv t;
    t.seq = seq;
    t.finalizadora = seq == 1 ? 1 : 3;
    t.valor = 10.0 * seq;
    fiscal(800, t);
  }
  TenderPdv nf;
  nf.seq = 3;
  nf.funcao = 501;
  nf.valor = 12.0;
  naoFiscal(800, nf);

  registros(800);
  ASSERT_EQ(total(), 3) << resumoOcorrencias().toStdString();
  // The second posting must leave the count at 3: no record of the coupon is written twice.
  registros(800);
  EXPECT_EQ(total(), 3);
  // What stopped the second time is the table's key.
  abreCupom(800);
  posting::ProcessaCupomFinalizadora(ctx(), fin);
  // The refusal appears only as the last debug message, naming the table's primary key.
  EXPECT_TRUE(
      service->debug.ultModoDepuracao().startsWith(QStringLiteral("20 - Cupom Finalizadora, ERRO :")));
  EXPECT_TRUE(service->debug.ultModoDepuracao().contains(QLatin1String("PK_TAB_CUPOM_FINALIZADORA")))
      << service->debug.ultModoDepuracao().toStdString();
  // The duplicate insert is not recorded as an occurrence.
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// A run cut off after the first line of each kind wrote those records only; posting the coupon
// again passes the records that exist and writes the missing ones.
TEST_F(CouponTenderRecords, ARunCutAfterTheFirstLineIsCompletedByTheNextPosting) {
  cupom(810);
  // Three fiscal lines with tenders 1, 3 and 1, followed by two non-fiscal receipt lines, give
  // five records.
  for (int seq : {1, 2, 3}) {
    TenderPdv t;
    t.seq = seq;
    t.finalizadora = seq == 2 ? 3 : 1;
    t.valor = 10.0 * seq;
    fiscal(810, t);
  }
  for (int seq : {4, 5}) {
    TenderPdv nf;
    nf.seq = seq;
    nf.funcao = 501;
    nf.valor = 5.0 * seq;
    naoFiscal(810, nf);
  }
  registros(810);
  const QList<QVariantMap> inteiro = linhas(810);
  ASSERT_EQ(inteiro.size(), 5) << resumoOcorrencias().toStdString();

  // Keeps sequence 1, the first fiscal line, and sequence 4, the first non-fiscal line, as a run
  // cut after each step's first line would leave them.
  naErp(QStringLiteral("DELETE FROM TAB_CUPOM_FINALIZADORA WHERE NUM_SEQ_FIN IN (2, 3, 5)"));
  // The second posting must pass over sequences 1 and 4, which already exist, and write 2, 3 and
  // 5.
  registros(810);
  const QList<QVariantMap> retomado = linhas(810);
  ASSERT_EQ(retomado.size(), inteiro.size());
  // Both lists are ordered by sequence, so records match by position and every compared column
  // must equal the uninterrupted posting's.
  for (qsizetype i = 0; i < inteiro.size(); ++i) {
    for (const char* coluna :
         {"NUM_SEQ_FIN", "COD_FINALIZADORA", "VAL_RECEBIDO", "VAL_LIQUIDO", "COD_TIPO"}) {
      EXPECT_EQ(retomado[i].value(QLatin1String(coluna)), inteiro[i].value(QLatin1String(coluna)))
          << coluna << " of record " << i;
    }
  }
  // Passing over existing records must not record any failure.
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

}  // namespace
}  // namespace pulso::test
