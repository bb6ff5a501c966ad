// Maintenance against real ERP and POS databases: each marking kind up to a day, the checks
// that refuse a run, the SAT/NFC-e rewrite of the fiscal document register and of the
// cancellation records, the key reconciliation from a day, and the coupon picker's lists.
#include "posting/maintenance/maintenance.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <tuple>

#include "common/dates.h"
#include "db/sales_fixture.h"
#include "road/integration_pass.h"

namespace pulso {
namespace {

using posting::PedidoManutencao;
using posting::ResultadoManutencao;
using posting::TipoManutencao;

// 44-character keys: characters 23 to 31 are a SAT serial number.
QString chaveSat(const char* serie, const char* final) {
  // The prefix is 22 characters, so the 9-character serial fills positions 23 to 31 and the
  // 13-character tail brings the key to 44.
  return QStringLiteral("3524031234567800019559") + QString::fromLatin1(serie) + QString::fromLatin1(final);
}

class MaintenanceTest : public test::SalesFixture {
 protected:
  // Midnight by default, which is how coupon and closing moments of a whole day are seeded.
  static QDateTime as(const QDate& d, int hora = 0, int minuto = 0) {
    return QDateTime(d, QTime(hora, minuto));
  }

  // A new Manutencao per run, built with the pass's NFC-e key.
  posting::Manutencao manutencao() { return posting::Manutencao(ctx(), service->saleRoad.pass.chaveNFCe); }

  // Runs Execute; every confirmation gets `resposta` and is remembered.
  ResultadoManutencao executa(const PedidoManutencao& pedido, bool resposta = true) {
    // Each confirmation is appended as "caption | text", so the size of `confirmacoes` tells how
    // many questions a run asked.
    posting::Manutencao m = manutencao();
    return m.btnExeManClick(pedido, [&](const QString& caption, const QString& texto) {
      confirmacoes << caption + QStringLiteral(" | ") + texto;
      return resposta;
    });
  }
  // Defaults to the fixture's day and store kStore.
  PedidoManutencao pedido(TipoManutencao tipo, const QDate& d = dia()) const { return {tipo, d, kStore}; }

  int lvPos(const QString& sql, const QVariantList& params = {}) {
    // Returns -1 when the query gives no row, so a missing row is not mistaken for LV 0.
    return noPos(sql, params).rows.value(0).value(0, -1).toInt();
  }
  // NUM_TIPO_LOG 5 selects the rows a maintenance run logs; the tests expect exactly one per
  // completed run.
  QList<QVariantMap> logsManutencao() {
    return mapas(
        naErp(QStringLiteral("SELECT COD_LOJA, DES_USUARIO, DES_LOG, NUM_PDV, DTA_MR FROM TAB_LOG_ONLINE "
                             "WHERE NUM_TIPO_LOG = 5")));
  }

  // Survives between runs, so tests that run more than once clear it first.
  QStringList confirmacoes;
};

// ---- marking

class MarkingTest : public MaintenanceTest {
 protected:
  // Seeds four rows in each of the three tables, in the order day before, day, day after, other
  // store on the day. Every flag list therefore reads in that order, and {1, 1, 0, 0} means "this
  // store, up to and including the day".
  void SetUp() override {
    MaintenanceTest::SetUp();
    // Stops seeding if the base SetUp already failed fatally.
    if (HasFatalFailure()) return;
    const QDate d = dia();
    // Daily closings: the day before, the day, the day after; another store's on the day.
    for (const auto& [loja, pdv, momento] :
         {std::tuple{kStore, 1, as(d.addDays(-1))}, std::tuple{kStore, 2, as(d)},
          std::tuple{kStore, 3, as(d.addDays(1))}, std::tuple{kStore + 1, 4, as(d)}}) {
      noPos(QStringLiteral("INSERT INTO ZAN_M05 (M00ZA, M00AC, M00AF, LV) VALUES (?, ?, ?, 0)"),
            {loja, pdv, momento});
    }
    // Coupon headers: numbers 1 to 4 likewise.
    int numero = 0;
    for (const auto& [loja, momento] : {std::pair{kStore, as(d.addDays(-1))}, std::pair{kStore, as(d)},
                                        std::pair{kStore, as(d.addDays(1))}, std::pair{kStore + 1, as(d)}}) {
      noPos(QStringLiteral(
                "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (?, 1, ?, ?, 1110, 0)"),
            {loja, ++numero, momento});
    }
    // Returned items, written at their own moment: the chosen day in the afternoon is part of it.
    int troca = 0;
    // The day's row is at 16:45, so marking "up to the day" must cover the whole day, not only its
    // midnight.
    for (const auto& [loja, momento] :
         {std::pair{kStore, as(d.addDays(-1), 9)}, std::pair{kStore, as(d, 16, 45)},
          std::pair{kStore, as(d.addDays(1), 8)}, std::pair{kStore + 1, as(d, 10)}}) {
      ++troca;
      noPos(QStringLiteral(
                "INSERT INTO TAB_TROCA_ITEM_DEV (COD_LOJA, COD_TROCA, COD_TROCA_ITEM_DEV, DATA_CADASTRO, "
                "LV) VALUES (?, ?, 1, ?, 0)"),
            {loja, troca, momento});
    }
  }

  // LV of the four rows of each table, in the order seeded.
  QList<int> flags(const QString& tabela, const QString& chave) {
    // LV in the table's key order, which matches the seeding order.
    QList<int> lista;
    for (const QVariantList& r :
         noPos(QStringLiteral("SELECT LV FROM %1 ORDER BY %2").arg(tabela, chave)).rows)
      lista << r.value(0).toInt();
    return lista;
  }
  QList<int> mapas() { return flags(QStringLiteral("ZAN_M05"), QStringLiteral("M00AC")); }
  QList<int> cupons() { return flags(QStringLiteral("ZAN_M00"), QStringLiteral("M00AD")); }
  QList<int> devolucoes() { return flags(QStringLiteral("TAB_TROCA_ITEM_DEV"), QStringLiteral("COD_TROCA")); }
};

// Each kind marks only its own table, and Total marks all three, in the order of `status`.
TEST_F(MarkingTest, EachKindMarksTheStoresRowsUpToAndIncludingTheDay) {
  const QList<int> marcados{1, 1, 0, 0};
  const QList<int> intactos{0, 0, 0, 0};
  const struct {
    TipoManutencao tipo;
    QList<int> mapas, cupons, devolucoes;
    QStringList status;
  } cases[] = {
      {TipoManutencao::MapaResumo, marcados, intactos, intactos, {QStringLiteral("Marcando MR")}},
      {TipoManutencao::Produtos, intactos, marcados, intactos, {QStringLiteral("Marcando Cupons")}},
      {TipoManutencao::Financeiro, intactos, intactos, marcados, {QStringLiteral("Marcando Financeiro")}},
      {TipoManutencao::Total,
       marcados,
       marcados,
       marcados,
       {QStringLiteral("Marcando MR"), QStringLiteral("Marcando Cupons"),
        QStringLiteral("Marcando Financeiro")}},
  };
  for (const auto& c : cases) {
    const QString nome = posting::NomeTipoManutencao(c.tipo);
    SCOPED_TRACE(nome.toStdString());
    // Every case starts from unmarked rows and empty logs and UI, since the seeded rows are
    // shared.
    for (const char* t : {"ZAN_M05", "ZAN_M00", "TAB_TROCA_ITEM_DEV"})
      noPos(QStringLiteral("UPDATE %1 SET LV = 0").arg(QLatin1String(t)));
    naErp(QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
    ui.boxes.clear();
    ui.statusLines.clear();
    confirmacoes.clear();

    const ResultadoManutencao r = executa(pedido(c.tipo));
    EXPECT_TRUE(r.executada);
    EXPECT_EQ(r.falhas, 0);
    EXPECT_EQ(mapas(), c.mapas);
    EXPECT_EQ(cupons(), c.cupons);
    EXPECT_EQ(devolucoes(), c.devolucoes);

    // Exactly one confirmation per run, whatever the kind.
    ASSERT_EQ(confirmacoes.size(), 1);
    EXPECT_TRUE(confirmacoes.first().startsWith(QStringLiteral(
        "i-Nortica Elora - ATENÇÃO | Ao continuar a operação todos os cupons anterior e referente a "
        "data informada serão marcados como Processados!\r\nDeseja realmente continuar")));
    // The status lines name each statement with the day, in the order Mapa-Resumo, Produtos, Financeiro.
    QStringList marcacoes;
    for (const QString& s : ui.statusLines) {
      if (s.startsWith(QStringLiteral("Marcando"))) {
        EXPECT_TRUE(s.endsWith(QStringLiteral(" como Processado no BD Frente, movimentos anterior a: ") +
                               common::formatShortDate(dia())))
            << s.toStdString();
        // The first two words, e.g. "Marcando MR", so the order of statements can be compared.
        marcacoes << s.section(QLatin1Char(' '), 0, 1);
      }
    }
    EXPECT_EQ(marcacoes, c.status);
    // The first status line is always the start of the run.
    EXPECT_EQ(ui.statusLines.value(0), QStringLiteral("Executando Manutenção"));
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes.first().title, QStringLiteral("i-Nortica Elora"));
    EXPECT_EQ(ui.boxes.first().text, QStringLiteral("Processo Concluído com Sucesso."));

    // One log row per run, with register 0, today's date as DTA_MR, and the chosen day and kind
    // name in the text.
    const QList<QVariantMap> logs = logsManutencao();
    ASSERT_EQ(logs.size(), 1);
    test::confereLinha(logs.first(), {{QStringLiteral("COD_LOJA"), kStore},
                                      {QStringLiteral("DES_USUARIO"), QStringLiteral("Manutenção")},
                                      {QStringLiteral("NUM_PDV"), 0},
                                      {QStringLiteral("DTA_MR"), QDate::currentDate()},
                                      {QStringLiteral("DES_LOG"),
                                       QStringLiteral("Data Informada: ") + common::formatShortDate(dia()) +
                                           QStringLiteral(" | Tipo de Manutenção: ") + nome}});
  }
}

// Each case is refused, and after all of them no row is marked and nothing is logged.
TEST_F(MarkingTest, ChecksRefuseBeforeAnyChange) {
  // Yesterday, because today itself is refused.
  const QDate ontem = QDate::currentDate().addDays(-1);
  const struct {
    const char* caso;
    bool online;
    std::optional<TipoManutencao> tipo;
    QDate dia;
    int loja;
    bool confirma;
    const char* mensagem;  // nullptr: nothing shown
  } cases[] = {
      {"operator cancels", false, TipoManutencao::Total, ontem, kStore, false, nullptr},
      {"on-line", true, TipoManutencao::Total, ontem, kStore, true, "Botão Movimento deve estar OFF"},
      {"no kind", false, std::nullopt, ontem, kStore, true, "Tipo reprocessamento deve ser informado"},
      {"no day", false, TipoManutencao::Total, QDate(), kStore, true, "Data deve ser informada"},
      {"no store", false, TipoManutencao::Total, ontem, 0, true, "Loja deve ser informada"},
      {"today", false, TipoManutencao::Produtos, QDate::currentDate(), kStore, true,
       "Data deve ser anterior a Data Atual"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caso);
    ui.boxes.clear();
    // Online mode is restored right after the run, so it cannot leak into the next case.
    ctx().online = c.online;
    const ResultadoManutencao r = executa({c.tipo, c.dia, c.loja}, c.confirma);
    ctx().online = false;
    EXPECT_FALSE(r.executada);
    // The operator cancelling shows no box; every other refusal shows one error box with its
    // message.
    if (c.mensagem) {
      ASSERT_EQ(ui.boxes.size(), 1);
      EXPECT_EQ(ui.boxes.first().text, QString::fromUtf8(c.mensagem));
      EXPECT_EQ(ui.boxes.first().icon, OperatorUi::Icon::Error);
    } else {
      EXPECT_TRUE(ui.boxes.isEmpty());
    }
  }
  const QList<int> intactos{0, 0, 0, 0};
  EXPECT_EQ(mapas(), intactos);
  EXPECT_EQ(cupons(), intactos);
  EXPECT_EQ(devolucoes(), intactos);
  EXPECT_TRUE(logsManutencao().isEmpty());
}

// A trigger makes every update of ZAN_M05 raise. The Mapa-Resumo marking fails, while coupons and
// returns are still marked.
TEST_F(MarkingTest, AFailingStatementIsRecordedTheOthersRunAndNoSuccessIsShown) {
  noPos(QStringLiteral("CREATE EXCEPTION EXC_TESTE_MR 'fechamento travado'"));
  noPos(QStringLiteral(
      "CREATE TRIGGER TRG_TESTE_MR FOR ZAN_M05 BEFORE UPDATE AS BEGIN EXCEPTION EXC_TESTE_MR; END"));

  const ResultadoManutencao r = executa(pedido(TipoManutencao::Total));
  EXPECT_TRUE(r.executada);
  EXPECT_EQ(r.falhas, 1);
  EXPECT_EQ(mapas(), (QList<int>{0, 0, 0, 0}));
  EXPECT_EQ(cupons(), (QList<int>{1, 1, 0, 0}));
  EXPECT_EQ(devolucoes(), (QList<int>{1, 1, 0, 0}));
  // The failure is recorded under the procedure's name with type 2 and store 0, and the exception
  // text names the raised exception.
  const QList<QVariantMap> erros = ocorrencias(QStringLiteral("MarcaProcessadoMR"));
  ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
  test::confereLinha(erros.first(), {{QStringLiteral("DES_TEXTO"),
                                      QStringLiteral("Erro na execução da procedure MarcaProcessadoMR")},
                                     {QStringLiteral("NUM_TIPO"), 2},
                                     {QStringLiteral("COD_LOJA"), 0}});
  EXPECT_TRUE(
      erros.first().value(QStringLiteral("DES_EXCECAO")).toString().contains(QStringLiteral("EXC_TESTE_MR")));
  ASSERT_EQ(ui.boxes.size(), 1);
  // With any failure, the closing box shows kConcluidoComErros instead of the success text.
  EXPECT_EQ(ui.boxes.first().text, posting::kConcluidoComErros);
}

// ---- SAT/NFC-e rewrite of the fiscal document register

class SatRewriteTest : public MaintenanceTest {
 protected:
  // A coupon of register kPdv with its SAT document and note header.
  void documento(int cupom, const QDate& d, const QString& chave, int nota, const QVariant& pis,
                 const QVariant& cofins) {
    // The coupon header is already read (LV 1).
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (?, ?, ?, ?, 1110, 1)"),
          {kStore, kPdv, cupom, as(d)});
    // The document row holds the key (M45XB) and note number (M45XD) that the rewrite copies into
    // the register.
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD) VALUES (?, ?, ?, ?, ?, ?)"),
          {kStore, kPdv, cupom, as(d), chave, nota});
    // The note header, matched by number and key, supplies PIS and COFINS; a NULL tax is written
    // as 0.
    noPos(QStringLiteral(
              "INSERT INTO TAB_NOTA_HEADER (CODLOJA, NUMPDV, NUMNOTA, ID_NFE, DATACUPOM, DATAEMISSAO, "
              "VAL_PIS, VAL_COFINS) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
          {kStore, kPdv, nota, chave, as(d), as(d, 10, 30), pis, cofins});
  }
  // A register row in the short form, as an old version of the pass wrote it.
  void registro(int cupom, const QDate& d) {
    // Only the basic columns are filled; NUM_CFE, key, serial and taxes are left for the rewrite.
    naErp(QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO, "
                         "NUM_VERSAO_ONLINE) VALUES (?, ?, ?, ?, 'N', '3.1.0.1')"),
          {kStore, d, kPdv, cupom});
  }
  QVariantMap linha(int cupom) {
    return mapas(naErp(QStringLiteral("SELECT * FROM TAB_SEQ_CUPOM WHERE COD_LOJA = ? AND NUM_SEQ = ?"),
                       {kStore, cupom}))
        .value(0);
  }
};

// Coupons 11, 12 and 13 are from the day on and are counted, so `lidos` is 3; coupon 10 is earlier
// and untouched. Coupon 13 has no register row, so nothing is written for it.
TEST_F(SatRewriteTest, RegisteredDocumentsFromTheDayOnTakeTheirNumberSerialKeyAndTaxes) {
  const QDate d = dia();
  // The serial written to NUM_SERIE_SAT is the middle part given here, e.g. "900123456".
  const QString chave1 = chaveSat("900123456", "0000001000001");
  const QString chave2 = chaveSat("900654321", "0000002000002");
  documento(10, d.addDays(-1), chaveSat("900000001", "0000003000003"), 300, 1.0, 1.0);  // before the day
  registro(10, d.addDays(-1));
  documento(11, d, chave1, 411, 0.65, 3.0);
  registro(11, d);
  // The note has no PIS, so VAL_PIS_SAT becomes 0.0.
  documento(12, d.addDays(2), chave2, 412, QVariant(), 1.5);  // no PIS on the note: 0
  registro(12, d.addDays(2));
  documento(13, d.addDays(2), chaveSat("900777777", "0000004000004"), 413, 1.0, 1.0);  // not registered

  const ResultadoManutencao r = executa(pedido(TipoManutencao::SatNfce));
  EXPECT_TRUE(r.executada);
  EXPECT_EQ(r.falhas, 0) << resumoOcorrencias().toStdString();
  EXPECT_EQ(r.lidos, 3);

  test::confereLinha(linha(11), {{QStringLiteral("NUM_CFE"), 411},
                                 {QStringLiteral("NUM_SERIE_SAT"), QStringLiteral("900123456")},
                                 {QStringLiteral("NUM_CHAVE_CFE"), chave1},
                                 {QStringLiteral("VAL_PIS_SAT"), 0.65},
                                 {QStringLiteral("VAL_COFINS_SAT"), 3.0}});
  test::confereLinha(linha(12), {{QStringLiteral("NUM_CFE"), 412},
                                 {QStringLiteral("NUM_SERIE_SAT"), QStringLiteral("900654321")},
                                 {QStringLiteral("NUM_CHAVE_CFE"), chave2},
                                 {QStringLiteral("VAL_PIS_SAT"), 0.0},
                                 {QStringLiteral("VAL_COFINS_SAT"), 1.5}});
  // Before the day: untouched. Not registered: counted, nothing written.
  test::confereLinha(
      linha(10), {{QStringLiteral("NUM_CFE"), QVariant()}, {QStringLiteral("NUM_CHAVE_CFE"), QVariant()}});
  EXPECT_EQ(naErp(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 13"))
                .rows.value(0)
                .value(0)
                .toInt(),
            0);

  ASSERT_EQ(confirmacoes.size(), 1);
  EXPECT_TRUE(confirmacoes.first().startsWith(QStringLiteral(
      "i-Nortica Elora - ATENÇÃO | Essa opção atualiza todos os cupons já emitidos como SAT")));
  // The progress line names the last coupon read (13), its moment and the store.
  EXPECT_TRUE(ui.statusLines.contains(
      QStringLiteral(" Quantidade Lido : 3 Cupom Atual : 13 PDV : 2 DATA : ") +
      common::formatShortDateTime(as(d.addDays(2))) + QStringLiteral(" LOJA : ") + QString::number(kStore)))
      << ui.statusLines.join(QLatin1Char('\n')).toStdString();
  ASSERT_EQ(ui.boxes.size(), 1);
  EXPECT_EQ(ui.boxes.first().text, QStringLiteral("Processo concluído com sucesso!"));
  ASSERT_EQ(logsManutencao().size(), 1);
  EXPECT_TRUE(logsManutencao()
                  .first()
                  .value(QStringLiteral("DES_LOG"))
                  .toString()
                  .endsWith(QStringLiteral("Tipo de Manutenção: SAT/NFCe")));
}

TEST_F(SatRewriteTest, RefusalsWriteNothing) {
  documento(11, dia(), chaveSat("900123456", "0000001000001"), 411, 0.65, 3.0);
  registro(11, dia());
  // All cases answer "no". Only "operator cancels" reaches the question, so the version check, the
  // 01/10/2015 limit and the online check all refuse before any confirmation.
  const struct {
    const char* caso;
    const char* versao;
    bool online;
    QDate dia;
    const char* mensagem;
    bool confirmou;
  } cases[] = {
      {"old POS layout", "111.389", false, dia(), "Versão do ZANTHUS não tem compatibilidade com SAT.",
       false},
      {"before October 2015", "111.390", false, QDate(2015, 9, 30),
       "Opção permitida apartir da data 01/10/2015 !", false},
      {"on-line", "111.390", true, dia(), "Botão Movimento deve estar OFF", false},
      {"operator cancels", "111.390", false, dia(), nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caso);
    // "111.389" is refused as incompatible; "111.390" passes the version check.
    noPos(QStringLiteral("UPDATE TAB_CONTROLE_VERSAO SET NUM_VERSAO_ATUAL = ?"),
          {QString::fromLatin1(c.versao)});
    ui.boxes.clear();
    confirmacoes.clear();
    ctx().online = c.online;
    const ResultadoManutencao r = executa(pedido(TipoManutencao::SatNfce, c.dia), false);
    ctx().online = false;
    EXPECT_FALSE(r.executada);
    EXPECT_EQ(confirmacoes.size(), c.confirmou ? 1 : 0);
    if (c.mensagem) {
      ASSERT_EQ(ui.boxes.size(), 1);
      EXPECT_EQ(ui.boxes.first().text, QString::fromUtf8(c.mensagem));
    } else {
      EXPECT_TRUE(ui.boxes.isEmpty());
    }
  }
  // Coupon 11 keeps its empty number and key after all the cases.
  test::confereLinha(
      linha(11), {{QStringLiteral("NUM_CFE"), QVariant()}, {QStringLiteral("NUM_CHAVE_CFE"), QVariant()}});
  EXPECT_TRUE(logsManutencao().isEmpty());
}

// ---- cancellation records of the cancelled NFC-e documents

class CancelRewriteTest : public MaintenanceTest {
 protected:
  // A document row of kPdv, already read, with the fixed M45ZZA03 and M45ZZA08 values the rewrite
  // selects.
  void cancelado(int cupom, const QDate& d, int nota, const QString& chave) {
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD, M45ZZA03, M45ZZA08, LV) "
              "VALUES (?, ?, ?, ?, ?, ?, 9, 1, 1)"),
          {kStore, kPdv, cupom, as(d), chave, nota});
  }
  // A cancellation record; TIPO_CUPOM 7 tells a record left alone from one written anew.
  void registroCancelado(int cupom, const QDate& d, const QVariant& nota, const QVariant& chave) {
    // FLG_ESTORNO 'N' with TIPO_CUPOM 7; a rewritten record comes back with 'S' and 0.
    naErp(QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_ESTORNO, "
                         "NUM_CHAVE_CFE, NUM_CFE, TIPO_CUPOM) VALUES (?, ?, ?, ?, 'N', ?, ?, 7)"),
          {kStore, d, kPdv, cupom, chave, nota});
  }
  QList<QVariantMap> registros(int cupom) {
    return mapas(naErp(QStringLiteral("SELECT * FROM TAB_CUPOM_CANCELADO WHERE COD_LOJA = ? AND NUM_SEQ = ?"),
                       {kStore, cupom}));
  }
};

// One record per cancelled document from the day on: 20 already matches and is kept, 21 has
// another number and key and is replaced, 22 is new and inserted, and 23 is earlier and ignored.
// Three are read.
TEST_F(CancelRewriteTest, EachCancelledDocumentFromTheDayOnHasARecordWithItsNumberAndKey) {
  const QDate d = dia();
  const QString k = chaveSat("001000000", "0000000000001");
  cancelado(20, d, 520, k + QLatin1Char('0'));  // same number and key already recorded: untouched
  registroCancelado(20, d, 520, k + QLatin1Char('0'));
  cancelado(21, d, 521, k + QLatin1Char('1'));  // recorded with another key: replaced
  registroCancelado(21, d, 999, QStringLiteral("OUTRA"));
  cancelado(22, d.addDays(1), 522, k + QLatin1Char('2'));   // not recorded: inserted
  cancelado(23, d.addDays(-1), 523, k + QLatin1Char('3'));  // before the day: ignored

  const ResultadoManutencao r = executa(pedido(TipoManutencao::CancelamentoSatNfce));
  EXPECT_TRUE(r.executada);
  EXPECT_EQ(r.lidos, 3);
  EXPECT_EQ(r.falhas, 0) << resumoOcorrencias().toStdString();

  const struct {
    int cupom;
    int nota;
    QString chave;
    QString estorno;
    int tipoCupom;
  } esperados[] = {
      {20, 520, k + QLatin1Char('0'), QStringLiteral("N"), 7},
      {21, 521, k + QLatin1Char('1'), QStringLiteral("S"), 0},
      {22, 522, k + QLatin1Char('2'), QStringLiteral("S"), 0},
  };
  for (const auto& e : esperados) {
    SCOPED_TRACE(e.cupom);
    const QList<QVariantMap> rs = registros(e.cupom);
    ASSERT_EQ(rs.size(), 1);
    test::confereLinha(rs.first(), {{QStringLiteral("NUM_CFE"), e.nota},
                                    {QStringLiteral("NUM_CHAVE_CFE"), e.chave},
                                    {QStringLiteral("FLG_ESTORNO"), e.estorno},
                                    {QStringLiteral("TIPO_CUPOM"), e.tipoCupom}});
  }
  EXPECT_TRUE(registros(23).isEmpty());
  ASSERT_EQ(confirmacoes.size(), 1);
  EXPECT_TRUE(confirmacoes.first().startsWith(
      QStringLiteral("i-Nortica Elora - ATENÇÃO | Essa opção atualiza as informações de CHAVE e CFE de todos "
                     "os cupons cancelados")));
  // The status area is blanked at the end of the run.
  EXPECT_EQ(ui.statusLines.last(), QString());
  ASSERT_EQ(ui.boxes.size(), 1);
  EXPECT_EQ(ui.boxes.first().text, QStringLiteral("Processo concluído com sucesso!"));
  ASSERT_EQ(logsManutencao().size(), 1);
}

// The trigger refuses only inserts of coupon 21, so its replacement fails while 22 is still
// replaced.
TEST_F(CancelRewriteTest, AFailedInsertKeepsTheOldRecordAndTheLoopGoesOn) {
  const QDate d = dia();
  cancelado(21, d, 521, QStringLiteral("NOVA21"));
  registroCancelado(21, d, 999, QStringLiteral("VELHA21"));
  cancelado(22, d, 522, QStringLiteral("NOVA22"));
  registroCancelado(22, d, 998, QStringLiteral("VELHA22"));
  naErp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_CANC 'registro travado'"));
  naErp(
      QStringLiteral("CREATE TRIGGER TRG_TESTE_CANC FOR TAB_CUPOM_CANCELADO BEFORE INSERT AS BEGIN IF "
                     "(NEW.NUM_SEQ = 21) THEN EXCEPTION EXC_TESTE_CANC; END"));

  const ResultadoManutencao r = executa(pedido(TipoManutencao::CancelamentoSatNfce));
  EXPECT_EQ(r.falhas, 1);
  // The delete of coupon 21 went back with its failed insert.
  ASSERT_EQ(registros(21).size(), 1);
  EXPECT_EQ(registros(21).first().value(QStringLiteral("NUM_CHAVE_CFE")).toString(),
            QStringLiteral("VELHA21"));
  ASSERT_EQ(registros(22).size(), 1);
  EXPECT_EQ(registros(22).first().value(QStringLiteral("NUM_CHAVE_CFE")).toString(),
            QStringLiteral("NOVA22"));
  // One occurrence for the failed document, and the closing box reports errors.
  const QList<QVariantMap> erros = ocorrencias(QStringLiteral("Manutenção"));
  ASSERT_EQ(erros.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(erros.first().value(QStringLiteral("DES_TEXTO")).toString(),
            QStringLiteral("Erro na manutenção - Cancelamento SAT"));
  ASSERT_EQ(ui.boxes.size(), 1);
  EXPECT_EQ(ui.boxes.first().text, posting::kConcluidoComErros);
}

// With no cancelled document at all, the run only shows this message.
TEST_F(CancelRewriteTest, NoCancelledDocumentIsSaid) {
  executa(pedido(TipoManutencao::CancelamentoSatNfce));
  ASSERT_EQ(ui.boxes.size(), 1);
  EXPECT_EQ(ui.boxes.first().text, QStringLiteral("Nenhum Registro de cancelamento encontrado!"));
}

// ---- key reconciliation from a day

TEST_F(MaintenanceTest, DivergentKeyRunsTheReconciliationFromTheDayWithoutALogEntry) {
  // Register 4 gets an NFC-e number and series in TAB_PDV.
  constexpr int kPdvNfce = 4;
  noPos(QStringLiteral(
            "INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (?, ?, 120, 1)"),
        {kStore, kPdvNfce});
  // Eleven days back; the coupon, its document and its register row are all on that day.
  const QDate d = QDate::currentDate().addDays(-11);
  // The register and the document row hold chaveCupom, while the note header of the same number
  // 5030 holds chaveNota.
  const QString chaveCupom = QStringLiteral("35240312345678000195650010000001231000001234");
  const QString chaveNota = QStringLiteral("35240312345678000195650020000001231000009999");
  noPos(QStringLiteral(
            "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (?, ?, 30, ?, 1110, 1)"),
        {kStore, kPdvNfce, as(d)});
  noPos(QStringLiteral(
            "INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD) VALUES (?, ?, 30, ?, ?, 5030)"),
        {kStore, kPdvNfce, as(d), chaveCupom});
  noPos(
      QStringLiteral("INSERT INTO TAB_NOTA_HEADER (CODLOJA, NUMPDV, NUMNOTA, ID_NFE, DATACUPOM, DATAEMISSAO) "
                     "VALUES (?, ?, 5030, ?, ?, ?)"),
      {kStore, kPdvNfce, chaveNota, as(d), as(d, 10, 30)});
  naErp(QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO, "
                       "NUM_CHAVE_CFE) VALUES (?, ?, ?, 30, 'N', ?)"),
        {kStore, d, kPdvNfce, chaveCupom});

  const ResultadoManutencao r = executa(pedido(TipoManutencao::ChaveDivergenteNfce, d));
  EXPECT_TRUE(r.executada);
  EXPECT_EQ(r.falhas, 0) << resumoOcorrencias().toStdString();
  // After the run the register carries the note header's key.
  EXPECT_EQ(naErp(QStringLiteral("SELECT NUM_CHAVE_CFE FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 30"))
                .rows.value(0)
                .value(0),
            QVariant(chaveNota));
  ASSERT_EQ(confirmacoes.size(), 1);
  // This kind asks under its own caption and writes no log row.
  EXPECT_TRUE(
      confirmacoes.first().startsWith(QStringLiteral("Pulso Zanthus | Essa opção atualiza as informações de "
                                                     "chaves divergentes no zanthus de NFCE")));
  ASSERT_EQ(ui.boxes.size(), 1);
  EXPECT_EQ(ui.boxes.first().text, QStringLiteral("Processo concluído com sucesso!"));
  EXPECT_TRUE(logsManutencao().isEmpty());
}

// ---- the coupon picker's lists

TEST_F(MaintenanceTest, PickerListsTheRegistersThatSoldOnTheDayAndEachOfTheirCouponsOnce) {
  // Register 2 sold coupons 10 and 12 on the day and 11 the day before; register 3 sold 40 on the
  // day; register 5 sold only the day after; register 6 belongs to another store.
  const QDate d = dia();
  const struct {
    int pdv;
    int cupom;
    QDate dia;
  } vendas[] = {{3, 40, d}, {2, 12, d}, {2, 10, d}, {5, 50, d.addDays(1)}, {2, 11, d.addDays(-1)}};
  for (const auto& v : vendas) {
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (?, ?, ?, ?, 1110, 1)"),
          {kStore, v.pdv, v.cupom, as(v.dia)});
  }
  noPos(QStringLiteral(
            "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (?, 6, 60, ?, 1110, 1)"),
        {kStore + 1, as(d)});
  // Two document rows of coupon 12: the list still holds it once.
  for (int i = 0; i < 2; ++i) {
    noPos(QStringLiteral("INSERT INTO ZAN_M01 (M00ZA, M00AC, M00AD, M00AF) VALUES (?, 2, 12, ?)"),
          {kStore, as(d)});
  }

  // Ascending register numbers, although 3 was inserted first. A day without sales gives an empty
  // list.
  EXPECT_EQ(posting::BuscaPDVs(ctx(), kStore, d), (QList<int>{2, 3}));
  EXPECT_TRUE(posting::BuscaPDVs(ctx(), kStore, d.addDays(5)).isEmpty());

  QList<int> numeros;
  // Each key carries the store, the register and the day at midnight as dataProc.
  for (const pass::CouponKey& k : posting::BuscaCuponsRep(ctx(), kStore, 2, d)) {
    EXPECT_EQ(k.loja, kStore);
    EXPECT_EQ(k.pdv, 2);
    EXPECT_EQ(k.dataProc, as(d));
    numeros << k.cupom;
  }
  // Ascending and without duplicates: coupon 12 appears once despite its two ZAN_M01 rows, and
  // coupon 11 of the day before is left out.
  EXPECT_EQ(numeros, (QList<int>{10, 12}));
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

}  // namespace
}  // namespace pulso
