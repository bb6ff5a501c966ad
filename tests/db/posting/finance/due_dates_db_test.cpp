// Holidays and grace days as the ERP keeps them, and the occurrence of a grace that cannot be
// worked out.
#include <gtest/gtest.h>

#include "db/service_fixture.h"
#include "log/recorder.h"
#include "posting/finance/due_dates.h"

namespace pulso::test {
namespace {

// Fixture that connects both the ERP and the POS databases before each test. Its helpers insert
// holiday and entity rows into the ERP, call CalculaCarencia with the service's recorder, and
// count occurrence rows.
class DueDatesDb : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // An ASSERT inside SetUp stops the test before its body runs, so no test runs against an ERP
    // that failed to connect. The message shown is the connection's vErro text.
    ASSERT_TRUE(service->erp.ConectaBD(0)) << service->erp.vErro.toStdString();
    // Recording an error tests both connections.
    ASSERT_TRUE(service->pos.ConectaBD()) << service->pos.vErroFrente.toStdString();
  }

  // Only day and month are stored, with no year, so one row marks that date in every year. The 1
  // April row is matched in both 2024 and 2031 below.
  void feriado(int dia, int mes) {
    erp->execute(
        QStringLiteral("INSERT INTO TAB_FERIADO (NUM_DIA, NUM_MES, DES_FERIADO) VALUES (?, ?, 'FERIADO')"),
        {dia, mes});
  }

  // The grace is a QVariant so that a default QVariant() stores SQL NULL as well as a number.
  // Entity 11 below relies on this.
  void entidade(int codigo, const QVariant& carencia) {
    erp->execute(QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, QTD_DIAS_CARENCIA) "
                                "VALUES (?, 'ENTIDADE', ?)"),
                 {codigo, carencia});
  }

  // Failures inside CalculaCarencia go through service->recorder, and the tests read them back as
  // rows of TAB_OCORRENCIA_ONLINE.
  QDate carencia(const QDate& vencimento, const QDate& venda, int numCond, int entidade) {
    return posting::CalculaCarencia(service->erp, service->recorder, vencimento, venda, numCond, entidade);
  }

  // Counts every occurrence row, whichever routine wrote it.
  int ocorrencias() {
    return erpRows(QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE"))[0][0].toInt();
  }
};

TEST_F(DueDatesDb, HolidaysRepeatEveryYear) {
  feriado(1, 4);
  feriado(25, 12);
  EXPECT_TRUE(posting::VerificaFeriado(service->erp, QDate(2024, 4, 1)));
  EXPECT_TRUE(posting::VerificaFeriado(service->erp, QDate(2031, 4, 1)));
  EXPECT_TRUE(posting::VerificaFeriado(service->erp, QDate(2025, 12, 25)));
  EXPECT_FALSE(posting::VerificaFeriado(service->erp, QDate(2024, 4, 2)));
  // 4 January 2024 reverses the day and month of the 1 April holiday, so it must not match.
  EXPECT_FALSE(posting::VerificaFeriado(service->erp, QDate(2024, 1, 4)));  // day and month not swapped

  // The first business day of April 2024 is Monday the 1st, a holiday here.
  EXPECT_EQ(posting::CalculaVencimento(service->erp, 1, 14, 0, QDate(2024, 3, 10)), QDate(2024, 4, 2));
  // Three business days after Thursday 28 March 2024, over the holiday.
  EXPECT_EQ(posting::CalculaVencimento(service->erp, 3, 12, 0, QDate(2024, 3, 28)), QDate(2024, 4, 3));
}

// A NULL grace (entity 11), a zero grace (entity 12) and an unknown entity (99) all return the due
// date unchanged. Only entity 10, with 5 days, moves 10 April 2025 to 25 May 2025.
TEST_F(DueDatesDb, GraceDaysOfTheEntity) {
  entidade(10, 5);
  entidade(11, QVariant());
  entidade(12, 0);
  const QDate vencimento(2025, 4, 10);
  const QDate venda(2025, 4, 22);
  EXPECT_EQ(posting::DiasCarencia(service->erp, 10), 5);
  EXPECT_EQ(carencia(vencimento, venda, 25, 10), QDate(2025, 5, 25));
  EXPECT_EQ(carencia(vencimento, venda, 25, 11), vencimento);  // null: no grace
  EXPECT_EQ(carencia(vencimento, venda, 25, 12), vencimento);
  EXPECT_EQ(carencia(vencimento, venda, 25, 99), vencimento);  // unknown entity: no grace
  // Unlike the cases above, a zero-grace entity with a 29 February 2024 due date gets 28 February
  // back rather than the due date.
  EXPECT_EQ(carencia(QDate(2024, 2, 29), QDate(2024, 2, 1), 25, 12), QDate(2024, 2, 28));
  // None of the grace cases above may write an occurrence.
  EXPECT_EQ(ocorrencias(), 0);
}

TEST_F(DueDatesDb, GraceThatCannotBeWorkedOutIsRecordedAndKeepsTheDueDate) {
  entidade(10, 5);
  // The lower bound for the occurrence time is taken one second early. A stored time without
  // fractions of a second then still compares not before it.
  const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_EQ(carencia(QDate(2024, 2, 29), QDate(2024, 2, 20), 0, 10), QDate(2024, 2, 28));
  const auto linhas =
      erpRows(QStringLiteral("SELECT COD_LOJA, DTA_OCORRENCIA, NUM_PDV, NUM_CUPOM_FISCAL, DES_TITULO, "
                             "DES_TEXTO, DES_EXCECAO, NUM_TIPO "
                             "FROM TAB_OCORRENCIA_ONLINE"));
  ASSERT_EQ(linhas.size(), 1);
  const QVariantList& r = linhas[0];
  // Store, PDV and coupon are all 0, so this occurrence is not tied to any coupon. NUM_TIPO 2
  // marks a failure.
  EXPECT_EQ(r[0].toInt(), 0);
  EXPECT_GE(r[1].toDateTime(), antes);
  EXPECT_EQ(r[2].toInt(), 0);
  EXPECT_EQ(r[3].toInt(), 0);
  EXPECT_EQ(r[4].toString(), QStringLiteral("CalculaCarencia"));
  EXPECT_EQ(r[5].toString(), QStringLiteral("Erro na function CalculaCarencia"));
  EXPECT_EQ(r[6].toString(), QStringLiteral("Erro: '00/02/2024' is not a valid date"));
  EXPECT_EQ(r[7].toInt(), 2);
}

TEST_F(DueDatesDb, GraceLookupFailureIsRecorded) {
  // Dropping the column makes the grace lookup's query fail. The due date comes back unchanged and
  // one occurrence names the column in its exception text.
  erp->execute(QStringLiteral("ALTER TABLE TAB_ENTIDADE DROP QTD_DIAS_CARENCIA"), {});
  EXPECT_EQ(carencia(QDate(2025, 4, 10), QDate(2025, 4, 22), 25, 10), QDate(2025, 4, 10));
  const auto linhas = erpRows(QStringLiteral("SELECT DES_TITULO, DES_EXCECAO FROM TAB_OCORRENCIA_ONLINE"));
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_EQ(linhas[0][0].toString(), QStringLiteral("CalculaCarencia"));
  EXPECT_TRUE(linhas[0][1].toString().contains(QStringLiteral("QTD_DIAS_CARENCIA")))
      << linhas[0][1].toString().toStdString();
}

}  // namespace
}  // namespace pulso::test
