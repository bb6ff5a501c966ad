// The POS read flags and the ERP sale log against real databases: a flag update that fails,
// the flag of one coupon given by its key or by the cursor, and one sale-log row per store and
// day.
#include "pass/processed_flags.h"

#include <gtest/gtest.h>

#include "db/pass_fixture.h"
#include "pass/coupon_cursor.h"

namespace pulso::test {
namespace {

class ProcessedFlagsTest : public PassFixture {
 protected:
  pass::PassContext& ctx() { return service.saleRoad.ctx; }
};

// The POS refuses to take the read mark: the coupon is posted but stays unread and the
// occurrence names it. The next pass finds it in the fiscal document register and only marks
// it read.
TEST_F(ProcessedFlagsTest, ACouponWhoseReadMarkFailsStaysUnreadAndIsOnlyMarkedReadNextTime) {
  dbs.pos(QStringLiteral("CREATE TABLE TESTE_BLOQUEIO (N INTEGER)"));
  dbs.pos(QStringLiteral("CREATE EXCEPTION EXC_TESTE_FLAG 'marca de leitura recusada'"));
  dbs.pos(
      QStringLiteral("CREATE TRIGGER TRG_TESTE_FLAG FOR ZAN_M00 BEFORE UPDATE AS BEGIN "
                     "IF (NEW.LV = 1 AND EXISTS (SELECT 1 FROM TESTE_BLOQUEIO)) THEN "
                     "EXCEPTION EXC_TESTE_FLAG; END"));
  dbs.pos(QStringLiteral("INSERT INTO TESTE_BLOQUEIO (N) VALUES (1)"));
  const QDateTime hoje = dia(0);
  cupom(71, hoje);
  item(71, hoje, 1, 2.0);
  item(71, hoje, 2, 3.0);

  passa();

  EXPECT_EQ(lv(71), 0);
  EXPECT_EQ(itensNoErp(71), 2);
  EXPECT_EQ(registrosSeqCupom(71), 1);
  const auto erros = ocorrencias(QStringLiteral("AtualizaFlagCupom"));
  ASSERT_EQ(erros.size(), 1);
  EXPECT_EQ(erros[0].tipo, 2);
  EXPECT_EQ(erros[0].loja, kLoja);
  EXPECT_EQ(erros[0].pdv, kPdv);
  EXPECT_EQ(erros[0].cupom, 71);
  EXPECT_EQ(erros[0].dataCupom, hoje.date());
  EXPECT_EQ(erros[0].texto, QStringLiteral("Erro na execução da procedure AtualizaFlagCupom"));
  EXPECT_TRUE(erros[0].mensagem.contains(QLatin1String("marca de leitura recusada")))
      << erros[0].mensagem.toStdString();

  dbs.pos(QStringLiteral("DELETE FROM TESTE_BLOQUEIO"));
  passa();

  EXPECT_EQ(lv(71), 1);
  EXPECT_EQ(itensNoErp(71), 2);
  EXPECT_EQ(registrosSeqCupom(71), 1);
  EXPECT_TRUE(ocorrencias(QStringLiteral("Validação de itens do cupom")).isEmpty());
  EXPECT_EQ(ocorrencias(QStringLiteral("AtualizaFlagCupom")).size(), 1);
}

// The flag of a coupon given by its whole key, time of day included, changes that coupon alone.
TEST_F(ProcessedFlagsTest, TheFlagOfACouponGivenByItsKeyChangesThatCouponAlone) {
  const QDateTime hoje = dia(0);
  const QDateTime hojeDez(hoje.date(), QTime(10, 0));
  struct Cupom {
    int numero;
    int pdv;
    QDateTime dataProc;
  };
  const QList<Cupom> cupons = {{81, 1, hoje}, {82, 1, hoje}, {82, 2, hoje}, {82, 1, hojeDez}};
  registraPdv(2);
  for (const Cupom& c : cupons) cupom(c.numero, c.dataProc, kVenda, c.pdv);
  dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 1"));
  const auto flags = [&] {
    QList<int> lista;
    for (const QVariantList& r :
         dbs.pos(QStringLiteral("SELECT LV FROM ZAN_M00 ORDER BY M00AD, M00AC, M00AF")).rows) {
      lista << r[0].toInt();
    }
    return lista;
  };
  struct Case {
    const char* nome;
    QDateTime data;
    int pdv;
    int numero;
    int lvNovo;
    QList<int> flags;  // coupons 81/1, 82/1 00:00, 82/1 10:00, 82/2
  };
  const Case cases[] = {
      {"82 do PDV 1 à meia-noite", hoje, 1, 82, 0, {1, 0, 1, 1}},
      {"82 do PDV 1 às dez", hojeDez, 1, 82, 0, {1, 0, 0, 1}},
      {"um cupom que não existe", hoje, 3, 82, 0, {1, 0, 0, 1}},
      {"de volta a lido", hoje, 1, 82, 1, {1, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    pass::atualizaFlagCupomParam(ctx(), c.data, kLoja, c.pdv, c.numero, c.lvNovo);
    EXPECT_EQ(flags(), c.flags);
  }
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// The cursor's flag routine works on its current coupon and does not move it.
TEST_F(ProcessedFlagsTest, TheFlagOfTheCursorsCurrentCouponChangesThatCouponAlone) {
  const QDateTime hoje = dia(0);
  for (int n : {91, 92, 93}) cupom(n, hoje);
  pass::CouponCursor& cursor = service.saleRoad.cursor;
  service.saleRoad.queries.SetSQL();
  cursor.abre(0);
  cursor.first();
  cursor.next();
  ASSERT_EQ(service.saleRoad.queries.CliCupom().field(QStringLiteral("NroCupom")).asInteger(), 92);

  pass::AtualizaFlagCupom(ctx(), 1);

  EXPECT_EQ(service.saleRoad.queries.CliCupom().field(QStringLiteral("NroCupom")).asInteger(), 92);
  EXPECT_EQ(lv(91), 0);
  EXPECT_EQ(lv(92), 1);
  EXPECT_EQ(lv(93), 0);
}

// The sale log gets one row per store and day, written by the first coupon of that day; a row
// the day already has is left as it is.
TEST_F(ProcessedFlagsTest, TheSaleLogHasOneRowPerStoreAndDay) {
  const QDateTime hoje = dia(0);
  const QDateTime ontem = dia(1);
  dbs.erp(QStringLiteral(
              "INSERT INTO TAB_LOG_VENDA (COD_LOJA, DTA_VENDA, DES_OBSERVACAO) VALUES (?, ?, 'DIGITADO')"),
          {kLoja, hoje.date()});
  dbs.erp(QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, TIPO_PDV) VALUES (2, 1, 0)"));
  cupom(61, hoje);
  cupom(62, ontem);
  cupom(63, ontem);
  cupom(64, hoje, kVenda, kPdv, 2);

  passa();

  struct Case {
    int loja;
    QDate data;
    QString observacao;
  };
  const Case cases[] = {
      {kLoja, ontem.date(), QStringLiteral("PROCESSADO ON-LINE")},
      {kLoja, hoje.date(), QStringLiteral("DIGITADO")},
      {2, hoje.date(), QStringLiteral("PROCESSADO ON-LINE")},
  };
  const auto linhas = dbs.erp(QStringLiteral("SELECT COD_LOJA, DTA_VENDA, DES_OBSERVACAO FROM TAB_LOG_VENDA "
                                             "ORDER BY COD_LOJA, DTA_VENDA"))
                          .rows;
  ASSERT_EQ(linhas.size(), std::size(cases));
  for (int i = 0; i < linhas.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(linhas[i][0].toInt(), cases[i].loja);
    EXPECT_EQ(linhas[i][1].toDate(), cases[i].data);
    EXPECT_EQ(linhas[i][2].toString(), cases[i].observacao);
  }
  for (int n : {61, 62, 63}) EXPECT_EQ(lv(n), 1) << n;
  EXPECT_EQ(lv(64, kPdv, 2), 1);
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

}  // namespace
}  // namespace pulso::test
