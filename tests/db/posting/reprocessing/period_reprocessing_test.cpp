// Period reprocessing over real databases: each precondition refuses with its text before
// anything changes (closings judged by the period's first day, for every kind that makes
// coupons unread); a day, register or coupon whose reversal fails keeps its POS flags and the
// run does not call itself a success; deleting a map leaves a checked treasury checked; a
// reprocessed day, register or coupon is posted again by the next pass as the first time.
#include "posting/reprocessing/period_reprocessing.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "common/dates.h"
#include "db/pass_fixture.h"
#include "pass/pass_context.h"

namespace pulso::test {
namespace {

using posting::ReprocessRequest;
using posting::TipoReprocesso;

// Fixture for the reprocessing tests. SetUp leaves two posted days on two registers: four coupons,
// four ERP items, every POS coupon read and the service offline. Each test then calls
// executaReprocesso through executa and reads the POS and ERP databases directly.
class PeriodReprocessing : public PassFixture {
 protected:
  // One coupon with one item is made per day and register, with the coupon number taken from
  // numeroDe. The day is opened and a single pass posts all four. The assertions stop the test if
  // the pass left errors or any coupon unread, since every later count starts from zero unread and
  // four items.
  void SetUp() override {
    PassFixture::SetUp();
    // A fatal failure in the base SetUp leaves no usable databases, so nothing more is inserted.
    if (HasFatalFailure()) return;
    registraPdv(kPdv2);
    // Two days of sales on two registers, posted.
    for (const QDateTime& d : {ontem, hoje}) {
      for (const int pdv : {kPdv, kPdv2}) {
        const int numero = numeroDe(d, pdv);
        cupom(numero, d, kVenda, pdv);
        item(numero, d, 1, 10.0 + pdv, pdv);
      }
    }
    abreDia(QDateTime(QDate::currentDate(), QTime(0, 1)));
    passa();
    ASSERT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
    ASSERT_EQ(naoLidos(), 0);
    // Reprocessing refuses to run while online, as the "on-line" case shows. Each test therefore
    // starts offline, with the pass's message boxes cleared so only its own messages are seen.
    service.online = false;
    ui.boxes.clear();
  }

  // Coupon numbers encode day and register. Register 2 gets 102 yesterday and 202 today, and the
  // tests rely on these numbers when they call lv and choose coupons.
  static int numeroDe(const QDateTime& d, int pdv) {
    return (d.date() == QDate::currentDate() ? 200 : 100) + pdv;
  }

  // Every log line goes to memo. Every confirmation question is stored in perguntas and answered
  // with `confirma`, which defaults to yes so that only the cancellation test declines. The road's
  // own context and automatic-reprocess setting are passed, as the application would pass them.
  posting::ReprocessOutcome executa(const ReprocessRequest& r, bool confirma = true) {
    posting::ReprocessHooks hooks;
    hooks.logLine = [this](const QString& l) { memo << l; };
    hooks.confirma = [this, confirma](const QString& q) {
      perguntas << q;
      return confirma;
    };
    return posting::executaReprocesso(service.saleRoad.ctx, r, hooks,
                                      service.saleRoad.pass.reprocessoAutomatico);
  }
  // Only the dates of `de` and `ate` are used. The time of day plays no part in the period.
  ReprocessRequest pedido(TipoReprocesso tipo, const QDateTime& de, const QDateTime& ate) const {
    ReprocessRequest r;
    r.loja = kLoja;
    r.inicio = de.date();
    r.fim = ate.date();
    r.tipo = tipo;
    return r;
  }
  // Counts the POS coupon headers with LV = 0, the ones the next pass will read again. COUNT(*)
  // always yields one row, so value(0) is never empty here.
  int naoLidos() const {
    return dbs.pos(QStringLiteral("SELECT COUNT(*) FROM ZAN_M00 WHERE LV = 0"))
        .rows.value(0)
        .value(0)
        .toInt();
  }
  // Counts all ERP items. After SetUp it is 4, one per coupon.
  int itens() const { return conta(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV")); }
  // A map flagged "S" blocks reprocessing of that day and register in these tests. A map flagged
  // "N" can be deleted by the MapaResumo run.
  void mapa(const QDateTime& d, int pdv, const QString& conferido) {
    dbs.erp(QStringLiteral(
                "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, FLG_CONFERIDO) VALUES (?, ?, ?, ?)"),
            {kLoja, d.date(), pdv, conferido});
  }
  // A treasury status row for a register and day. Status 1 is the value the map-deletion test
  // expects to stay untouched.
  void tesouraria(const QDateTime& d, int pdv, int status) {
    dbs.erp(QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                           "VALUES (?, ?, ?, ?)"),
            {kLoja, pdv, d.date(), status});
  }

  static constexpr int kPdv2 = 2;
  // dia(0) is today and dia(1) is yesterday. A period from ontem to hoje therefore spans both
  // posted days.
  const QDateTime hoje = dia(0);
  const QDateTime ontem = dia(1);
  // Collects every log line of every executa call and is cleared only where a test needs one run's
  // lines alone.
  QStringList memo;
  QStringList perguntas;
};

// Each case breaks exactly one precondition of a Total request over both days. A refusal must set
// recusado, show the case's text as the last box, and leave all coupons read, all four items
// present and no run log (type 4) written.
TEST_F(PeriodReprocessing, PreconditionsRefuseWithTheirTextsAndChangeNothing) {
  struct Caso {
    const char* rotulo;
    std::function<void(ReprocessRequest&)> prepara;
    QString texto;
  };
  // The two stock-closing cases close stock at 18:00 of the first day. The request's last day is
  // later than that closing, so only a check against the first day can refuse it.
  const Caso casos[] = {
      {"on-line", [this](ReprocessRequest&) { service.online = true; },
       QStringLiteral("Aplicação é preciso estar OFF!")},
      {"no kind", [](ReprocessRequest& r) { r.tipo.reset(); },
       QStringLiteral("Tipo reprocessamento deve ser informado")},
      {"no day", [](ReprocessRequest& r) { r.inicio = QDate(); },
       QStringLiteral("Data Reprocessamento deve ser informada!")},
      {"no store", [](ReprocessRequest& r) { r.loja = 0; },
       QStringLiteral("Código da Loja deve ser informado")},
      // The stock was closed during the first day: the last day is open, the first is not.
      {"stock closed inside the period",
       [this](ReprocessRequest&) {
         gravaDataLoja(QStringLiteral("DTA_FECH_EST"), QDateTime(ontem.date(), QTime(18, 0)));
       },
       QStringLiteral("Registro Bloqueado.\rData Venda anterior ao último Fechamento de Estoque.")},
      {"stock closed, single coupons",
       [this](ReprocessRequest& r) {
         // A single-coupon request of that first day is refused by the same closing.
         gravaDataLoja(QStringLiteral("DTA_FECH_EST"), QDateTime(ontem.date(), QTime(18, 0)));
         r.tipo = TipoReprocesso::Cupom;
         r.cupons = {{kLoja, kPdv, 101, ontem}};
       },
       QStringLiteral("Registro Bloqueado.\rData Venda anterior ao último Fechamento de Estoque.")},
      {"financial month closed",
       [this](ReprocessRequest&) {
         // A type-2 closing dated the last day of yesterday's month covers both days of the
         // period.
         dbs.erp(QStringLiteral(
                     "INSERT INTO TAB_FECHAMENTO (COD_LOJA, TIPO_FECHA, DTA_FECHAMENTO) VALUES (?, 2, ?)"),
                 {kLoja, common::UltimoDiaMes(ontem).date()});
       },
       QStringLiteral("Registro Bloqueado.\rData Venda anterior ao último Fechamento Financeiro.")},
      {"checked map of a chosen coupon's register",
       [this](ReprocessRequest& r) {
         // Coupon 101 belongs to register kPdv yesterday, the day and register of this checked
         // map, so the coupon request is refused.
         mapa(ontem, kPdv, QStringLiteral("S"));
         r.tipo = TipoReprocesso::Cupom;
         r.cupons = {{kLoja, kPdv, 101, ontem}};
       },
       QStringLiteral("PDV com mapa resumo conferido nesta data e loja. Reprocesso abortado.")},
      {"no coupon chosen",
       [](ReprocessRequest& r) {
         // A Cupom request with registers but no coupons. The next case has neither, and gets the
         // register message instead.
         r.tipo = TipoReprocesso::Cupom;
         r.pdvs = {kPdv};
       },
       QStringLiteral("Nenhum cupom selecionado.")},
      {"no register chosen", [](ReprocessRequest& r) { r.tipo = TipoReprocesso::Cupom; },
       QStringLiteral("Nenhum PDV Selecionado.")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.rotulo);
    // Every case starts from the same valid Total request, so only what prepara changes can cause
    // the refusal.
    ReprocessRequest r = pedido(TipoReprocesso::Total, ontem, hoje);
    c.prepara(r);
    // Clearing here makes the last box belong to this case alone.
    ui.boxes.clear();
    const posting::ReprocessOutcome saida = executa(r);
    EXPECT_TRUE(saida.recusado);
    // The closing gate shows its own warning first.
    EXPECT_EQ(ui.boxTexts().value(ui.boxTexts().size() - 1), c.texto);
    EXPECT_EQ(naoLidos(), 0);
    EXPECT_EQ(itens(), 4);
    // The type-4 log row is written once per accepted run (see EveryRunIsLoggedBeforeItsFirstDay).
    // A refused run must write none.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 4")), 0);
    // Back to an open period for the next case.
    service.online = false;
    // Undoes every kind of closing and map any case made, so later cases meet an open period
    // again.
    dbs.erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = NULL"));
    dbs.erp(QStringLiteral("DELETE FROM TAB_FECHAMENTO"));
    dbs.erp(QStringLiteral("DELETE FROM TAB_MR"));
  }
}

// Declining the single confirmation question refuses the run before any message box and before any
// change.
TEST_F(PeriodReprocessing, CancellingTheConfirmationChangesNothing) {
  const posting::ReprocessOutcome saida = executa(pedido(TipoReprocesso::Total, ontem, hoje), false);
  EXPECT_TRUE(saida.recusado);
  EXPECT_EQ(perguntas, QStringList{QStringLiteral("Confirma cancelamento da Leitura de Vendas?")});
  EXPECT_TRUE(ui.boxes.isEmpty());
  EXPECT_EQ(naoLidos(), 0);
  EXPECT_EQ(itens(), 4);
}

// Days are reprocessed in order. Yesterday is undone completely before today meets the checked map
// of register 2, so the run stops with interrompido set and yesterday's work kept.
TEST_F(PeriodReprocessing, TotalStopsAtADayWithACheckedMapKeepingTheDaysBeforeIt) {
  mapa(hoje, kPdv2, QStringLiteral("S"));
  const posting::ReprocessOutcome saida = executa(pedido(TipoReprocesso::Total, ontem, hoje));
  EXPECT_TRUE(saida.interrompido);
  EXPECT_EQ(
      ui.boxTexts(),
      QStringList{QStringLiteral("Não é possível reprocessar vendas de ECF com Mapa Resumo Conferido!")});
  // Yesterday came out and is unread; today is as it was.
  EXPECT_EQ(naoLidos(), 2);
  EXPECT_EQ(itens(), 2);
  // 101 is yesterday's coupon of kPdv and is now unread. 201 is today's and is still read.
  EXPECT_EQ(lv(101), 0);
  EXPECT_EQ(lv(201), 1);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE DTA_SEQ = ?"), {hoje.date()}), 2);
  EXPECT_TRUE(memo.contains(QStringLiteral("Data: ") + common::formatShortDate(ontem.date()) +
                            QStringLiteral(" Concluída.")));
}

// Each case reprocesses with deletaFinanceiro, expects success and its count of unread coupons,
// then posts again online. The ERP items, the four fiscal register rows and an error-free pass
// must come back exactly as before. The cases share the data, so each starts from what the
// previous pass restored.
TEST_F(PeriodReprocessing, RegistersDaysAndCouponsArePostedAgainAsTheFirstTime) {
  struct Caso {
    const char* rotulo;
    std::function<void(ReprocessRequest&)> prepara;
    int naoLidos;
  };
  const Caso casos[] = {
      {"a period", [](ReprocessRequest&) {}, 4},
      {"register 2",
       [](ReprocessRequest& r) {
         // Only register 2's coupons come back, 102 and 202.
         r.tipo = TipoReprocesso::TotalPorEcf;
         r.pdvs = {kPdv2};
       },
       2},
      {"two coupons",
       [this](ReprocessRequest& r) {
         r.tipo = TipoReprocesso::Cupom;
         // Two coupons of different registers on the same day.
         r.cupons = {{kLoja, kPdv, 101, ontem}, {kLoja, kPdv2, 102, ontem}};
       },
       2},
  };
  // Ordered by register and coupon so the before and after lists compare row for row.
  const auto itensPorCupom = [this] {
    return dbs
        .erp(QStringLiteral(
            "SELECT NUM_PDV, NUM_CUPOM_FISCAL, DTA_SAIDA, VAL_TOTAL_PRODUTO FROM TAB_PRODUTO_PDV "
            "ORDER BY 1, 2"))
        .rows;
  };
  const auto antes = itensPorCupom();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.rotulo);
    ReprocessRequest r = pedido(TipoReprocesso::Total, ontem, hoje);
    r.deletaFinanceiro = true;
    c.prepara(r);
    ui.boxes.clear();
    const posting::ReprocessOutcome saida = executa(r);
    EXPECT_FALSE(saida.recusado);
    EXPECT_EQ(saida.erros, 0) << memo.join(u'\n').toStdString();
    EXPECT_EQ(ui.boxTexts(), QStringList{QStringLiteral("Processo Concluído com Sucesso.")});
    EXPECT_EQ(naoLidos(), c.naoLidos);
    // The pass posts only while online and reprocessing runs only offline, so the flag is switched
    // around passa.
    service.online = true;
    passa();
    service.online = false;
    EXPECT_EQ(naoLidos(), 0);
    EXPECT_EQ(itensPorCupom(), antes);
    // Four fiscal register rows, one per coupon: the re-post did not duplicate them.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM")), 4);
    EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
  }
  // memo is not cleared between cases. Register 2's run logs its number with three digits.
  EXPECT_TRUE(memo.contains(QStringLiteral("PDV: 002 Concluído.")));
}

// A single coupon goes with the cancellation coupon that cancelled it, found by the link the
// pass follows (on a fiscal printer, the coupon just below the cancellation's number), and
// with no other: posted again, the sale comes back cancelled and the others as they were.
TEST_F(PeriodReprocessing, ASaleGoesWithItsOwnCancellationCouponAndNoOther) {
  // A refusal switched on at the end, made before the deletes are first prepared.
  dbs.erp(QStringLiteral("CREATE TABLE TESTE_RECUSA (X INTEGER)"));
  // The trigger refuses to delete fiscal register row 213 only while TESTE_RECUSA has a row. The
  // table stays empty through the loop, and the last part turns the refusal on with a single
  // insert.
  dbs.erp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_RECUSA 'recusado'"));
  dbs.erp(QStringLiteral(
      "CREATE TRIGGER TRG_TESTE_RECUSA FOR TAB_SEQ_CUPOM BEFORE DELETE AS BEGIN IF (OLD.NUM_SEQ = 213 AND "
      "EXISTS(SELECT 1 FROM TESTE_RECUSA)) THEN EXCEPTION EXC_TESTE_RECUSA; END"));
  // Coupons 211, 212 and 214 are sales on the default register, each with one item worth its
  // number divided by 10.
  for (const int numero : {211, 212, 214}) {
    cupom(numero, hoje, kVenda);
    item(numero, hoje, 1, numero / 10.0);
  }
  cupom(213, hoje, 147);  // cancels 212
  service.online = true;
  passa();
  service.online = false;
  ASSERT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
  // Snapshot of the posted state: items with their cancelled flag, fiscal register rows, and
  // cancelled coupons. It is compared after every re-post.
  const auto postado = [this] {
    return QList<QList<QVariantList>>{
        dbs.erp(QStringLiteral("SELECT NUM_PDV, NUM_CUPOM_FISCAL, DTA_SAIDA, VAL_TOTAL_PRODUTO, "
                               "FLG_CUPOM_CANCELADO FROM TAB_PRODUTO_PDV ORDER BY 1, 2"))
            .rows,
        dbs.erp(QStringLiteral(
                    "SELECT NUM_PDV, NUM_SEQ, DTA_SEQ, FLG_CANCELADO FROM TAB_SEQ_CUPOM ORDER BY 1, 2"))
            .rows,
        dbs.erp(QStringLiteral("SELECT NUM_PDV, NUM_SEQ, DTA_SEQ FROM TAB_CUPOM_CANCELADO ORDER BY 1, 2"))
            .rows};
  };
  const auto antes = postado();
  // The pass recorded exactly one cancelled coupon.
  ASSERT_EQ(antes[2].size(), 1);
  // The unread POS coupon numbers, ascending, to show which coupons a run took back.
  const auto naoLidosDoCaixa = [this] {
    QList<int> numeros;
    for (const QVariantList& l :
         dbs.pos(QStringLiteral("SELECT M00AD FROM ZAN_M00 WHERE LV = 0 ORDER BY M00AD")).rows) {
      numeros << l.value(0).toInt();
    }
    return numeros;
  };
  // Prefix of a coupon's log line for today on register kPdv.
  const QString chave = QStringLiteral("Data: ") + common::formatShortDate(hoje.date()) +
                        QStringLiteral(" PDV: ") + QString::number(kPdv) + QStringLiteral(" Cupom: ");
  struct Caso {
    int escolhido;
    QList<int> naoLidos;
    bool comCancelamento;
  };
  // 211 and 214 go alone. Choosing either the sale 212 or its cancellation 213 takes back both,
  // and only then does the log name 213 as the cancellation of 212.
  for (const Caso& c : {Caso{211, {211}, false}, Caso{212, {212, 213}, true}, Caso{213, {212, 213}, true},
                        Caso{214, {214}, false}}) {
    SCOPED_TRACE(c.escolhido);
    // Only this run's lines are checked.
    memo.clear();
    ReprocessRequest r = pedido(TipoReprocesso::Cupom, hoje, hoje);
    r.cupons = {{kLoja, kPdv, c.escolhido, hoje}};
    const posting::ReprocessOutcome saida = executa(r);
    EXPECT_EQ(saida.erros, 0) << memo.join(u'\n').toStdString();
    EXPECT_EQ(naoLidosDoCaixa(), c.naoLidos);
    EXPECT_EQ(memo.contains(chave + QStringLiteral("213 (cancelamento do cupom 212) Concluído.")),
              c.comCancelamento)
        << memo.join(u'\n').toStdString();
    service.online = true;
    passa();
    service.online = false;
    // The pass reads everything again, and the posted state matches the snapshot taken before the
    // loop.
    EXPECT_TRUE(naoLidosDoCaixa().isEmpty());
    EXPECT_EQ(postado(), antes);
    EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
  }

  // The ERP refuses to forget the cancellation coupon: the sale is left as it is, posted and
  // read, since posted again without its cancellation it would come back valid.
  dbs.erp(QStringLiteral("INSERT INTO TESTE_RECUSA (X) VALUES (1)"));
  memo.clear();
  ui.boxes.clear();
  ReprocessRequest r = pedido(TipoReprocesso::Cupom, hoje, hoje);
  r.cupons = {{kLoja, kPdv, 212, hoje}};
  // With the deletion of row 213 refused, the run counts two errors. Nothing is left unread, and
  // the posted state is unchanged.
  EXPECT_EQ(executa(r).erros, 2) << memo.join(u'\n').toStdString();
  EXPECT_TRUE(naoLidosDoCaixa().isEmpty());
  EXPECT_EQ(postado(), antes);
  EXPECT_TRUE(
      memo.contains(chave + QStringLiteral("212 não reprocessado: um cupom de cancelamento ou de troca "
                                           "dele não foi desfeito.")))
      << memo.join(u'\n').toStdString();
  // Any error turns the final box into the error message instead of the success message.
  EXPECT_EQ(ui.boxTexts(),
            QStringList{QStringLiteral("Processo concluído com erros. Verifique o LOG de reprocessamento.")});
}

// The trigger refuses every fiscal register deletion of register 2. Register kPdv is still
// reprocessed (201 unread). Register 2 keeps coupon 202 read with its one ERP item, and the run
// counts one error.
TEST_F(PeriodReprocessing, ARegisterWhoseReversalFailsKeepsItsFlagsAndTheRunSaysSo) {
  // The ERP refuses to forget register 2's coupons.
  dbs.erp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_RECUSA 'recusado'"));
  dbs.erp(QStringLiteral(
      "CREATE TRIGGER TRG_TESTE_RECUSA FOR TAB_SEQ_CUPOM BEFORE DELETE AS BEGIN IF (OLD.NUM_PDV = 2) "
      "THEN EXCEPTION EXC_TESTE_RECUSA; END"));
  ReprocessRequest r = pedido(TipoReprocesso::TotalPorEcf, hoje, hoje);
  r.pdvs = {kPdv, kPdv2};
  const posting::ReprocessOutcome saida = executa(r);
  EXPECT_EQ(saida.erros, 1);
  EXPECT_EQ(ui.boxTexts(),
            QStringList{QStringLiteral("Processo concluído com erros. Verifique o LOG de reprocessamento.")});
  EXPECT_EQ(lv(201), 0);
  EXPECT_EQ(lv(202, kPdv2), 1);
  EXPECT_EQ(itensNoErp(202), 1);
  // The refused deletion's log line carries the database exception's name.
  const QString erro =
      memo.filter(QStringLiteral("Erro no cancelamento de venda no retaguarda")).join(QString());
  EXPECT_TRUE(erro.contains(QStringLiteral("EXC_TESTE_RECUSA"))) << memo.join(u'\n').toStdString();

  // A single coupon of that register the same: it stays read and posted.
  ui.boxes.clear();
  // A single-coupon run on the blocked register fails the same way and leaves the coupon read and
  // posted.
  ReprocessRequest cupom = pedido(TipoReprocesso::Cupom, hoje, hoje);
  cupom.cupons = {{kLoja, kPdv2, 202, hoje}};
  EXPECT_EQ(executa(cupom).erros, 1);
  EXPECT_EQ(lv(202, kPdv2), 1);
  EXPECT_EQ(itensNoErp(202), 1);
  EXPECT_EQ(ui.boxTexts(),
            QStringList{QStringLiteral("Processo concluído com erros. Verifique o LOG de reprocessamento.")});
}

// Two unchecked maps for today, with a treasury status row for register 2. Deleting maps removes
// register kPdv's map and keeps register 2's.
TEST_F(PeriodReprocessing, DeletingMapsLeavesACheckedTreasuryAndItsMapAlone) {
  mapa(hoje, kPdv, QStringLiteral("N"));
  mapa(hoje, kPdv2, QStringLiteral("N"));
  tesouraria(hoje, kPdv2, 1);
  ReprocessRequest r = pedido(TipoReprocesso::MapaResumo, hoje, hoje);
  r.deletaMapa = true;
  executa(r);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_MR WHERE NUM_PDV = ?"), {kPdv}), 0);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_MR WHERE NUM_PDV = ?"), {kPdv2}), 1);
  // This query returns the status value itself, not a count, so 1 means the status row is
  // unchanged.
  EXPECT_EQ(conta(QStringLiteral("SELECT TIPO_STATUS FROM TAB_TESOURARIA_STATUS WHERE NUM_PDV = ?"), {kPdv2}),
            1);
  // Without the option nothing is deleted.
  mapa(hoje, kPdv, QStringLiteral("N"));
  r.deletaMapa = false;
  executa(r);
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_MR")), 2);
}

// One accepted Total run writes one type-4 log row. Its text describes the period, kind and both
// delete options; its user is "Reprocessamento", its register 0, and its date today. memo opens
// with the validation line and ends with the closing line.
TEST_F(PeriodReprocessing, EveryRunIsLoggedBeforeItsFirstDay) {
  ReprocessRequest r = pedido(TipoReprocesso::Total, ontem, hoje);
  r.deletaMapa = true;
  executa(r);
  const auto log =
      dbs.erp(QStringLiteral("SELECT DES_LOG, DES_USUARIO, NUM_PDV, COD_LOJA, DTA_MR FROM TAB_LOG_ONLINE "
                             "WHERE NUM_TIPO_LOG = 4"))
          .rows;
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0][0].toString(), QStringLiteral("Período: ") + common::formatShortDate(ontem.date()) +
                                      QStringLiteral(" a ") + common::formatShortDate(hoje.date()) +
                                      QStringLiteral(" | Tipo de Reprocessamento: Total | Deleta Mapa: Sim | "
                                                     "Deleta Financeiro: Não"));
  EXPECT_EQ(log[0][1].toString(), QStringLiteral("Reprocessamento"));
  EXPECT_EQ(log[0][2].toInt(), 0);
  EXPECT_EQ(log[0][3].toInt(), kLoja);
  EXPECT_EQ(log[0][4].toDate(), QDate::currentDate());
  EXPECT_EQ(memo.first(), QStringLiteral("Validando loja e período informado para o reprocesso."));
  EXPECT_EQ(memo.last(), QStringLiteral("\r\nReprocesso finalizado."));
}

}  // namespace
}  // namespace pulso::test
