// The integration pass over real ERP and POS databases: the road of a sale coupon, a second
// reading of the same coupon, the coupon functions, repeated tender sequences, the batch
// limit, switching off and the shutdown time between coupons, and the bound on a coupon whose
// posting keeps failing.
#include <gtest/gtest.h>

#include "db/pass_fixture.h"
#include "pass/coupon_cursor.h"
#include "pass/pos_query_set.h"
#include "posting/sales/item_posting.h"
#include "sql/db_error.h"

namespace pulso::test {
namespace {

class IntegrationPassTest : public PassFixture {};

TEST_F(IntegrationPassTest, SaleCouponRoadPostsItemsRegistersTheCouponLogsTheDayAndMarksItRead) {
  const QDateTime hoje = dia(0);
  const QDateTime ontem = dia(1);
  cupom(101, hoje);
  item(101, hoje, 1, 10.0);
  item(101, hoje, 2, 5.5);
  pagamento(101, hoje, 1);
  cupom(102, hoje);
  item(102, hoje, 1, 3.0);
  cupom(90, ontem);
  item(90, ontem, 1, 7.0);

  passa();

  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
  const auto itens =
      dbs.erp(QStringLiteral("SELECT NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, NUM_PDV, DTA_SAIDA, FLG_ONLINE "
                             "FROM TAB_PRODUTO_PDV ORDER BY NUM_CUPOM_FISCAL, NUM_SEQ_ITEM"))
          .rows;
  ASSERT_EQ(itens.size(), 4);
  EXPECT_EQ(itens[1][0].toInt(), 101);
  EXPECT_EQ(itens[1][1].toInt(), 1);
  EXPECT_EQ(itens[2][1].toInt(), 2);
  EXPECT_EQ(itens[2][2].toInt(), kPdv);
  EXPECT_EQ(itens[2][3].toDate(), hoje.date());
  EXPECT_EQ(itens[2][4].toString(), QStringLiteral("S"));

  const auto registro =
      dbs.erp(QStringLiteral("SELECT COD_LOJA, DTA_SEQ, NUM_PDV, FLG_CANCELADO, NUM_VERSAO_ONLINE "
                             "FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 101"))
          .rows;
  ASSERT_EQ(registro.size(), 1);
  EXPECT_EQ(registro[0][0].toInt(), kLoja);
  EXPECT_EQ(registro[0][1].toDate(), hoje.date());
  EXPECT_EQ(registro[0][2].toInt(), kPdv);
  EXPECT_EQ(registro[0][3].toString(), QStringLiteral("N"));
  EXPECT_EQ(registro[0][4].toString(), ServiceDatabases::exeVersion());
  EXPECT_EQ(registrosSeqCupom(102), 1);
  EXPECT_EQ(registrosSeqCupom(90), 1);

  // One sale-log row per store and day, whatever the number of coupons of that day.
  const auto logVenda =
      dbs.erp(QStringLiteral(
                  "SELECT COD_LOJA, DTA_VENDA, DES_OBSERVACAO FROM TAB_LOG_VENDA ORDER BY DTA_VENDA"))
          .rows;
  ASSERT_EQ(logVenda.size(), 2);
  EXPECT_EQ(logVenda[0][1].toDate(), ontem.date());
  EXPECT_EQ(logVenda[1][0].toInt(), kLoja);
  EXPECT_EQ(logVenda[1][1].toDate(), hoje.date());
  EXPECT_EQ(logVenda[1][2].toString(), QStringLiteral("PROCESSADO ON-LINE"));

  EXPECT_EQ(lv(101), 1);
  EXPECT_EQ(lv(102), 1);
  EXPECT_EQ(lv(90), 1);
}

// The POS hands a posted coupon over again (its flag back to 0). Registered, it is only
// marked read; with its register row gone (the register insert had failed), its items are
// recognised one by one and the register row is written.
TEST_F(IntegrationPassTest, ASecondReadingOfAPostedCouponPostsNothingAgain) {
  struct Case {
    const char* nome;
    bool removeRegistro;
    int avisosItemDuplicado;
  };
  const Case cases[] = {
      {"registrado", false, 0},
      {"sem registro", true, 2},
  };
  const QDateTime hoje = dia(0);
  int numero = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    ++numero;
    cupom(numero, hoje);
    item(numero, hoje, 1, 4.0);
    item(numero, hoje, 2, 6.0);
    passa();
    ASSERT_EQ(itensNoErp(numero), 2);
    ASSERT_EQ(lv(numero), 1);

    if (c.removeRegistro) dbs.erp(QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"), {numero});
    dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 0 WHERE M00AD = ?"), {numero});
    const int duplicadosAntes = ocorrencias(QStringLiteral("Validação de itens do cupom")).size();
    passa();

    EXPECT_EQ(itensNoErp(numero), 2);
    EXPECT_EQ(registrosSeqCupom(numero), 1);
    EXPECT_EQ(lv(numero), 1);
    EXPECT_EQ(ocorrencias(QStringLiteral("Validação de itens do cupom")).size() - duplicadosAntes,
              c.avisosItemDuplicado);
  }
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// Cancellation coupons enter the register cancelled; a tender exchange read from a POS that is
// not SQL Server takes the ordinary tender path and gets no register row.
TEST_F(IntegrationPassTest, TheCouponFunctionDecidesItsRegisterRow) {
  struct Case {
    int numero;
    int funcao;
    QString flgCancelado;  // empty: no register row
  };
  const Case cases[] = {
      {301, kVenda, QStringLiteral("N")},
      {302, 147, QStringLiteral("S")},
      {303, 148, QString()},
  };
  const QDateTime hoje = dia(0);
  for (const Case& c : cases) cupom(c.numero, hoje, c.funcao);

  passa();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.numero);
    const auto registro =
        dbs.erp(QStringLiteral("SELECT FLG_CANCELADO FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"), {c.numero}).rows;
    if (c.flgCancelado.isEmpty()) {
      EXPECT_TRUE(registro.isEmpty());
    } else {
      ASSERT_EQ(registro.size(), 1);
      EXPECT_EQ(registro[0][0].toString(), c.flgCancelado);
    }
    EXPECT_EQ(lv(c.numero), 1);
  }
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// A tender sequence number the POS repeated within a coupon is a POS error (kind 4) naming the
// table and the number; the coupon is posted all the same.
TEST_F(IntegrationPassTest, RepeatedTenderSequencesAreRecordedAsPosErrors) {
  struct Case {
    int numero;
    QList<int> seqM02;
    QList<int> seqM04;
    QStringList titulos;  // of the kind-4 occurrences of the coupon
    QStringList mensagens;
  };
  const QString m02 = QStringLiteral("Sequencial do Financeiro Repetido Tabela ZAN_M02 Campo M02ZC ");
  const QString m04 = QStringLiteral("Sequencial do Financeiro Repetido Tabela ZAN_M04 Campo M04ZC ");
  const QList<Case> cases = {
      {401, {1, 2}, {}, {}, {}},
      {402, {1, 1, 2}, {}, {m02}, {QStringLiteral("Sequencial 1 está duplicado no Frente para esse cupom.")}},
      {403, {1}, {3, 3}, {m04}, {QStringLiteral("Sequencial 3 está duplicado no Frente para esse cupom.")}},
      {404,
       {2, 2, 5, 5},
       {},
       {m02, m02},
       {QStringLiteral("Sequencial 2 está duplicado no Frente para esse cupom."),
        QStringLiteral("Sequencial 5 está duplicado no Frente para esse cupom.")}},
  };
  const QDateTime hoje = dia(0);
  for (const Case& c : cases) {
    cupom(c.numero, hoje);
    for (int seq : c.seqM02) pagamento(c.numero, hoje, seq);
    for (int seq : c.seqM04) linhaNaoFiscal(c.numero, hoje, seq);
  }

  passa();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.numero);
    QStringList titulos;
    QStringList mensagens;
    for (const QVariantList& r :
         dbs.erp(
                QStringLiteral(
                    "SELECT DES_TITULO, DES_EXCECAO, DES_TEXTO, NUM_PDV, DTA_CUPOM FROM "
                    "TAB_OCORRENCIA_ONLINE WHERE NUM_TIPO = 4 AND NUM_CUPOM_FISCAL = ? ORDER BY DES_EXCECAO"),
                {c.numero})
             .rows) {
      titulos << r[0].toString();
      mensagens << r[1].toString();
      EXPECT_EQ(r[2].toString(), r[0].toString() + u' ');
      EXPECT_EQ(r[3].toInt(), kPdv);
      EXPECT_EQ(r[4].toDate(), hoje.date());
    }
    EXPECT_EQ(titulos, c.titulos);
    EXPECT_EQ(mensagens, c.mensagens);
    EXPECT_EQ(lv(c.numero), 1);
    EXPECT_EQ(registrosSeqCupom(c.numero), 1);
  }
}

TEST_F(IntegrationPassTest, OnePassReadsAtMostOneHundredCoupons) {
  dbs.pos(
      QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 101) DO BEGIN "
                     "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV, DATA_CADASTRO) "
                     "VALUES (1, 1, :I, CURRENT_DATE, 1110, 0, CURRENT_DATE); I = I + 1; END END"));
  const auto naoLidos = [&] {
    QList<int> numeros;
    for (const QVariantList& r :
         dbs.pos(QStringLiteral("SELECT M00AD FROM ZAN_M00 WHERE LV = 0 ORDER BY M00AD")).rows) {
      numeros << r[0].toInt();
    }
    return numeros;
  };

  passa();
  EXPECT_EQ(naoLidos(), QList<int>{101});
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM")), 100);

  passa();
  EXPECT_TRUE(naoLidos().isEmpty());
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM")), 101);
}

// The pass tells the worker cycle whether the next one is worth starting at once: only after a
// full batch that moved coupons on. Coupons waiting for their day's opening fill a batch without
// moving, and must not keep the cycle spinning over them.
TEST_F(IntegrationPassTest, OnlyAFullBatchThatMovedOnAsksForTheNextPassAtOnce) {
  service.saleRoad.queries.couponBatchSize = QStringLiteral("3");
  const QDateTime hoje = dia(0);
  for (int n = 1; n <= 4; ++n) cupom(700 + n, hoje);
  struct Passo {
    const char* nome;
    int diasDesdeAAbertura;
    int lote;
    int avancados;
    bool haMais;
  };
  const Passo passos[] = {
      {"dia não aberto: o lote cheio espera", 1, 3, 0, false},
      {"dia aberto: lote cheio", 0, 3, 3, true},
      {"o resto", 0, 1, 1, false},
      {"nada a ler", 0, 0, 0, false},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(p.nome);
    abreDia(QDateTime(QDate::currentDate().addDays(-p.diasDesdeAAbertura), QTime(6, 0)));
    passa();
    const road::ResumoPassagem& r = service.saleRoad.pass.ultimaPassagem();
    EXPECT_EQ(r.lote, p.lote);
    EXPECT_EQ(r.limite, 3);
    EXPECT_EQ(r.avancados, p.avancados);
    EXPECT_TRUE(r.completa);
    EXPECT_EQ(r.haMaisParaLer(), p.haMais);
  }
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(registrosSeqCupom(700 + n), 1);
}

// Switching off finishes the coupon being posted, its read mark and register row included, and
// leaves the rest unread; the shutdown time ends the pass before the next coupon. Neither pass
// reaches the follow-up steps, which close every complete pass, even one without coupons.
TEST_F(IntegrationPassTest, SwitchOffAndShutdownTimeStopBetweenCoupons) {
  enum class Parada { Nenhuma, DesligaNoPrimeiro, HorarioNoSegundo };
  struct Case {
    const char* nome;
    int cupons;
    Parada parada;
    QList<int> lvs;
    int batimentos;
  };
  const Case cases[] = {
      {"sem cupons", 0, Parada::Nenhuma, {}, 1},
      {"completa", 3, Parada::Nenhuma, {1, 1, 1}, 1},
      {"desligada durante o primeiro", 3, Parada::DesligaNoPrimeiro, {1, 0, 0}, 0},
      {"horário de fechamento antes do segundo", 3, Parada::HorarioNoSegundo, {1, 0, 0}, 0},
  };
  const QDateTime hoje = dia(0);
  int batimentos = 0;
  service.saleRoad.pass.atualizaVerificacao = [&] { ++batimentos; };
  int base = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    base += 10;
    for (int n = 1; n <= c.cupons; ++n) {
      cupom(base + n, hoje);
      item(base + n, hoje, 1, 2.0);
    }
    batimentos = 0;
    const int primeiro = base + 1;
    ui.onProcessEvents = [&] {
      const sql::RecordSet& cupons = service.saleRoad.queries.CliCupom();
      if (c.parada == Parada::DesligaNoPrimeiro && !cupons.isEmpty() && !cupons.eof() &&
          cupons.field(QStringLiteral("NroCupom")).asInteger() == primeiro) {
        service.online = false;
      }
    };
    int checagens = 0;
    service.executaFechamentoAutomatico = [&] {
      return c.parada == Parada::HorarioNoSegundo && ++checagens == 2;
    };
    service.online = true;

    passa();

    for (int n = 1; n <= c.cupons; ++n) {
      SCOPED_TRACE(base + n);
      EXPECT_EQ(lv(base + n), c.lvs[n - 1]);
      EXPECT_EQ(registrosSeqCupom(base + n), c.lvs[n - 1]);
      EXPECT_EQ(itensNoErp(base + n), c.lvs[n - 1]);
    }
    EXPECT_EQ(batimentos, c.batimentos);
    // What this case left unread must not reach the next one.
    dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 1 WHERE LV = 0"));
  }
  ui.onProcessEvents = nullptr;
  service.executaFechamentoAutomatico = nullptr;
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// The daily critique follows a complete pass only, and once a day: a pass the switch-off cut
// writes no marker; the first complete one writes it; later passes of the day do nothing.
TEST_F(IntegrationPassTest, TheDailyCritiqueFollowsACompletePassOnceADay) {
  const auto marcadores = [&] {
    return dbs
        .erp(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE COD_LOJA = 0 AND NUM_TIPO_LOG = 3 "
                            "AND DES_LOG = 'Analise de críticas efetuada.'"))
        .rows.value(0)
        .value(0)
        .toInt();
  };
  cupom(901, dia(0));
  item(901, dia(0), 1, 2.0);
  cupom(902, dia(0));
  item(902, dia(0), 1, 3.0);
  ui.onProcessEvents = [&] { service.online = false; };
  passa();
  ui.onProcessEvents = nullptr;
  EXPECT_EQ(marcadores(), 0);

  service.online = true;
  passa();
  EXPECT_EQ(marcadores(), 1);
  passa();
  EXPECT_EQ(marcadores(), 1);
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// A coupon whose item insert keeps being refused as a deadlock is tried a bounded number of
// times; then whatever reached the ERP is taken back, the coupon is left unread and recorded,
// and the pass goes on with the next coupon. A refusal that clears up between two tries only
// costs one try.
TEST_F(IntegrationPassTest, ACouponWhoseStepKeepsFailingIsTriedABoundedNumberOfTimesAndLeftUnread) {
  dbs.erp(QStringLiteral("CREATE TABLE TESTE_BLOQUEIO (N INTEGER)"));
  dbs.erp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_BLOQUEIO 'deadlock simulado'"));
  dbs.erp(
      QStringLiteral("CREATE TRIGGER TRG_TESTE_BLOQUEIO FOR TAB_PRODUTO_PDV BEFORE INSERT AS BEGIN "
                     "IF (NEW.NUM_SEQ_ITEM = 2 AND EXISTS (SELECT 1 FROM TESTE_BLOQUEIO)) THEN "
                     "EXCEPTION EXC_TESTE_BLOQUEIO; END"));
  // The real item step, with its own retries of one item cut down to one.
  service.saleRoad.pass.ProcessaItens = [](pass::PassContext& ctx) {
    posting::ProcessaItens(ctx, {1, std::chrono::milliseconds(0)});
  };
  ASSERT_EQ(service.saleRoad.pass.maxTentativasCupom, 3);

  struct Case {
    const char* nome;
    bool persistente;
    int errosDoCupom;  // occurrences of the pass for the coupon
    int lvFinal;
    int itens;
    int registros;
    int desistencias;
  };
  const Case cases[] = {
      {"passageira", false, 1, 1, 2, 1, 0},
      {"persistente", true, 3, 0, 0, 0, 1},
  };
  const QDateTime hoje = dia(0);
  int base = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    base += 10;
    const int falho = base + 1;
    const int seguinte = base + 2;
    cupom(falho, hoje);
    item(falho, hoje, 1, 1.0);
    item(falho, hoje, 2, 2.0);
    cupom(seguinte, hoje);
    item(seguinte, hoje, 1, 3.0);
    dbs.erp(QStringLiteral("INSERT INTO TESTE_BLOQUEIO (N) VALUES (1)"));
    bool liberado = false;
    if (!c.persistente) {
      // The refusal clears up as soon as the first failure has been recorded.
      const int antes = service.recorder.occurrenceCount;
      ui.onProcessEvents = [&, antes] {
        if (!liberado && service.recorder.occurrenceCount > antes) {
          dbs.erp(QStringLiteral("DELETE FROM TESTE_BLOQUEIO"));
          liberado = true;
        }
      };
    }

    passa();

    const auto errosDoCupom =
        dbs.erp(QStringLiteral("SELECT DES_TITULO, DES_TEXTO, NUM_PDV, DTA_CUPOM FROM "
                               "TAB_OCORRENCIA_ONLINE WHERE NUM_TIPO = 2 AND NUM_CUPOM_FISCAL = ? "
                               "AND DES_TEXTO STARTING WITH 'ExecutaFrenteRetag : '"),
                {falho})
            .rows;
    ASSERT_EQ(errosDoCupom.size(), c.errosDoCupom) << todasOcorrencias().join(u'\n').toStdString();
    EXPECT_EQ(errosDoCupom[0][0].toString(), QStringLiteral("EDatabaseError"));
    EXPECT_EQ(errosDoCupom[0][1].toString(),
              QStringLiteral("ExecutaFrenteRetag : Incluindo item TAB_PRODUTO_PDV. EAN: 7891000100103"));
    EXPECT_EQ(errosDoCupom[0][2].toInt(), kPdv);
    EXPECT_EQ(errosDoCupom[0][3].toDate(), hoje.date());

    EXPECT_EQ(lv(falho), c.lvFinal);
    EXPECT_EQ(itensNoErp(falho), c.itens);
    EXPECT_EQ(registrosSeqCupom(falho), c.registros);
    const auto desistencias =
        dbs.erp(QStringLiteral("SELECT NUM_TIPO, DES_TEXTO, DES_EXCECAO FROM "
                               "TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'Cupom retido' AND "
                               "NUM_CUPOM_FISCAL = ?"),
                {falho})
            .rows;
    ASSERT_EQ(desistencias.size(), c.desistencias);
    if (c.desistencias > 0) {
      EXPECT_EQ(desistencias[0][0].toInt(), 1);
      EXPECT_EQ(
          desistencias[0][1].toString(),
          QStringLiteral("Cupom não processado após 3 tentativas; fica retido, sem leitura, até o próximo "
                         "início do programa ou até ser liberado em \"Cupons retidos\"."));
      EXPECT_TRUE(desistencias[0][2].toString().contains(QLatin1String("deadlock simulado")));
    }

    // The pass went on with the next coupon.
    EXPECT_EQ(lv(seguinte), 1);
    EXPECT_EQ(itensNoErp(seguinte), 1);

    // Once the cause is gone, the next pass posts the coupon whole; a held coupon waits for
    // the operator to release it (or the next start).
    dbs.erp(QStringLiteral("DELETE FROM TESTE_BLOQUEIO"));
    ui.onProcessEvents = nullptr;
    passa();
    EXPECT_EQ(lv(falho), c.lvFinal);
    service.saleRoad.retidos.liberaTodos();
    passa();
    EXPECT_EQ(lv(falho), 1);
    EXPECT_EQ(itensNoErp(falho), 2);
    EXPECT_EQ(registrosSeqCupom(falho), 1);
  }
}

// A register check that cannot be made must not pass for "already posted": the coupon would
// be marked read with nothing in the ERP. It stays unread and the next pass posts it once.
TEST_F(IntegrationPassTest, ACouponWhoseRegisterCheckFailsIsLeftUnreadNotMarkedRead) {
  const QDateTime hoje = dia(0);
  cupom(700, hoje);
  item(700, hoje, 1, 4.0);
  const auto verificaDeVerdade = service.saleRoad.pass.existeTabSeqCupom;
  bool falhar = true;
  service.saleRoad.pass.existeTabSeqCupom = [&](pass::PassContext& ctx) {
    if (falhar) throw sql::DbError(QStringLiteral("consulta de TAB_SEQ_CUPOM recusada"));
    return verificaDeVerdade(ctx);
  };

  passa();
  EXPECT_EQ(lv(700), 0);
  EXPECT_EQ(itensNoErp(700), 0);
  EXPECT_EQ(registrosSeqCupom(700), 0);

  falhar = false;
  service.saleRoad.retidos.liberaTodos();
  passa();
  EXPECT_EQ(lv(700), 1);
  EXPECT_EQ(itensNoErp(700), 1);
  EXPECT_EQ(registrosSeqCupom(700), 1);
}

// The coupon's detail record sets follow the cursor; one that fails to open is recorded for
// the coupon and the next ones are still opened.
TEST_F(IntegrationPassTest, DetailRecordSetsFollowTheCursorPastOneThatFails) {
  const QDateTime hoje = dia(0);
  cupom(701, hoje);
  item(701, hoje, 1, 1.0);
  item(701, hoje, 2, 2.0);
  pagamento(701, hoje, 1);
  dbs.pos(QStringLiteral(
              "INSERT INTO ZAN_M01 (M00ZA, M00AC, M00AD, M00AF, M01BV) VALUES (?, ?, 701, ?, '52998224725')"),
          {kLoja, kPdv, hoje});
  cupom(702, hoje);
  item(702, hoje, 1, 3.0);

  pass::PosQuerySet& q = service.saleRoad.queries;
  q.SetSQL();
  q.QrySelFinc2.setSql(QStringLiteral("SELECT * FROM TABELA_QUE_NAO_EXISTE WHERE NUM_CUPOM = :NUM_CUPOM"));
  pass::CouponCursor& cursor = service.saleRoad.cursor;
  cursor.abre(0);

  const auto erros = ocorrencias(QStringLiteral("CliCupomAfterScroll CliSelFinc2"));
  ASSERT_EQ(erros.size(), 1);
  EXPECT_EQ(erros[0].tipo, 2);
  EXPECT_EQ(erros[0].loja, kLoja);
  EXPECT_EQ(erros[0].pdv, kPdv);
  EXPECT_EQ(erros[0].cupom, 701);
  EXPECT_TRUE(erros[0].texto.contains(QLatin1String("TABELA_QUE_NAO_EXISTE")))
      << erros[0].texto.toStdString();
  EXPECT_EQ(q.CliItens().recordCount(), 2);
  EXPECT_EQ(q.CliCupomFinalizadoras().recordCount(), 1);
  EXPECT_TRUE(q.QryVerificaNFx.active());
  EXPECT_EQ(q.CliVerificaNFx().field(QStringLiteral("NUM_CPF")).asString(), QStringLiteral("52998224725"));

  cursor.next();
  EXPECT_EQ(q.CliCupom().field(QStringLiteral("NroCupom")).asInteger(), 702);
  EXPECT_EQ(q.CliItens().recordCount(), 1);
  EXPECT_EQ(q.CliItens().field(QStringLiteral("NroCupom")).asInteger(), 702);
  EXPECT_EQ(q.CliCupomFinalizadoras().recordCount(), 0);
  EXPECT_TRUE(q.CliVerificaNFx().isEmpty());
  EXPECT_EQ(ocorrencias(QStringLiteral("CliCupomAfterScroll CliSelFinc2")).size(), 2);
  EXPECT_EQ(errosPulso(), 2) << todasOcorrencias().join(u'\n').toStdString();
}

// A take-back marks the coupon unread before it touches the ERP. Whatever fails on the way, the
// coupon ends either unread (and the next pass posts it, recognising what it already has) or
// as it was, posted and read: never out of the ERP and marked read.
TEST_F(IntegrationPassTest, ATakeBackNeverLeavesACouponOutOfTheErpAndRead) {
  // The sessions of the service see triggers made before they first write the tables.
  dbs.pos(QStringLiteral("CREATE TABLE TESTE_TRAVA (N INTEGER)"));
  dbs.pos(QStringLiteral("CREATE EXCEPTION EXC_TESTE_TRAVA 'leitura travada'"));
  dbs.pos(
      QStringLiteral("CREATE TRIGGER TRG_TESTE_TRAVA FOR ZAN_M00 BEFORE UPDATE AS BEGIN IF (NEW.LV = 0 AND "
                     "EXISTS (SELECT 1 FROM TESTE_TRAVA)) THEN EXCEPTION EXC_TESTE_TRAVA; END"));
  dbs.erp(QStringLiteral("CREATE TABLE TESTE_TRAVA (N INTEGER)"));
  dbs.erp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_TRAVA 'retirada recusada'"));
  dbs.erp(
      QStringLiteral("CREATE TRIGGER TRG_TESTE_TRAVA FOR TAB_SEQ_CUPOM BEFORE DELETE AS BEGIN IF (EXISTS "
                     "(SELECT 1 FROM TESTE_TRAVA)) THEN EXCEPTION EXC_TESTE_TRAVA; END"));
  struct Case {
    const char* nome;
    bool travaLeitura;  // the POS refuses to mark the coupon unread
    bool travaErp;      // the ERP refuses the removal
    bool retomado;
    int lv;
    int itens;
    int registros;
  };
  const Case cases[] = {
      {"everything goes through", false, false, true, 0, 0, 0},
      {"the read flag is refused: the ERP is not touched", true, false, false, 1, 1, 1},
      {"the removal is refused: unread, still posted", false, true, true, 0, 1, 1},
  };
  const QDateTime hoje = dia(0);
  int numero = 900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    ++numero;
    cupom(numero, hoje);
    item(numero, hoje, 1, 4.0);
    passa();
    ASSERT_EQ(lv(numero), 1);
    if (c.travaLeitura) dbs.pos(QStringLiteral("INSERT INTO TESTE_TRAVA (N) VALUES (1)"));
    if (c.travaErp) dbs.erp(QStringLiteral("INSERT INTO TESTE_TRAVA (N) VALUES (1)"));

    pass::CouponCursor& cursor = service.saleRoad.cursor;
    cursor.abre(1);
    pass::PosQuerySet& q = service.saleRoad.queries;
    for (cursor.first(); !cursor.eof(); cursor.next()) {
      if (q.CliCupom().field(QStringLiteral("NroCupom")).asInteger() == numero) break;
    }
    ASSERT_FALSE(cursor.eof());
    EXPECT_EQ(cursor.retomaCupom(), c.retomado);
    EXPECT_EQ(lv(numero), c.lv);
    EXPECT_EQ(itensNoErp(numero), c.itens);
    EXPECT_EQ(registrosSeqCupom(numero), c.registros);

    dbs.pos(QStringLiteral("DELETE FROM TESTE_TRAVA"));
    dbs.erp(QStringLiteral("DELETE FROM TESTE_TRAVA"));
    passa();
    EXPECT_EQ(lv(numero), 1);
    EXPECT_EQ(itensNoErp(numero), 1);
    EXPECT_EQ(registrosSeqCupom(numero), 1);
  }
}

// The POS database answers a coupon's item query with an error, as a lock timeout or a
// refused read would: here a view in place of the POS tax codes that raises for code 9 while
// TESTE_FALHA has a row.
class FailingItemRead : public PassFixture {
 protected:
  void SetUp() override {
    dbs.pos(QStringLiteral("DROP TABLE TAB_TRIBUTACAO_PDV"));
    dbs.pos(
        QStringLiteral("CREATE TABLE TAB_TRIBUTACAO_PDV_DADOS (COD_LOJA INTEGER NOT NULL, COD_TRIBUTACAO_PDV "
                       "SMALLINT NOT NULL, COD_INTEGRACAO VARCHAR(10), ALIQUOTA NUMERIC(9,2) DEFAULT 0)"));
    dbs.pos(QStringLiteral("CREATE TABLE TESTE_FALHA (N INTEGER)"));
    dbs.pos(QStringLiteral(
        "CREATE VIEW TAB_TRIBUTACAO_PDV (COD_LOJA, COD_TRIBUTACAO_PDV, COD_INTEGRACAO, ALIQUOTA) AS SELECT "
        "COD_LOJA, COD_TRIBUTACAO_PDV, CASE WHEN COD_TRIBUTACAO_PDV = 9 AND EXISTS (SELECT 1 FROM "
        "TESTE_FALHA) "
        "THEN CAST(1 / (COD_TRIBUTACAO_PDV - 9) AS VARCHAR(10)) ELSE COD_INTEGRACAO END, ALIQUOTA FROM "
        "TAB_TRIBUTACAO_PDV_DADOS"));
    dbs.pos(
        QStringLiteral("CREATE TRIGGER TRG_TAB_TRIBUTACAO_PDV FOR TAB_TRIBUTACAO_PDV BEFORE INSERT AS BEGIN "
                       "INSERT INTO TAB_TRIBUTACAO_PDV_DADOS VALUES (NEW.COD_LOJA, NEW.COD_TRIBUTACAO_PDV, "
                       "NEW.COD_INTEGRACAO, NEW.ALIQUOTA); END"));
    PassFixture::SetUp();
    if (HasFatalFailure()) return;
    dbs.pos(QStringLiteral("INSERT INTO TAB_TRIBUTACAO_PDV (COD_LOJA, COD_TRIBUTACAO_PDV, COD_INTEGRACAO, "
                           "ALIQUOTA) VALUES (?, 9, 'T18', 18)"),
            {kLoja});
  }

  // An item of POS tax code 9, the one whose read fails.
  void itemCodigo9(int numero, const QDateTime& dataProc, int seq, double valor) const {
    dbs.pos(QStringLiteral(
                "INSERT INTO ZAN_M03 (M00ZA, M00AC, M00AD, M00AF, M03CD, M03AS, M03AJ, M03AP, M03DQ, "
                "M03AO, M03AH, M03AY) VALUES (?, ?, ?, ?, ?, '083000', 9, ?, ?, 1, 7891000100103, 18)"),
            {kLoja, kPdv, numero, dataProc, seq, valor, valor});
  }
  int noErp(const char* tabela, int numero) const {
    return conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_LOJA = ? AND NUM_CUPOM_FISCAL = ?")
                     .arg(QLatin1String(tabela)),
                 {kLoja, numero});
  }
};

// Items that cannot be read are no empty list of items: the coupon is not posted, its tries
// are spent on reading them again, and it is given up unread with nothing of it in the ERP.
// Once the POS answers, the next pass posts it whole.
TEST_F(FailingItemRead, ACouponWhoseItemsCannotBeReadIsLeftUnreadAndPostedWholeLater) {
  const QDateTime hoje = dia(0);
  cupom(801, hoje);
  item(801, hoje, 1, 2.0);
  itemCodigo9(801, hoje, 2, 5.0);
  pagamento(801, hoje, 1);
  cupom(802, hoje);
  item(802, hoje, 1, 3.0);
  dbs.pos(QStringLiteral("INSERT INTO TESTE_FALHA (N) VALUES (1)"));

  passa();
  EXPECT_EQ(lv(801), 0);
  EXPECT_EQ(itensNoErp(801), 0);
  EXPECT_EQ(registrosSeqCupom(801), 0);
  EXPECT_EQ(noErp("TAB_CUPOM_FINALIZADORA", 801), 0);
  EXPECT_EQ(noErp("TAB_CAIXA_MOV_TEMP", 801), 0);
  const auto leituras = ocorrencias(QStringLiteral("CliCupomAfterScroll CliItens"));
  ASSERT_FALSE(leituras.isEmpty());
  EXPECT_EQ(leituras[0].cupom, 801);
  const auto desistencia = ocorrencias(QStringLiteral("Cupom retido"));
  ASSERT_EQ(desistencia.size(), 1) << todasOcorrencias().join(u'\n').toStdString();
  EXPECT_EQ(desistencia[0].tipo, 1);
  EXPECT_EQ(desistencia[0].cupom, 801);
  EXPECT_TRUE(desistencia[0].mensagem.contains(QLatin1String("CliItens")))
      << desistencia[0].mensagem.toStdString();
  // The pass went on with the next coupon.
  EXPECT_EQ(lv(802), 1);
  EXPECT_EQ(itensNoErp(802), 1);

  dbs.pos(QStringLiteral("DELETE FROM TESTE_FALHA"));
  passa();
  EXPECT_EQ(lv(801), 0);  // held until released or the next start
  service.saleRoad.retidos.liberaTodos();
  passa();
  EXPECT_EQ(lv(801), 1);
  EXPECT_EQ(itensNoErp(801), 2);
  EXPECT_EQ(registrosSeqCupom(801), 1);
  EXPECT_EQ(noErp("TAB_CUPOM_FINALIZADORA", 801), 1);
}

}  // namespace
}  // namespace pulso::test
