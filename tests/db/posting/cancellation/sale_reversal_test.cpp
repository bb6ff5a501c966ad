// Taking posted sales back out of the ERP, by coupon and by day, through the ERP's own
// reversal procedures, and the treasury check that protects a checked day's financial records.
#include "posting/cancellation/sale_reversal.h"

#include <gtest/gtest.h>

#include "common/dates.h"
#include "db/service_fixture.h"

namespace pulso::test {
namespace {

// A day above 12, so that a day and month written the wrong way round cannot pass as a date.
const QDate kDia(2024, 3, 15);
// The neighbouring day: a coupon posted on it carries the target's register and number, so it must
// stay intact under any reversal of kDia.
const QDate kDiaSeguinte(2024, 3, 16);

// Key of a posted coupon. The day defaults to kDia, so most cases give only the register and the
// number.
struct Cupom {
  int pdv;
  int numero;
  QDate dia = kDia;
};

class SaleReversal : public ServiceFixture {
 protected:
  // Both connections must open before anything is posted. Otherwise the test stops with that
  // connection's own error text.
  void SetUp() override {
    ServiceFixture::SetUp();
    ASSERT_TRUE(service->erp.ConectaBD(0)) << service->erp.vErro.toStdString();
    ASSERT_TRUE(service->pos.ConectaBD()) << service->pos.vErroFrente.toStdString();
  }

  pass::PassContext& ctx() { return service->saleRoad.ctx; }

 public:  // for the preparations of the case tables
  // Public because the case lambdas reach it through a SaleReversal& parameter, and a protected
  // member cannot be reached through a base-class reference from inside the test subclass.
  void executa(const QString& sql, const QVariantList& params = {}) { erp->execute(sql, params); }

  // What posting a coupon leaves in the ERP: two items, its register row, and for each of
  // `parcelas` instalments an open receivable from the sales reading (which gives the coupon
  // its TAB_CUPOM_PDV header), one treasury entry and one tender record.
  void posta(const Cupom& c, int parcelas = 1) {
    // Items 1 and 2, each worth 10. These give the 2 in the first slot of an untouched coupon's
    // row counts.
    for (int item = 1; item <= 2; ++item) {
      erp->execute(
          QStringLiteral(
              "INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, "
              "NUM_SEQ_ITEM, COD_EAN, VAL_TOTAL_PRODUTO) VALUES (?, ?, ?, ?, ?, '7891000100103', 10)"),
          {kStore, c.dia, c.pdv, c.numero, item});
    }
    // The register row stores the coupon number in NUM_SEQ, and restos looks it up that way.
    erp->execute(
        QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (?, ?, ?, ?)"),
        {kStore, c.dia, c.pdv, c.numero});
    // With parcelas = 3 this writes instalments 1/3, 2/3 and 3/3, all dated c.dia for both
    // emission and entry, so restos counts 3 receivables.
    for (int parcela = 1; parcela <= parcelas; ++parcela) {
      erp->execute(
          QStringLiteral(
              "INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, DTA_EMISSAO, DTA_ENTRADA, "
              "NUM_PDV, NUM_CUPOM_FISCAL, FLG_LEITURA_VDA, NUM_SEQ_FIN, NUM_PARCELA, QTD_PARCELA, "
              "VAL_PARCELA, COD_ENTIDADE) VALUES (?, 1, 0, ?, ?, ?, ?, 'S', 1, ?, ?, 10, 2)"),
          {kStore, c.dia, c.dia, c.pdv, c.numero, parcela, parcelas});
    }
    // The treasury entry keys the register as COD_CAIXA, so restos matches it against c.pdv.
    erp->execute(
        QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, NUM_CUPOM_FISCAL, "
                       "NUM_SEQ, COD_TIPO, COD_ENTIDADE, VALOR_MOV) VALUES (?, ?, ?, ?, 1, 1110, 2, 20)"),
        {kStore, c.pdv, c.dia, c.numero});
    erp->execute(
        QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_PDV, NUM_CUPOM_FISCAL, "
                       "NUM_SEQ_FIN, COD_FINALIZADORA, VAL_LIQUIDO) VALUES (?, ?, ?, ?, 1, 2, 20)"),
        {kStore, c.dia, c.pdv, c.numero});
  }

  // One status row per register and day. tipoStatus 0 does not count as checked, while 1 and 5 do,
  // as the treasury test shows.
  void confereTesouraria(int pdv, const QDate& dia, int tipoStatus = 1) {
    erp->execute(QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                "VALUES (?, ?, ?, ?)"),
                 {kStore, pdv, dia, tipoStatus});
  }

 protected:
  // Reads the first column of the first row, so it expects a query that returns exactly one row,
  // such as COUNT(*).
  int conta(const QString& sql, const QVariantList& params) { return erpRows(sql, params)[0][0].toInt(); }

  // Rows of the coupon in each table the reversal touches: items, register row, financial
  // header, receivables, treasury entries, tender records.
  std::vector<int> restos(const Cupom& c) {
    // Every query below binds these four values in this order. So each WHERE clause lists store,
    // day, register and number in that order, which is why COD_CAIXA comes after DTA_MOV.
    const QVariantList k{kStore, c.dia, c.pdv, c.numero};
    return {
        conta(QStringLiteral(
                  "SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = ? AND DTA_SAIDA = ? AND NUM_PDV = ? "
                  "AND NUM_CUPOM_FISCAL = ?"),
              k),
        conta(QStringLiteral(
                  "SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE COD_LOJA = ? AND DTA_SEQ = ? AND NUM_PDV = ? "
                  "AND NUM_SEQ = ?"),
              k),
        conta(QStringLiteral(
                  "SELECT COUNT(*) FROM TAB_CUPOM_PDV WHERE COD_LOJA = ? AND DTA_VENDA = ? AND NUM_PDV = ? "
                  "AND NUM_CUPOM_FISCAL = ?"),
              k),
        conta(QStringLiteral(
                  "SELECT COUNT(*) FROM TAB_FLUXO WHERE COD_LOJA = ? AND DTA_ENTRADA = ? AND NUM_PDV = ? "
                  "AND NUM_CUPOM_FISCAL = ?"),
              k),
        conta(QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA = ? AND DTA_MOV = ? AND "
                             "COD_CAIXA = ? "
                             "AND NUM_CUPOM_FISCAL = ?"),
              k),
        conta(QStringLiteral(
                  "SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = ? AND DTA_VENDA = ? AND "
                  "NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"),
              k),
    };
  }
  // Joins the items' flags in sequence order. "NN" means both items remain unmarked, and an empty
  // string means no item is left.
  QString flagsCancelado(const Cupom& c) {
    QString flags;
    for (const QVariantList& r :
         erpRows(QStringLiteral(
                     "SELECT FLG_CUPOM_CANCELADO FROM TAB_PRODUTO_PDV WHERE COD_LOJA = ? AND DTA_SAIDA = ? "
                     "AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ? ORDER BY NUM_SEQ_ITEM"),
                 {kStore, c.dia, c.pdv, c.numero})) {
      flags += r[0].toString();
    }
    return flags;
  }
  // No filter, so an occurrence recorded for any coupon or day shows up. Columns 0 to 7 are the
  // ones the failure test reads by index.
  QList<QVariantList> ocorrencias() {
    return erpRows(
        QStringLiteral("SELECT DES_TITULO, DES_TEXTO, DES_EXCECAO, NUM_TIPO, COD_LOJA, NUM_PDV, "
                       "NUM_CUPOM_FISCAL, DTA_CUPOM FROM TAB_OCORRENCIA_ONLINE"));
  }
};

TEST_F(SaleReversal, CouponComesOutWithWhatTheFinancialRulesAllow) {
  const Cupom alvo{1, 500};
  struct Case {
    const char* label;
    bool deletaFinanceiro;
    int parcelas;
    // Runs after every coupon is posted, so it can change rows that already exist. nullptr skips
    // it.
    std::function<void(SaleReversal&)> prepara;
    std::vector<int> restam;  // items, register row, header, receivables, treasury, tenders
  };
  // Items and the register row go in every case. The other four counts depend on the flag and on
  // settled, bordereau or treasury state. For example, "without the financial part" with 2
  // instalments leaves {0, 0, 1, 2, 1, 1}.
  const Case cases[] = {
      {"everything", true, 1, nullptr, {0, 0, 0, 0, 0, 0}},
      {"without the financial part", false, 2, nullptr, {0, 0, 1, 2, 1, 1}},
      {"checked treasury keeps the financial part",
       true,
       1,
       [](SaleReversal& t) { t.confereTesouraria(1, kDia); },
       {0, 0, 1, 1, 1, 1}},
      {"treasury of another register does not",
       true,
       1,
       [](SaleReversal& t) { t.confereTesouraria(2, kDia); },
       {0, 0, 0, 0, 0, 0}},
      {"a settled instalment keeps all three receivables and their header",
       true,
       3,
       [](SaleReversal& t) {
         t.executa(QStringLiteral("UPDATE TAB_FLUXO SET FLG_QUITADO = 'S' WHERE NUM_CUPOM_FISCAL = 500 AND "
                                  "NUM_PARCELA = 2"),
                   {});
       },
       {0, 0, 1, 3, 0, 0}},
      {"an instalment settled in the references keeps them too",
       true,
       3,
       [](SaleReversal& t) {
         t.executa(
             QStringLiteral("INSERT INTO TAB_FLUXO_REFERENCIA (DTA_ENTRADA, COD_LOJA, NUM_PDV, "
                            "NUM_CUPOM_FISCAL, QTD_PARCELA, FLG_QUITADO) VALUES (?, ?, 1, 500, 3, 'S')"),
             {kDia, kStore});
       },
       {0, 0, 1, 3, 0, 0}},
      {"a receivable in a bordereau survives with its header",
       true,
       2,
       [](SaleReversal& t) {
         t.executa(QStringLiteral("UPDATE TAB_FLUXO SET NUM_BORDERO = 12 WHERE NUM_CUPOM_FISCAL = 500 AND "
                                  "NUM_PARCELA = 2"),
                   {});
       },
       {0, 0, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The list also clears TAB_FLUXO_REFERENCIA and TAB_TESOURARIA_STATUS, which posta never
    // writes. A previous case's preparation therefore cannot carry into the next case.
    for (const char* t :
         {"TAB_PRODUTO_PDV", "TAB_SEQ_CUPOM", "TAB_CUPOM_PDV", "TAB_FLUXO", "TAB_FLUXO_REFERENCIA",
          "TAB_CAIXA_MOV_TEMP", "TAB_CUPOM_FINALIZADORA", "TAB_TESOURARIA_STATUS"}) {
      erp->execute(QStringLiteral("DELETE FROM ") + QLatin1String(t), {});
    }
    posta(alvo, c.parcelas);
    // Its neighbours: the next coupon, the same number on another register and on another day.
    const Cupom vizinhos[] = {{1, 501}, {2, 500}, {1, 500, kDiaSeguinte}};
    for (const Cupom& v : vizinhos) posta(v);
    if (c.prepara) c.prepara(*this);

    posting::cancelamentoVendaCOO(ctx(), kDia, kStore, alvo.pdv, alvo.numero, c.deletaFinanceiro);

    EXPECT_EQ(restos(alvo), c.restam);
    // A neighbour posted with one instalment counts {2, 1, 1, 1, 1, 1}, and it must still do so
    // after the target's reversal.
    for (const Cupom& v : vizinhos) EXPECT_EQ(restos(v), (std::vector<int>{2, 1, 1, 1, 1, 1}));
    // Success records nothing in the occurrence table.
    EXPECT_TRUE(ocorrencias().isEmpty());
    EXPECT_FALSE(service->erp.inTransaction());
  }
}

// Each case changes the ERP's metadata so that one step raises EXC_PARAMETRO_INVALIDO. The case
// then checks what that step's transaction took back and the single occurrence it records.
TEST_F(SaleReversal, FailureIsRecordedAndLeavesWhatItsTransactionCovered) {
  const Cupom alvo{1, 500};
  struct Case {
    const char* label;
    QString ddl;  // makes the ERP refuse one step
    QString titulo;
    std::vector<int> restam;  // items, register row, header, receivables, treasury, tenders
    QString flags;            // FLG_CUPOM_CANCELADO of the items left
  };
  // The first two failures leave everything in place, with both items still "NN". The third fails
  // inside the financial removal after the items and register row are gone, so only those two
  // counts drop.
  const Case cases[] = {
      {"the stock reversal is refused: nothing changed",
       QStringLiteral("ALTER PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO (PCOD_LOJA INTEGER, PDATA VARCHAR(30), "
                      "PPERIODO VARCHAR(10), PNUM_PDV INTEGER, PNUM_CUPOM INTEGER) AS BEGIN "
                      "EXCEPTION EXC_PARAMETRO_INVALIDO 'estoque recusado'; END"),
       QStringLiteral("cancelamentoVendaCOO"),
       {2, 1, 1, 1, 1, 1},
       QStringLiteral("NN")},
      // A stock reversal left alone would leave the coupon registered as posted with its
      // stock reversed, and no later pass would post it again.
      {"the register row is refused: the item deletion and the stock reversal go back",
       QStringLiteral("CREATE TRIGGER TRG_TESTE FOR TAB_SEQ_CUPOM ACTIVE BEFORE DELETE POSITION 0 AS BEGIN "
                      "EXCEPTION EXC_PARAMETRO_INVALIDO 'registro recusado'; END"),
       QStringLiteral("cancelamentoVendaCOO"),
       {2, 1, 1, 1, 1, 1},
       QStringLiteral("NN")},
      {"a treasury entry is refused: the whole financial removal goes back",
       QStringLiteral(
           "CREATE TRIGGER TRG_TESTE FOR TAB_CAIXA_MOV_TEMP ACTIVE BEFORE DELETE POSITION 0 AS BEGIN "
           "EXCEPTION EXC_PARAMETRO_INVALIDO 'tesouraria recusada'; END"),
       QStringLiteral("cancelamentoFinanceiroCOO"),
       {0, 0, 1, 1, 1, 1},
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Restarting the fixture gives each case its own session and setup before its DDL is
    // installed.
    TearDown();
    SetUp();
    posta(alvo);
    erp->execute(c.ddl, {});
    service->erp.reopen();  // a session that sees the changed metadata

    // The financial flag is true so the third case reaches the financial removal.
    posting::cancelamentoVendaCOO(ctx(), kDia, kStore, alvo.pdv, alvo.numero, true);

    EXPECT_EQ(restos(alvo), c.restam);
    EXPECT_EQ(flagsCancelado(alvo), c.flags);
    const auto rows = ocorrencias();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), c.titulo);
    // The text is the fixed prefix followed by the same procedure name as the title.
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Erro na procedure ") + c.titulo);
    EXPECT_TRUE(rows[0][2].toString().contains(QStringLiteral("EXC_PARAMETRO_INVALIDO")))
        << rows[0][2].toString().toStdString();
    EXPECT_EQ(rows[0][3].toInt(), 2);
    // The occurrence carries the target's store, register, number and day.
    EXPECT_EQ((QVariantList{rows[0][4].toInt(), rows[0][5].toInt(), rows[0][6].toInt(), rows[0][7].toDate()}),
              (QVariantList{kStore, alvo.pdv, alvo.numero, kDia}));
    EXPECT_FALSE(service->erp.inTransaction());
  }
}

// Seeds one status row for each of registers 1 to 4, then asks about each register and day, in
// this store and in another store.
TEST_F(SaleReversal, TreasuryIsCheckedOnlyByAStateAboveZeroOfThatRegisterAndDay) {
  confereTesouraria(1, kDia, 0);
  confereTesouraria(2, kDia, 1);
  confereTesouraria(3, kDia, 5);
  // Register 4 is checked only on the next day. The cases ask about it on both days.
  confereTesouraria(4, kDiaSeguinte, 1);
  struct Case {
    int pdv;
    QDate dia;
    bool conferida;
  };
  // Register 1 has state 0, so it is false. Register 4 is false on kDia and true on kDiaSeguinte.
  // Register 9 has no row, so it is false.
  const Case cases[] = {
      {1, kDia, false}, {2, kDia, true},         {3, kDia, true},
      {4, kDia, false}, {4, kDiaSeguinte, true}, {9, kDia, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdv);
    EXPECT_EQ(posting::verificaTesourariaConferida(ctx(), kStore, c.pdv, c.dia), c.conferida);
    // The same register and day in another store never counts as checked.
    EXPECT_EQ(posting::verificaTesourariaConferida(ctx(), kStore + 1, c.pdv, c.dia), false);
  }
}

// Three coupons of kDia on registers 1 and 2, one coupon of the next day, and a sale-log row for
// each day. Every case starts from this state.
class DayReversal : public SaleReversal {
 protected:
  void SetUp() override {
    SaleReversal::SetUp();
    for (const Cupom& c : doDia) posta(c);
    posta(outroDia);
    // The per-day log rows show whether the reversal removes the day's log: it does for "0" and
    // does not for a single register.
    for (const QDate& d : {kDia, kDiaSeguinte}) {
      erp->execute(QStringLiteral("INSERT INTO TAB_LOG_VENDA (COD_LOJA, DTA_VENDA) VALUES (?, ?)"),
                   {kStore, d});
    }
  }

  // Collects each line the reversal logs through the callback. dataLog is the date that the
  // inventory check compares against.
  QStringList reverte(const QString& pdv, bool deletaFinanceiro, const QDate& dataLog = kDia) {
    QStringList log;
    bool erro = false;
    posting::CancelamentoVenda(ctx(), pdv, erro, kDia, kStore,
                               {dataLog, deletaFinanceiro, [&](const QString& l) { log << l; }});
    EXPECT_TRUE(erro);  // set on entry, never cleared
    EXPECT_FALSE(service->erp.inTransaction());
    return log;
  }
  // Counts the store's sale-log rows for day d.
  int logsVenda(const QDate& d) {
    return conta(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_VENDA WHERE COD_LOJA = ? AND DTA_VENDA = ?"),
                 {kStore, d});
  }

  const Cupom doDia[3] = {{1, 10}, {1, 11}, {2, 20}};
  const Cupom outroDia{1, 30, kDiaSeguinte};
  const std::vector<int> intacto{2, 1, 1, 1, 1, 1};
};

TEST_F(DayReversal, AllRegistersOrOneThroughTheProcedures) {
  struct Case {
    const char* label;
    QString pdv;
    bool deletaFinanceiro;
    int tesourariaConferida;               // register whose treasury is checked, 0 none
    std::vector<std::vector<int>> restam;  // per coupon of the day
    int logVenda;
  };
  // Items and the register row gone, with the financial rows kept. A fully removed coupon is nada.
  const std::vector<int> semItens{0, 0, 1, 1, 1, 1};
  const std::vector<int> nada{0, 0, 0, 0, 0, 0};
  // "0" means all registers. For example, "one register" with "2" removes only coupon 20 and keeps
  // kDia's log row, while every "0" case removes that row.
  const Case cases[] = {
      {"all registers, financial records kept",
       QStringLiteral("0"),
       false,
       0,
       {semItens, semItens, semItens},
       0},
      {"all registers with the financial records", QStringLiteral("0"), true, 0, {nada, nada, nada}, 0},
      {"a checked register keeps its financial records",
       QStringLiteral("0"),
       true,
       2,
       {nada, nada, semItens},
       0},
      {"one register", QStringLiteral("2"), true, 0, {intacto, intacto, nada}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    // Checking register 2's treasury makes coupon 20 keep its financial rows, even though the
    // financial part is requested.
    if (c.tesourariaConferida) confereTesouraria(c.tesourariaConferida, kDia);

    EXPECT_TRUE(reverte(c.pdv, c.deletaFinanceiro).isEmpty());

    for (int i = 0; i < 3; ++i) EXPECT_EQ(restos(doDia[i]), c.restam[i]) << doDia[i].numero;
    // The next day's coupon and log must survive every case.
    EXPECT_EQ(restos(outroDia), intacto);
    EXPECT_EQ(logsVenda(kDia), c.logVenda);
    EXPECT_EQ(logsVenda(kDiaSeguinte), 1);
    EXPECT_TRUE(ocorrencias().isEmpty());
  }
}

TEST_F(DayReversal, InventoryAfterTheSaleLogDateIsWarnedAndTheDayStillReversed) {
  // An inventory dated the day after the sales.
  erp->execute(QStringLiteral("INSERT INTO TAB_INVENTARIO (COD_LOJA, DTA_INVENTARIO) VALUES (?, ?)"),
               {kStore, kDiaSeguinte});
  struct Case {
    QDate dataLog;
    bool aviso;
  };
  // The warning appears only when the inventory is strictly later than the log date. kDiaSeguinte
  // equals the inventory date, so it gives no warning.
  for (const Case& c : {Case{kDia, true}, Case{kDiaSeguinte, false}}) {
    SCOPED_TRACE(c.dataLog.toString(Qt::ISODate).toStdString());
    const QStringList log = reverte(QStringLiteral("1"), false, c.dataLog);
    QStringList esperado;
    if (c.aviso) {
      esperado << QStringLiteral("Data: ") + common::formatShortDate(kDia) +
                      QStringLiteral(
                          " PDV: 1, Existem itens que foram inventariados depois desta data. A Exclusão da "
                          "Venda irá ESTORNAR o estoque desses itens!");
    }
    EXPECT_EQ(log, esperado);
    // The warning does not stop the reversal: coupon 10's items are gone in both cases.
    EXPECT_EQ(restos(doDia[0])[0], 0);
  }
}

TEST_F(DayReversal, AFailingStepTakesBackTheWholeDayAndIsOnlyLogged) {
  erp->execute(
      QStringLiteral("ALTER PROCEDURE STP_LEITURA_VDA_CANCELA (PCOD_LOJA INTEGER, PDATA VARCHAR(30), "
                     "PNUM_PDV INTEGER) AS BEGIN EXCEPTION EXC_PARAMETRO_INVALIDO 'dia recusado'; END"),
      {});
  // Reopening gives a session that sees the procedure that now raises.
  service->erp.reopen();

  const QStringList log = reverte(QStringLiteral("0"), true);

  ASSERT_EQ(log.size(), 1);
  // The logged line starts with the day and register "0" and then carries the ERP's exception
  // text.
  const QString inicio = QStringLiteral("Data: ") + common::formatShortDate(kDia) +
                         QStringLiteral("PDV: 0, Erro no cancelamento de venda no retaguarda: ");
  EXPECT_TRUE(log[0].startsWith(inicio)) << log[0].toStdString();
  EXPECT_TRUE(log[0].contains(QStringLiteral("dia recusado"))) << log[0].toStdString();
  // Steps 1 and 2 had marked and deleted the items: both went back with step 3.
  for (const Cupom& c : doDia) {
    EXPECT_EQ(restos(c), intacto);
    EXPECT_EQ(flagsCancelado(c), QStringLiteral("NN"));
  }
  // The day's sale-log row survives, because the failing step took everything back.
  EXPECT_EQ(logsVenda(kDia), 1);
  // A failing day is reported only through the returned log and writes no occurrence.
  EXPECT_TRUE(ocorrencias().isEmpty());
}

}  // namespace
}  // namespace pulso::test
