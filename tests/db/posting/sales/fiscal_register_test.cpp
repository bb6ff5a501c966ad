// The fiscal document register against real ERP and POS databases: what counts as registered,
// the short and extended rows by Zanthus version and key, the repeated coupon the primary key
// refuses, the SAT device of a register, and the repeated tender sequences of a coupon.
#include "posting/sales/fiscal_register.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <chrono>
#include <string>

#include "db/pos_data_module.h"
#include "db/sales_fixture.h"
#include "road/integration_pass.h"

namespace pulso {
namespace {

using namespace std::chrono_literals;

// A 44-character access key whose characters 23 to 31 are the serial 900123456.
const QString kChaveSat =
    QStringLiteral("3524031234567800019559") + QStringLiteral("900123456") + QStringLiteral("0001234567890");

// Helpers writing the POS version, inserting fiscal register rows through InsereTabSeqCupom, and
// reading them back.
class FiscalRegisterTest : public test::SalesFixture {
 protected:
  // The POS version is the value the row-form test varies between 111.389 and 111.390.
  void versaoZanthus(const QString& versao) {
    noPos(QStringLiteral("UPDATE TAB_CONTROLE_VERSAO SET NUM_VERSAO_ATUAL = ?"), {versao});
  }

  void insere(int numero, const QString& chave, const QString& serie = QString(),
              const QString& pis = QStringLiteral("0,00"), const QString& cofins = QStringLiteral("0,00"),
              const QString& cancelado = QStringLiteral("N")) {
    posting::InsereTabSeqCupom(ctx(), kStore, kPdv, numero, 4321, QDateTime(dia(), QTime(0, 0)), cancelado,
                               QStringLiteral("3.1.20.5"), serie, chave, pis, cofins);
  }

  QList<QVariantMap> registro(int numero) {
    return mapas(naErp(QStringLiteral("SELECT * FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"), {numero}));
  }
};

// A coupon counts as registered only with a row of the same store, day, register and number that
// is not flagged cancelled. Each call also sets the step label.
TEST_F(FiscalRegisterTest, RegisteredMeansARowOfTheCouponNotCancelled) {
  cupom(500);
  abreCupons();
  struct Caso {
    const char* nome;
    QDate dia;
    int pdv;
    const char* cancelado;  // nullptr: no row
    bool registrado;
  };
  const Caso casos[] = {
      {"no row", dia(), kPdv, nullptr, false},
      {"row of the coupon", dia(), kPdv, "N", true},
      {"cancelled row", dia(), kPdv, "S", false},
      {"row of another day", dia().addDays(1), kPdv, "N", false},
      {"row of another register", dia(), kPdv + 1, "N", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case sees only its own row.
    naErp(QStringLiteral("DELETE FROM TAB_SEQ_CUPOM"));
    if (c.cancelado) {
      naErp(QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO) "
                           "VALUES (?, ?, ?, 500, ?)"),
            {kStore, c.dia, c.pdv, QString::fromLatin1(c.cancelado)});
    }
    // Cleared so the expectation proves existeTabSeqCupom sets the label itself.
    ctx().stepLabel.clear();
    EXPECT_EQ(posting::existeTabSeqCupom(ctx()), c.registrado);
    EXPECT_EQ(ctx().stepLabel, QStringLiteral("PESQUISANDO CUPONS JÁ PROCESSADOS!"));
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// A check that cannot be made must not pass for "already registered": the coupon would be
// marked read without being posted. It is recorded and the failure goes on to the pass.
TEST_F(FiscalRegisterTest, UnreadableRegisterIsRecordedAndPassedOn) {
  cupom(500);
  abreCupons();
  // With the coupon query closed, the key cannot be read. The call must throw and record exactly
  // one type-2 occurrence.
  consultas().ZQryCupom.close();  // the coupon's key cannot be read

  EXPECT_ANY_THROW(posting::existeTabSeqCupom(ctx()));

  const QList<QVariantMap> erros = ocorrencias(QStringLiteral("existeTabSeqCupom"));
  ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(erros[0].value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("Erro na function existeTabSeqCupom"));
  EXPECT_EQ(erros[0].value(QStringLiteral("NUM_TIPO")).toInt(), 2);
}

TEST_F(FiscalRegisterTest, RowFormFollowsTheZanthusVersionAndTheKey) {
  naErp(QStringLiteral("INSERT INTO TAB_SAT (COD_SAT, NUM_SERIE_SAT) VALUES (5, '000111222')"));
  naErp(QStringLiteral("UPDATE TAB_PDV SET COD_SAT = 5 WHERE COD_LOJA = ? AND COD_PDVINT = ?"),
        {kStore, kPdv});
  // Twenty characters, shorter than the 44 of a full key.
  const QString chaveCurta = kChaveSat.left(20);
  struct Caso {
    const char* nome;
    const char* versao;
    QString chave;
    QString serie;
    bool nfce;  // some register of the POS issues NFC-e
    const char* pis;
    QVariant serieGravada;  // invalid: the short form
    double pisGravado;
  };
  // 111.389 gives the short form even with a key, and 111.390 gives it without one. With a full
  // key the serial comes from the key, and a SAT key ignores the coupon's serial. When a POS
  // register issues NFC-e, the expected "900" equals the key's characters 23 to 25. A short key
  // takes the coupon's serial first, then the register's device serial.
  const Caso casos[] = {
      {"version 111389 with a key", "111.389", kChaveSat, {}, false, "0,00", {}, 0},
      {"version 111390 without a key", "111.390", QString(), {}, false, "0,00", {}, 0},
      {"SAT key", "111.390", kChaveSat, QStringLiteral("IGNORADA"), false, "0.65",
       QStringLiteral("900123456"), 0.65},
      {"NFC-e key", "111.390", kChaveSat, {}, true, "1,5", QStringLiteral("900"), 1.5},
      {"key too short, serial of the coupon", "111.390", chaveCurta, QStringLiteral("S123"), false, "0,00",
       QStringLiteral("S123"), 0},
      {"key too short, serial of the register's device",
       "111.390",
       chaveCurta,
       {},
       false,
       "0,00",
       QStringLiteral("000111222"),
       0},
  };
  // Each case posts a new coupon, 601 onward, so rows never collide.
  int numero = 600;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ++numero;
    versaoZanthus(QString::fromLatin1(c.versao));
    // The POS TAB_PDV is emptied so that only the NFC-e case has a register issuing NFC-e.
    noPos(QStringLiteral("DELETE FROM TAB_PDV"));
    if (c.nfce) {
      noPos(QStringLiteral(
                "INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (?, 9, 20, 1)"),
            {kStore});
    }

    insere(numero, c.chave, c.serie, QString::fromLatin1(c.pis));

    const QList<QVariantMap> linhas = registro(numero);
    ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
    const QVariantMap& r = linhas[0];
    EXPECT_EQ(r.value(QStringLiteral("COD_LOJA")).toInt(), kStore);
    EXPECT_EQ(r.value(QStringLiteral("DTA_SEQ")).toDate(), dia());
    EXPECT_EQ(r.value(QStringLiteral("NUM_PDV")).toInt(), kPdv);
    EXPECT_EQ(r.value(QStringLiteral("FLG_CANCELADO")).toString(), QStringLiteral("N"));
    EXPECT_EQ(r.value(QStringLiteral("NUM_VERSAO_ONLINE")).toString(), QStringLiteral("3.1.20.5"));
    // In the short form all five extended columns stay null.
    if (!c.serieGravada.isValid()) {
      for (const char* coluna :
           {"NUM_CFE", "NUM_SERIE_SAT", "NUM_CHAVE_CFE", "VAL_PIS_SAT", "VAL_COFINS_SAT"}) {
        EXPECT_TRUE(r.value(QString::fromLatin1(coluna)).isNull()) << coluna;
      }
      continue;
    }
    EXPECT_EQ(r.value(QStringLiteral("NUM_CFE")).toInt(), 4321);
    EXPECT_EQ(r.value(QStringLiteral("NUM_SERIE_SAT")).toString(), c.serieGravada.toString());
    EXPECT_EQ(r.value(QStringLiteral("NUM_CHAVE_CFE")).toString(), c.chave);
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("VAL_PIS_SAT")).toDouble(), c.pisGravado);
    // COFINS "0,00" is stored as zero, not null.
    EXPECT_FALSE(r.value(QStringLiteral("VAL_COFINS_SAT")).isNull());
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("VAL_COFINS_SAT")).toDouble(), 0.0);
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// Coupon 700 is registered once. Inserting it again, even flagged cancelled, leaves the row as it
// was. A plain duplicate records nothing, while an unparsable amount records one type-2 occurrence
// with the coupon's identifiers. Neither leaves an ERP transaction open.
TEST_F(FiscalRegisterTest, RefusalOfARegisteredCouponIsRecordedAsNothing) {
  struct Caso {
    const char* nome;
    const char* pis;
    int ocorrencias;
  };
  const Caso casos[] = {{"the coupon again", "0,00", 0}, {"an amount that is no number", "1,2,3", 1}};
  insere(700, kChaveSat);
  ASSERT_EQ(registro(700).size(), 1);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    naErp(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"));

    insere(700, kChaveSat, QString(), QString::fromLatin1(c.pis), QStringLiteral("0,00"),
           QStringLiteral("S"));

    const QList<QVariantMap> linhas = registro(700);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0].value(QStringLiteral("FLG_CANCELADO")).toString(), QStringLiteral("N"));
    const QList<QVariantMap> erros = ocorrencias();
    ASSERT_EQ(erros.size(), c.ocorrencias) << resumoOcorrencias().toStdString();
    for (const QVariantMap& e : erros) {
      EXPECT_EQ(e.value(QStringLiteral("DES_TITULO")).toString(), QStringLiteral("InsereTabSeqCupom"));
      EXPECT_EQ(e.value(QStringLiteral("DES_TEXTO")).toString(),
                QStringLiteral("Erro na execução da procedure InsereTabSeqCupom"));
      EXPECT_EQ(e.value(QStringLiteral("NUM_TIPO")).toInt(), 2);
      EXPECT_EQ(e.value(QStringLiteral("COD_LOJA")).toInt(), kStore);
      EXPECT_EQ(e.value(QStringLiteral("NUM_PDV")).toInt(), kPdv);
      EXPECT_EQ(e.value(QStringLiteral("NUM_CUPOM_FISCAL")).toInt(), 700);
      EXPECT_EQ(e.value(QStringLiteral("DTA_CUPOM")).toDate(), dia());
    }
  }
  EXPECT_FALSE(ctx().erp.inTransaction());
}

TEST_F(FiscalRegisterTest, SatDeviceOfARegister) {
  naErp(QStringLiteral("INSERT INTO TAB_SAT (COD_SAT, NUM_SERIE_SAT) VALUES (5, '900123456')"));
  naErp(QStringLiteral("INSERT INTO TAB_SAT (COD_SAT, NUM_SERIE_SAT) VALUES (7, NULL)"));
  naErp(QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, COD_SAT) VALUES (?, 3, 5)"), {kStore});
  naErp(QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, COD_SAT) VALUES (?, 4, 6)"), {kStore});
  naErp(QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, COD_SAT) VALUES (?, 5, 7)"), {kStore});
  struct Caso {
    const char* nome;
    int pdv;
    bool semSat;
    const char* serie;
  };
  // VerificaSAT is true only when the register has no device link. Register 4 points to device 6,
  // which is missing from TAB_SAT, and register 5's device has no serial; both count as having a
  // device but return an empty serial.
  const Caso casos[] = {
      {"register without a device", kPdv, true, ""},  {"register with a device", 3, false, "900123456"},
      {"device missing from TAB_SAT", 4, false, ""},  {"device without a serial", 5, false, ""},
      {"register missing from TAB_PDV", 8, true, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(posting::VerificaSAT(ctx(), c.pdv, kStore), c.semSat);
    EXPECT_EQ(posting::RetornaNumFabSat(ctx(), c.pdv, kStore), QString::fromLatin1(c.serie));
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// Coupon 800 repeats sequence 1 in ZAN_M02 and sequence 3 in ZAN_M04. Sequence 4 with function
// 1110 and coupon 801's repeats must not be reported. Exactly two type-4 occurrences are expected,
// M02 first, and nothing else happens.
TEST_F(FiscalRegisterTest, RepeatedTenderSequenceIsReportedOnceAndOnlyReported) {
  const QDateTime movimento(dia(), QTime(0, 0));
  const auto m02 = [&](int numero, int seq) {
    noPos(QStringLiteral("INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02ZC) VALUES (?, ?, ?, ?, ?)"),
          {kStore, kPdv, numero, movimento, seq});
  };
  const auto m04 = [&](int numero, int seq, int funcao) {
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M04 (M00ZA, M00AC, M00AD, M00AF, M04ZC, M04AE) VALUES (?, ?, ?, ?, ?, ?)"),
          {kStore, kPdv, numero, movimento, seq, funcao});
  };
  m02(800, 1);
  m02(800, 1);
  m02(800, 2);
  m04(800, 3, 1506);
  m04(800, 3, 1509);
  m04(800, 4, 1110);  // not a tender line of a sale
  m04(800, 4, 1110);
  m02(801, 1);  // another coupon
  m02(801, 1);

  posting::PR_ValidaSequencialFinanceiro(ctx(), dia(), kStore, kPdv, 800);

  const QList<QVariantMap> erros = ocorrencias();
  ASSERT_EQ(erros.size(), 2) << resumoOcorrencias().toStdString();
  struct Esperado {
    const char* tabela;
    const char* campo;
    const char* mensagem;
  };
  const Esperado esperados[] = {
      {"ZAN_M02", "M02ZC", "Sequencial 1 está duplicado no Frente para esse cupom."},
      {"ZAN_M04", "M04ZC", "Sequencial 3 está duplicado no Frente para esse cupom."}};
  for (int i = 0; i < 2; ++i) {
    const QString titulo =
        QStringLiteral("Sequencial do Financeiro Repetido Tabela %1 Campo %2 ")
            .arg(QString::fromLatin1(esperados[i].tabela), QString::fromLatin1(esperados[i].campo));
    EXPECT_EQ(erros[i].value(QStringLiteral("DES_TITULO")).toString(), titulo);
    // The text is the title followed by one more space.
    EXPECT_EQ(erros[i].value(QStringLiteral("DES_TEXTO")).toString(), titulo + QLatin1Char(' '));
    EXPECT_EQ(erros[i].value(QStringLiteral("DES_EXCECAO")).toString(),
              QString::fromUtf8(esperados[i].mensagem));
    EXPECT_EQ(erros[i].value(QStringLiteral("NUM_TIPO")).toInt(), 4);
    EXPECT_EQ(erros[i].value(QStringLiteral("COD_LOJA")).toInt(), kStore);
    EXPECT_EQ(erros[i].value(QStringLiteral("NUM_PDV")).toInt(), kPdv);
    EXPECT_EQ(erros[i].value(QStringLiteral("NUM_CUPOM_FISCAL")).toInt(), 800);
    EXPECT_EQ(erros[i].value(QStringLiteral("DTA_CUPOM")).toDate(), dia());
  }
}

// A full pass posts SAT coupon 900. Its number and key come from ZAN_M45, PIS and COFINS from
// TAB_NOTA_HEADER, and the serial from characters 23 to 31 of the key.
TEST_F(FiscalRegisterTest, PostedSatCouponIsRegisteredAndNotPostedAgain) {
  tributacaoPdv(1);
  tributacaoErp(10, QStringLiteral("01"), 0);
  cupom(900);
  item(900, {.seq = 1});
  item(900, {.seq = 2});
  const QDateTime movimento(dia(), QTime(0, 0));
  noPos(QStringLiteral(
            "INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD) VALUES (?, ?, 900, ?, ?, 4321)"),
        {kStore, kPdv, movimento, kChaveSat});
  noPos(QStringLiteral(
            "INSERT INTO TAB_NOTA_HEADER (CODLOJA, NUMPDV, NUMNOTA, ID_NFE, DATACUPOM, VAL_PIS, VAL_COFINS) "
            "VALUES (?, ?, 4321, ?, ?, 0.65, 3)"),
        {kStore, kPdv, kChaveSat, QDateTime(dia(), horaCadastro())});
  road::IntegrationPass& passagem = service->saleRoad.pass;
  // Retries do not wait, so the test does not sleep.
  passagem.pausaEntreTentativas = 0ms;

  passagem.ExecutaFrenteRetag(QDateTime::currentDateTime(), 0);

  const QList<QVariantMap> linhas = registro(900);
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(linhas[0].value(QStringLiteral("NUM_CFE")).toInt(), 4321);
  EXPECT_EQ(linhas[0].value(QStringLiteral("NUM_CHAVE_CFE")).toString(), kChaveSat);
  EXPECT_EQ(linhas[0].value(QStringLiteral("NUM_SERIE_SAT")).toString(), QStringLiteral("900123456"));
  EXPECT_DOUBLE_EQ(linhas[0].value(QStringLiteral("VAL_PIS_SAT")).toDouble(), 0.65);
  EXPECT_DOUBLE_EQ(linhas[0].value(QStringLiteral("VAL_COFINS_SAT")).toDouble(), 3.0);
  EXPECT_EQ(linhas[0].value(QStringLiteral("NUM_VERSAO_ONLINE")).toString(),
            test::ServiceDatabases::exeVersion());
  ASSERT_EQ(produtos(900).size(), 2);

  // Read again (the POS lost its read mark): the register keeps it from being posted twice.
  noPos(QStringLiteral("UPDATE ZAN_M00 SET LV = 0"));
  naErp(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"));
  passagem.ExecutaFrenteRetag(QDateTime::currentDateTime(), 0);

  EXPECT_EQ(produtos(900).size(), 2);
  EXPECT_EQ(registro(900).size(), 1);
  EXPECT_TRUE(ocorrencias(QStringLiteral("Validação de itens do cupom")).isEmpty());
  EXPECT_EQ(noPos(QStringLiteral("SELECT LV FROM ZAN_M00 WHERE M00AD = 900")).rows.value(0).value(0).toInt(),
            1);
}

}  // namespace
}  // namespace pulso
