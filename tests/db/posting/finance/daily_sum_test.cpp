// The daily receivable of a synthetic entity (one TAB_FLUXO row per store, entity and day,
// against the store) stays the sum of the coupons in it, to the cent, whatever happens to
// single coupons: taken back and posted again (the coupon that opened the row or any other),
// posted a second time after a run cut short, a register's day reversed. Every case runs the
// real pass over real databases.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>

#include "db/pass_fixture.h"
#include "pass/pass_context.h"
#include "posting/cancellation/sale_reversal.h"
#include "posting/finance/daily_receivable_marks.h"

namespace pulso::test {
namespace {

constexpr int kDebitoDia = 70;  // a debit card posted as the day's sum, key 07
constexpr int kPdv1 = 1;
constexpr int kPdv2 = 2;

struct Venda {
  int pdv;
  int cupom;
  QList<double> debitos;  // one tender line each, in the day's sum
};

qint64 centavos(double valor) { return std::llround(valor * 100.0); }

class DailySum : public PassFixture {
 protected:
  void SetUp() override {
    PassFixture::SetUp();
    if (HasFatalFailure()) return;
    registraPdv(kPdv2);
    dbs.erp(QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (?, "
                           "'DEBITO DO DIA', 1)"),
            {kDebitoDia});
    dbs.erp(QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, FLG_SINTETICO, "
                           "NUM_CONDICAO, COD_CONDICAO) VALUES (?, ?, '07', 'S', 1, 2)"),
            {kDebitoDia, kLoja});
  }

  // The coupon as the register leaves it: one item of its total, one debit line per amount.
  void registra(const Venda& v) {
    cupom(v.cupom, hoje, kVenda, v.pdv);
    double total = 0.0;
    for (double d : v.debitos) total += d;
    item(v.cupom, hoje, 1, total, v.pdv);
    int seq = 1;
    for (double d : v.debitos) {
      dbs.pos(QStringLiteral("INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02AI, M02AK, M02AE, M02ZC) "
                             "VALUES (?, ?, ?, ?, 7, ?, 1110, ?)"),
              {kLoja, v.pdv, v.cupom, hoje, d, seq++});
    }
    vendas.append(v);
  }

  // What the day's row must hold: the debits of the coupons posted.
  qint64 esperado(const QList<int>& fora = {}) const {
    qint64 soma = 0;
    for (const Venda& v : vendas) {
      if (fora.contains(v.cupom)) continue;
      for (double d : v.debitos) soma += centavos(d);
    }
    return soma;
  }

  struct LinhaDoDia {
    int linhas = 0;
    qint64 parcela = 0;
    qint64 totalNf = 0;
    int cupom = 0;
  };
  LinhaDoDia linhaDoDia() const {
    const auto r =
        dbs.erp(QStringLiteral("SELECT VAL_PARCELA, VAL_TOTAL_NF, NUM_CUPOM_FISCAL FROM TAB_FLUXO "
                               "WHERE COD_ENTIDADE = ? AND TIPO_PARCEIRO = 3 AND COD_PARCEIRO = ?"),
                {kDebitoDia, kLoja});
    LinhaDoDia l;
    l.linhas = int(r.rows.size());
    if (l.linhas > 0) {
      l.parcela = centavos(r.rows[0][0].toDouble());
      l.totalNf = centavos(r.rows[0][1].toDouble());
      l.cupom = r.rows[0][2].toInt();
    }
    return l;
  }
  void confereDia(const QList<int>& fora = {}) const {
    const LinhaDoDia l = linhaDoDia();
    ASSERT_EQ(l.linhas, 1) << todasOcorrencias().join(u'\n').toStdString();
    EXPECT_EQ(l.parcela, esperado(fora)) << "VAL_PARCELA in cents";
    EXPECT_EQ(l.totalNf, esperado(fora)) << "VAL_TOTAL_NF in cents";
  }
  int marcas(int numero = 0) const {
    return numero == 0 ? conta(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO_SINTETICO_CUPOM"))
                       : conta(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO_SINTETICO_CUPOM WHERE "
                                              "NUM_CUPOM_FISCAL = ?"),
                               {numero});
  }

  // The take-back the pass makes after a reconnection or when it gives a coupon up: out of the
  // ERP with its financial part, and unread.
  void retoma(const Venda& v) {
    posting::cancelamentoVendaCOO(service.saleRoad.ctx, hoje.date(), kLoja, v.pdv, v.cupom, true);
    dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 0 WHERE M00AC = ? AND M00AD = ?"), {v.pdv, v.cupom});
  }

  const QDateTime hoje = dia(0);
  QList<Venda> vendas;
};

const Venda kAbre{kPdv1, 101, {12.34}};
const Venda kDia[] = {
    {kPdv1, 102, {20.00, 5.55}}, {kPdv2, 201, {8.08}}, {kPdv2, 202, {30.30}}, {kPdv1, 103, {0.99}}};

TEST_F(DailySum, TakenBackOrCutShortTheDaysRowIsTheSumOfItsCoupons) {
  // The register row is refused while TESTE_CORTE has a row (the service's session sees a
  // trigger made before it first writes the table).
  dbs.erp(QStringLiteral("CREATE TABLE TESTE_CORTE (N INTEGER)"));
  dbs.erp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_CORTE 'corte simulado'"));
  dbs.erp(
      QStringLiteral("CREATE TRIGGER TRG_TESTE_CORTE FOR TAB_SEQ_CUPOM BEFORE INSERT AS BEGIN "
                     "IF (EXISTS (SELECT 1 FROM TESTE_CORTE)) THEN EXCEPTION EXC_TESTE_CORTE; END"));
  registra(kAbre);
  for (const Venda& v : kDia) registra(v);
  passa();
  confereDia();
  EXPECT_EQ(linhaDoDia().cupom, kAbre.cupom) << "the first sale of the day opened the row";
  EXPECT_EQ(marcas(), 6) << "one mark per tender line in the sum";

  // (a) The coupon that opened the row: its money comes out, the others' stays.
  retoma(kAbre);
  confereDia({kAbre.cupom});
  EXPECT_EQ(marcas(kAbre.cupom), 0);
  EXPECT_EQ(linhaDoDia().cupom, kAbre.cupom) << "the row is the day's, not the coupon's";
  passa();
  confereDia();
  EXPECT_EQ(lv(kAbre.cupom), 1);

  // (b) Any other coupon, of the other register.
  const Venda& outro = kDia[2];
  retoma(outro);
  confereDia({outro.cupom});
  passa();
  confereDia();
  EXPECT_EQ(marcas(), 6);

  // (c) The register row refused after the financial step: the coupon fails, is taken back
  // (its money out of the row) and held unread; released, it is posted a second time.
  dbs.erp(QStringLiteral("INSERT INTO TESTE_CORTE (N) VALUES (1)"));
  const Venda cortado{kPdv2, 203, {4.44, 1.01}};
  registra(cortado);
  passa();
  EXPECT_EQ(registrosSeqCupom(cortado.cupom), 0);
  EXPECT_EQ(lv(cortado.cupom, kPdv2), 0);
  EXPECT_EQ(marcas(cortado.cupom), 0);
  confereDia({cortado.cupom});
  dbs.erp(QStringLiteral("DELETE FROM TESTE_CORTE"));
  service.saleRoad.retidos.liberaTodos();
  passa();
  EXPECT_EQ(registrosSeqCupom(cortado.cupom), 1);
  EXPECT_EQ(lv(cortado.cupom, kPdv2), 1);
  confereDia();
  EXPECT_EQ(marcas(cortado.cupom), 2);

  // Every coupon out: the row goes with the last one, and the day comes back whole.
  for (const Venda& v : vendas) retoma(v);
  EXPECT_EQ(linhaDoDia().linhas, 0);
  EXPECT_EQ(marcas(), 0);
  passa();
  confereDia();
  // The refused register row: once per try of the coupon, with the pass's own record of the try.
  EXPECT_EQ(ocorrencias(QStringLiteral("InsereTabSeqCupom")).size(), 3);
  EXPECT_EQ(errosPulso(), 6) << todasOcorrencias().join(u'\n').toStdString();
}

// A row the ERP has closed (here settled) keeps every coupon's money: taking one back leaves
// both the row and the coupon's marks, and posting it again adds nothing.
TEST_F(DailySum, AClosedDaysRowKeepsItsCouponsMoney) {
  registra(kAbre);
  registra(kDia[0]);
  passa();
  dbs.erp(QStringLiteral("UPDATE TAB_FLUXO SET FLG_QUITADO = 'S' WHERE COD_ENTIDADE = ?"), {kDebitoDia});
  retoma(kDia[0]);
  confereDia();
  EXPECT_EQ(marcas(kDia[0].cupom), 2);
  passa();
  confereDia();
  EXPECT_EQ(lv(kDia[0].cupom), 1);
}

// A register's day reversed with its financial records: the other register's money stays in
// the day's row, also when the reversed register opened it; posted again, the day is whole.
TEST_F(DailySum, ADayReversalOfOneRegisterKeepsTheOtherRegistersMoney) {
  registra(kAbre);
  for (const Venda& v : kDia) registra(v);
  passa();
  confereDia();

  bool erro = false;
  posting::DayReversalInputs entradas;
  entradas.Flg_DeletaFinanc = true;
  posting::CancelamentoVenda(service.saleRoad.ctx, QString::number(kPdv), erro, hoje.date(), kLoja, entradas);
  QList<int> doPdv1;
  for (const Venda& v : vendas) {
    if (v.pdv == kPdv) doPdv1 << v.cupom;
  }
  confereDia(doPdv1);
  for (int cupom : doPdv1) EXPECT_EQ(marcas(cupom), 0) << cupom;

  dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 0 WHERE M00AC = ?"), {kPdv});
  passa();
  confereDia();
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// An ERP database without the marks table (every real one, at first) gets it from the service
// before anything goes into a daily sum.
class DailySumNewTable : public DailySum {
 protected:
  void SetUp() override {
    // The reference day reversal reads the table; a database without it has its own.
    dbs.erp(
        QStringLiteral("ALTER PROCEDURE STP_DELETA_FINANCEIRO (PCOD_LOJA INTEGER, PDATA VARCHAR(30), "
                       "PNUM_PDV INTEGER) AS BEGIN END"));
    dbs.erp(QStringLiteral("DROP TABLE TAB_FLUXO_SINTETICO_CUPOM"));
    DailySum::SetUp();
  }
};

TEST_F(DailySumNewTable, TheServiceCreatesTheMarksTableAndPostsTheDay) {
  ASSERT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                 "'TAB_FLUXO_SINTETICO_CUPOM'")),
            0);
  registra(kAbre);
  registra(kDia[0]);
  passa();
  confereDia();
  EXPECT_EQ(marcas(), 3);
  retoma(kAbre);
  passa();
  confereDia();
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

}  // namespace
}  // namespace pulso::test
