// The daily summary maps against real ERP and POS databases: a reduction Z with its rate slots
// becomes its TAB_MR row field by field (rounding or truncating as its register does), a
// SAT/NFC-e register's map comes from its documents once the day's last coupon is read, a
// closing read again writes nothing twice, and failures leave the closing for a later pass
// without holding back the others.
#include "posting/summary/summary_map.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "db/sales_fixture.h"
#include "road/integration_pass.h"

namespace pulso {
namespace {

// What a register's closing (ZAN_M05 / ZAN_M051) says.
struct ReducaoZ {
  int cupomInicial = 101;
  int cupomFinal = 180;
  int reducao = 55;
  double gtInicial = 1000.00;
  double gtFinal = 1500.55;
  double cancelamentos = 10.00;
  double descontos = 5.50;
  double substituicao = 20.00;
  double isento = 30.00;
  double naoTributado = 40.00;
  int cro = 3;
};

struct Slot {
  double aliquota;
  double base;
};

class SummaryMapTest : public test::SalesFixture {
 protected:
  static constexpr int kPdvTrunca = 3;
  static constexpr int kPdvNfce = 4;

  void SetUp() override {
    SalesFixture::SetUp();
    if (HasFatalFailure()) return;
    naErp(QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, TIPO_PDV, TIPO_DECIMAL) "
                         "VALUES (?, ?, 'CAIXA', 0, 1)"),
          {kStore, kPdvTrunca});
    // The map columns of the ICMS rates, and the rate-0 codes an empty slot finds.
    aliquotaErp(1, 18.0, 1);
    aliquotaErp(2, 7.0, 2);
    aliquotaErp(3, 12.0, 3);
    aliquotaErp(4, 17.5, 4);
    aliquotaErp(5, 4.5, 5);
    aliquotaErp(6, 0.0, 7, 1);
  }

  void aliquotaErp(int codigo, double icms, const QVariant& coluna, int tipo = 0,
                   const QString& codigoPdv = QString(), double reducao = 0.0) {
    naErp(QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, DES_TRIBUTACAO, COD_TRIB_ZANTHUS, "
                         "TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR, VAL_REDUCAO_BASE_CALCULO) "
                         "VALUES (?, 'TRIB', ?, ?, ?, ?, ?)"),
          {codigo, codigoPdv.isEmpty() ? QVariant() : QVariant(codigoPdv), tipo, icms, coluna, reducao});
  }

  static QDateTime momento(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

  void fechamento(int pdv, const QDate& d, const ReducaoZ& z = {},
                  const QString& tabela = QStringLiteral("ZAN_M05")) {
    noPos(QStringLiteral(
              "INSERT INTO %1 (M00ZA, M00AC, M00AD, M00AF, M05AJ, M05AK, M05AM, M05AN, M05AO, M05AP, "
              "M05AS, M05AT, M05AU, M05BE, LV) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")
              .arg(tabela),
          {kStore, pdv, z.cupomFinal, momento(d), z.cupomInicial, z.reducao, z.gtInicial, z.gtFinal,
           z.cancelamentos, z.descontos, z.substituicao, z.isento, z.naoTributado, z.cro});
  }

  // The rate slots of a closing, slot 0 first; the rest stay empty.
  void slots(int pdv, const QDate& d, const QList<Slot>& s,
             const QString& tabela = QStringLiteral("ZAN_M06")) {
    static const char* const colunas[] = {"M06AJ", "M06AK", "M06AL", "M06AM", "M06AN", "M06AO", "M06AP",
                                          "M06AQ", "M06AR", "M06AS", "M06AT", "M06AU", "M06AV", "M06AW",
                                          "M06AX", "M06AY", "M06AZ", "M06BA", "M06BB", "M06BC"};
    QStringList nomes{QStringLiteral("M00ZA"), QStringLiteral("M00AC"), QStringLiteral("M00AF")};
    QVariantList valores{kStore, pdv, momento(d)};
    for (qsizetype k = 0; k < s.size(); ++k) {
      nomes << QString::fromLatin1(colunas[2 * k]) << QString::fromLatin1(colunas[2 * k + 1]);
      valores << s[k].aliquota << s[k].base;
    }
    QStringList marcas;
    for (qsizetype i = 0; i < nomes.size(); ++i) marcas << QStringLiteral("?");
    noPos(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, nomes.join(u','), marcas.join(u',')),
          valores);
  }

  void executa() {
    consultas().SetSQL();
    service->saleRoad.pass.mapaResumo.ExecutaFrtRtgMR();
  }

  QList<QVariantMap> mapa(int pdv, const QDate& d) {
    return mapas(naErp(
        QStringLiteral("SELECT * FROM TAB_MR WHERE COD_LOJA = ? AND NUM_PDV = ? AND DTA_LANCAMENTO = ?"),
        {kStore, pdv, d}));
  }
  int quantosMapas() {
    return naErp(QStringLiteral("SELECT COUNT(*) FROM TAB_MR")).rows.value(0).value(0).toInt();
  }

  int lv(int pdv, const QDate& d, const QString& tabela = QStringLiteral("ZAN_M05")) {
    return noPos(QStringLiteral("SELECT LV FROM %1 WHERE M00ZA = ? AND M00AC = ? AND M00AF = ?").arg(tabela),
                 {kStore, pdv, momento(d)})
        .rows.value(0)
        .value(0, -1)
        .toInt();
  }
};

TEST_F(SummaryMapTest, AReductionZBecomesItsMapRowFieldByField) {
  fechamento(kPdv, dia());
  // An 18% slot, a 7% slot, a 12% slot, an empty slot (rate 0, whose code has column 7).
  slots(kPdv, dia(), {{18.0, 100.00}, {7.0, 50.00}, {12.0, 10.55}, {0.0, 0.0}});

  executa();

  const QList<QVariantMap> linhas = mapa(kPdv, dia());
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  test::confereLinha(linhas[0], {{QStringLiteral("NUM_CRO"), 3},
                                 {QStringLiteral("NUM_REDUCAO_Z"), 55},
                                 {QStringLiteral("COD_MR"), 0},
                                 {QStringLiteral("NUM_CUP_INICIAL"), 101},
                                 {QStringLiteral("NUM_CUP_FINAL"), 180},
                                 {QStringLiteral("VAL_GT_INICIAL"), 1000.00},
                                 {QStringLiteral("VAL_GT_FINAL"), 1500.55},
                                 {QStringLiteral("VAL_VENDA_BRUTA"), 500.55},
                                 {QStringLiteral("VAL_CANCELAMTO"), 10.00},
                                 {QStringLiteral("VAL_DESCONTOS"), 5.50},
                                 {QStringLiteral("VAL_SUBSTITUICAO"), 20.00},
                                 {QStringLiteral("VAL_ISENTO"), 30.00},
                                 {QStringLiteral("VAL_NAO_TRIBUT"), 40.00},
                                 {QStringLiteral("VAL_BC_ICMS_0"), 0.0},
                                 {QStringLiteral("VAL_BC_ICMS_1"), 100.00},
                                 {QStringLiteral("VAL_BC_ICMS_2"), 50.00},
                                 {QStringLiteral("VAL_BC_ICMS_3"), 10.55},
                                 {QStringLiteral("VAL_BC_ICMS_7"), 0.0},
                                 // 18.00 + 3.50 + 1.27 (1.266 rounded)
                                 {QStringLiteral("VAL_IMPOSTO"), 22.77},
                                 {QStringLiteral("FLG_CONFERIDO"), QStringLiteral("N")}});
  EXPECT_EQ(lv(kPdv, dia()), 1);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  EXPECT_TRUE(ui.statusLines.contains(QStringLiteral("001/001. Incluindo Mapa Resumo. ECF: 2...")));
}

// Each slot's tax is rounded to cents, or, on a register that truncates, rounded to four
// places and cut to cents; the map's tax is the sum of its slots' taxes.
TEST_F(SummaryMapTest, SlotTaxIsRoundedOrTruncatedAsTheRegisterDoes) {
  struct Caso {
    const char* nome;
    double aliquota;
    double base;
    bool trunca;
    double imposto;
  };
  const Caso casos[] = {
      {"18% of 10.55 rounded", 18.0, 10.55, false, 1.90},
      {"18% of 10.55 truncated", 18.0, 10.55, true, 1.89},
      {"12% of 10.55 rounded", 12.0, 10.55, false, 1.27},
      {"12% of 10.55 truncated", 12.0, 10.55, true, 1.26},
      {"17.5% of 3.33 rounded", 17.5, 3.33, false, 0.58},
      {"17.5% of 3.33 truncated", 17.5, 3.33, true, 0.58},
      // 0.49995: four places first make it 0.5000, which nothing is cut from.
      {"4.5% of 11.11 rounded", 4.5, 11.11, false, 0.50},
      {"4.5% of 11.11 truncated", 4.5, 11.11, true, 0.50},
      {"7% of 0.15 rounded", 7.0, 0.15, false, 0.01},
      {"7% of 0.15 truncated", 7.0, 0.15, true, 0.01},
      {"18% of 0.05 rounded", 18.0, 0.05, false, 0.01},
      {"18% of 0.05 truncated", 18.0, 0.05, true, 0.0},
  };
  QDate d = dia();
  for (const Caso& c : casos) {
    const int pdv = c.trunca ? kPdvTrunca : kPdv;
    fechamento(pdv, d);
    slots(pdv, d, {{c.aliquota, c.base}});
    d = d.addDays(1);
  }
  executa();
  d = dia();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QList<QVariantMap> linhas = mapa(c.trunca ? kPdvTrunca : kPdv, d);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_NEAR(linhas[0].value(QStringLiteral("VAL_IMPOSTO")).toDouble(), c.imposto, 1e-9);
    d = d.addDays(1);
  }
}

// Two slots whose rates share a column add up there, and each adds its own tax. A slot whose
// rate has no column adds nothing.
TEST_F(SummaryMapTest, SlotsSharingAColumnAddUpAndUnmappedRatesAddNothing) {
  aliquotaErp(20, 19.0, 1);  // 19% is written in the 18% column here
  fechamento(kPdv, dia());
  slots(kPdv, dia(), {{18.0, 100.00}, {19.0, 10.00}, {25.0, 40.00}});
  executa();
  const QList<QVariantMap> linhas = mapa(kPdv, dia());
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  test::confereLinha(linhas[0],
                     {{QStringLiteral("VAL_BC_ICMS_1"), 110.00}, {QStringLiteral("VAL_IMPOSTO"), 19.90}});
}

TEST_F(SummaryMapTest, AClosingReadAgainWritesNothingTwice) {
  fechamento(kPdv, dia());
  fechamento(kPdv, dia().addDays(1), {}, QStringLiteral("ZAN_M051"));
  slots(kPdv, dia(), {{18.0, 100.00}});
  executa();
  ASSERT_EQ(quantosMapas(), 2) << resumoOcorrencias().toStdString();
  EXPECT_EQ(lv(kPdv, dia()), 1);
  EXPECT_EQ(lv(kPdv, dia().addDays(1), QStringLiteral("ZAN_M051")), 1);

  // A read closing is not read again.
  executa();
  EXPECT_EQ(quantosMapas(), 2);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();

  // A day reprocessed without deleting its maps: the map stays as it was, the closing is
  // marked read, and that is said once.
  noPos(QStringLiteral("UPDATE ZAN_M05 SET LV = 0"));
  noPos(QStringLiteral("UPDATE ZAN_M06 SET M06AK = 999"));
  executa();
  executa();
  EXPECT_EQ(quantosMapas(), 2);
  EXPECT_NEAR(mapa(kPdv, dia()).value(0).value(QStringLiteral("VAL_BC_ICMS_1")).toDouble(), 100.00, 1e-9);
  EXPECT_EQ(lv(kPdv, dia()), 1);
  const QList<QVariantMap> avisos = ocorrencias(QStringLiteral("MAPA RESUMO JÁ EXISTE..."));
  ASSERT_EQ(avisos.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(avisos[0].value(QStringLiteral("NUM_TIPO")).toInt(), 1);
  EXPECT_EQ(ocorrencias().size(), 1) << resumoOcorrencias().toStdString();
}

// A map the ERP cannot take is not given up: the closing stays unread for a later pass, the
// failure is recorded once, and the closings after it still get their maps.
TEST_F(SummaryMapTest, AFailedInsertLeavesTheClosingUnreadAndHoldsNoOtherBack) {
  ReducaoZ grande;
  grande.gtFinal = 999999999999999.0;  // beyond the map's grand-total column
  fechamento(kPdv, dia(), grande);
  fechamento(kPdv, dia().addDays(1));

  executa();
  executa();
  EXPECT_TRUE(mapa(kPdv, dia()).isEmpty());
  EXPECT_EQ(lv(kPdv, dia()), 0);
  EXPECT_EQ(mapa(kPdv, dia().addDays(1)).size(), 1);
  EXPECT_EQ(lv(kPdv, dia().addDays(1)), 1);
  const QList<QVariantMap> erros = ocorrencias(QStringLiteral("ERRO MAPA RESUMO..."));
  ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(erros[0].value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("INCLUINDO MAPA RESUMO..."));
  EXPECT_TRUE(erros[0]
                  .value(QStringLiteral("DES_EXCECAO"))
                  .toString()
                  .startsWith(QStringLiteral("EDatabaseError Mensagem: ")));
  EXPECT_EQ(erros[0].value(QStringLiteral("NUM_PDV")).toInt(), kPdv);

  // Once the closing can be written, the next pass writes it.
  noPos(QStringLiteral("UPDATE ZAN_M05 SET M05AN = 1500.55"));
  executa();
  EXPECT_EQ(mapa(kPdv, dia()).size(), 1);
  EXPECT_EQ(lv(kPdv, dia()), 1);
}

TEST_F(SummaryMapTest, AStoreWithoutFiscalControlIsWarnedItsClosingReadAndTheStepStops) {
  naErp(QStringLiteral("UPDATE TAB_PARAMETRO_LOJA SET FLG_CONTROLE_FISCAL = 'N' WHERE COD_LOJA = ?"),
        {kStore});
  fechamento(kPdv, dia());
  fechamento(kPdv, dia().addDays(1));
  executa();
  EXPECT_EQ(quantosMapas(), 0);
  EXPECT_EQ(lv(kPdv, dia()), 1);
  EXPECT_EQ(lv(kPdv, dia().addDays(1)), 0);  // waits for the next pass
  const QList<QVariantMap> avisos = ocorrencias(QStringLiteral("CONTROLE FISCAL NÃO EXISTE..."));
  ASSERT_EQ(avisos.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(avisos[0].value(QStringLiteral("NUM_TIPO")).toInt(), 1);
  EXPECT_EQ(avisos[0].value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("INCLUINDO MAPA RESUMO..."));
  EXPECT_EQ(avisos[0].value(QStringLiteral("DES_EXCECAO")).toString(),
            QStringLiteral("Não existe controle Fiscal para a loja 7"));
}

// A rate whose map column is outside 0 to 9 holds its closing (with money in that slot) until
// the tax table is put right, says so once, and lets the other closings through.
TEST_F(SummaryMapTest, ARateColumnOutsideTheMapIsRecordedOnceAndTheOthersGoOn) {
  aliquotaErp(30, 25.0, 12);
  fechamento(kPdv, dia());
  slots(kPdv, dia(), {{18.0, 100.00}, {25.0, 40.00}});
  fechamento(kPdv, dia().addDays(1));
  slots(kPdv, dia().addDays(1), {{18.0, 100.00}, {25.0, 0.0}});  // empty: nothing is lost

  executa();
  executa();
  EXPECT_TRUE(mapa(kPdv, dia()).isEmpty());
  EXPECT_EQ(lv(kPdv, dia()), 0);
  EXPECT_EQ(mapa(kPdv, dia().addDays(1)).size(), 1);
  const QList<QVariantMap> erros = ocorrencias(QStringLiteral("ERRO MAPA RESUMO..."));
  ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_TRUE(erros[0].value(QStringLiteral("DES_EXCECAO")).toString().contains(QStringLiteral("coluna 12")));

  naErp(QStringLiteral("UPDATE TAB_TRIBUTACAO SET COD_BC_MR = 6 WHERE COD_TRIBUTACAO = 30"));
  executa();
  const QList<QVariantMap> linhas = mapa(kPdv, dia());
  ASSERT_EQ(linhas.size(), 1);
  test::confereLinha(linhas[0],
                     {{QStringLiteral("VAL_BC_ICMS_6"), 40.00}, {QStringLiteral("VAL_IMPOSTO"), 28.00}});
}

// A map without a slot would be wrong and, once written, final: when the tax table cannot be
// read the closing waits for a pass that can read it.
TEST_F(SummaryMapTest, ATaxTableThatCannotBeReadLeavesTheClosingForALaterPass) {
  fechamento(kPdv, dia());
  slots(kPdv, dia(), {{18.0, 100.00}});
  naErp(QStringLiteral("ALTER TABLE TAB_TRIBUTACAO DROP COD_BC_MR"));
  executa();
  EXPECT_EQ(quantosMapas(), 0);
  EXPECT_EQ(lv(kPdv, dia()), 0);
  EXPECT_FALSE(ocorrencias(QStringLiteral("BuscaCodBCMR")).isEmpty()) << resumoOcorrencias().toStdString();

  naErp(QStringLiteral("ALTER TABLE TAB_TRIBUTACAO ADD COD_BC_MR SMALLINT"));
  naErp(QStringLiteral("UPDATE TAB_TRIBUTACAO SET COD_BC_MR = 1 WHERE VAL_ICMS = 18"));
  executa();
  test::confereLinha(mapa(kPdv, dia()).value(0),
                     {{QStringLiteral("VAL_BC_ICMS_1"), 100.00}, {QStringLiteral("VAL_IMPOSTO"), 18.00}});
  EXPECT_EQ(lv(kPdv, dia()), 1);
}

TEST_F(SummaryMapTest, AnUnregisteredRegistersClosingIsMarkedReadWithoutAMap) {
  fechamento(9, dia());
  executa();
  EXPECT_EQ(quantosMapas(), 0);
  EXPECT_EQ(lv(9, dia()), 1);
}

TEST_F(SummaryMapTest, TheShutdownTimeEndsTheStepAtOnce) {
  fechamento(kPdv, dia());
  service->executaFechamentoAutomatico = [] { return true; };
  executa();
  EXPECT_EQ(quantosMapas(), 0);
  EXPECT_EQ(lv(kPdv, dia()), 0);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// ------------------------------------------------------------ SAT and NFC-e registers

class SatNfceMapTest : public SummaryMapTest {
 protected:
  void SetUp() override {
    SummaryMapTest::SetUp();
    if (HasFatalFailure()) return;
    naErp(QStringLiteral(
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, TIPO_PDV) VALUES (?, ?, 'NFCE', 0)"),
          {kStore, kPdvNfce});
    noPos(QStringLiteral(
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (?, ?, 120, 1)"),
          {kStore, kPdvNfce});
  }

  void documento(int cupom, double valor, double desconto, double cancelado, int lido) {
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (?, ?, ?, ?, 1110, ?)"),
          {kStore, kPdvNfce, cupom, momento(dia()), lido});
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45AK, M45AM, M45AP) VALUES (?, ?, ?, ?, "
              "?, ?, ?)"),
          {kStore, kPdvNfce, cupom, momento(dia()), valor, desconto, cancelado});
  }
  void itemNfce(int cupom, int seq, int codigo, double valor, double desconto = 0.0, double acrescimo = 0.0) {
    noPos(
        QStringLiteral("INSERT INTO ZAN_M43 (M00ZA, M00AC, M00AD, M00AF, M43CD, M43AJ, M43AP, M43AQ, M43DJ) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {kStore, kPdvNfce, cupom, momento(dia()), seq, codigo, valor, desconto, acrescimo});
  }
};

TEST_F(SatNfceMapTest, TheMapComesFromTheDaysDocumentsOnceItsLastCouponIsRead) {
  // POS codes: 1 and 11 taxed at 18% (column 1), 2 at 7% (column 2), 7 and 8 exempt,
  // 9 substitution, 10 not taxed, 12 unknown to the ERP.
  aliquotaErp(101, 18.0, 1, 0, QStringLiteral("01"));
  aliquotaErp(111, 18.0, 1, 0, QStringLiteral("11"));
  aliquotaErp(102, 7.0, 2, 0, QStringLiteral("02"));
  aliquotaErp(107, 0.0, 7, 1, QStringLiteral("07"));
  aliquotaErp(108, 0.0, 7, 1, QStringLiteral("08"));
  aliquotaErp(109, 0.0, 8, 3, QStringLiteral("09"));
  aliquotaErp(110, 0.0, 9, 6, QStringLiteral("10"));
  fechamento(kPdvNfce, dia());
  documento(301, 100.00, 2.00, 0.00, 1);
  documento(302, 60.00, 0.00, 5.00, 0);
  itemNfce(301, 1, 1, 50.55, 0.50, 0.0);  // 50.05
  itemNfce(301, 2, 11, 10.55);
  itemNfce(301, 3, 2, 20.00);
  itemNfce(302, 1, 7, 10.00);
  itemNfce(302, 2, 8, 5.00);
  itemNfce(302, 3, 9, 12.00, 0.0, 1.00);  // 13.00
  itemNfce(302, 4, 10, 3.00);
  itemNfce(302, 5, 12, 4.00);

  // Coupon 302 is not read yet: no map, the closing waits.
  executa();
  EXPECT_EQ(quantosMapas(), 0);
  EXPECT_EQ(lv(kPdvNfce, dia()), 0);

  noPos(QStringLiteral("UPDATE ZAN_M00 SET LV = 1"));
  executa();
  const QList<QVariantMap> linhas = mapa(kPdvNfce, dia());
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  test::confereLinha(linhas[0], {{QStringLiteral("NUM_CRO"), 0},
                                 {QStringLiteral("NUM_REDUCAO_Z"), 0},
                                 {QStringLiteral("NUM_CUP_INICIAL"), 301},
                                 {QStringLiteral("NUM_CUP_FINAL"), 302},
                                 {QStringLiteral("VAL_GT_INICIAL"), 0.0},
                                 {QStringLiteral("VAL_GT_FINAL"), 0.0},
                                 {QStringLiteral("VAL_VENDA_BRUTA"), 167.00},
                                 {QStringLiteral("VAL_DESCONTOS"), 2.00},
                                 {QStringLiteral("VAL_CANCELAMTO"), 5.00},
                                 {QStringLiteral("VAL_BC_ICMS_1"), 60.60},
                                 {QStringLiteral("VAL_BC_ICMS_2"), 20.00},
                                 // every exempt, substituted or not-taxed code adds up
                                 {QStringLiteral("VAL_ISENTO"), 15.00},
                                 {QStringLiteral("VAL_SUBSTITUICAO"), 13.00},
                                 {QStringLiteral("VAL_NAO_TRIBUT"), 3.00},
                                 // 9.01 (50.05) + 1.90 (10.55) + 1.40 (20.00): each code its own tax
                                 {QStringLiteral("VAL_IMPOSTO"), 12.31}});
  EXPECT_EQ(lv(kPdvNfce, dia()), 1);
  const QList<QVariantMap> avisos = ocorrencias(QStringLiteral("Mapa - SAT/NFCe Tributação não Encontrada."));
  ASSERT_EQ(avisos.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(avisos[0].value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("Cód Tributação PDV 12 Não encontrado nortica."));
  EXPECT_EQ(avisos[0].value(QStringLiteral("NUM_TIPO")).toInt(), 1);
}

// A taxed code with a column the map does not have, or none, takes the column of its
// effective rate: 18% with a base reduced by 33.33% is looked up as 12%.
TEST_F(SatNfceMapTest, ACodeWithoutAUsableColumnTakesTheColumnOfItsEffectiveRate) {
  aliquotaErp(101, 18.0, 12, 0, QStringLiteral("01"), 33.33);
  aliquotaErp(102, 18.0, QVariant(), 0, QStringLiteral("02"), 33.33);
  fechamento(kPdvNfce, dia());
  documento(301, 30.00, 0.0, 0.0, 1);
  itemNfce(301, 1, 1, 10.00);
  itemNfce(301, 2, 2, 20.00);
  executa();
  const QList<QVariantMap> linhas = mapa(kPdvNfce, dia());
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  test::confereLinha(linhas[0],
                     {{QStringLiteral("VAL_BC_ICMS_3"), 30.00}, {QStringLiteral("VAL_IMPOSTO"), 5.40}});
}

// When the ERP computed the ICMS of the day's posted items, that is the map's tax. The ERP
// returns it as a FLOAT (single precision on Firebird): the sum of cents is read back to cents.
TEST_F(SatNfceMapTest, TheErpsOwnIcmsOfTheDaysItemsIsTheMapsTax) {
  aliquotaErp(101, 18.0, 1, 0, QStringLiteral("01"));
  fechamento(kPdvNfce, dia());
  documento(301, 20000.00, 0.0, 0.0, 1);
  itemNfce(301, 1, 1, 20000.00);
  const QString produto = QStringLiteral(
      "INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, "
      "TIPO_IND_3_11, "
      "VAL_DEB_ICMS_FISC) VALUES (?, ?, ?, 301, ?, ?, ?)");
  naErp(produto, {kStore, dia(), kPdvNfce, 1, 0, 150000.325});
  naErp(produto, {kStore, dia(), kPdvNfce, 2, 0, 50000.114});
  naErp(produto, {kStore, dia(), kPdvNfce, 3, 1, 99.00});  // not counted (TIPO_IND_3_11 1)
  executa();
  const QList<QVariantMap> linhas = mapa(kPdvNfce, dia());
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  // 150000.33 + 50000.11 (a single-precision 200000.4375 read as it came), not 18% of 20000.00.
  test::confereLinha(linhas[0], {{QStringLiteral("VAL_IMPOSTO"), 200000.44}});
}

TEST_F(SatNfceMapTest, ARegisterWithoutDocumentsThatDayGetsAMapOfZeros) {
  fechamento(kPdvNfce, dia());
  executa();
  const QList<QVariantMap> linhas = mapa(kPdvNfce, dia());
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  test::confereLinha(linhas[0], {{QStringLiteral("NUM_CUP_INICIAL"), 0},
                                 {QStringLiteral("NUM_CUP_FINAL"), 0},
                                 {QStringLiteral("VAL_VENDA_BRUTA"), 0.0},
                                 {QStringLiteral("VAL_IMPOSTO"), 0.0}});
  EXPECT_EQ(lv(kPdvNfce, dia()), 1);
}

// The map of a SAT/NFC-e day that the ERP cannot take stays to be written: the closing is not
// marked read, the failure is recorded once.
TEST_F(SatNfceMapTest, AFailedMapLeavesTheClosingUnread) {
  fechamento(kPdvNfce, dia());
  documento(301, 999999999999999.0, 0.0, 0.0, 1);
  executa();
  executa();
  EXPECT_EQ(quantosMapas(), 0);
  EXPECT_EQ(lv(kPdvNfce, dia()), 0);
  EXPECT_EQ(ocorrencias(QStringLiteral("ExecutaFrtRtgMR_SAT")).size(), 1)
      << resumoOcorrencias().toStdString();

  noPos(QStringLiteral("UPDATE ZAN_M45 SET M45AK = 30"));
  executa();
  EXPECT_EQ(quantosMapas(), 1);
  EXPECT_EQ(lv(kPdvNfce, dia()), 1);
}

}  // namespace
}  // namespace pulso
