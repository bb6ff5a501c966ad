// A coupon being posted when the ERP went away is taken back once the connection is back,
// left unread, and posted whole by the next pass: the ERP server on loopback is killed in the
// middle of a coupon and started again while the service waits for it.
#include <gtest/gtest.h>

#include "app/service.h"
#include "common/dates.h"
#include "common/scramble_keys_defaults.h"
#include "db/nconf.h"
#include "pass/pos_query_set.h"
#include "sql/db_error.h"
#include "sql/query.h"
#include "support/firebird_server.h"
#include "support/recording_operator_ui.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace pulso::test {
namespace {

// kLoja and kPdv are the store and register codes shared by the seed rows, the state queries and
// the notice checks. kKey goes both to writeNConf and to the Service, so the service is built with
// the same key the configuration was written with.
constexpr int kLoja = 1;
constexpr int kPdv = 1;
constexpr quint16 kKey = db::ScrambleKeys::kDefaultConfigKey;

// Coupons of the day, each with items of one product (bar code, price).
struct Venda {
  int cupom;
  int itens;
};
// Coupons 101, 102 and 103 have 2, 3 and 1 items. The cases kill the server on 102 (middle) or 103
// (last), so the coupons around the killed one show whether the rest of the pass still posts
// normally.
const Venda kVendas[] = {{101, 2}, {102, 3}, {103, 1}};

class ReconnectionReversal : public ::testing::Test {
 protected:
  // Fresh databases, the ERP behind a server of its own, and a started service.
  void prepara() {
    service.reset();
    server = std::make_unique<FirebirdServer>();
    server->start();
    erpFile = TestDatabases::freshErp(server->dataDir());
    posFile = TestDatabases::freshPos(tmp.path());
    const auto error = db::writeNConf(
        tmp.path(),
        {{QStringLiteral("CAMPO_01"), QStringLiteral("localhost/") + QString::number(server->port())},
         {QStringLiteral("CAMPO_03"), QStringLiteral("0")},
         {QStringLiteral("CAMPO_05"), erpFile},
         {QStringLiteral("CAMPO_13"), QStringLiteral("SYSDBA")},
         {QStringLiteral("CAMPO_14"), QString::fromLatin1(FirebirdServer::kPassword)},
         {QStringLiteral("CAMPO_44"), QStringLiteral("localhost")},
         {QStringLiteral("CAMPO_45"), posFile},
         {QStringLiteral("CAMPO_46"), QStringLiteral("1")},
         {QStringLiteral("CAMPO_47"), QStringLiteral("SYSDBA")},
         {QStringLiteral("CAMPO_48"), QStringLiteral("masterkey")}},
        kKey);
    ASSERT_FALSE(error.has_value()) << error->toStdString();
    semeia();
    service = std::make_unique<app::Service>(tmp.path() + QLatin1Char('/'), kKey, ui);
    service->versaoExe = [] { return QStringLiteral("3.1.20.5"); };
    // The short retry interval and pause keep the reconnect wait and the pass's retries brief, so
    // the kill and restart finish quickly inside the test.
    service->guard.retryInterval = std::chrono::milliseconds(200);
    service->saleRoad.pass.pausaEntreTentativas = std::chrono::milliseconds(100);
    ASSERT_TRUE(service->start());
    service->online = true;
  }

  // TearDown is also called by hand at the start of each case. It clears the hook first, because
  // the hook captures this and uses server. The service is then dropped before the server it talks
  // to.
  void TearDown() override {
    ui.onProcessEvents = nullptr;
    service.reset();
    server.reset();
  }

  // Each call opens a new connection through the server's URL rather than the file directly, so
  // every check goes through the same server that gets killed and restarted. The caller owns the
  // returned backend.
  std::unique_ptr<sql::Backend> erp() {
    auto settings = embeddedSettings(erpFile);
    settings.database = server->url(erpFile);
    settings.password = QString::fromLatin1(FirebirdServer::kPassword);
    auto backend = sql::makeFirebirdBackend(settings);
    backend->open();
    return backend;
  }

  // One store with one register; the day opened this morning; one tax code; the day's
  // coupons unread in the POS database.
  void semeia() {
    // The day's opening time, today at 06:00, is stored scrambled with the default date key, as
    // the ERP row expects.
    auto e = erp();
    e->execute(
        QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC, DES_LOJA, DES_FANTASIA, NUM_VER_BD_R, "
                       "FLG_DESATIVADA, DTA_ABRE_DIA) VALUES (?, '11222333000181', 'LOJA CENTRO', 'CENTRO', "
                       "'3.1.20', 'N', ?)"),
        {kLoja, db::ScrambleText(common::formatShortDateTime(QDateTime(hoje, QTime(6, 0))),
                                 common::kDefaultDateScrambleKey)});
    e->execute(QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA) VALUES (?)"), {kLoja});
    e->execute(QStringLiteral(
                   "INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, FLG_EMUSO, TIPO_PDV, TIPO_DECIMAL) "
                   "VALUES (?, ?, 'CAIXA 01', 'S', 0, 0)"),
               {kLoja, kPdv});
    e->execute(
        QStringLiteral(
            "INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, DES_TRIBUTACAO, COD_TRIBUTACAO_PDV, "
            "COD_TRIB_ZANTHUS, TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) VALUES (1, 'TRIBUTADO 18%', '01', "
            "'01', 0, 18, 1)"),
        {});
    // Closes the ERP connection before seeding the POS side.
    e.reset();

    auto pos = openEmbedded(posFile);
    pos->execute(QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC, DES_LOJA, DES_FANTASIA, FLG_ATIVO) "
                                "VALUES (?, '11.222.333/0001-81', 'LOJA CENTRO', 'CENTRO', 'S')"),
                 {kLoja});
    pos->execute(QStringLiteral(
                     "INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (?, ?, 0, 0)"),
                 {kLoja, kPdv});
    pos->execute(QStringLiteral("UPDATE TAB_CONTROLE_VERSAO SET NUM_VERSAO_ATUAL = '111.300'"), {});
    pos->execute(
        QStringLiteral(
            "INSERT INTO TAB_TRIBUTACAO_PDV (COD_LOJA, COD_TRIBUTACAO_PDV, COD_INTEGRACAO, ALIQUOTA) "
            "VALUES (?, 1, 'T18', 18)"),
        {kLoja});
    // movimento, today at midnight, is the coupon date in both ZAN_M00 and ZAN_M03. LV is inserted
    // as 0, so every coupon starts unread.
    const QDateTime movimento(hoje, QTime(0, 0));
    for (const Venda& v : kVendas) {
      pos->execute(
          QStringLiteral("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV, M00_CRO, M00_TRN, "
                         "DATA_CADASTRO) VALUES (?, ?, ?, ?, 1110, 0, 1, ?, ?)"),
          {kLoja, kPdv, v.cupom, movimento, v.cupom, QDateTime(hoje, QTime(9, 0))});
      // Writes one item row per item number, all with the same product and price. For example,
      // coupon 102 gets items 1, 2 and 3.
      for (int item = 1; item <= v.itens; ++item) {
        pos->execute(
            QStringLiteral("INSERT INTO ZAN_M03 (M00ZA, M00AF, M00AC, M00AD, M03CD, M03AS, M03AJ, M03AM, "
                           "M03BE, M03AP, M03DQ, M03AO, M03AH, M03AY, M03AQ, M03DJ) VALUES (?, ?, ?, ?, ?, "
                           "'090000', 1, 0, 0, 8.49, 8.49, 1, 7891000053508, 18, 0, 0)"),
            {kLoja, movimento, kPdv, v.cupom, item});
      }
    }
  }

  // A coupon posted whole reads (itens, 1, 1), for example (3, 1, 1) for 102. One that was taken
  // back reads (0, 0, 0).
  struct Estado {
    int itens;
    int registro;
    int lv;
  };
  Estado estado(int cupom) {
    auto e = erp();
    // The same four values (store, date, register, coupon) key both ERP tables queried below.
    const QVariantList chave{kLoja, hoje, kPdv, cupom};
    const int itens = e->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = ? AND "
                                                "DTA_SAIDA = ? AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"),
                                 chave)
                          .rows[0][0]
                          .toInt();
    const int registro =
        e->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE COD_LOJA = ? AND "
                                  "DTA_SEQ = ? AND NUM_PDV = ? AND NUM_SEQ = ?"),
                   chave)
            .rows[0][0]
            .toInt();
    // LV is read through its own embedded connection to the POS file, separate from the service's.
    const int lv =
        openEmbedded(posFile)
            ->execute(QStringLiteral("SELECT LV FROM ZAN_M00 WHERE M00ZA = ? AND M00AC = ? AND M00AD = ?"),
                      {kLoja, kPdv, cupom})
            .rows[0][0]
            .toInt();
    return {itens, registro, lv};
  }

  // Kills the ERP server while `cupom` is being posted, right after its items went in, and
  // starts it again once the service has failed to reconnect. With `escapa` the step that
  // meets the dead connection lets the failure out to the pass; otherwise the next step that
  // writes to the ERP meets it and records it itself.
  void derrubaDuranteCupom(int cupom, bool escapa) {
    // The original ProcessaItens is copied into the wrapper and run first, so the coupon's items
    // are written before the kill. derrubado limits the kill to the first time the target coupon
    // passes through.
    road::IntegrationPass& steps = service->saleRoad.pass;
    const auto itens = steps.ProcessaItens;
    steps.ProcessaItens = [this, itens, cupom, escapa](pass::PassContext& ctx) {
      itens(ctx);
      if (derrubado || ctx.queries.CliCupom().field(QStringLiteral("NroCupom")).asInteger() != cupom) return;
      derrubado = true;
      server->kill();
      // The wait for the database lets the window's events through between its tries.
      ui.onProcessEvents = [this] {
        if (!server->running() && !ui.statusLines.isEmpty() &&
            ui.statusLines.last().startsWith(
                QStringLiteral("Tentando reconectar-se ao banco de dados do Nortica"))) {
          server->restart();
        }
      };
      // Opening a query on ctx.erp right after the kill makes this step, and not a later one, the
      // first to meet the dead connection.
      if (escapa) {
        sql::Query qry = ctx.erp.query(QStringLiteral("QryTeste"));
        qry.setSql(QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_PRODUTO_PDV"));
        qry.open();
      }
    };
  }

  // Every occurrence of the run, to read when a case fails.
  QString ocorrencias() {
    // One line per occurrence, fields joined with " | " and ordered by DTA_OCORRENCIA. The result
    // is used only as trace text.
    QStringList linhas;
    for (const QVariantList& r :
         erp()
             ->execute(QStringLiteral("SELECT NUM_CUPOM_FISCAL, DES_TITULO, DES_TEXTO, "
                                      "DES_EXCECAO, DES_SQL FROM TAB_OCORRENCIA_ONLINE "
                                      "ORDER BY DTA_OCORRENCIA"),
                       {})
             .rows) {
      QStringList campos;
      for (const QVariant& v : r) campos << v.toString();
      linhas << campos.join(QStringLiteral(" | "));
    }
    return QStringLiteral("occurrences:\n") + linhas.join(QLatin1Char('\n'));
  }

  // Columns come back as store, coupon date, register, coupon, text, exception and type, matching
  // indexes 0 to 6 in the test.
  QList<QVariantList> avisosDeEstorno() {
    return erp()
        ->execute(QStringLiteral(
                      "SELECT COD_LOJA, DTA_CUPOM, NUM_PDV, NUM_CUPOM_FISCAL, DES_TEXTO, DES_EXCECAO, "
                      "NUM_TIPO FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'Reprocessamento automático "
                      "de cupom'"),
                  {})
        .rows;
  }

  const QDate hoje = QDate::currentDate();
  TempDir tmp;
  RecordingOperatorUi ui;
  std::unique_ptr<FirebirdServer> server;
  std::unique_ptr<app::Service> service;
  QString erpFile;
  QString posFile;
  // Because the fixture is reused across cases, this flag is reset before each prepara.
  bool derrubado = false;
};

TEST_F(ReconnectionReversal, CouponIsTakenBackAndPostedWholeByTheNextPass) {
  struct Case {
    const char* label;
    int cupom;
    bool escapa;
  };
  // The first case has a later step record the failure on coupon 102. The second lets it escape
  // from the step that killed the server, on coupon 103, the last one.
  const Case cases[] = {
      {"a step records the lost connection", 102, false},
      {"the lost connection escapes to the pass, on the last coupon", 103, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // TearDown and prepara give each case a new server, new databases and a new service within the
    // one fixture. gtest still calls TearDown once more at the end.
    TearDown();
    derrubado = false;
    prepara();
    derrubaDuranteCupom(c.cupom, c.escapa);

    service->runPass();
    ASSERT_TRUE(derrubado);
    EXPECT_FALSE(service->guard.reconnecting);  // consumed by the cursor
    // Building this trace opens an ERP connection, so it relies on the server having been
    // restarted during the pass.
    SCOPED_TRACE(ocorrencias().toStdString());

    // After the first pass the killed coupon is (0, 0, 0): its items and sequence row are gone and
    // it is unread again. The others are posted. In the 102 case, 103 comes out (1, 1, 1), so the
    // pass went on after the reversal.
    for (const Venda& v : kVendas) {
      SCOPED_TRACE(v.cupom);
      const Estado e = estado(v.cupom);
      if (v.cupom == c.cupom) {
        EXPECT_EQ(e.itens, 0);
        EXPECT_EQ(e.registro, 0);
        EXPECT_EQ(e.lv, 0);
      } else {
        EXPECT_EQ(e.itens, v.itens);
        EXPECT_EQ(e.registro, 1);
        EXPECT_EQ(e.lv, 1);
      }
    }
    const auto avisos = avisosDeEstorno();
    // Exactly one reversal notice, of type 1, names the store, today's date, the register and the
    // reversed coupon.
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0][0].toInt(), kLoja);
    EXPECT_EQ(avisos[0][1].toDate(), hoje);
    EXPECT_EQ(avisos[0][2].toInt(), kPdv);
    EXPECT_EQ(avisos[0][3].toInt(), c.cupom);
    EXPECT_EQ(avisos[0][4].toString(), QStringLiteral("O cupom será processado novamente"));
    EXPECT_EQ(avisos[0][5].toString(),
              QStringLiteral("O cupom foi estornado para nova leitura devido a falha de conexão durante seu "
                             "processamento."));
    EXPECT_EQ(avisos[0][6].toInt(), 1);

    // The second pass picks up the coupon left with LV 0. Every coupon now reads (itens, 1, 1),
    // and registro staying at 1 shows the coupons posted earlier were not posted a second time.
    service->runPass();

    for (const Venda& v : kVendas) {
      SCOPED_TRACE(v.cupom);
      const Estado e = estado(v.cupom);
      EXPECT_EQ(e.itens, v.itens);
      EXPECT_EQ(e.registro, 1);
      EXPECT_EQ(e.lv, 1);
    }
    // The second pass adds no further reversal notice.
    EXPECT_EQ(avisosDeEstorno().size(), 1);
  }
}

}  // namespace
}  // namespace pulso::test
