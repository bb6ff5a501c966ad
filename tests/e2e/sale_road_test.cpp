// The road of the demo's day: pulso-admin makes a day of unread coupons (sales paid in every
// tender the store takes, customers paying their accounts at the registers, tender exchanges,
// a seller's order, cancellations of a sale, of an NFC-e and of a bill payment), one headless
// pass posts them into the ERP and marks them read, and passes after it post nothing again.
// The day must balance: what each coupon's tender records say was paid is what the registers
// received net of change and of the exchanges, and every tender leaves the receivables and
// the drawer movements its kind calls for; what was cancelled leaves no money.
#include <gtest/gtest.h>

#include <QDate>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "app/service.h"
#include "db/nconf.h"
#include "pass/pass_context.h"
#include "posting/cancellation/sale_reversal.h"
#include "sql/backend.h"
#include "sql/firebird_backend.h"
#include "support/process_runner.h"
#include "support/recording_operator_ui.h"
#include "support/test_databases.h"

namespace pulso {
namespace {

test::ProcessRun runProgram(const QString& program, const QStringList& args) {
  return test::runBinary(program, args);
}

std::unique_ptr<sql::Backend> openDb(const QString& file) { return test::openEmbedded(file); }

// What a demo coupon is, for what the pass leaves of it.
enum class Kind {
  Sale,          // a sale or an account receipt: its money stays
  Undone,        // its money is taken out later that day: a cancelled sale or bill payment
  Exchange,      // a tender exchange: it rewrites another coupon's money and has none of its own
  Cancellation,  // a cancellation coupon
};

// The demo's coupons (store 1): register, number, item lines and the amount of its items, what
// it is, and the cancelled flag of its row in the fiscal document register ("" for none: an
// exchange is not registered). Coupons without items are customers paying their accounts,
// exchanges, cancellations, a bill payment and the cancelled NFC-e, whose items the ERP's
// cancellation removed; the sale cancelled on a fiscal printer keeps its items, flagged.
struct DemoCoupon {
  int pdv;
  int coupon;
  int items;
  double total;
  Kind kind = Kind::Sale;
  const char* registered = "N";
};
const DemoCoupon kDemoCoupons[] = {
    {1, 101, 2, 41.88},
    {1, 102, 3, 64.61},
    {1, 103, 2, 44.88},
    {1, 104, 2, 44.29},
    {1, 105, 4, 138.38},
    {1, 106, 3, 101.87},
    {1, 107, 3, 82.26},
    {1, 108, 0, 0.0},
    {1, 109, 2, 14.87},
    {2, 201, 1, 63.48},
    {2, 202, 3, 69.77},
    {2, 203, 1, 33.96},
    {2, 204, 3, 38.43},
    {2, 205, 2, 62.70},
    {2, 206, 2, 27.88},
    {2, 207, 0, 0.0},
    {2, 208, 2, 23.19},  // paid by card, exchanged for cash by 209
    {2, 209, 0, 0.0, Kind::Exchange, ""},
    {2, 210, 1, 49.80},  // paid by cheque, 20.00 of it exchanged for card by 211
    {2, 211, 0, 0.0, Kind::Exchange, ""},
    {2, 212, 2, 43.70},  // the seller's order
    {2, 213, 1, 8.58, Kind::Undone},
    {2, 214, 0, 0.0, Kind::Cancellation, "S"},  // cancels 213
    {2, 215, 0, 0.0, Kind::Undone},             // a bill payment, cancelled at the register
    {3, 301, 2, 35.48},
    {3, 302, 2, 19.97},
    {3, 303, 0, 0.0, Kind::Undone, "S"},  // its NFC-e cancelled
};
constexpr int kDemoStore = 1;

const DemoCoupon& demoCoupon(int pdv, int coupon) {
  for (const DemoCoupon& c : kDemoCoupons) {
    if (c.pdv == pdv && c.coupon == coupon) return c;
  }
  throw std::logic_error("not a demo coupon");
}

// What the registers record later about a coupon, which the pass applies after it: exchanges,
// cancellation coupons, a cancelled NFC-e, a banking-correspondent cancellation. The POS table
// and the key of that record.
struct Later {
  int pdv;
  int coupon;
  const char* table;
  int number;
};
const Later kLater[] = {
    {2, 208, "ZAN_M00", 209}, {2, 210, "ZAN_M00", 211}, {2, 213, "ZAN_M00", 214},
    {2, 215, "ZAN_M42", 216}, {3, 303, "ZAN_M45", 303},
};

// The coupons a run reads when a coupon is taken back: itself and the coupons recorded later
// about it.
int readWith(const DemoCoupon& c) {
  return 1 + int(std::count_if(std::begin(kLater), std::end(kLater), [&c](const Later& l) {
           return l.pdv == c.pdv && l.coupon == c.coupon &&
                  QLatin1String(l.table) == QLatin1String("ZAN_M00");
         }));
}

// The seller's order the demo checks out at register 2.
constexpr int kOrder = 7001;

// The demo's tender entities (one per POS tender code) and categories.
enum Entity { kCash = 1, kCredit = 2, kCheque = 3, kAgreement = 4, kDebit = 5 };
constexpr int kSales = 10;
constexpr int kReceipts = 20;
constexpr int kStorePartner = 3;            // TIPO_PARCEIRO of a receivable against the store
constexpr int kCustomerPartner = 0;         // against a customer
constexpr int kRegisteredByThePass = 1000;  // the first code of an automatically registered customer

// What the day's tenders are owed: the rows of TAB_FLUXO of each coupon and entity.
struct ExpectedReceivable {
  int pdv;
  int coupon;
  int entity;
  int partnerKind;
  int partner;
  QList<double> instalments;  // VAL_PARCELA of each instalment, in order
  QStringList documents;      // NUM_DOCTO of each instalment; empty: not checked
  int bank;                   // COD_BANCO of a cheque; 0: not checked
  int category;
  int movementType;  // COD_TIPO; 0: none
  bool dailySum;     // the day's sum of a synthetic entity, carried by its first sale
};
// clang-format off
const ExpectedReceivable kReceivables[] = {
    // Credit card at sight, against the store.
    {1, 102, kCredit, kStorePartner, kDemoStore, {64.61}, {"102"}, 0, kSales, 1110, false},
    // Cheque read by CMC-7, post-dated.
    {1, 103, kCheque, kCustomerPartner, 2, {44.88}, {"000123"}, 237, kSales, 1110, false},
    // Debit card: the day's two debit sales (104 and 204) in one receivable.
    {1, 104, kDebit, kStorePartner, kDemoStore, {24.29 + 28.43}, {}, 0, kSales, 0, true},
    // Credit card in three instalments; the last takes what rounding left.
    {1, 105, kCredit, kStorePartner, kDemoStore, {46.13, 46.13, 46.12}, {"105/0", "105/2", "105/3"}, 0, kSales, 1110, false},
    // A company's cheque checked through TEF.
    {1, 106, kCheque, kCustomerPartner, 3, {101.87}, {"000456"}, 341, kSales, 1110, false},
    // A typed cheque written above the amount: the cheque is owed whole.
    {1, 107, kCheque, kCustomerPartner, 4, {100.00}, {}, 104, kSales, 1110, false},
    // João's account paid by cheque.
    {1, 108, kCheque, kCustomerPartner, 4, {120.00}, {"004567"}, 341, kReceipts, 500, false},
    // The credit agreement, against the customer.
    {2, 202, kAgreement, kCustomerPartner, 2, {69.77}, {"202"}, 0, kSales, 1110, false},
    // Credit card without an instalment count.
    {2, 203, kCredit, kStorePartner, kDemoStore, {33.96}, {"203"}, 0, kSales, 1110, false},
    // The cheque of a customer the pass registered.
    {2, 205, kCheque, kCustomerPartner, kRegisteredByThePass, {62.70}, {"2222"}, 1, kSales, 1110, false},
    // The card part of a sale whose rest was paid in a non-fiscal cash line.
    {2, 206, kCredit, kStorePartner, kDemoStore, {17.90}, {"206"}, 0, kSales, 1110, false},
    // Maria's account paid by card, against the store.
    {2, 207, kCredit, kStorePartner, kDemoStore, {100.00}, {"207"}, 0, kSales, 500, false},
    // After the exchange: what is left of the cheque, and the card that paid the rest.
    {2, 210, kCheque, kCustomerPartner, 2, {29.80}, {"000124"}, 237, kSales, 1110, false},
    {2, 210, kCredit, kStorePartner, kDemoStore, {20.00}, {"210"}, 0, kSales, 1110, false},
    // The seller's order, by card in three instalments.
    {2, 212, kCredit, kStorePartner, kDemoStore, {14.57, 14.57, 14.56}, {"212/0", "212/2", "212/3"}, 0, kSales, 1110, false},
};
// clang-format on

// What the day moved in the drawers: the rows of TAB_CAIXA_MOV_TEMP, all in cash. Cards,
// cheques and the agreement move nothing; change paid out is a movement of its own.
struct ExpectedMovement {
  int pdv;
  int coupon;
  int sequence;
  int type;
  const char* status;
  double value;
};
// The card sale exchanged for cash has its cash movement; the cancelled sale, bill payment and
// NFC-e have none.
const ExpectedMovement kMovements[] = {
    {1, 101, 1, 1110, "S", 41.88}, {1, 104, 1, 1110, "S", 20.00}, {1, 107, 1, 99, "N", 17.74},
    {1, 109, 1, 1110, "S", 5.00},  {1, 109, 2, 1110, "S", 9.87},  {2, 201, 1, 1110, "S", 63.48},
    {2, 204, 1, 1110, "S", 10.00}, {2, 206, 2, 1110, "S", 9.98},  {2, 207, 2, 501, "S", 50.00},
    {2, 208, 1, 1110, "S", 23.19}, {3, 301, 1, 1110, "S", 35.48}, {3, 302, 1, 1110, "S", 19.97},
};

// The day's summary maps: register 1 closed by its reduction Z, register 3 (NFC-e) from its
// notes; register 2 has not closed its day.
struct ExpectedMap {
  int pdv;
  int firstCoupon;
  int lastCoupon;
  int reductionZ;
  int restarts;
  double grandTotalBefore;
  double grossSales;
  double exempt;
  double substitution;
  double base18;  // VAL_BC_ICMS_1
  double base7;   // VAL_BC_ICMS_2
  double tax;
  double cancelled;
};
const ExpectedMap kMaps[] = {
    // 18% of 323.05 is 58.149, 7% of 67.77 is 4.7439: 58.15 + 4.74.
    {1, 101, 109, 412, 2, 84512.37, 533.04, 42.32, 99.90, 323.05, 67.77, 62.89, 0.0},
    // The notes of the day, the cancelled one's 17.90 as a cancellation. Its item still counts in
    // the bases and in the ERP's ICMS of the day's items, which the map is written from before
    // the pass cancels the note: 4.48 + 0.70 + 3.22 (18% of 17.90 is 3.222).
    {3, 301, 303, 0, 0, 0.0, 73.35, 10.58, 9.99, 42.80, 9.98, 8.40, 17.90},
};

// Rows one run wrote, as its summary prints them; -1 leaves a line unchecked.
struct Written {
  int items = 0;
  int coupons = 0;
  int saleLog = 0;
  int tenderRecords = 0;
  int receivables = 0;
  int treasury = 0;
  int maps = 0;
  int occurrences = 0;
  int read = 0;
};

int registeredCoupons() {
  return int(std::count_if(std::begin(kDemoCoupons), std::end(kDemoCoupons),
                           [](const DemoCoupon& c) { return *c.registered != '\0'; }));
}

// The whole day once.
const Written kDemoDay{.items = 43,
                       .coupons = registeredCoupons(),
                       .saleLog = 1,
                       .tenderRecords = 27,
                       .receivables = 19,
                       .treasury = 12,
                       .maps = int(std::size(kMaps)),
                       .occurrences = 0,
                       .read = int(std::size(kDemoCoupons))};

QStringList summary(const Written& w) {
  const std::pair<const char*, int> lines[] = {
      {"  itens (TAB_PRODUTO_PDV): %1", w.items},
      {"  cupons registrados (TAB_SEQ_CUPOM): %1", w.coupons},
      {"  log de vendas (TAB_LOG_VENDA): %1", w.saleLog},
      {"  finalizadoras do cupom (TAB_CUPOM_FINALIZADORA): %1", w.tenderRecords},
      {"  contas a receber (TAB_FLUXO): %1", w.receivables},
      {"  movimentos de tesouraria (TAB_CAIXA_MOV_TEMP): %1", w.treasury},
      {"  mapas resumo (TAB_MR): %1", w.maps},
      {"  ocorrências (TAB_OCORRENCIA_ONLINE): %1", w.occurrences},
      {"  cupons marcados como lidos (ZAN_M00.LV = 1): %1", w.read},
  };
  QStringList out{QStringLiteral("Linhas gravadas na passagem:")};
  for (const auto& [text, count] : lines) {
    if (count >= 0) out << QString::fromUtf8(text).arg(count);
  }
  return out;
}

void expectSummary(const QString& output, const QStringList& lines) {
  for (const QString& line : lines) {
    EXPECT_TRUE(output.contains(line + QLatin1Char('\n'))) << "missing \"" << line.toStdString() << "\" in\n"
                                                           << output.toStdString();
  }
}

class SaleRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    demo = tmp.path() + QStringLiteral("/demo");
    const test::ProcessRun made = runProgram(QStringLiteral("pulso-admin"), {QStringLiteral("demo"), demo});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
  }

  test::ProcessRun runOnce() {
    return runProgram(QStringLiteral("nrt_pulso"), {QStringLiteral("--config-dir"), demo,
                                                    QStringLiteral("--headless"), QStringLiteral("--once")});
  }

  std::unique_ptr<sql::Backend> erpDb() const { return openDb(demo + QStringLiteral("/erp.fdb")); }
  std::unique_ptr<sql::Backend> posDb() const { return openDb(demo + QStringLiteral("/pos.fdb")); }

  // What the pass left in both databases.
  void expectDemoDayPosted() {
    auto erp = erpDb();
    auto pos = posDb();
    const QDate today = QDate::currentDate();
    int items = 0;
    for (const DemoCoupon& c : kDemoCoupons) {
      SCOPED_TRACE(c.coupon);
      items += c.items;
      const auto posted =
          erp->execute(QStringLiteral("SELECT COUNT(*), SUM(VAL_TOTAL_PRODUTO) FROM TAB_PRODUTO_PDV "
                                      "WHERE COD_LOJA = ? AND DTA_SAIDA = ? AND NUM_PDV = ? AND "
                                      "NUM_CUPOM_FISCAL = ?"),
                       {kDemoStore, today, c.pdv, c.coupon});
      EXPECT_EQ(posted.rows[0][0].toInt(), c.items);
      EXPECT_NEAR(posted.rows[0][1].toDouble(), c.total, 0.005);
      const auto registered =
          erp->execute(QStringLiteral("SELECT FLG_CANCELADO FROM TAB_SEQ_CUPOM WHERE COD_LOJA = ? "
                                      "AND DTA_SEQ = ? AND NUM_PDV = ? AND NUM_SEQ = ?"),
                       {kDemoStore, today, c.pdv, c.coupon});
      if (*c.registered == '\0') {
        EXPECT_TRUE(registered.rows.isEmpty());
      } else {
        ASSERT_EQ(registered.rows.size(), 1);
        EXPECT_EQ(registered.rows[0][0].toString(), QLatin1String(c.registered));
      }
      const auto read =
          pos->execute(QStringLiteral("SELECT LV FROM ZAN_M00 WHERE M00ZA = ? AND M00AC = ? AND M00AD = ?"),
                       {kDemoStore, c.pdv, c.coupon});
      ASSERT_EQ(read.rows.size(), 1);
      EXPECT_EQ(read.rows[0][0].toInt(), 1);
    }
    EXPECT_EQ(erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV"), {}).rows[0][0].toInt(),
              items);
    EXPECT_EQ(erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM"), {}).rows[0][0].toInt(),
              registeredCoupons());
    const auto saleLog =
        erp->execute(QStringLiteral("SELECT COD_LOJA, DTA_VENDA, DES_OBSERVACAO FROM TAB_LOG_VENDA"), {})
            .rows;
    ASSERT_EQ(saleLog.size(), 1);
    EXPECT_EQ(saleLog[0][0].toInt(), kDemoStore);
    EXPECT_EQ(saleLog[0][1].toDate(), today);
    EXPECT_EQ(saleLog[0][2].toString(), QStringLiteral("PROCESSADO ON-LINE"));
  }

  // What each tender of a coupon received once the day's exchanges moved money from one tender
  // to another (zeros left out): from the POS lines, or from the tender records. Change is
  // left out here: the register may pay it out on a line of another tender, which the records
  // keep on the tender that received too much.
  static QMap<int, QString> porFinalizadora(const sql::ResultData& r) {
    QMap<int, QString> out;
    for (const QVariantList& row : r.rows) {
      if (std::abs(row[1].toDouble()) >= 0.005)
        out.insert(row[0].toInt(), QString::number(row[1].toDouble(), 'f', 2));
    }
    return out;
  }
  QMap<int, QString> posTenders(sql::Backend& pos, int pdv, int coupon) const {
    return porFinalizadora(pos.execute(
        QStringLiteral(
            "SELECT T, SUM(V) FROM (SELECT M02AI AS T, M02AK AS V FROM ZAN_M02 WHERE M00ZA = ? AND "
            "M00AC = ? AND M00AD = ? AND M02AE BETWEEN 1110 AND 1114 UNION ALL SELECT M04AI, M04AK "
            "FROM ZAN_M04 WHERE M00ZA = ? AND M00AC = ? AND M00AD = ? AND (M04AE IN (1506, 1509) OR M04AE "
            "BETWEEN 500 AND 509) UNION ALL SELECT M04AI, M04AK FROM ZAN_M04 WHERE M00ZA = ? AND M00AC = ? "
            "AND M04AV = ? AND M04AE = 148) X GROUP BY T"),
        {kDemoStore, pdv, coupon, kDemoStore, pdv, coupon, kDemoStore, pdv, coupon}));
  }
  QMap<int, QString> erpTenders(sql::Backend& erp, int pdv, int coupon) const {
    return porFinalizadora(erp.execute(
        QStringLiteral(
            "SELECT COD_FINALIZADORA, SUM(VAL_RECEBIDO) FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = ? "
            "AND DTA_VENDA = ? AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ? GROUP BY COD_FINALIZADORA"),
        {kDemoStore, QDate::currentDate(), pdv, coupon}));
  }

  // Every coupon's tender records against the POS tender lines they come from: what was
  // received, the change and what stayed, summed per coupon, and what stayed on each tender
  // after the exchanges. The sale tenders are the sale's fiscal lines and its non-fiscal lines
  // of functions 1506 and 1509; a customer paying an account leaves non-fiscal lines of
  // functions 500 to 509; an exchange's lines (function 148) take from one tender of the coupon
  // they name and put on another. Whatever was cancelled has no record left, and exchanges and
  // cancellation coupons never had one.
  void expectTenderRecordsBalance() {
    auto erp = erpDb();
    auto pos = posDb();
    const QDate today = QDate::currentDate();
    const QString key =
        QStringLiteral("M00ZA = H.M00ZA AND M00AC = H.M00AC AND M00AD = H.M00AD AND M00AF = H.M00AF");
    const QString fiscal = QStringLiteral("FROM ZAN_M02 WHERE ") + key +
                           QStringLiteral(" AND M02AE BETWEEN 1110 AND 1114 AND M02AK > 0");
    const QString fiscalChange =
        QStringLiteral("FROM ZAN_M02 WHERE ") + key + QStringLiteral(" AND M02AE BETWEEN 1110 AND 1114");
    const QString nonFiscal = QStringLiteral("FROM ZAN_M04 WHERE ") + key +
                              QStringLiteral(" AND (M04AE IN (1506, 1509) OR M04AE BETWEEN 500 AND 509)");
    const auto coupons = pos->execute(
        QStringLiteral("SELECT H.M00AC, H.M00AD, "
                       "(SELECT COUNT(*) %1) + (SELECT COUNT(*) %3 AND M04AK > 0), "
                       "(SELECT COALESCE(SUM(M02AK), 0) %2) + (SELECT COALESCE(SUM(M04AK), 0) %3), "
                       "(SELECT COALESCE(SUM(M02AL), 0) %2) + (SELECT COALESCE(SUM(M04AW), 0) %3), "
                       "(SELECT COUNT(*) FROM ZAN_M04 X WHERE X.M00ZA = H.M00ZA AND X.M00AC = H.M00AC AND "
                       "X.M00AF = H.M00AF AND X.M04AV = H.M00AD AND X.M04AE = 148) "
                       "FROM ZAN_M00 H WHERE H.M00ZA = ? ORDER BY H.M00AC, H.M00AD")
            .arg(fiscal, fiscalChange, nonFiscal),
        {kDemoStore});
    ASSERT_EQ(coupons.rows.size(), qsizetype(std::size(kDemoCoupons)));
    int records = 0;
    int exchanged = 0;
    for (const QVariantList& c : coupons.rows) {
      const int pdv = c[0].toInt();
      const int coupon = c[1].toInt();
      SCOPED_TRACE(coupon);
      const DemoCoupon& known = demoCoupon(pdv, coupon);
      const double received = c[3].toDouble();
      const double change = c[4].toDouble();
      const auto recorded = erp->execute(
          QStringLiteral("SELECT COUNT(*), SUM(VAL_RECEBIDO), SUM(VAL_TROCO), SUM(VAL_LIQUIDO) "
                         "FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = ? AND DTA_VENDA = ? AND NUM_PDV = ? "
                         "AND NUM_CUPOM_FISCAL = ?"),
          {kDemoStore, today, pdv, coupon});
      if (known.kind != Kind::Sale) {
        EXPECT_EQ(recorded.rows[0][0].toInt(), 0) << "no tender record";
        continue;
      }
      const QMap<int, QString> tenders = erpTenders(*erp, pdv, coupon);
      EXPECT_EQ(tenders, posTenders(*pos, pdv, coupon)) << "what each tender received";
      if (c[5].toInt() > 0) {
        // Exchanged: one record per tender it was left with.
        ++exchanged;
        records += int(tenders.size());
        EXPECT_EQ(recorded.rows[0][0].toInt(), tenders.size());
      } else {
        records += c[2].toInt();
        EXPECT_EQ(recorded.rows[0][0].toInt(), c[2].toInt())
            << "one record per tender line that received money";
        EXPECT_NEAR(recorded.rows[0][1].toDouble(), received, 0.005);
        EXPECT_NEAR(recorded.rows[0][2].toDouble(), change, 0.005);
      }
      EXPECT_NEAR(recorded.rows[0][3].toDouble(), received - change, 0.005) << "received minus change";

      // A sale's tender records add up to its items, after the exchanges too.
      const auto items = erp->execute(
          QStringLiteral("SELECT COUNT(*), SUM(VAL_TOTAL_PRODUTO) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = ? "
                         "AND DTA_SAIDA = ? AND NUM_PDV = ? AND NUM_CUPOM_FISCAL = ?"),
          {kDemoStore, today, pdv, coupon});
      if (items.rows[0][0].toInt() > 0) {
        EXPECT_NEAR(recorded.rows[0][3].toDouble(), items.rows[0][1].toDouble(), 0.005);
      }
    }
    EXPECT_EQ(exchanged, 2);
    EXPECT_EQ(
        erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA"), {}).rows[0][0].toInt(),
        records);
    // The record of change paid out in cash stays with the cheque that was written above the
    // amount: the cheque's value, the change, and what the sale kept.
    const auto overpaid = erp->execute(
        QStringLiteral("SELECT COD_FINALIZADORA, VAL_RECEBIDO, VAL_TROCO, VAL_LIQUIDO, NUM_DOCTO, COD_BANCO "
                       "FROM TAB_CUPOM_FINALIZADORA WHERE NUM_PDV = 1 AND NUM_CUPOM_FISCAL = 107"),
        {});
    ASSERT_EQ(overpaid.rows.size(), 1);
    EXPECT_EQ(overpaid.rows[0][0].toInt(), kCheque);
    EXPECT_NEAR(overpaid.rows[0][1].toDouble(), 100.00, 0.005);
    EXPECT_NEAR(overpaid.rows[0][2].toDouble(), 17.74, 0.005);
    EXPECT_NEAR(overpaid.rows[0][3].toDouble(), 82.26, 0.005);
    EXPECT_EQ(overpaid.rows[0][4].toString(), QStringLiteral("789"));
    EXPECT_EQ(overpaid.rows[0][5].toInt(), 104);
  }

  // The receivables of the day, against the table above.
  void expectReceivables(bool dailySums) {
    auto erp = erpDb();
    const QDate today = QDate::currentDate();
    const auto all = erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO"), {});
    int expectedRows = 0;
    for (const ExpectedReceivable& r : kReceivables) expectedRows += int(r.instalments.size());
    EXPECT_EQ(all.rows[0][0].toInt(), expectedRows);
    EXPECT_EQ(erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO WHERE COD_ENTIDADE = ?"), {kCash})
                  .rows[0][0]
                  .toInt(),
              0)
        << "cash is no receivable";

    for (const ExpectedReceivable& r : kReceivables) {
      if (r.dailySum && !dailySums) continue;
      SCOPED_TRACE(r.coupon);
      const auto rows =
          erp->execute(
                 QStringLiteral("SELECT TIPO_PARCEIRO, COD_PARCEIRO, NUM_PARCELA, QTD_PARCELA, VAL_PARCELA, "
                                "NUM_DOCTO, COD_BANCO, DTA_VENCIMENTO, NUM_SEQ_FIN, COD_CATEGORIA, COD_TIPO, "
                                "DTA_EMISSAO, COD_CONVENIO FROM TAB_FLUXO WHERE COD_LOJA = ? AND NUM_PDV = ? "
                                "AND NUM_CUPOM_FISCAL = ? AND COD_ENTIDADE = ? ORDER BY NUM_PARCELA"),
                 {kDemoStore, r.pdv, r.coupon, r.entity})
              .rows;
      ASSERT_EQ(rows.size(), r.instalments.size());
      const int count = int(rows.size());
      for (int i = 0; i < count; ++i) {
        const QVariantList& row = rows[i];
        EXPECT_EQ(row[0].toInt(), r.partnerKind);
        EXPECT_EQ(row[1].toInt(), r.partner);
        EXPECT_EQ(row[2].toInt(), i + 1);
        EXPECT_EQ(row[3].toInt(), count);
        EXPECT_NEAR(row[4].toDouble(), r.instalments[i], 0.005) << "instalment " << i + 1;
        if (!r.documents.isEmpty()) {
          EXPECT_EQ(row[5].toString(), r.documents[i]);
        }
        if (r.bank != 0) {
          EXPECT_EQ(row[6].toInt(), r.bank);
        }
        EXPECT_EQ(row[7].toDate(), rows[0][7].toDate()) << "every instalment falls due on the same day";
        EXPECT_GE(row[7].toDate(), today);
        EXPECT_EQ(row[9].toInt(), r.category);
        EXPECT_EQ(row[10].toInt(), r.movementType);
        EXPECT_EQ(row[11].toDate(), today);
      }
    }

    // The card in three instalments: its POS sequence 1, then 1 + 3 and 1 + 4.
    const auto instalments = erp->execute(
        QStringLiteral("SELECT NUM_SEQ_FIN FROM TAB_FLUXO WHERE NUM_PDV = 1 AND NUM_CUPOM_FISCAL = 105 "
                       "ORDER BY NUM_PARCELA"),
        {});
    ASSERT_EQ(instalments.rows.size(), 3);
    EXPECT_EQ(instalments.rows[0][0].toInt(), 1);
    EXPECT_EQ(instalments.rows[1][0].toInt(), 4);
    EXPECT_EQ(instalments.rows[2][0].toInt(), 5);
    // The post-dated cheque falls due when it may be deposited.
    const auto postDated = erp->execute(
        QStringLiteral("SELECT DTA_VENCIMENTO, COD_BARRA, FLG_ACEITE FROM TAB_FLUXO WHERE NUM_PDV = 1 AND "
                       "NUM_CUPOM_FISCAL = 103"),
        {});
    ASSERT_EQ(postDated.rows.size(), 1);
    EXPECT_EQ(postDated.rows[0][0].toDate(), today.addDays(30));
    EXPECT_EQ(postDated.rows[0][1].toString(), QStringLiteral("237028150180001235800000654327"));
    EXPECT_EQ(postDated.rows[0][2].toString(), QStringLiteral("S"));
    // The agreement carries the customer's agreement code.
    const auto agreement = erp->execute(
        QStringLiteral("SELECT COD_CONVENIO FROM TAB_FLUXO WHERE COD_ENTIDADE = ?"), {kAgreement});
    ASSERT_EQ(agreement.rows.size(), 1);
    EXPECT_EQ(agreement.rows[0][0].toInt(), 10);
    // The cheque writer the ERP did not know is now its customer.
    const auto registered =
        erp->execute(QStringLiteral("SELECT DES_CLIENTE, NUM_CGC FROM TAB_CLIENTE WHERE COD_CLIENTE = ?"),
                     {kRegisteredByThePass});
    ASSERT_EQ(registered.rows.size(), 1);
    EXPECT_EQ(registered.rows[0][0].toString(), QStringLiteral("CADASTRO AUTOMATICO"));
    EXPECT_EQ(registered.rows[0][1].toString(), QStringLiteral("98765432100"));
    EXPECT_EQ(erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE"), {}).rows[0][0].toInt(), 5);
  }

  // The drawer movements of the day, against the table above.
  void expectTreasury() {
    auto erp = erpDb();
    const QDate today = QDate::currentDate();
    const auto rows =
        erp->execute(QStringLiteral(
                         "SELECT COD_CAIXA, NUM_CUPOM_FISCAL, NUM_SEQ, COD_TIPO, STATUS_MOV, VALOR_MOV, "
                         "COD_ENTIDADE, DTA_MOV, COD_OPERADOR FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA = ? "
                         "ORDER BY COD_CAIXA, NUM_CUPOM_FISCAL, NUM_SEQ"),
                     {kDemoStore})
            .rows;
    ASSERT_EQ(rows.size(), qsizetype(std::size(kMovements)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const ExpectedMovement& m = kMovements[i];
      const QVariantList& row = rows[i];
      SCOPED_TRACE(m.coupon);
      EXPECT_EQ(row[0].toInt(), m.pdv);
      EXPECT_EQ(row[1].toInt(), m.coupon);
      EXPECT_EQ(row[2].toInt(), m.sequence);
      EXPECT_EQ(row[3].toInt(), m.type);
      EXPECT_EQ(row[4].toString(), QString::fromLatin1(m.status));
      EXPECT_NEAR(row[5].toDouble(), m.value, 0.00005);
      EXPECT_EQ(row[6].toInt(), kCash);
      EXPECT_EQ(row[7].toDate(), today);
      EXPECT_EQ(row[8].toInt(), m.pdv) << "each register has its own operator";
    }
  }

  // The summary maps of the day, their closings read, and the lines the run printed for them.
  void expectMaps(const QString& output) {
    auto erp = erpDb();
    auto pos = posDb();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_MR"), {}).rows[0][0].toInt(),
              int(std::size(kMaps)));
    for (const ExpectedMap& m : kMaps) {
      SCOPED_TRACE(m.pdv);
      const auto rows =
          erp->execute(QStringLiteral(
                           "SELECT NUM_CUP_INICIAL, NUM_CUP_FINAL, NUM_REDUCAO_Z, NUM_CRO, "
                           "VAL_GT_INICIAL, VAL_GT_FINAL, VAL_VENDA_BRUTA, VAL_ISENTO, VAL_SUBSTITUICAO, "
                           "VAL_BC_ICMS_1, VAL_BC_ICMS_2, VAL_IMPOSTO, VAL_CANCELAMTO, VAL_DESCONTOS "
                           "FROM TAB_MR WHERE COD_LOJA = ? AND NUM_PDV = ? AND DTA_LANCAMENTO = ?"),
                       {kDemoStore, m.pdv, today})
              .rows;
      ASSERT_EQ(rows.size(), 1);
      const QVariantList& r = rows[0];
      EXPECT_EQ(r[0].toInt(), m.firstCoupon);
      EXPECT_EQ(r[1].toInt(), m.lastCoupon);
      EXPECT_EQ(r[2].toInt(), m.reductionZ);
      EXPECT_EQ(r[3].toInt(), m.restarts);
      EXPECT_NEAR(r[4].toDouble(), m.grandTotalBefore, 0.00005);
      EXPECT_NEAR(r[5].toDouble(), m.pdv == 1 ? m.grandTotalBefore + m.grossSales : 0.0, 0.00005);
      EXPECT_NEAR(r[6].toDouble(), m.grossSales, 0.00005);
      EXPECT_NEAR(r[7].toDouble(), m.exempt, 0.00005);
      EXPECT_NEAR(r[8].toDouble(), m.substitution, 0.00005);
      EXPECT_NEAR(r[9].toDouble(), m.base18, 0.00005);
      EXPECT_NEAR(r[10].toDouble(), m.base7, 0.00005);
      EXPECT_NEAR(r[11].toDouble(), m.tax, 0.00005);
      EXPECT_NEAR(r[12].toDouble(), m.cancelled, 0.00005);
      EXPECT_NEAR(r[13].toDouble(), 0.0, 0.00005);
    }
    EXPECT_EQ(
        pos->execute(QStringLiteral("SELECT COUNT(*) FROM ZAN_M05 WHERE LV = 0"), {}).rows[0][0].toInt(), 0);
    const QString day = today.toString(QStringLiteral("dd/MM/yyyy"));
    expectSummary(
        output,
        {QStringLiteral("Mapas resumo gravados:"),
         QStringLiteral("  Loja 1, PDV 1, %1: cupons 101 a 109, venda bruta 533,04, cancelamentos 0,00, "
                        "descontos 0,00, isento 42,32, substituição 99,90, não tributado 0,00, base ICMS "
                        "[1] 323,05 [2] 67,77, imposto 62,89")
             .arg(day),
         QStringLiteral("  Loja 1, PDV 3, %1: cupons 301 a 303, venda bruta 73,35, cancelamentos 17,90, "
                        "descontos 0,00, isento 10,58, substituição 9,99, não tributado 0,00, base ICMS "
                        "[1] 42,80 [2] 9,98, imposto 8,40")
             .arg(day)});
  }

  void expectNoOccurrences() {
    auto erp = erpDb();
    const auto rows =
        erp->execute(
               QStringLiteral("SELECT NUM_CUPOM_FISCAL, DES_TITULO, DES_TEXTO FROM TAB_OCORRENCIA_ONLINE"),
               {})
            .rows;
    for (const QVariantList& row : rows) {
      ADD_FAILURE() << "coupon " << row[0].toInt() << ": " << row[1].toString().toStdString() << " / "
                    << row[2].toString().toStdString();
    }
  }

  // The returns of the day: each item adjusted once with the store's code; the cancelled
  // voucher's adjustment flagged and reversed.
  void expectReturns() {
    auto erp = erpDb();
    auto pos = posDb();
    const auto rows =
        erp->execute(QStringLiteral("SELECT COD_PRODUTO, COD_AJUSTE, QTD_AJUSTE, FLG_CANCELADO, "
                                    "NUM_DOCUMENTO FROM TAB_AJUSTE_ESTOQUE ORDER BY COD_PRODUTO, "
                                    "QTD_AJUSTE DESC"),
                     {})
            .rows;
    ASSERT_EQ(rows.size(), 3);
    const std::tuple<const char*, double, const char*, const char*> expected[] = {
        {"1001", 2.0, "S", "9001"}, {"1001", -2.0, "N", "9001"}, {"1002", 1.0, "N", "9002"}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const auto& [product, quantity, cancelled, document] = expected[i];
      EXPECT_EQ(rows[i][0].toString(), QLatin1String(product));
      EXPECT_EQ(rows[i][1].toInt(), 7);
      EXPECT_NEAR(rows[i][2].toDouble(), quantity, 0.0005);
      EXPECT_EQ(rows[i][3].toString(), QLatin1String(cancelled));
      EXPECT_EQ(rows[i][4].toString(), QLatin1String(document));
    }
    const auto states =
        pos->execute(QStringLiteral("SELECT LV FROM TAB_TROCA_ITEM_DEV ORDER BY COD_TROCA"), {}).rows;
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[0][0].toInt(), 2);
    EXPECT_EQ(states[1][0].toInt(), 1);
  }

  // The day's exchanges: the money each wrote again for the coupon it exchanged is marked as
  // coming from it; what the exchanged tenders owed is gone. The card sale paid in cash owes
  // nothing; the cheque owes what is left of it and the card the rest (see the receivables).
  void expectExchanges() {
    auto erp = erpDb();
    const QString mark =
        QStringLiteral("TÍTULO REFERENTE A TROCA DE FINALIZADORA DO CUPOM FISCAL: %1 ECF: 2");
    EXPECT_EQ(erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO WHERE NUM_PDV = 2 AND "
                                          "NUM_CUPOM_FISCAL = 208"),
                           {})
                  .rows[0][0]
                  .toInt(),
              0)
        << "the card's receivable went with the card";
    const auto cash = erp->execute(
        QStringLiteral(
            "SELECT DES_OBS FROM TAB_CAIXA_MOV_TEMP WHERE COD_CAIXA = 2 AND NUM_CUPOM_FISCAL = 208"),
        {});
    ASSERT_EQ(cash.rows.size(), 1);
    EXPECT_EQ(cash.rows[0][0].toString(), mark.arg(208));
    const auto owed =
        erp->execute(QStringLiteral("SELECT DES_OBSERVACAO FROM TAB_FLUXO WHERE NUM_PDV = 2 AND "
                                    "NUM_CUPOM_FISCAL = 210"),
                     {});
    ASSERT_EQ(owed.rows.size(), 2);
    for (const QVariantList& row : owed.rows) EXPECT_EQ(row[0].toString(), mark.arg(210));
  }

  // The seller's order: one commission header per card instalment (the last takes the
  // rounding), the items at the seller's credit percentage (5% of 25.80 and of 17.90) and the
  // commission the ERP worked out on the first header; the order is received.
  void expectCommission() {
    auto erp = erpDb();
    QStringList headers;
    for (const QVariantList& row :
         erp->execute(
                QStringLiteral("SELECT NUM_PARCELA, QTD_PARCELA, VAL_PARCELA, VAL_TOTAL, FLG_FECHADA, "
                               "VAL_COMISSAO, COD_VENDEDOR, NUM_PDV FROM TAB_COMISSAO WHERE NUM_DOCTO = ? "
                               "ORDER BY NUM_PARCELA"),
                {kOrder})
             .rows) {
      headers << QStringLiteral("%1/%2 %3 %4 %5 %6 seller %7 pdv %8")
                     .arg(row[0].toInt())
                     .arg(row[1].toInt())
                     .arg(row[2].toDouble(), 0, 'f', 2)
                     .arg(row[3].toDouble(), 0, 'f', 2)
                     .arg(row[4].toString())
                     .arg(row[5].toDouble(), 0, 'f', 2)
                     .arg(row[6].toInt())
                     .arg(row[7].toInt());
    }
    EXPECT_EQ(headers, QStringList({QStringLiteral("1/3 14.57 43.70 N 2.19 seller 8 pdv 2"),
                                    QStringLiteral("2/3 14.57 43.70 N 0.00 seller 8 pdv 2"),
                                    QStringLiteral("3/3 14.56 43.70 N 0.00 seller 8 pdv 2")}));
    QStringList items;
    for (const QVariantList& row :
         erp->execute(QStringLiteral("SELECT COD_PRODUTO, VAL_PRODUTO, PER_COMISSAO, VAL_COMISSAO FROM "
                                     "TAB_COMISSAO_PRODUTO ORDER BY COD_PRODUTO"),
                      {})
             .rows) {
      items << QStringLiteral("%1 %2 %3 %4")
                   .arg(row[0].toString())
                   .arg(row[1].toDouble(), 0, 'f', 2)
                   .arg(row[2].toDouble(), 0, 'f', 2)
                   .arg(row[3].toDouble(), 0, 'f', 4);
    }
    EXPECT_EQ(items, QStringList({QStringLiteral("1006 17.90 5.00 0.8950"),
                                  QStringLiteral("1008 25.80 5.00 1.2900")}));
    const auto order = erp->execute(
        QStringLiteral("SELECT TIPO_RECEBIMENTO FROM TAB_PEDIDO WHERE NUM_PED_SEQ = ?"), {kOrder});
    ASSERT_EQ(order.rows.size(), 1);
    EXPECT_EQ(order.rows[0][0].toInt(), 2);
  }

  // The day's cancellations: the sale cancelled on register 2's fiscal printer keeps its items,
  // flagged, and is recorded without a document; the cancelled NFC-e is recorded with its
  // note's key and number, and its document read; the cancelled bill payment is read.
  void expectCancellations() {
    auto erp = erpDb();
    auto pos = posDb();
    QStringList recorded;
    for (const QVariantList& row :
         erp->execute(
                QStringLiteral("SELECT NUM_PDV, NUM_SEQ, FLG_ESTORNO, NUM_CHAVE_CFE, NUM_CFE, TIPO_CUPOM "
                               "FROM TAB_CUPOM_CANCELADO ORDER BY NUM_PDV, NUM_SEQ"),
                {})
             .rows) {
      QStringList cells;
      for (const QVariant& v : row) cells << v.toString();
      recorded << cells.join(u' ');
    }
    const QString key =
        pos->execute(QStringLiteral("SELECT M45XB FROM ZAN_M45 WHERE M00AC = 3 AND M00AD = 303"), {})
            .rows.value(0)
            .value(0)
            .toString();
    ASSERT_EQ(key.size(), 44);
    EXPECT_EQ(recorded,
              QStringList({QStringLiteral("2 213 S  0 0"), QStringLiteral("3 303 S %1 283 0").arg(key)}));
    EXPECT_EQ(erp->execute(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE NUM_PDV = 2 AND "
                                          "NUM_CUPOM_FISCAL = 213 AND FLG_CUPOM_CANCELADO = 'S'"),
                           {})
                  .rows[0][0]
                  .toInt(),
              1);
    EXPECT_EQ(pos->execute(QStringLiteral("SELECT LV FROM ZAN_M45 WHERE M00AC = 3 AND M00AD = 303"), {})
                  .rows[0][0]
                  .toInt(),
              1);
    EXPECT_EQ(pos->execute(QStringLiteral("SELECT LV FROM ZAN_M42"), {}).rows[0][0].toInt(), 1);
  }

  void expectWholeDay() {
    expectReturns();
    expectDemoDayPosted();
    expectTenderRecordsBalance();
    expectReceivables(true);
    expectTreasury();
    expectExchanges();
    expectCommission();
    expectCancellations();
  }

  // The registers send the day again: every coupon unread, and what they record after the
  // coupons (the cancelled NFC-e's document, the banking-correspondent cancellation) as well.
  void markDayUnread() {
    auto pos = posDb();
    pos->execute(QStringLiteral("UPDATE ZAN_M00 SET LV = 0"), {});
    pos->execute(QStringLiteral("UPDATE ZAN_M42 SET LV = 0"), {});
    pos->execute(QStringLiteral("UPDATE ZAN_M45 SET LV = 0 WHERE M45ZZA03 = 9"), {});
  }

  // What the pass does to a coupon it takes back: unread first, then out of the ERP with its
  // financial part, through the service's own take-back on the demo's databases.
  // What the registers recorded later about the coupon comes again with it (see kLater): a
  // coupon exchanged or cancelled later would otherwise come back as it was sold.
  void takeBack(const DemoCoupon& c) {
    posDb()->execute(QStringLiteral("UPDATE ZAN_M00 SET LV = 0 WHERE M00ZA = ? AND M00AC = ? AND M00AD = ?"),
                     {kDemoStore, c.pdv, c.coupon});
    for (const Later& l : kLater) {
      if (l.pdv != c.pdv || l.coupon != c.coupon) continue;
      posDb()->execute(QStringLiteral("UPDATE %1 SET LV = 0 WHERE M00ZA = ? AND M00AC = ? AND M00AD = ?")
                           .arg(QLatin1String(l.table)),
                       {kDemoStore, l.pdv, l.number});
    }
    test::RecordingOperatorUi ui;
    app::Service service(demo + QLatin1Char('/'), db::ScrambleKeys::kDefaultConfigKey, ui);
    ASSERT_TRUE(service.erp.ConectaBD(0)) << service.erp.vErro.toStdString();
    posting::cancelamentoVendaCOO(service.saleRoad.ctx, QDate::currentDate(), kDemoStore, c.pdv, c.coupon,
                                  true);
  }

  // The rows of the tables that hold the day's money, each as one text, sorted. Left out: the
  // numbers the ERP gives its rows (TAB_FLUXO, TAB_CAIXA_MOV_TEMP), and the cheque holder's
  // name and document, which a receivable carries as the register typed them when the pass
  // registered the writer, and as the ERP knows the writer once registered.
  using MoneyTables = QMap<QString, QStringList>;
  MoneyTables moneyTables() const {
    auto erp = erpDb();
    const std::pair<const char*, QStringList> tables[] = {
        {"TAB_FLUXO", {"NUM_REGISTRO", "NUM_CGC_CPF_TITULAR", "DES_TITULAR"}},
        {"TAB_CAIXA_MOV_TEMP", {"COD_MOV"}},
        {"TAB_CUPOM_FINALIZADORA", {}},
        {"TAB_PRODUTO_PDV", {}},
        {"TAB_FLUXO_SINTETICO_CUPOM", {}},
    };
    MoneyTables out;
    for (const auto& [table, leftOut] : tables) {
      const sql::ResultData r = erp->execute(QStringLiteral("SELECT * FROM ") + QLatin1String(table), {});
      QStringList rows;
      for (const QVariantList& row : r.rows) {
        QStringList cells;
        for (qsizetype i = 0; i < row.size(); ++i) {
          if (leftOut.contains(r.columns.at(i), Qt::CaseInsensitive)) continue;
          const QVariant& v = row.at(i);
          const bool number = v.typeId() == QMetaType::Double;
          cells << r.columns.at(i) + QLatin1Char('=') +
                       (v.isNull() ? QStringLiteral("null")
                        : number   ? QString::number(v.toDouble(), 'f', 4)
                                   : v.toString());
        }
        rows << cells.join(QLatin1Char(' '));
      }
      rows.sort();
      out.insert(QString::fromLatin1(table), rows);
    }
    return out;
  }

  static void expectSameTables(const MoneyTables& now, const MoneyTables& clean) {
    for (auto it = clean.constBegin(); it != clean.constEnd(); ++it) {
      SCOPED_TRACE(it.key().toStdString());
      const QStringList& rows = now.value(it.key());
      EXPECT_EQ(rows.size(), it.value().size());
      for (const QString& row : it.value()) {
        EXPECT_TRUE(rows.contains(row)) << "missing: " << row.toStdString();
      }
      for (const QString& row : rows) {
        EXPECT_TRUE(it.value().contains(row)) << "not in the clean run: " << row.toStdString();
      }
    }
  }

  QTemporaryDir tmp;
  QString demo;
};

TEST_F(SaleRoad, OnePassPostsTheDemoDayAndASecondPostsNothingTwice) {
  const test::ProcessRun first = runOnce();
  ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
  expectSummary(first.output, summary(kDemoDay));
  expectWholeDay();
  expectMaps(first.output);
  expectNoOccurrences();
  // The run prints the money the exchanges wrote and the commissions it booked.
  const QString day = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
  expectSummary(
      first.output,
      {QStringLiteral("Trocas de finalizadora gravadas:"),
       QStringLiteral("  Loja 1, PDV 2, %1: cupom 208, tesouraria, entidade 1, valor 23,19").arg(day),
       QStringLiteral("  Loja 1, PDV 2, %1: cupom 210, conta a receber, entidade 2, valor 20,00").arg(day),
       QStringLiteral("  Loja 1, PDV 2, %1: cupom 210, conta a receber, entidade 3, valor 29,80").arg(day),
       QStringLiteral("Comissões gravadas:"),
       QStringLiteral("  Loja 1, PDV 2, pedido 7001, vendedor 8: parcela 1/3 14,57 de 43,70, comissão 2,19"),
       QStringLiteral("  Loja 1, PDV 2, pedido 7001, vendedor 8: parcela 2/3 14,57 de 43,70, comissão 0,00"),
       QStringLiteral(
           "  Loja 1, PDV 2, pedido 7001, vendedor 8: parcela 3/3 14,56 de 43,70, comissão 0,00")});

  const test::ProcessRun second = runOnce();
  ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
  expectSummary(second.output, summary(Written{}));
  EXPECT_FALSE(second.output.contains(QStringLiteral("Mapas resumo gravados:")));
  EXPECT_FALSE(second.output.contains(QStringLiteral("Trocas de finalizadora gravadas:")));
  EXPECT_FALSE(second.output.contains(QStringLiteral("Comissões gravadas:")));
  expectWholeDay();
  expectMaps(first.output);
}

TEST_F(SaleRoad, ADayReadAgainPostsNoMoneyTwice) {
  ASSERT_EQ(runOnce().exitCode, 0);

  // Already registered: every sale is recognised and only marked read. What the registers
  // recorded after the sales runs again and changes nothing: the exchanges write the same money
  // again (and the run prints none as written); the cancelled sale's and the bill payment's
  // tender records, written again before their coupons are found registered, are taken out
  // again by the cancellation coupon (registered as a cancellation, so it runs again) and by
  // the correspondent cancellation; the cancelled NFC-e's sale (registered as cancelled) is
  // posted and cancelled again.
  markDayUnread();
  const test::ProcessRun resent = runOnce();
  ASSERT_EQ(resent.exitCode, 0) << resent.output.toStdString();
  expectSummary(resent.output, summary(Written{.read = kDemoDay.read}));
  EXPECT_FALSE(resent.output.contains(QStringLiteral("Trocas de finalizadora gravadas:")));
  EXPECT_FALSE(resent.output.contains(QStringLiteral("Comissões gravadas:")));
  expectReturns();
  expectDemoDayPosted();
  expectTenderRecordsBalance();
  expectReceivables(true);
  expectTreasury();
  expectExchanges();
  expectCommission();
  expectCancellations();
  expectNoOccurrences();

  // Posted but never registered (the run ended before the register rows were written): the
  // coupons are posted again, and the ERP's refusals keep every record, receivable and drawer
  // movement single.
  erpDb()->execute(QStringLiteral("DELETE FROM TAB_SEQ_CUPOM"), {});
  markDayUnread();
  const test::ProcessRun again = runOnce();
  ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
  expectSummary(again.output, summary(Written{.items = 0,
                                              .coupons = kDemoDay.coupons,
                                              .saleLog = 0,
                                              .tenderRecords = 0,
                                              .receivables = 0,
                                              .treasury = 0,
                                              .occurrences = -1,
                                              .read = kDemoDay.read}));
  expectDemoDayPosted();
  expectTenderRecordsBalance();
  expectReceivables(false);
  expectTreasury();

  expectReceivables(true);
}

// Every coupon of the day taken back out of the ERP, one after the other in a random order, as
// the pass takes one back after a reconnection or when it gives up on it, and posted again by
// the next run: every money table ends as the clean run left it, row for row, to the cent.
TEST_F(SaleRoad, EveryCouponTakenBackAndPostedAgainLeavesTheDayAsTheCleanRun) {
  ASSERT_EQ(runOnce().exitCode, 0);
  const MoneyTables clean = moneyTables();
  ASSERT_FALSE(clean.value(QStringLiteral("TAB_FLUXO_SINTETICO_CUPOM")).isEmpty());

  std::vector<DemoCoupon> order(std::begin(kDemoCoupons), std::end(kDemoCoupons));
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("order seed " + std::to_string(seed));
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  for (const DemoCoupon& c : order) {
    SCOPED_TRACE(c.coupon);
    takeBack(c);
    const test::ProcessRun again = runOnce();
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    expectSummary(again.output,
                  {QStringLiteral("  cupons marcados como lidos (ZAN_M00.LV = 1): %1").arg(readWith(c))});
    expectSameTables(moneyTables(), clean);
  }
  expectWholeDay();
  expectNoOccurrences();
}

}  // namespace
}  // namespace pulso
