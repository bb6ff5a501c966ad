// Tender exchanges through the real pass: the original coupon's coupon-tender records,
// receivables and treasury movements after the exchange are exactly those of its tenders as
// the exchange left them; refusals leave every record as it was; the day read again changes
// nothing; an exchange read before its original waits for it.
#include <gtest/gtest.h>

#include <QStringList>

#include "db/pass_fixture.h"

namespace pulso::test {
namespace {

// Entity codes for the three tenders. SetUp binds each to its key (DES_TECLA) and kind (NUM_TIPO).
// POS lines name a tender by finalizadora 1, 3 or 4, while the expected ERP records name it by
// these codes. So finalizadora 1 reaches entity 10 through key "01".
constexpr int kDinheiro = 10;  // key 01, kind 0
constexpr int kCartao = 11;    // key 03, kind 1
constexpr int kCheque = 12;    // key 04, kind 2
constexpr int kOperador = 31;
constexpr int kCliente = 77;
// The same document number is stored on the customer row and on every cheque line. The TEF cheque
// test expects the cheque's receivable to carry kCliente as partner.
const char* kCpf = "12345678909";
// Only sale cheque lines carry this CMC-7; exchange lines never do.
const char* kCmc7 = "<34100010<0180012345>123456789012>";

struct Tender {
  int finalizadora;
  double valor;
};

// What the ERP holds for a coupon, one text per record, sorted.
struct Registros {
  QStringList cupomFin;  // "tender:net"
  QStringList fluxo;     // "entity:amount:T" (T: written by an exchange)
  QStringList caixa;     // "entity:type:amount"
  // The defaulted comparison is enough, because linhas sorts every list, so the order in which the
  // ERP returns rows never matters.
  bool operator==(const Registros&) const = default;
};

// Lets gtest print both sides of a failed EXPECT_EQ on Registros as three readable lists.
std::ostream& operator<<(std::ostream& os, const Registros& r) {
  return os << "cupomFin[" << r.cupomFin.join(u' ').toStdString() << "] fluxo["
            << r.fluxo.join(u' ').toStdString() << "] caixa[" << r.caixa.join(u' ').toStdString() << "]";
}

// Seeds the ERP with one operator, three tender entities, a customer and a bank. Its helpers write
// sale and exchange coupons on the POS side and read back, as sorted text, what the pass posted
// for one coupon.
class TenderExchange : public PassFixture {
 protected:
  void SetUp() override {
    PassFixture::SetUp();
    // Stops seeding once the base fixture has failed fatally.
    if (HasFatalFailure()) return;
    dbs.erp(QStringLiteral("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (?, 'OPERADOR')"),
            {kOperador});
    entidade(kDinheiro, 0, QStringLiteral("01"));
    entidade(kCartao, 1, QStringLiteral("03"));
    entidade(kCheque, 2, QStringLiteral("04"));
    dbs.erp(QStringLiteral(
                "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (?, 'CLIENTE', ?)"),
            {kCliente, QString::fromLatin1(kCpf)});
    // Bank 341 is the COD_BANCO that entidade writes on every tender's store row, so it must exist
    // alongside them.
    dbs.erp(QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO) VALUES (341)"));
  }

  // Every entity gets category 5/6, condition 30/2 and bank 341. FLG_SINTETICO is 'N' here, while
  // the day's-sum test below sets 'S' on its own entity.
  void entidade(int codigo, int tipo, const QString& tecla) {
    dbs.erp(QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                           "COD_SUBCATEGORIA) VALUES (?, 'E', ?, 5, 6)"),
            {codigo, tipo});
    dbs.erp(QStringLiteral(
                "INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, NUM_CONDICAO, "
                "COD_CONDICAO, NUM_DIA_BASE, FLG_SINTETICO, COD_BANCO, DES_CC) VALUES (?, ?, ?, 30, 2, 0, "
                "'N', 341, '1')"),
            {codigo, kLoja, tecla});
  }

  // A sale paid with the tenders, one fiscal line each (sequence 1, 2, ...).
  void venda(int numero, const QList<Tender>& tenders) {
    // The single item's value is the sum of the tenders, so the coupon balances: 60 cash plus 40
    // card gives one item of 100.
    double total = 0;
    for (const Tender& t : tenders) total += t.valor;
    cupom(numero, hoje);
    item(numero, hoje, 1, total);
    int seq = 1;
    for (const Tender& t : tenders) {
      // A tender with finalizadora 4 is a cheque and carries the CPF and CMC-7. Any other tender
      // gets an empty CPF and a NULL string for CMC-7.
      const bool cheque = t.finalizadora == 4;
      dbs.pos(QStringLiteral(
                  "INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02AI, M02AK, M02AL, M02AE, "
                  "M02ZC, M02AH, M02AW, M02AM, M02BO) VALUES (?, ?, ?, ?, ?, ?, 0, 1110, ?, ?, 1015, ?, ?)"),
              {kLoja, kPdv, numero, hoje, t.finalizadora, t.valor, seq++, kOperador,
               cheque ? QVariant(QString::fromLatin1(kCpf)) : QVariant(QString()),
               cheque ? QVariant(QString::fromLatin1(kCmc7)) : QVariant(QMetaType(QMetaType::QString))});
    }
  }

  // An exchange coupon: a negative line takes from a tender, a positive one pays in a new one.
  void troca(int numero, int original, const QList<Tender>& linhas) {
    // Each exchange line points at its original through M04AV, with its own sequence and the value
    // signed as the case gives it.
    cupom(numero, hoje, 148);
    int seq = 1;
    for (const Tender& t : linhas) {
      dbs.pos(QStringLiteral(
                  "INSERT INTO ZAN_M04 (M00ZA, M00AC, M00AD, M00AF, M04AE, M04AI, M04AK, M04AW, M04AV, "
                  "M04ZC, M04AH, M04AG, M04AL) VALUES (?, ?, ?, ?, 148, ?, ?, 0, ?, ?, ?, 1030, ?)"),
              {kLoja, kPdv, numero, hoje, t.finalizadora, t.valor, original, seq++, kOperador,
               t.finalizadora == 4 ? QString::fromLatin1(kCpf) : QString()});
    }
  }

  // Runs the query for kLoja and the coupon number and joins each row with ':'. Doubles, and any
  // value whose text holds a dot, are printed with two decimals. For example, row (10, 1110,
  // 100.0) becomes "10:1110:100.00".
  QStringList linhas(const QString& sql, int numero) const {
    QStringList r;
    for (const QVariantList& row : dbs.erp(sql, {kLoja, numero}).rows) {
      QStringList campos;
      for (const QVariant& v : row) {
        campos << (v.typeId() == QMetaType::Double || v.toString().contains(u'.')
                       ? QString::number(v.toDouble(), 'f', 2)
                       : v.toString());
      }
      r << campos.join(u':');
    }
    // Sorting makes two rows for the same tender, such as "1:40.00" and "1:60.00", compare
    // regardless of insertion order.
    r.sort();
    return r;
  }

  // Reads three things for one coupon: its tender rows of type 1110, its receivables, and its
  // treasury movements. A receivable is marked 'T' when its observation mentions the tender
  // exchange, and '-' otherwise.
  Registros registros(int numero) const {
    return {linhas(QStringLiteral("SELECT COD_FINALIZADORA, VAL_LIQUIDO FROM TAB_CUPOM_FINALIZADORA WHERE "
                                  "COD_LOJA = ? AND NUM_CUPOM_FISCAL = ? AND COD_TIPO = 1110"),
                   numero),
            linhas(QStringLiteral(
                       "SELECT COD_ENTIDADE, VAL_PARCELA, CASE WHEN DES_OBSERVACAO LIKE "
                       "'%TROCA DE FINALIZADORA%' THEN 'T' ELSE '-' END FROM TAB_FLUXO WHERE COD_LOJA = ? "
                       "AND NUM_CUPOM_FISCAL = ?"),
                   numero),
            linhas(QStringLiteral(
                       "SELECT COD_ENTIDADE, COD_TIPO, VALOR_MOV FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA = "
                       "? AND NUM_CUPOM_FISCAL = ?"),
                   numero)};
  }

  // Clears LV on every POS coupon, so the next pass reads the whole day again. lv() is 1 for a
  // coupon once it has been read.
  void releDia() const { dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 0")); }

  const QDateTime hoje = dia(0);
};

struct Caso {
  const char* nome;
  QList<Tender> venda;
  QList<Tender> troca;
  Registros esperado;
};

// Cash to card: 100 leaves key 01 and enters key 03. What remains is a single "3:100.00" tender,
// one receivable for entity 11 marked T, and no treasury movement. Taking a whole tender away
// keeps the two cash rows of 40 and 60 apart rather than merging them.
const Caso kCasos[] = {
    {"card to cash", {{3, 100.0}}, {{3, -100.0}, {1, 100.0}}, {{"1:100.00"}, {}, {"10:1110:100.00"}}},
    {"cash to card", {{1, 100.0}}, {{1, -100.0}, {3, 100.0}}, {{"3:100.00"}, {"11:100.00:T"}, {}}},
    {"cheque split into card",
     {{4, 100.0}},
     {{4, -40.0}, {3, 40.0}},
     {{"3:40.00", "4:60.00"}, {"11:40.00:T", "12:60.00:T"}, {}}},
    {"a tender taken away entirely",
     {{1, 60.0}, {3, 40.0}},
     {{3, -40.0}, {1, 40.0}},
     {{"1:40.00", "1:60.00"}, {}, {"10:1110:40.00", "10:1110:60.00"}}},
};

TEST_F(TenderExchange, EveryRecordOfTheOriginalIsThatOfItsTendersAfterTheExchangeAndStaysSoWhenReadAgain) {
  int numero = 100;
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    // Originals are 101, 103, 105 and 107. Their exchanges are 602, 604, 606 and 608, so the two
    // ranges never collide.
    const int original = ++numero;
    const int trocaNumero = ++numero + 500;
    venda(original, c.venda);
    troca(trocaNumero, original, c.troca);
    // One pass reads each sale together with its exchange.
    passa();
    EXPECT_EQ(registros(original), c.esperado) << todasOcorrencias().join(u'\n').toStdString();
    EXPECT_EQ(lv(trocaNumero), 1);
    EXPECT_EQ(registros(trocaNumero), Registros{}) << "the exchange coupon has no records of its own";
  }
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();

  // The whole day read again: nothing written twice, no money moved twice.
  releDia();
  passa();
  // Revisits the originals 101, 103, and so on, in the same order as the first loop.
  numero = 100;
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(registros(numero + 1), c.esperado);
    numero += 2;
  }
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

TEST_F(TenderExchange, ARefusedExchangeLeavesEveryRecordOfTheOriginalAsItWas) {
  struct Recusa {
    const char* nome;
    const char* sql;  // what the ERP does to the original between its posting and the exchange
  };
  const Recusa recusas[] = {
      {"treasury checked",
       "INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) VALUES (1, 1, "
       "CURRENT_DATE, 1)"},
      {"receivable settled (no observation)", "UPDATE TAB_FLUXO SET FLG_QUITADO = 'S'"},
      {"receivable in a bordereau", "UPDATE TAB_FLUXO SET NUM_BORDERO = 9"},
  };
  int numero = 200;
  for (const Recusa& r : recusas) {
    SCOPED_TRACE(r.nome);
    // The first case inserts a treasury status. Deleting it each time means each later case is
    // refused only by its own condition.
    dbs.erp(QStringLiteral("DELETE FROM TAB_TESOURARIA_STATUS"));
    const int original = ++numero;
    // Of 70 card and 30 cash, only the card leaves a receivable. The ASSERT below proves there is
    // one for the UPDATEs to touch.
    venda(original, {{3, 70.0}, {1, 30.0}});
    passa();
    // Runs after the sale has posted and before the exchange is read.
    dbs.erp(QString::fromLatin1(r.sql));
    const Registros antes = registros(original);
    ASSERT_EQ(antes.fluxo.size(), 1);
    // The warning list grows across iterations, so its size is taken first and exactly one new
    // entry is expected per refusal.
    const int avisos = int(ocorrencias(QStringLiteral("Validações Troca de Finalizadora")).size());
    const int trocaNumero = ++numero + 500;
    troca(trocaNumero, original, {{3, -70.0}, {1, 70.0}});
    passa();
    EXPECT_EQ(registros(original), antes);
    EXPECT_EQ(lv(trocaNumero), 1) << "a refusal is final";
    const auto lista = ocorrencias(QStringLiteral("Validações Troca de Finalizadora"));
    ASSERT_EQ(int(lista.size()), avisos + 1);
    EXPECT_EQ(lista.last().tipo, 1);
    EXPECT_EQ(lista.last().cupom, original);
    EXPECT_EQ(lista.last().texto,
              QStringLiteral("Troca de finalizadora não processada: Conferencia de tesouraria efetuada ou "
                             "financeiro original quitado."));
  }
}

TEST_F(TenderExchange, AnExchangeReadBeforeItsOriginalWaitsUnreadAndIsAppliedAfterIt) {
  // Coupon 101 does not exist yet when exchange 700 is read.
  troca(700, 101, {{3, -100.0}, {1, 100.0}});
  passa();
  // A second pass must neither read 700 nor warn again.
  passa();
  EXPECT_EQ(lv(700), 0);
  // Waiting is no progress: a full batch of waiting coupons must not be read again at once.
  EXPECT_EQ(service.saleRoad.pass.ultimaPassagem().avancados, 0);
  EXPECT_EQ(ocorrencias(QStringLiteral("Troca de Finalizadora")).size(), 1) << "warned once";
  EXPECT_EQ(registros(101), Registros{});

  // Once the original arrives, a single pass posts it and then applies the waiting exchange.
  venda(101, {{3, 100.0}});
  passa();
  EXPECT_EQ(lv(700), 1);
  EXPECT_EQ(registros(101), (Registros{{"1:100.00"}, {}, {"10:1110:100.00"}}))
      << todasOcorrencias().join(u'\n').toStdString();
}

TEST_F(TenderExchange, ARewriteThatFailsLeavesTheOriginalWholeAndTheExchangeUnread) {
  venda(101, {{3, 100.0}});
  passa();
  const Registros antes = registros(101);
  // The cash movement of the exchange is refused by the ERP (and only it).
  dbs.erp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_TROCA 'recusa simulada'"));
  // The sale was posted before this trigger existed. From here on, any treasury insert carrying
  // DES_OBS raises the test exception.
  dbs.erp(
      QStringLiteral("CREATE TRIGGER TRG_TESTE_TROCA FOR TAB_CAIXA_MOV_TEMP BEFORE INSERT AS BEGIN "
                     "IF (NEW.DES_OBS IS NOT NULL) THEN EXCEPTION EXC_TESTE_TROCA; END"));
  troca(700, 101, {{3, -100.0}, {1, 100.0}});
  passa();
  // Nothing of the rewrite survives the refused insert: the original's records are exactly those
  // read before.
  EXPECT_EQ(registros(101), antes);
  EXPECT_EQ(lv(700), 0) << "given up unread and held, to be tried when released";

  dbs.erp(QStringLiteral("DROP TRIGGER TRG_TESTE_TROCA"));
  // Releases held coupons, so the next pass tries 700 again now that the trigger is gone.
  service.saleRoad.retidos.liberaTodos();
  passa();
  EXPECT_EQ(lv(700), 1);
  // The result matches the plain "card to cash" case.
  EXPECT_EQ(registros(101), (Registros{{"1:100.00"}, {}, {"10:1110:100.00"}}));
}

}  // namespace
}  // namespace pulso::test

namespace pulso::test {
namespace {

TEST_F(TenderExchange, ATenderInTheDaysSumLeavesItByItsShareAndTheDaysRowStays) {
  constexpr int kDebitoDia = 13;  // key 07, card posted as the day's sum
  // Entity 13 is a card kind whose store row sets FLG_SINTETICO to 'S' with condition 1/2. Its
  // receivables go into one row for the day.
  dbs.erp(QStringLiteral(
              "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (?, 'DEBITO', 1)"),
          {kDebitoDia});
  dbs.erp(QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, FLG_SINTETICO, "
                         "NUM_CONDICAO, COD_CONDICAO) VALUES (?, ?, '07', 'S', 1, 2)"),
          {kDebitoDia, kLoja});
  venda(101, {{7, 30.0}});  // opens the day's row
  venda(103, {{7, 20.0}});
  // Moves all 30 of 101's card to cash. 103's 20 stays in the day's row.
  troca(601, 101, {{7, -30.0}, {1, 30.0}});
  passa();
  EXPECT_EQ(registros(101), (Registros{{"1:30.00"}, {"13:20.00:-"}, {"10:1110:30.00"}}))
      << "the day's row (opened by 101) keeps only 103's money\n"
      << todasOcorrencias().join(u'\n').toStdString();
  // No link row for coupon 101 remains in the day's-sum table.
  EXPECT_EQ(
      conta(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO_SINTETICO_CUPOM WHERE NUM_CUPOM_FISCAL = 101")),
      0);

  releDia();
  passa();
  // Reading the day again neither restores 101's share nor duplicates the cash movement.
  EXPECT_EQ(registros(101), (Registros{{"1:30.00"}, {"13:20.00:-"}, {"10:1110:30.00"}}));
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

}  // namespace
}  // namespace pulso::test

namespace pulso::test {
namespace {

TEST_F(TenderExchange, TreasuryOnlyTendersAndTefChequesWithoutACmc7LineAreRewritten) {
  // Entity 15 has kind 5 and key "05". Finalizadora 5 reaches it, and the expected records show it
  // posts only a treasury movement.
  entidade(15, 5, QStringLiteral("05"));
  venda(101, {{1, 100.0}});
  troca(601, 101, {{1, -100.0}, {5, 60.0}});
  // A cheque checked through TEF: bank and number from the check, no CMC-7 line.
  dbs.pos(QStringLiteral(
              "INSERT INTO ZAN_M04 (M00ZA, M00AC, M00AD, M00AF, M04AE, M04AI, M04AK, M04AW, M04AV, "
              "M04ZC, M04AH, M04AG, M04AL, M04AO, M04AT) VALUES (?, ?, 601, ?, 148, 4, 40, 0, 101, 3, ?, "
              "1030, ?, '341', '000777')"),
          {kLoja, kPdv, hoje, kOperador, QString::fromLatin1(kCpf)});
  // The lines net to zero: minus 100 cash, plus 60 into tender 5, plus 40 by the hand-written
  // cheque line with bank '341' and number '000777'.
  passa();
  // Cash disappears. The cheque becomes the only receivable, marked T, and tender 5 appears only
  // as treasury movement 15:1110:60.00.
  EXPECT_EQ(registros(101), (Registros{{"4:40.00", "5:60.00"}, {"12:40.00:T"}, {"15:1110:60.00"}}))
      << todasOcorrencias().join(u'\n').toStdString();
  // Bank and document come from the line's own columns. The partner is the customer matched by
  // CPF, and NUM_PEDIDO is 0.
  const auto cheque =
      dbs.erp(QStringLiteral("SELECT COD_BANCO, NUM_DOCTO, COD_PARCEIRO, NUM_PEDIDO FROM TAB_FLUXO "
                             "WHERE NUM_CUPOM_FISCAL = 101"))
          .rows;
  ASSERT_EQ(cheque.size(), 1);
  EXPECT_EQ(cheque[0][0].toInt(), 341);
  EXPECT_EQ(cheque[0][1].toString(), QStringLiteral("000777"));
  EXPECT_EQ(cheque[0][2].toInt(), kCliente);
  EXPECT_EQ(cheque[0][3].toInt(), 0);
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

}  // namespace
}  // namespace pulso::test
