// Coupons whose posting cannot be completed are never marked read with a part missing: hostile
// and plausible register data either posts whole or holds the coupon (unread, nothing of it in
// the ERP, one warning naming it), held coupons do not fill the batches, are tried again at the
// next start or when released, the register row goes in before the read mark, and a coupon
// whose items do not add up to its tenders is pointed out.
#include "pass/held_coupons.h"

#include <gtest/gtest.h>

#include <memory>

#include "db/pass_fixture.h"
#include "pass/pos_query_set.h"

namespace pulso::test {
namespace {

class HeldCoupons : public PassFixture {
 protected:
  static constexpr int kDinheiro = 10;
  static constexpr int kOperador = 31;

  void SetUp() override {
    PassFixture::SetUp();
    if (HasFatalFailure()) return;
    dbs.erp(QStringLiteral("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (?, 'OPERADOR')"),
            {kOperador});
    dbs.erp(
        QStringLiteral(
            "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
            "COD_SUBCATEGORIA, COD_CATEGORIA_RECEB, COD_SUBCATEGORIA_RECEB) VALUES (?, 'DINHEIRO', 0, 5, 6, "
            "7, 8)"),
        {kDinheiro});
    dbs.erp(
        QStringLiteral(
            "INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, NUM_CONDICAO, COD_CONDICAO, "
            "NUM_DIA_BASE, FLG_SINTETICO, COD_BANCO, DES_CC) VALUES (?, ?, '01', 30, 2, 0, 'N', 341, "
            "'1234-5')"),
        {kDinheiro, kLoja});
  }

  // An item with every column the register writes, any of them replaceable.
  void itemPdv(int numero, const QDateTime& dataProc, int seq, const QVariant& valor,
               const QVariant& hora = QStringLiteral("083000"), const QVariant& quantidade = 1,
               int tributacao = 1) const {
    dbs.pos(QStringLiteral(
                "INSERT INTO ZAN_M03 (M00ZA, M00AC, M00AD, M00AF, M03CD, M03AS, M03AJ, M03AP, M03DQ, M03AO, "
                "M03AH, M03AY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 7891000100103, 18)"),
            {kLoja, kPdv, numero, dataProc, seq, hora, tributacao, valor, quantidade});
  }
  // A cash tender line, received `valor`, with the customer document typed at the register.
  void dinheiro(int numero, const QDateTime& dataProc, double valor, const QVariant& cliente = {},
                double troco = 0) const {
    dbs.pos(QStringLiteral(
                "INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02AE, M02AH, M02AI, M02AK, M02AL, M02AM, "
                "M02AW, M02ZC) VALUES (?, ?, ?, ?, 1110, ?, 1, ?, ?, ?, 1432, 1)"),
            {kLoja, kPdv, numero, dataProc, kOperador, valor, troco, cliente});
  }
  // The CPF typed for the fiscal note (ZAN_M01.M01BV).
  void cpfNota(int numero, const QDateTime& dataProc, const QString& cpf) const {
    dbs.pos(QStringLiteral("INSERT INTO ZAN_M01 (M00ZA, M00AC, M00AD, M00AF, M01BV) VALUES (?, ?, ?, ?, ?)"),
            {kLoja, kPdv, numero, dataProc, cpf});
  }

  int noErp(const char* tabela, int numero) const {
    return conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_LOJA = ? AND NUM_CUPOM_FISCAL = ?")
                     .arg(QLatin1String(tabela)),
                 {kLoja, numero});
  }
  // Every money and register table the pass writes for a coupon.
  int tudoNoErp(int numero) const {
    return itensNoErp(numero) + registrosSeqCupom(numero) + noErp("TAB_CUPOM_FINALIZADORA", numero) +
           noErp("TAB_FLUXO", numero) +
           conta(QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE "
                                "COD_LOJA = ? AND NUM_CUPOM_FISCAL = ?"),
                 {kLoja, numero});
  }
  QList<pass::CupomRetido> retidos() { return service.saleRoad.retidos.lista(); }
  int avisosRetido(int numero) const {
    return conta(
        QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'Cupom retido' "
                       "AND NUM_TIPO = 1 AND NUM_CUPOM_FISCAL = ?"),
        {numero});
  }
  // Posted whole: read, registered, its items and tender records in the ERP.
  void confereInteiro(int numero, int itens, int finalizadoras) const {
    EXPECT_EQ(lv(numero), 1);
    EXPECT_EQ(registrosSeqCupom(numero), 1);
    EXPECT_EQ(itensNoErp(numero), itens);
    EXPECT_EQ(noErp("TAB_CUPOM_FINALIZADORA", numero), finalizadoras);
    EXPECT_EQ(avisosRetido(numero), 0);
  }
  // Held: unread, nothing of it in the ERP, one warning naming it, on the list.
  void confereRetido(int numero) {
    EXPECT_EQ(lv(numero), 0);
    EXPECT_EQ(tudoNoErp(numero), 0);
    EXPECT_EQ(avisosRetido(numero), 1) << todasOcorrencias().join(u'\n').toStdString();
    bool listado = false;
    for (const pass::CupomRetido& r : retidos()) {
      if (r.cupom == numero) listado = r.retido && r.loja == kLoja && r.pdv == kPdv && !r.motivo.isEmpty();
    }
    EXPECT_TRUE(listado);
  }
};

// Register data as people type it, and data no register should send. Each coupon is either
// posted whole or held; after the data is corrected and the operator releases the held ones,
// the next pass posts them whole.
TEST_F(HeldCoupons, HostileAndPlausibleCouponsArePostedWholeOrHeldNeverReadWithPartsMissing) {
  // The POS keeps longer texts than this ERP column: the CPF of the fiscal note.
  dbs.pos(QStringLiteral("ALTER TABLE ZAN_M01 ALTER COLUMN M01BV TYPE VARCHAR(60)"));
  const QString injecao = QStringLiteral("1'; DELETE FROM TAB_FLUXO; --");
  enum class Fim { Inteiro, Retido };
  struct Case {
    const char* nome;
    std::function<void(int, const QDateTime&)> grava;
    Fim fim;
    int itens;
    int finalizadoras;
    QString corrige;  // POS statement that corrects a held coupon (? = coupon number)
  };
  const QDateTime hoje = dia(0);
  const Case cases[] = {
      {"documento digitado com pontuação",
       [&](int n, const QDateTime& d) {
         itemPdv(n, d, 1, 12.5);
         dinheiro(n, d, 12.5, QStringLiteral("529.982.247-25"));
       },
       Fim::Inteiro,
       1,
       1,
       {}},
      {"hora do item ilegível",
       [&](int n, const QDateTime& d) {
         itemPdv(n, d, 1, 3.0, QStringLiteral("8h3O"));
         dinheiro(n, d, 3.0);
       },
       Fim::Retido, 1, 1, QStringLiteral("UPDATE ZAN_M03 SET M03AS = '083000' WHERE M00AD = ?")},
      {"quantidade nula",
       [&](int n, const QDateTime& d) {
         itemPdv(n, d, 1, 4.0);
         itemPdv(n, d, 2, 6.0, QStringLiteral("083000"), QVariant());
         dinheiro(n, d, 10.0);
       },
       Fim::Retido, 2, 1, QStringLiteral("UPDATE ZAN_M03 SET M03AO = 1 WHERE M00AD = ?")},
      {"texto maior que a coluna do ERP",
       [&](int n, const QDateTime& d) {
         itemPdv(n, d, 1, 5.0);
         dinheiro(n, d, 5.0);
         cpfNota(n, d, QStringLiteral("5299822472552998224725529982"));
       },
       Fim::Inteiro,
       1,
       1,
       {}},
      {"aspas e ponto e vírgula nos textos",
       [&](int n, const QDateTime& d) {
         itemPdv(n, d, 1, 7.0);
         dinheiro(n, d, 7.0, injecao.left(19));
         cpfNota(n, d, QStringLiteral("529.982.247-25'; --"));
       },
       Fim::Inteiro,
       1,
       1,
       {}},
      {"valores negativos",
       [&](int n, const QDateTime& d) {
         itemPdv(n, d, 1, -5.0);
         dinheiro(n, d, -5.0);
       },
       Fim::Inteiro,
       1,
       0,  // a negative line makes no tender record
       {}},
      {"valores enormes",
       [&](int n, const QDateTime& d) {
         itemPdv(n, d, 1, 9999999999.99);
         dinheiro(n, d, 9999999999.99);
       },
       Fim::Inteiro,
       1,
       1,
       {}},
      {"cupom sem itens", [&](int n, const QDateTime& d) { dinheiro(n, d, 1.0); }, Fim::Inteiro, 0, 1, {}},
  };

  int numero = 3000;
  QList<std::pair<int, const Case*>> postados;
  for (const Case& c : cases) {
    ++numero;
    cupom(numero, hoje);
    c.grava(numero, hoje);
    postados.append({numero, &c});
  }
  // A coupon dated years ago is posted like any other; one dated tomorrow waits for its day;
  // details without a header are nobody's.
  const QDateTime antiga(QDate(2001, 3, 5), QTime(10, 0));
  cupom(3100, antiga);
  itemPdv(3100, antiga, 1, 2.0);
  dinheiro(3100, antiga, 2.0);
  const QDateTime amanha = QDateTime(QDate::currentDate().addDays(1), QTime(9, 0));
  cupom(3101, amanha);
  itemPdv(3101, amanha, 1, 2.0);
  itemPdv(3102, hoje, 1, 2.0);
  dinheiro(3102, hoje, 2.0);

  passa();

  for (const auto& [n, c] : postados) {
    SCOPED_TRACE(c->nome);
    if (c->fim == Fim::Inteiro) {
      confereInteiro(n, c->itens, c->finalizadoras);
    } else {
      confereRetido(n);
    }
  }
  confereInteiro(3100, 1, 1);
  EXPECT_EQ(lv(3101), 0);
  EXPECT_EQ(tudoNoErp(3101), 0);
  EXPECT_EQ(tudoNoErp(3102), 0);

  // A held coupon's reason names the column and the value that could not be read.
  for (const pass::CupomRetido& r : retidos()) {
    if (r.cupom == 3002) {
      EXPECT_TRUE(r.motivo.contains(QLatin1String("ZAN_M03.M03AS")) &&
                  r.motivo.contains(QLatin1String("8h3O")))
          << r.motivo.toStdString();
    }
  }

  // The document is read by its digits; the long text is cut to its column, with a warning
  // naming the coupon and the column.
  EXPECT_EQ(
      dbs.erp(QStringLiteral("SELECT NUM_CPF_NFX FROM TAB_CUPOM_FINALIZADORA WHERE NUM_CUPOM_FISCAL = ?"),
              {3004})
          .rows.value(0)
          .value(0)
          .toString(),
      QStringLiteral("52998224725529982247"));
  const auto cortes = ocorrencias(QStringLiteral("Texto cortado"));
  ASSERT_EQ(cortes.size(), 1) << todasOcorrencias().join(u'\n').toStdString();
  EXPECT_EQ(cortes[0].tipo, 1);
  EXPECT_EQ(cortes[0].cupom, 3004);
  EXPECT_TRUE(cortes[0].texto.contains(QLatin1String("TAB_CUPOM_FINALIZADORA.NUM_CPF_NFX")))
      << cortes[0].texto.toStdString();
  // Quotes and semicolons typed at the register are kept as typed, never read as SQL; the
  // punctuated CPF of the note is read by its digits.
  const auto aspas =
      dbs.erp(QStringLiteral("SELECT NUM_CPF_CNPJ, NUM_CPF_NFX FROM TAB_CUPOM_FINALIZADORA WHERE "
                             "NUM_CUPOM_FISCAL = ?"),
              {3005})
          .rows;
  ASSERT_EQ(aspas.size(), 1);
  EXPECT_EQ(aspas[0][0].toString(), injecao.left(19));
  EXPECT_EQ(aspas[0][1].toString(), QStringLiteral("52998224725"));

  // A pass of the same run goes past the held coupons: no new tries, no new warnings.
  const int ocorrenciasAntes = conta(QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE"));
  passa();
  EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE")), ocorrenciasAntes)
      << todasOcorrencias().join(u'\n').toStdString();

  // Corrected at the register and released by the operator: posted whole, off the list.
  for (const auto& [n, c] : postados) {
    if (!c->corrige.isEmpty()) dbs.pos(c->corrige, {n});
  }
  EXPECT_GT(service.saleRoad.retidos.liberaTodos(), 0);
  passa();
  for (const auto& [n, c] : postados) {
    SCOPED_TRACE(c->nome);
    EXPECT_EQ(lv(n), 1);
    EXPECT_EQ(registrosSeqCupom(n), 1);
    EXPECT_EQ(itensNoErp(n), c->itens);
    EXPECT_EQ(noErp("TAB_CUPOM_FINALIZADORA", n), c->finalizadoras);
  }
  EXPECT_TRUE(retidos().isEmpty());
}

// More held coupons than a batch holds: the batch reads past them, so the coupons behind
// them are posted; each held coupon is tried once per run and warned about once.
TEST_F(HeldCoupons, HeldCouponsBeyondABatchDoNotStopTheOthers) {
  service.couponBatchSize = QStringLiteral("3");
  service.saleRoad.queries.couponBatchSize = QStringLiteral("3");
  const QDateTime hoje = dia(0);
  for (int n = 401; n <= 404; ++n) {
    cupom(n, hoje.addSecs(n - 400));
    itemPdv(n, hoje.addSecs(n - 400), 1, 1.0, QStringLiteral("083000"), QVariant());
  }
  for (int n = 411; n <= 412; ++n) {
    cupom(n, hoje.addSecs(60 + n));
    itemPdv(n, hoje.addSecs(60 + n), 1, 2.0);
  }

  passa();  // the first three fail and are held
  passa();  // past them: the fourth is held, the others posted
  passa();
  for (int n = 401; n <= 404; ++n) {
    SCOPED_TRACE(n);
    confereRetido(n);
  }
  EXPECT_EQ(lv(411), 1);
  EXPECT_EQ(lv(412), 1);
  EXPECT_EQ(itensNoErp(412), 1);
  for (const pass::CupomRetido& r : retidos()) EXPECT_EQ(r.tentativas, 1);
}

// The list outlives the program: the next start tries every held coupon again (no second
// warning), and once its data is right it posts and leaves the list.
TEST_F(HeldCoupons, TheHeldListSurvivesARestartAndItsCouponsAreTriedAgain) {
  const QDateTime hoje = dia(0);
  cupom(501, hoje);
  itemPdv(501, hoje, 1, 1.0, QStringLiteral("083000"), QVariant());
  passa();
  confereRetido(501);
  service.close();

  const auto reinicia = [this] {
    auto s = std::make_unique<app::Service>(dbs.configDir(), ServiceDatabases::kKey, ui);
    s->versaoExe = [] { return ServiceDatabases::exeVersion(); };
    EXPECT_TRUE(s->start()) << ui.boxTexts().join(QLatin1Char('|')).toStdString();
    s->saleRoad.pass.pausaEntreTentativas = std::chrono::milliseconds(0);
    s->online = true;
    return s;
  };
  {
    auto segundo = reinicia();
    const QList<pass::CupomRetido> antes = segundo->saleRoad.retidos.lista();
    ASSERT_EQ(antes.size(), 1);
    EXPECT_EQ(antes[0].cupom, 501);
    segundo->runPass();
    const QList<pass::CupomRetido> depois = segundo->saleRoad.retidos.lista();
    ASSERT_EQ(depois.size(), 1);
    EXPECT_EQ(depois[0].tentativas, 2);
    EXPECT_EQ(depois[0].primeiraVez, antes[0].primeiraVez);
    EXPECT_GE(depois[0].ultimaVez, antes[0].ultimaVez);
    // The reason names the step once, the column and the value.
    EXPECT_TRUE(depois[0].motivo.startsWith(QLatin1String("ProcessaItens: ")) &&
                depois[0].motivo.count(QLatin1String("ProcessaItens")) == 1 &&
                depois[0].motivo.contains(QLatin1String("Quantidade '' do item 1 (ZAN_M03.M03AO)")))
        << depois[0].motivo.toStdString();
    segundo->close();
  }
  confereRetido(501);

  dbs.pos(QStringLiteral("UPDATE ZAN_M03 SET M03AO = 1 WHERE M00AD = 501"));
  auto terceiro = reinicia();
  terceiro->runPass();
  EXPECT_EQ(lv(501), 1);
  EXPECT_EQ(itensNoErp(501), 1);
  EXPECT_EQ(registrosSeqCupom(501), 1);
  EXPECT_TRUE(terceiro->saleRoad.retidos.lista().isEmpty());
  terceiro->close();
}

// The register row is written before the read mark. The POS refuses the read mark, as a run
// cut between the two would leave it: the coupon is registered and unread, never read and
// unregistered, and the next pass only marks it read (posted once, not held).
TEST_F(HeldCoupons, TheRegisterRowGoesInBeforeTheReadMark) {
  dbs.pos(QStringLiteral("CREATE TABLE TESTE_TRAVA (N INTEGER)"));
  dbs.pos(QStringLiteral("CREATE EXCEPTION EXC_TESTE_TRAVA 'marca de leitura recusada'"));
  dbs.pos(
      QStringLiteral("CREATE TRIGGER TRG_TESTE_TRAVA FOR ZAN_M00 BEFORE UPDATE AS BEGIN IF (NEW.LV = 1 AND "
                     "EXISTS (SELECT 1 FROM TESTE_TRAVA)) THEN EXCEPTION EXC_TESTE_TRAVA; END"));
  const QDateTime hoje = dia(0);
  cupom(601, hoje);
  itemPdv(601, hoje, 1, 9.0);
  dinheiro(601, hoje, 9.0);
  dbs.pos(QStringLiteral("INSERT INTO TESTE_TRAVA (N) VALUES (1)"));

  passa();
  EXPECT_EQ(lv(601), 0);
  EXPECT_EQ(registrosSeqCupom(601), 1);
  EXPECT_EQ(itensNoErp(601), 1);
  const auto recusas = ocorrencias(QStringLiteral("AtualizaFlagCupom"));
  ASSERT_EQ(recusas.size(), 1);
  EXPECT_EQ(recusas[0].cupom, 601);

  dbs.pos(QStringLiteral("DELETE FROM TESTE_TRAVA"));
  passa();
  confereInteiro(601, 1, 1);
  EXPECT_TRUE(ocorrencias(QStringLiteral("Validação de itens do cupom")).isEmpty());
  EXPECT_TRUE(retidos().isEmpty());
}

// Items that the item statement leaves out (a POS tax code without its row) make the items
// total differ from the tenders: one warning naming the coupon and both totals. A coupon that
// adds up has none.
TEST_F(HeldCoupons, ACouponWhoseItemsDoNotMatchItsTendersIsPointedOut) {
  const QDateTime hoje = dia(0);
  cupom(701, hoje);
  itemPdv(701, hoje, 1, 32.87);
  itemPdv(701, hoje, 2, 31.74, QStringLiteral("083000"), 1, 7);  // no POS tax code 7
  dinheiro(701, hoje, 70.0, {}, 5.39);
  cupom(702, hoje);
  itemPdv(702, hoje, 1, 10.0);
  itemPdv(702, hoje, 2, 2.5);
  dinheiro(702, hoje, 20.0, {}, 7.5);

  passa();

  const auto avisos = ocorrencias(QStringLiteral("Conferência de totais do cupom"));
  ASSERT_EQ(avisos.size(), 1) << todasOcorrencias().join(u'\n').toStdString();
  EXPECT_EQ(avisos[0].tipo, 1);
  EXPECT_EQ(avisos[0].cupom, 701);
  EXPECT_EQ(avisos[0].pdv, kPdv);
  EXPECT_TRUE(avisos[0].texto.contains(QLatin1String("32")) && avisos[0].texto.contains(QLatin1String("64")))
      << avisos[0].texto.toStdString();
  // Not held: the coupon is posted with what the statement gave.
  EXPECT_EQ(lv(701), 1);
  EXPECT_EQ(itensNoErp(701), 1);
  confereInteiro(702, 2, 1);
}

// A failure that every coupon of every pass would repeat is written once per store and day,
// with its count.
TEST_F(HeldCoupons, AGateFailureRepeatedByEveryCouponIsWrittenOnceWithItsCount) {
  dbs.erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = 'ilegível' WHERE COD_LOJA = ?"), {kLoja});
  const QDateTime hoje = dia(0);
  for (int n = 801; n <= 803; ++n) {
    cupom(n, hoje);
    itemPdv(n, hoje, 1, 1.0);
    dinheiro(n, hoje, 1.0);
  }
  passa();
  passa();
  const auto erros = ocorrencias(QStringLiteral("ValidaIniciodeDia"));
  ASSERT_EQ(erros.size(), 1) << todasOcorrencias().join(u'\n').toStdString();
  // Each of the three coupons asked for the day opening; the second pass had none left.
  EXPECT_TRUE(erros[0].mensagem.endsWith(QLatin1String("(3 vezes no dia)")))
      << erros[0].mensagem.toStdString();
  for (int n = 801; n <= 803; ++n) EXPECT_EQ(lv(n), 1);
}

// Occurrences a step records with no coupon of its own name the coupon being posted.
TEST_F(HeldCoupons, FailuresDuringACouponNameIt) {
  const QDateTime hoje = dia(0);
  cupom(901, hoje);
  itemPdv(901, hoje, 1, 1.0, QStringLiteral("083000"), QVariant());
  passa();
  const auto erros = ocorrencias(QStringLiteral("ProcessaItens"));
  ASSERT_FALSE(erros.isEmpty()) << todasOcorrencias().join(u'\n').toStdString();
  for (const auto& e : erros) {
    EXPECT_EQ(e.cupom, 901);
    EXPECT_EQ(e.pdv, kPdv);
    EXPECT_EQ(e.loja, kLoja);
  }
}

}  // namespace
}  // namespace pulso::test
