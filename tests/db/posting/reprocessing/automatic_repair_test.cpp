// The automatic repairs over real databases: coupons registered without their items in the
// last ten days are made readable once per program run (and once per store and day across
// runs), with their money out so the next pass posts them as the first time; top-ups and
// opening documents of the day are checked after a pass, counted by the ERP's own movement
// type, in this instance's stores only.
#include "posting/reprocessing/automatic_repair.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "common/dates.h"
#include "db/pass_fixture.h"
#include "pass/pass_context.h"
#include "posting/stores.h"

namespace pulso::test {
namespace {

class AutomaticRepair : public PassFixture {
 protected:
  pass::PassContext& ctx() { return service.saleRoad.ctx; }
  int registros(int numero, int pdv = kPdv) const {
    return conta(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ? AND NUM_PDV = ?"),
                 {numero, pdv});
  }
  void registra(int numero, const QDateTime& d, int pdv = kPdv) {
    dbs.erp(
        QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (?, ?, ?, ?)"),
        {kLoja, d.date(), pdv, numero});
  }
  void marcaLido(int numero) {
    dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 1 WHERE M00AD = ?"), {numero});
  }
  int logsAutomaticos() const {
    return conta(QStringLiteral(
        "SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE DES_USUARIO = 'Reprocessamento automático'"));
  }
};

TEST_F(AutomaticRepair, ACouponRegisteredWithoutItemsIsPostedAgainOncePerProgramRun) {
  // Posted with its cash tender, then its items lost on the ERP side.
  const QDateTime anteontem = dia(2);
  cupom(301, anteontem);
  item(301, anteontem, 1, 12.5);
  pagamento(301, anteontem, 1);
  abreDia(QDateTime(QDate::currentDate(), QTime(0, 1)));
  passa();
  ASSERT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
  const auto dinheiro = [this] {
    return dbs
        .erp(
            QStringLiteral("SELECT COD_FINALIZADORA, COD_TIPO, VAL_LIQUIDO FROM TAB_CUPOM_FINALIZADORA WHERE "
                           "NUM_CUPOM_FISCAL = 301"))
        .rows;
  };
  const auto antes = dinheiro();
  ASSERT_EQ(antes.size(), 1);
  dbs.erp(QStringLiteral("DELETE FROM TAB_PRODUTO_PDV"));
  dbs.erp(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));  // the first pass ran its own ten-day check

  posting::ReprocessoAutomatico programa;
  programa.executaReprocessosDiarios(ctx());
  EXPECT_TRUE(programa.dezDiasConcluido());
  EXPECT_EQ(lv(301), 0);
  EXPECT_EQ(registros(301), 0);
  EXPECT_TRUE(dinheiro().isEmpty()) << "its money comes out with it, or the next pass would add it again";
  EXPECT_EQ(logsAutomaticos(), 1);
  const auto log =
      dbs.erp(QStringLiteral("SELECT DES_LOG, NUM_PDV, COD_LOJA, NUM_TIPO_LOG FROM TAB_LOG_ONLINE WHERE "
                             "DES_USUARIO = 'Reprocessamento automático'"))
          .rows;
  EXPECT_EQ(log[0][0].toString(),
            QStringLiteral("Dados do cupom - Data:  ") + common::formatShortDate(anteontem.date()) +
                QStringLiteral(" | Cupom: 301 | PDV: 1 | Reprocesso de cupons que não subiram."));
  EXPECT_EQ(log[0][3].toInt(), 4);
  EXPECT_EQ(
      conta(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 2 AND DES_USUARIO = "
                           "'Rep. Automatico' AND COD_LOJA = ?"),
            {kLoja}),
      1);
  EXPECT_TRUE(ui.onlineSwitchEnabled);

  passa();
  EXPECT_EQ(lv(301), 1);
  EXPECT_EQ(itensNoErp(301), 1);
  EXPECT_EQ(dinheiro(), antes);

  // Broken again: the same program run does not look a second time.
  dbs.erp(QStringLiteral("DELETE FROM TAB_PRODUTO_PDV"));
  programa.executaReprocessosDiarios(ctx());
  EXPECT_EQ(lv(301), 1);
  EXPECT_EQ(registros(301), 1);
  // Nor does another program run on the same day: the store's entry of the day is there.
  posting::ReprocessoAutomatico outroPrograma;
  outroPrograma.executaReprocessosDiarios(ctx());
  EXPECT_EQ(registros(301), 1);
  EXPECT_EQ(logsAutomaticos(), 1);
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

TEST_F(AutomaticRepair, OnlyUncancelledSalesOfTheLastTenDaysWithoutItemsAreRepaired) {
  struct Caso {
    int numero;
    int diasAtras;
    int funcao;
    bool cancelado;
    bool repara;
  };
  const Caso casos[] = {
      {401, 10, kVenda, false, true}, {402, 11, kVenda, false, false}, {403, 0, kVenda, false, true},
      {404, 3, kVenda, true, false},  {405, 3, 500, false, false},
  };
  for (const Caso& c : casos) {
    cupom(c.numero, dia(c.diasAtras), c.funcao);
    marcaLido(c.numero);
    registra(c.numero, dia(c.diasAtras));
    if (c.cancelado)
      dbs.erp(QStringLiteral("UPDATE TAB_SEQ_CUPOM SET FLG_CANCELADO = 'S' WHERE NUM_SEQ = ?"), {c.numero});
  }
  posting::ReprocessoAutomatico programa;
  programa.executaReprocessosDiarios(ctx());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    EXPECT_EQ(lv(c.numero), c.repara ? 0 : 1);
    EXPECT_EQ(registros(c.numero), c.repara ? 0 : 1);
  }
}

TEST_F(AutomaticRepair, ARunThatKeepsFailingIsTriedABoundedNumberOfTimesAndLeavesTheSwitchEnabled) {
  // The count of the day's entries fails: the run ends without its "done" mark.
  dbs.erp(QStringLiteral("ALTER TABLE TAB_LOG_ONLINE ALTER COLUMN DTA_MR TO DTA_MR_X"));
  posting::ReprocessoAutomatico programa;
  for (int i = 0; i < 5; ++i) programa.executaReprocessosDiarios(ctx());
  EXPECT_FALSE(programa.dezDiasConcluido());
  EXPECT_EQ(programa.tentativasDezDias(), programa.maxTentativasDezDias);
  EXPECT_EQ(ocorrencias(QStringLiteral("Falha na reprocesso automatico")).size(),
            programa.maxTentativasDezDias);
  EXPECT_TRUE(ui.onlineSwitchEnabled);
}

class TopUpRepair : public AutomaticRepair {
 protected:
  static constexpr int kFuncaoRecarga = 700;  // the chain's POS function of a top-up
  static constexpr int kRecarga = 90;         // the ERP's movement type

  void SetUp() override {
    AutomaticRepair::SetUp();
    if (HasFatalFailure()) return;
    dbs.erp(QStringLiteral("UPDATE TAB_TIPO_MOV SET COD_TIPO_PDV = ? WHERE COD_TIPO = ?"),
            {kFuncaoRecarga, kRecarga});
  }
  // A top-up read and registered, with what reached the ERP: its tender record, its treasury entry.
  void recarga(int numero, bool finalizadora, bool tesouraria, int loja = kLoja) {
    cupom(numero, hoje, kFuncaoRecarga, kPdv, loja);
    dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 1 WHERE M00AD = ?"), {numero});
    dbs.pos(QStringLiteral("INSERT INTO ZAN_M04 (M00ZA, M00AC, M00AD, M00AF, M04AE, M04ZC, LV) VALUES (?, ?, "
                           "?, ?, ?, 1, 0)"),
            {loja, kPdv, numero, hoje, kFuncaoRecarga});
    dbs.erp(
        QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (?, ?, ?, ?)"),
        {loja, hoje.date(), kPdv, numero});
    if (finalizadora) {
      dbs.erp(QStringLiteral(
                  "INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, "
                  "NUM_SEQ_FIN, COD_FINALIZADORA, COD_TIPO, VAL_LIQUIDO) VALUES (?, ?, ?, ?, 1, 1, ?, 20)"),
              {loja, hoje.date(), numero, kPdv, kRecarga});
    }
    if (tesouraria) {
      dbs.erp(QStringLiteral(
                  "INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, NUM_CUPOM_FISCAL, NUM_SEQ, "
                  "COD_TIPO, VALOR_MOV) VALUES (?, ?, ?, ?, 1, ?, 20)"),
              {loja, kPdv, hoje.date(), numero, kRecarga});
    }
  }
  int lvDetalhe(int numero) const {
    return dbs.pos(QStringLiteral("SELECT LV FROM ZAN_M04 WHERE M00AD = ?"), {numero})
        .rows.value(0)
        .value(0)
        .toInt();
  }
  const QDateTime hoje = dia(0);
};

TEST_F(TopUpRepair, AnIncompleteTopUpOfThisInstancesStoresIsReadAgainACompleteOneIsLeftAlone) {
  recarga(501, true, true);    // complete: counted by the ERP type, not the POS function
  recarga(502, true, false);   // its treasury entry is missing
  recarga(503, false, false);  // nothing reached the ERP
  dbs.addStore(2, QStringLiteral("99888777000166"), QStringLiteral("LOJA DE OUTRA INSTANCIA"));
  recarga(504, false, false, 2);  // another store, not served here
  // What the worker runs after a pass, for the day of the pass before.
  service.reprocessamentoAutomatico(hoje.date());
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
  struct Esperado {
    int numero;
    int loja;
    bool reparado;
  };
  for (const Esperado& e : {Esperado{501, kLoja, false}, Esperado{502, kLoja, true},
                            Esperado{503, kLoja, true}, Esperado{504, 2, false}}) {
    SCOPED_TRACE(e.numero);
    EXPECT_EQ(lv(e.numero, kPdv, e.loja), e.reparado ? 0 : 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"), {e.numero}),
              e.reparado ? 0 : 1);
    EXPECT_EQ(lvDetalhe(e.numero), e.reparado ? 1 : 0);
  }
  // The half that had reached the ERP came out with the register row.
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE NUM_CUPOM_FISCAL = 502")),
            0);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE NUM_CUPOM_FISCAL = 501")),
            1);
}

// The POS list may know a store by another code than the ERP gives its CNPJ: the store is
// served by its ERP code, the one this copy is registered for and its movement was posted
// under, and the code of the POS list serves nothing.
TEST_F(TopUpRepair, AStoreTheListKnowsByAnotherCodeIsServedByItsErpCode) {
  constexpr int kCodigoNaLista = 3;
  dbs.pos(QStringLiteral("UPDATE TAB_LOJA SET COD_LOJA = ? WHERE COD_LOJA = ?"), {kCodigoNaLista, kLoja});
  service.pos.AbreCliVerifCGC();
  ASSERT_EQ(posting::LojasAtendidas(ctx()), QList<int>{kLoja});
  recarga(503, false, false);
  recarga(504, false, false, kCodigoNaLista);
  service.reprocessamentoAutomatico(hoje.date());
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
  EXPECT_EQ(lv(503, kPdv, kLoja), 0) << "the served store's incomplete top-up is read again";
  EXPECT_EQ(lv(504, kPdv, kCodigoNaLista), 1) << "the list's code is no store of this copy";
}

TEST_F(TopUpRepair, AMissingMovementTypeIsWarnedOnceAndReportedOnEveryCall) {
  dbs.erp(QStringLiteral("DELETE FROM TAB_TIPO_MOV WHERE COD_TIPO = 90"));
  for (int i = 0; i < 2; ++i) {
    QString erro;
    EXPECT_FALSE(service.saleRoad.pass.reprocessoAutomatico.executaReprocessoTipoMovimento(
        ctx(), 0, hoje.date(), erro, kRecarga, {kLoja}));
    EXPECT_EQ(erro, QStringLiteral("Tipo de movimento de 90 não cadastrado no Nortica."));
  }
  const auto avisos = ocorrencias(QStringLiteral("Reprocessamento por tipo de movimento."));
  ASSERT_EQ(avisos.size(), 1);
  EXPECT_EQ(avisos[0].tipo, 1);
  EXPECT_EQ(avisos[0].texto, QStringLiteral("Reprocessamento por tipo de movimento"));
}

TEST_F(AutomaticRepair, OpeningDocumentsWithoutTheirTreasuryEntryAreReadAgain) {
  const QDateTime hoje = dia(0);
  // The ERP's movement type of an opening document of function 154: counted by it, not by the
  // POS function.
  dbs.erp(QStringLiteral(
      "INSERT INTO TAB_TIPO_MOV (COD_TIPO, DES_TIPO, COD_TIPO_PDV) VALUES (80, 'ABERTURA', 154)"));
  struct Caso {
    int numero;
    int funcao;
    int documentos;
    bool tesouraria;
    bool reaberto;
    bool registroFica;
  };
  const Caso casos[] = {
      {601, 155, 0, false, true, true},   // no document: only the header is read again
      {602, 154, 1, true, false, true},   // its treasury entry is there
      {603, 154, 1, false, true, false},  // missing: register row out, header read again
  };
  for (const Caso& c : casos) {
    cupom(c.numero, hoje, c.funcao);
    marcaLido(c.numero);
    dbs.pos(
        QStringLiteral(
            "INSERT INTO ZAN_M04 (M00ZA, M00AC, M00AD, M00AF, M04AE, M04AJ, M04ZC) VALUES (?, ?, ?, ?, ?, "
            "?, 1)"),
        {kLoja, kPdv, c.numero, hoje, c.funcao, c.documentos});
    registra(c.numero, hoje);
    if (c.tesouraria) {
      dbs.erp(QStringLiteral(
                  "INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, NUM_CUPOM_FISCAL, NUM_SEQ, "
                  "COD_TIPO, VALOR_MOV) VALUES (?, ?, ?, ?, 1, 80, 50)"),
              {kLoja, kPdv, hoje.date(), c.numero});
    }
  }
  // The worker's call after a pass: read flag 0 of the headers is what it looks at; these are read.
  service.reprocessamentoAutomatico(hoje.date());
  for (const Caso& c : casos) EXPECT_EQ(lv(c.numero), 1);
  EXPECT_TRUE(service.saleRoad.pass.reprocessoAutomatico.ReprocessaAbertura(ctx(), 1, hoje.date(), {kLoja}));
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    EXPECT_EQ(lv(c.numero), c.reaberto ? 0 : 1);
    EXPECT_EQ(registros(c.numero), c.registroFica ? 1 : 0);
  }
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

}  // namespace
}  // namespace pulso::test
