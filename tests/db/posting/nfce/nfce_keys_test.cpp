// NFC-e key reconciliation against real ERP and POS databases: documents missing from the
// fiscal document register, registered with another key or with none, documents without a
// note header; only coupons already read and stores this copy serves; the night-hour rule on
// a set clock; maintenance runs from a date.
#include "posting/nfce/nfce_keys.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "db/sales_fixture.h"
#include "road/integration_pass.h"

namespace pulso {
namespace {

// 44-character keys; characters 23 to 25 are the NFC-e series.
QString chave(const char* serie, const char* final) {
  return QStringLiteral("3524031234567800019565") + QString::fromLatin1(serie) + QString::fromLatin1(final);
}
const QString kChaveCupom = chave("001", "0000001231000001234");
const QString kChaveNota = chave("002", "0000001231000009999");

class NfceKeysTest : public test::SalesFixture {
 protected:
  static constexpr int kPdvNfce = 4;

  void SetUp() override {
    SalesFixture::SetUp();
    if (HasFatalFailure()) return;
    registroNfce(kStore, kPdvNfce);
  }

  void registroNfce(int loja, int pdv) {
    noPos(QStringLiteral(
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (?, ?, 120, 1)"),
          {loja, pdv});
  }

  static QDate hoje() { return QDate::currentDate(); }
  static QDateTime momento(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

  // A coupon of the NFC-e register with its document (key printed on the coupon, note number)
  // and, unless `chaveNota` is empty, the note header with the issued key.
  void documento(int cupom, const QDate& d, const QString& chaveNota, int lido = 1, int nota = 0,
                 int loja = kStore, int pdv = kPdvNfce) {
    if (nota == 0) nota = 5000 + cupom;
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (?, ?, ?, ?, 1110, ?)"),
          {loja, pdv, cupom, momento(d), lido});
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD) VALUES (?, ?, ?, ?, ?, ?)"),
          {loja, pdv, cupom, momento(d), kChaveCupom, nota});
    if (chaveNota.isEmpty()) return;
    noPos(QStringLiteral(
              "INSERT INTO TAB_NOTA_HEADER (CODLOJA, NUMPDV, NUMNOTA, ID_NFE, DATACUPOM, DATAEMISSAO) "
              "VALUES (?, ?, ?, ?, ?, ?)"),
          {loja, pdv, nota, chaveNota, momento(d), QDateTime(d, QTime(10, 30))});
  }

  // A register row as the pass left it.
  void registro(int cupom, const QDate& d, const QVariant& chaveRegistro, int loja = kStore) {
    naErp(QStringLiteral(
              "INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO, "
              "NUM_VERSAO_ONLINE, NUM_CFE, NUM_SERIE_SAT, NUM_CHAVE_CFE, VAL_PIS_SAT, VAL_COFINS_SAT) "
              "VALUES (?, ?, ?, ?, 'N', '3.1.20.5', 77, 'XYZ', ?, 0.65, 3.00)"),
          {loja, d, kPdvNfce, cupom, chaveRegistro});
  }

  QList<QVariantMap> linhas(int cupom, int loja = kStore) {
    return mapas(naErp(
        QStringLiteral("SELECT * FROM TAB_SEQ_CUPOM WHERE COD_LOJA = ? AND NUM_SEQ = ? ORDER BY DTA_SEQ"),
        {loja, cupom}));
  }
  QString chaveRegistrada(int cupom) {
    return linhas(cupom).value(0).value(QStringLiteral("NUM_CHAVE_CFE")).toString();
  }

  posting::ChaveNFCe& chaves() { return service->saleRoad.pass.chaveNFCe; }
  void automaticaAs(const QTime& hora) {
    chaves().relogio = [hora] { return QDateTime(hoje(), hora); };
    chaves().PR_AtualizaChaveNFCe(false);
  }
};

TEST_F(NfceKeysTest, DivergentDocumentsAreAddedOrCorrectedInTheRegister) {
  documento(10, hoje(), kChaveNota);     // read, not registered: added
  documento(11, hoje(), kChaveNota, 0);  // not read yet: the pass registers it when it posts it
  documento(12, hoje(), kChaveNota);
  registro(12, hoje(), kChaveCupom);  // another key: corrected
  documento(13, hoje(), kChaveNota);
  registro(13, hoje(), QVariant());  // no key: corrected
  documento(14, hoje(), kChaveCupom);
  registro(14, hoje(), kChaveCupom);  // the note's key: nothing to do

  automaticaAs(QTime(23, 0));

  const QList<QVariantMap> inserida = linhas(10);
  ASSERT_EQ(inserida.size(), 1) << resumoOcorrencias().toStdString();
  test::confereLinha(inserida[0],
                     {{QStringLiteral("DTA_SEQ"), hoje()},
                      {QStringLiteral("NUM_PDV"), kPdvNfce},
                      {QStringLiteral("FLG_CANCELADO"), QStringLiteral("N")},
                      {QStringLiteral("NUM_VERSAO_ONLINE"), test::ServiceDatabases::exeVersion()},
                      {QStringLiteral("NUM_CFE"), 5010},
                      {QStringLiteral("NUM_CHAVE_CFE"), kChaveNota},
                      {QStringLiteral("NUM_SERIE_SAT"), QStringLiteral("002")},
                      {QStringLiteral("VAL_PIS_SAT"), 0.0},
                      {QStringLiteral("VAL_COFINS_SAT"), 0.0}});
  EXPECT_TRUE(linhas(11).isEmpty());
  for (const int cupom : {12, 13}) {
    SCOPED_TRACE(cupom);
    const QList<QVariantMap> corrigida = linhas(cupom);
    ASSERT_EQ(corrigida.size(), 1);
    test::confereLinha(corrigida[0], {{QStringLiteral("NUM_CHAVE_CFE"), kChaveNota},
                                      {QStringLiteral("NUM_CFE"), 5000 + cupom},
                                      {QStringLiteral("NUM_SERIE_SAT"), QStringLiteral("002")},
                                      {QStringLiteral("VAL_PIS_SAT"), 0.65}});
  }
  test::confereLinha(linhas(14).value(0), {{QStringLiteral("NUM_CHAVE_CFE"), kChaveCupom},
                                           {QStringLiteral("NUM_CFE"), 77},
                                           {QStringLiteral("NUM_SERIE_SAT"), QStringLiteral("XYZ")}});
  EXPECT_TRUE(ui.statusLines.contains(
      QStringLiteral("Inserindo Chaves NFCe Divergentes (zanthus) no Nortica. Loja: 7 PDV: 4")));
  EXPECT_TRUE(ui.statusLines.contains(
      QStringLiteral("Atualizando Chaves NFCe Divergentes (zanthus) no Nortica. Loja: 7 PDV: 4")));
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(NfceKeysTest, AStoreAnotherCopyServesIsLeftAlone) {
  constexpr int kOutraLoja = 8;
  registroNfce(kOutraLoja, 1);
  documento(10, hoje(), kChaveNota, 1, 0, kOutraLoja, 1);
  documento(11, hoje(), QString(), 1, 0, kOutraLoja, 1);
  naErp(
      QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (?, ?, 1, 11)"),
      {kOutraLoja, hoje()});
  automaticaAs(QTime(23, 0));
  EXPECT_TRUE(linhas(10, kOutraLoja).isEmpty());
  EXPECT_TRUE(linhas(11, kOutraLoja).value(0).value(QStringLiteral("NUM_CHAVE_CFE")).isNull());
}

// The coupon's header row is the one of the document's day: a number the register used on
// another day does not lend that day to the document.
TEST_F(NfceKeysTest, ACouponNumberUsedAgainOnAnotherDayKeepsItsOwnDay) {
  noPos(QStringLiteral(
            "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (?, ?, 20, ?, 1110, 1)"),
        {kStore, kPdvNfce, momento(hoje().addDays(-1))});
  documento(20, hoje(), kChaveNota);
  automaticaAs(QTime(23, 0));
  const QList<QVariantMap> registradas = linhas(20);
  ASSERT_EQ(registradas.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(registradas[0].value(QStringLiteral("DTA_SEQ")).toDate(), hoje());
}

// A document whose note has no header gives its register row the key and number printed on
// the coupon, and nothing else: the row's serial and PIS/COFINS are the coupon's own. Only
// documents of the run's days are looked at.
TEST_F(NfceKeysTest, DocumentsWithoutANoteHeaderGetKeyAndNumberOnly) {
  documento(30, hoje(), QString(), 1, 7030);
  registro(30, hoje(), QVariant());
  documento(31, hoje().addDays(-11), QString(), 1, 7031);
  registro(31, hoje().addDays(-11), QVariant());

  automaticaAs(QTime(23, 0));
  test::confereLinha(linhas(30).value(0), {{QStringLiteral("NUM_CHAVE_CFE"), kChaveCupom},
                                           {QStringLiteral("NUM_CFE"), 7030},
                                           {QStringLiteral("NUM_SERIE_SAT"), QStringLiteral("XYZ")},
                                           {QStringLiteral("VAL_PIS_SAT"), 0.65},
                                           {QStringLiteral("VAL_COFINS_SAT"), 3.00}});
  EXPECT_TRUE(linhas(31).value(0).value(QStringLiteral("NUM_CHAVE_CFE")).isNull());

  chaves().PR_AtualizaChaveNFCe(true, hoje().addDays(-12));
  test::confereLinha(linhas(31).value(0), {{QStringLiteral("NUM_CHAVE_CFE"), kChaveCupom},
                                           {QStringLiteral("NUM_CFE"), 7031},
                                           {QStringLiteral("VAL_PIS_SAT"), 0.65}});
}

// At most once in each night hour (22, 23, 00 to 06), at the first pass of that hour.
TEST_F(NfceKeysTest, TheAutomaticRunHappensOnceInEachNightHour) {
  documento(12, hoje(), kChaveNota);
  registro(12, hoje(), kChaveCupom);
  struct Caso {
    QTime hora;
    bool executa;
    const char* ultima;
  };
  const Caso casos[] = {
      {QTime(21, 59), false, ""}, {QTime(22, 0), true, "22"},  {QTime(22, 30), false, "22"},
      {QTime(23, 0), true, "23"}, {QTime(7, 0), false, "23"},  {QTime(0, 30), true, "00"},
      {QTime(6, 0), true, "06"},  {QTime(6, 59), false, "06"}, {QTime(12, 0), false, "06"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.hora.toString().toStdString());
    naErp(QStringLiteral("UPDATE TAB_SEQ_CUPOM SET NUM_CHAVE_CFE = ?"), {kChaveCupom});
    automaticaAs(c.hora);
    EXPECT_EQ(chaveRegistrada(12), c.executa ? kChaveNota : kChaveCupom);
    EXPECT_EQ(chaves().ultimaExecucaoAutomatica(), QString::fromLatin1(c.ultima));
  }
}

// A document issued eleven days ago is beyond the automatic run's ten days; a maintenance run
// from a date before it reconciles it, at any hour, and leaves the automatic hour alone.
TEST_F(NfceKeysTest, AMaintenanceRunReachesBackToItsDate) {
  const QDate antigo = hoje().addDays(-11);
  documento(40, antigo, kChaveNota);
  registro(40, antigo, kChaveCupom);

  automaticaAs(QTime(23, 0));
  EXPECT_EQ(chaveRegistrada(40), kChaveCupom);

  chaves().relogio = [] { return QDateTime(hoje(), QTime(14, 0)); };
  chaves().PR_AtualizaChaveNFCe(true, hoje().addDays(-10));
  EXPECT_EQ(chaveRegistrada(40), kChaveCupom);
  chaves().PR_AtualizaChaveNFCe(true, hoje().addDays(-12));
  EXPECT_EQ(chaveRegistrada(40), kChaveNota);
  EXPECT_EQ(chaves().ultimaExecucaoAutomatica(), QStringLiteral("23"));
}

TEST_F(NfceKeysTest, AFailureIsRecordedAndEndsTheRun) {
  documento(12, hoje(), kChaveNota);
  registro(12, hoje(), kChaveCupom);
  noPos(QStringLiteral("ALTER TABLE TAB_NOTA_HEADER DROP DATAEMISSAO"));
  automaticaAs(QTime(23, 0));
  EXPECT_EQ(chaveRegistrada(12), kChaveCupom);
  const QList<QVariantMap> erros =
      ocorrencias(QStringLiteral("ERRO NA ROTINA DE ATUALIZAR CHAVE EDatabaseError"));
  ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(erros[0].value(QStringLiteral("DES_TEXTO")).toString(), QStringLiteral("PR_AtualizaChaveNFCe "));
  EXPECT_EQ(erros[0].value(QStringLiteral("NUM_TIPO")).toInt(), 2);
}

// The pass reconciles after its coupons when some register of the POS issues NFC-e, and never
// when none does.
TEST_F(NfceKeysTest, ThePassRunsTheReconciliationOnlyWhenSomeRegisterIssuesNfce) {
  documento(12, hoje(), kChaveNota);
  registro(12, hoje(), kChaveCupom);
  // The register row has no items: the pass's ten-day repair would read the coupon again.
  // Today's repair of the store is done already.
  service->recorder.registraLogOnline(kStore, 1, 2, 0, QStringLiteral("Rep. Automatico"),
                                      QStringLiteral("Reprocesso automático feito."), hoje());
  service->online = true;
  chaves().relogio = [] { return QDateTime(hoje(), QTime(23, 10)); };

  noPos(QStringLiteral("UPDATE TAB_PDV SET NUMERO_NFCE = 0"));
  service->saleRoad.pass.ExecutaFrenteRetag(QDateTime::currentDateTime(), 0);
  EXPECT_TRUE(chaves().ultimaExecucaoAutomatica().isEmpty());
  EXPECT_EQ(chaveRegistrada(12), kChaveCupom);

  noPos(QStringLiteral("UPDATE TAB_PDV SET NUMERO_NFCE = 120"));
  service->saleRoad.pass.ExecutaFrenteRetag(QDateTime::currentDateTime(), 0);
  EXPECT_EQ(chaves().ultimaExecucaoAutomatica(), QStringLiteral("23"));
  EXPECT_EQ(chaveRegistrada(12), kChaveNota);
}

}  // namespace
}  // namespace pulso
