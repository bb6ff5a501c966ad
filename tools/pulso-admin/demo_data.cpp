// The demo's sample data: one store with three registers, its tax codes, banks, holidays, tender
// entities, payment conditions, customers and products on the ERP side, and one day of unread
// coupons on the POS side: sales paid in cash (with change), credit card at sight and in three
// instalments, debit card, cheques read by CMC-7, checked by TEF or typed, a credit agreement,
// change paid out in another tender, non-fiscal tender lines of a sale, and customers paying
// their accounts at the registers. Register 1 has a fiscal printer and closes the day with a
// reduction Z; register 3 issues NFC-e, and one of its notes was issued under another key than
// the one printed on the coupon. Later in the day register 2 exchanges tenders of two sales
// (card for cash, part of a cheque for card), checks out a seller's order, cancels its last
// sale and takes a bill payment that is then cancelled; register 3 cancels an NFC-e.
// Everything is kept in the tables below so that a reader sees the whole demo at a glance.
#include "demo_data.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QTime>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace pulso::admin::demo {

namespace {

const QString kCnpj = QStringLiteral("11222333000181");
const QString kCnpjMasked = QStringLiteral("11.222.333/0001-81");
constexpr int kCityCode = 3550308;

// ------------------------------------------------------------------ products and taxes

struct Tax {
  int posCode;  // the register's tax code; the ERP keeps it as text of two digits at least
  int erpCode;  // TAB_TRIBUTACAO.COD_TRIBUTACAO
  const char* description;
  const char* integration;  // the POS's integration code of the tax
  int kind;                 // TIPO_TRIBUTACAO: 0 taxed, 1 exempt, 3 substitution, 6 not taxed
  double icms;
  int summaryColumn;  // COD_BC_MR
};

const Tax kTaxes[] = {
    {1, 1, "TRIBUTADO 18%", "T18", 0, 18.0, 1},
    {2, 2, "TRIBUTADO 7%", "T07", 0, 7.0, 2},
    {3, 3, "ISENTO", "I", 1, 0.0, 7},
    {4, 4, "SUBSTITUICAO TRIBUTARIA", "F", 3, 0.0, 8},
};

struct Product {
  const char* ean;
  const char* erpCode;
  const char* description;
  double price;
  int tax;  // POS tax code
};

const Product kProducts[] = {
    {"7891000100103", "1001", "ARROZ TIPO 1 5KG", 24.90, 1},
    {"7891000053508", "1002", "FEIJAO CARIOCA 1KG", 8.49, 1},
    {"7891910000197", "1003", "ACUCAR REFINADO 1KG", 4.99, 2},
    {"7894900011517", "1004", "REFRIGERANTE COLA 2L", 9.99, 4},
    {"7896004000015", "1005", "LEITE INTEGRAL 1L", 5.29, 3},
    {"7891149101900", "1006", "CAFE TORRADO 500G", 17.90, 1},
    {"7891107101621", "1007", "OLEO DE SOJA 900ML", 7.49, 2},
    {"7891035800016", "1008", "SABAO EM PO 1KG", 12.90, 1},
    {"7891042000010", "1009", "MACARRAO ESPAGUETE 500G", 4.29, 2},
};

enum ProductIndex { kArroz, kFeijao, kAcucar, kRefrigerante, kLeite, kCafe, kOleo, kSabao, kMacarrao };

// ------------------------------------------------------------------------ tenders

// The register's tender codes; each is one ERP entity of the same code.
enum TenderCode { kCash = 1, kCredit = 2, kCheque = 3, kAgreement = 4, kDebit = 5 };

// Sales land in category 10, account receipts in category 20; the subcategory tells the tender.
constexpr int kSalesCategory = 10;
constexpr int kReceiptCategory = 20;

struct Tender {
  int posCode = 0;  // the ERP key is it padded to two digits, in both key columns
  const char* description = "";
  int kind = 0;             // TAB_ENTIDADE.NUM_TIPO: 0 cash, 1 card through TEF, 2 cheque, 3 agreement
  int conditionCode = 1;    // the due-date rule
  int conditionNumber = 0;  // its days (or day of the month)
  bool synthetic = false;   // one receivable per day instead of one per sale
  QVariant bank{};          // the store's account the money goes to
  const char* account = "";
  double feePercent = 0.0;
  QVariant supplier{};  // the card network
};

const Tender kTenders[] = {
    {.posCode = kCash, .description = "DINHEIRO", .kind = 0},
    {.posCode = kCredit,
     .description = "CARTAO DE CREDITO",
     .kind = 1,
     .conditionCode = 2,
     .conditionNumber = 30,
     .bank = 341,
     .account = "12345-6",
     .feePercent = 2.5,
     .supplier = 1},
    {.posCode = kCheque,
     .description = "CHEQUE",
     .kind = 2,
     .conditionCode = 2,
     .conditionNumber = 30,
     .bank = 237,
     .account = "65432-1"},
    {.posCode = kAgreement, .description = "CONVENIO", .kind = 3, .conditionCode = 2, .conditionNumber = 30},
    // Debit sales are settled the next business day and summed per day.
    {.posCode = kDebit,
     .description = "CARTAO DE DEBITO",
     .kind = 1,
     .conditionCode = 12,
     .conditionNumber = 1,
     .synthetic = true,
     .bank = 341,
     .account = "12345-6",
     .feePercent = 1.2,
     .supplier = 1},
};

// ---------------------------------------------------------------------- customers

struct Customer {
  int code = 0;
  const char* name = "";
  const char* document = "";  // CPF (11 digits) or CNPJ (14)
  bool reachableByCode = false;
  double creditLimit = 0.0;
  int agreement = 0;  // COD_CONVENIO
};

constexpr int kCashCustomer = 1;
const char* const kMariaCpf = "52998224725";
const char* const kPadariaCnpj = "45723891000142";
const char* const kJoaoCpf = "12345678909";
// A cheque writer the ERP does not know yet: the service registers them.
const char* const kNewCustomerCpf = "98765432100";

const Customer kCustomers[] = {
    {.code = kCashCustomer, .name = "CLIENTE A VISTA", .document = "00000000000"},
    {.code = 2,
     .name = "MARIA DA SILVA",
     .document = kMariaCpf,
     .reachableByCode = true,
     .creditLimit = 1500.0,
     .agreement = 10},
    {.code = 3, .name = "PADARIA BOM PAO LTDA", .document = kPadariaCnpj, .creditLimit = 5000.0},
    {.code = 4, .name = "JOAO PEREIRA", .document = kJoaoCpf, .creditLimit = 800.0},
};

// -------------------------------------------------------------------------- sales

constexpr int kSale = 1110;
constexpr int kNonFiscalSale = 1506;
constexpr int kNonFiscalSale2 = 1509;
constexpr int kAccountReceipt = 501;
constexpr int kBillPayment = 502;  // a banking-correspondent operation
constexpr int kCancellation = 147;
constexpr int kTenderExchange = 148;

// The seller's order checked out at register 2, and its seller.
constexpr int kOrder = 7001;
constexpr int kSeller = 8;

struct Item {
  int product;  // index into kProducts
  double quantity;
};

// What the TEF/SITEF host sent back for a card payment.
struct Card {
  int instalments = 0;  // NUM_PARC_SITEF; 0 when the host sent none
  const char* brand = "";
  const char* authorisation = "";
  int bin = 0;
  const char* nsuSitef = "";
  const char* nsuHost = "";
  int transaction = 0;
};
const char* const kCardNetwork = "REDE";
const char* const kCardEstablishment = "1023456789";
constexpr int kCardAdministrator = 125;

struct Cheque {
  int bank = 0;  // typed at the register; 0 when not typed
  int agency = 0;
  qint64 account = 0;
  qint64 number = 0;
  const char* cmc7 = "";     // the line read off the cheque, "" when not read
  const char* tefBank = "";  // bank and number the TEF cheque check returned
  const char* tefNumber = "";
  const char* holder = "";  // the writer's document
  int goodForDays = 0;      // post-dated: deposit this many days after the sale
};

struct Payment {
  int tender = 0;
  double received = 0.0;  // the last payment of a sale may exceed what is due
  int function = kSale;   // sale tenders go to ZAN_M02, every other function to ZAN_M04
  Card card{};
  Cheque cheque{};
};

struct Sale {
  int pdv = 0;
  int coupon = 0;
  const char* time = "";  // HH:mm
  int function = kSale;   // the coupon's function: a sale, or an account receipt
  QList<Item> items{};    // none for an account receipt
  QList<Payment> payments{};
  const char* customer = "";         // identification typed at the register ("" for none)
  const char* receiptDocument = "";  // the CPF/CNPJ printed on the coupon (ZAN_M01)
  int changeTender = 0;              // the tender the change went out in; 0: the last payment's
  int exchanged = 0;                 // a tender exchange: the coupon whose tenders it exchanges
  int order = 0;                     // the seller's order the items belong to
  bool nfceCancelled = false;        // its NFC-e was cancelled after it was issued
};

Card sightCredit(const char* authorisation, const char* nsu) {
  return {.instalments = 1,
          .brand = "MASTERCARD",
          .authorisation = authorisation,
          .bin = 545301,
          .nsuSitef = nsu,
          .nsuHost = nsu,
          .transaction = 1};
}

const QList<Sale> kSales = {
    // Register 1.
    {.pdv = 1,
     .coupon = 101,
     .time = "08:12",
     .items = {{kArroz, 1}, {kFeijao, 2}},
     .payments = {{.tender = kCash, .received = 50.00}}},
    {.pdv = 1,
     .coupon = 102,
     .time = "08:47",
     .items = {{kAcucar, 3}, {kLeite, 6}, {kCafe, 1}},
     .payments = {{.tender = kCredit, .received = 64.61, .card = sightCredit("A10201", "000102001")}}},
    {.pdv = 1,
     .coupon = 103,
     .time = "09:30",
     .items = {{kRefrigerante, 2}, {kArroz, 1}},
     .payments = {{.tender = kCheque,
                   .received = 44.88,
                   .cheque = {.bank = 237,
                              .agency = 281,
                              .account = 65432,
                              .number = 123,
                              .cmc7 = "<23702815<0180001235>800000654327:",
                              .holder = kMariaCpf,
                              .goodForDays = 30}}},
     .customer = kMariaCpf,
     .receiptDocument = kMariaCpf},
    {.pdv = 1,
     .coupon = 104,
     .time = "10:05",
     .items = {{kCafe, 2}, {kFeijao, 1}},
     .payments = {{.tender = kCash, .received = 20.00},
                  {.tender = kDebit,
                   .received = 24.29,
                   .card = {.brand = "MAESTRO",
                            .authorisation = "D10401",
                            .bin = 502121,
                            .nsuSitef = "000104001",
                            .nsuHost = "000104001",
                            .transaction = 2}}}},
    {.pdv = 1,
     .coupon = 105,
     .time = "10:40",
     .items = {{kArroz, 3}, {kCafe, 2}, {kSabao, 1}, {kOleo, 2}},
     .payments = {{.tender = kCredit,
                   .received = 138.38,
                   .card = {.instalments = 3,
                            .brand = "VISA",
                            .authorisation = "A10501",
                            .bin = 411111,
                            .nsuSitef = "000105001",
                            .nsuHost = "000105001",
                            .transaction = 3}}}},
    // A company's cheque, not read but checked through TEF.
    {.pdv = 1,
     .coupon = 106,
     .time = "11:20",
     .items = {{kRefrigerante, 6}, {kAcucar, 5}, {kFeijao, 2}},
     .payments = {{.tender = kCheque,
                   .received = 101.87,
                   .cheque = {.tefBank = "341", .tefNumber = "000456", .holder = kPadariaCnpj}}},
     .customer = kPadariaCnpj,
     .receiptDocument = kPadariaCnpj},
    // A cheque written above the amount, the change paid out in cash.
    {.pdv = 1,
     .coupon = 107,
     .time = "12:05",
     .items = {{kCafe, 3}, {kRefrigerante, 2}, {kMacarrao, 2}},
     .payments =
         {{.tender = kCheque,
           .received = 100.00,
           .cheque = {.bank = 104, .agency = 1234, .account = 998877, .number = 789, .holder = kJoaoCpf}}},
     .customer = kJoaoCpf,
     .changeTender = kCash},
    // João pays his account with a cheque.
    {.pdv = 1,
     .coupon = 108,
     .time = "13:10",
     .function = kAccountReceipt,
     .payments = {{.tender = kCheque,
                   .received = 120.00,
                   .function = kAccountReceipt,
                   .cheque = {.bank = 341,
                              .agency = 123,
                              .account = 98765,
                              .number = 4567,
                              .cmc7 = "<34101234<0180045675>300000987651:",
                              .holder = kJoaoCpf}}},
     .customer = kJoaoCpf},
    // Part of the sale paid in a non-fiscal line.
    {.pdv = 1,
     .coupon = 109,
     .time = "14:50",
     .items = {{kLeite, 2}, {kMacarrao, 1}},
     .payments = {{.tender = kCash, .received = 5.00},
                  {.tender = kCash, .received = 9.87, .function = kNonFiscalSale2}}},

    // Register 2.
    {.pdv = 2,
     .coupon = 201,
     .time = "08:20",
     .items = {{kLeite, 12}},
     .payments = {{.tender = kCash, .received = 70.00}}},
    {.pdv = 2,
     .coupon = 202,
     .time = "09:02",
     .items = {{kArroz, 2}, {kRefrigerante, 1}, {kAcucar, 2}},
     .payments = {{.tender = kAgreement, .received = 69.77}},
     .customer = kMariaCpf,
     .receiptDocument = kMariaCpf},
    // A credit card payment whose host sent no instalment count.
    {.pdv = 2,
     .coupon = 203,
     .time = "11:15",
     .items = {{kFeijao, 4}},
     .payments = {{.tender = kCredit,
                   .received = 33.96,
                   .card = {.brand = "ELO",
                            .authorisation = "A20301",
                            .bin = 636368,
                            .nsuSitef = "000203001",
                            .nsuHost = "000203001",
                            .transaction = 1}}}},
    {.pdv = 2,
     .coupon = 204,
     .time = "12:30",
     .items = {{kOleo, 2}, {kMacarrao, 3}, {kLeite, 2}},
     .payments = {{.tender = kCash, .received = 10.00},
                  {.tender = kDebit,
                   .received = 28.43,
                   .card = {.brand = "MAESTRO",
                            .authorisation = "D20401",
                            .bin = 502121,
                            .nsuSitef = "000204001",
                            .nsuHost = "000204001",
                            .transaction = 2}}}},
    // A cheque from someone the ERP does not know yet.
    {.pdv = 2,
     .coupon = 205,
     .time = "13:45",
     .items = {{kArroz, 2}, {kSabao, 1}},
     .payments = {{.tender = kCheque,
                   .received = 62.70,
                   .cheque = {.bank = 1,
                              .agency = 4321,
                              .account = 112233,
                              .number = 2222,
                              .holder = kNewCustomerCpf}}},
     .customer = kNewCustomerCpf},
    {.pdv = 2,
     .coupon = 206,
     .time = "14:30",
     .items = {{kCafe, 1}, {kAcucar, 2}},
     .payments = {{.tender = kCredit, .received = 17.90, .card = sightCredit("A20601", "000206001")},
                  {.tender = kCash, .received = 9.98, .function = kNonFiscalSale}}},
    // Maria pays her account partly by card, partly in cash.
    {.pdv = 2,
     .coupon = 207,
     .time = "15:20",
     .function = kAccountReceipt,
     .payments = {{.tender = kCredit,
                   .received = 100.00,
                   .function = kAccountReceipt,
                   .card = sightCredit("A20701", "000207001")},
                  {.tender = kCash, .received = 50.00, .function = kAccountReceipt}},
     .customer = kMariaCpf},
    // A card sale the customer then pays in cash instead: the exchange takes the card's amount
    // off and puts it on cash. A line taking money off names the payment it takes it from by
    // the payment's references (the card's BIN and NSU, the cheque writer's document).
    {.pdv = 2,
     .coupon = 208,
     .time = "16:00",
     .items = {{kCafe, 1}, {kLeite, 1}},
     .payments = {{.tender = kCredit, .received = 23.19, .card = sightCredit("A20801", "000208001")}}},
    {.pdv = 2,
     .coupon = 209,
     .time = "16:10",
     .function = kTenderExchange,
     .payments = {{.tender = kCredit,
                   .received = -23.19,
                   .function = kTenderExchange,
                   .card = sightCredit("A20801", "000208001")},
                  {.tender = kCash, .received = 23.19, .function = kTenderExchange}},
     .exchanged = 208},
    // A sale paid by cheque, 20.00 of which the customer then pays by card.
    {.pdv = 2,
     .coupon = 210,
     .time = "16:20",
     .items = {{kArroz, 2}},
     .payments = {{.tender = kCheque,
                   .received = 49.80,
                   .cheque = {.bank = 237,
                              .agency = 281,
                              .account = 65432,
                              .number = 124,
                              .cmc7 = "<23702815<0180001245>800000654327:",
                              .holder = kMariaCpf}}},
     .customer = kMariaCpf,
     .receiptDocument = kMariaCpf},
    {.pdv = 2,
     .coupon = 211,
     .time = "16:30",
     .function = kTenderExchange,
     .payments = {{.tender = kCheque,
                   .received = -20.00,
                   .function = kTenderExchange,
                   .cheque = {.holder = kMariaCpf}},
                  {.tender = kCredit,
                   .received = 20.00,
                   .function = kTenderExchange,
                   .card = sightCredit("A21101", "000211001")}},
     .customer = kMariaCpf,
     .exchanged = 210},
    // The seller's order checked out, by card in three instalments.
    {.pdv = 2,
     .coupon = 212,
     .time = "16:40",
     .items = {{kSabao, 2}, {kCafe, 1}},
     .payments = {{.tender = kCredit,
                   .received = 43.70,
                   .card = {.instalments = 3,
                            .brand = "VISA",
                            .authorisation = "A21201",
                            .bin = 411111,
                            .nsuSitef = "000212001",
                            .nsuHost = "000212001",
                            .transaction = 3}}},
     .order = kOrder},
    // The register's last sale, cancelled by the next coupon.
    {.pdv = 2,
     .coupon = 213,
     .time = "17:00",
     .items = {{kMacarrao, 2}},
     .payments = {{.tender = kCash, .received = 10.00}}},
    {.pdv = 2, .coupon = 214, .time = "17:01", .function = kCancellation},
    // A bill paid in cash at the register; the operation is cancelled at 17:35.
    {.pdv = 2,
     .coupon = 215,
     .time = "17:20",
     .function = kBillPayment,
     .payments = {{.tender = kCash, .received = 80.00, .function = kBillPayment}}},
    // Register 3 issues NFC-e.
    {.pdv = 3,
     .coupon = 301,
     .time = "09:40",
     .items = {{kArroz, 1}, {kLeite, 2}},
     .payments = {{.tender = kCash, .received = 40.00}}},
    {.pdv = 3,
     .coupon = 302,
     .time = "16:05",
     .items = {{kAcucar, 2}, {kRefrigerante, 1}},
     .payments = {{.tender = kCash, .received = 19.97}}},
    {.pdv = 3,
     .coupon = 303,
     .time = "16:30",
     .items = {{kCafe, 1}},
     .payments = {{.tender = kCash, .received = 20.00}},
     .nfceCancelled = true},
};

// Banking-correspondent operations the registers cancelled: the cancellation's own number,
// the operation's function, operator and amount, and the time (HHMM).
struct CorrespondentCancellation {
  int pdv;
  int coupon;
  int function;
  int operatorCode;
  double value;
  int time;
};
const CorrespondentCancellation kCorrespondentCancellations[] = {{2, 216, kBillPayment, 2, 80.00, 1735}};

// The registers: 1 and 2 print on fiscal printers, 3 issues NFC-e. At the end of the day
// register 1 closes with its reduction Z, and the POS closes register 3's day as well;
// register 2 is still open.
constexpr int kNfceRegister = 3;
constexpr int kNfceNumber = 304;  // the register's next NFC-e number
constexpr int kClosedByReductionZ = 1;
// What register 1's fiscal printer counts: its grand total before the day, its reductions Z
// and restarts so far.
constexpr double kGrandTotalBefore = 84512.37;
constexpr int kReductionZ = 412;
constexpr int kRestarts = 2;
// The note of this coupon was issued under another key than the one printed on the coupon
// (its first attempt went out in contingency).
constexpr int kReissuedCoupon = 302;

// The national holidays, which move business-day due dates.
const std::pair<QDate, const char*> kHolidays[] = {
    {{2000, 1, 1}, "CONFRATERNIZACAO UNIVERSAL"},
    {{2000, 4, 21}, "TIRADENTES"},
    {{2000, 5, 1}, "DIA DO TRABALHO"},
    {{2000, 9, 7}, "INDEPENDENCIA DO BRASIL"},
    {{2000, 10, 12}, "NOSSA SENHORA APARECIDA"},
    {{2000, 11, 2}, "FINADOS"},
    {{2000, 11, 15}, "PROCLAMACAO DA REPUBLICA"},
    {{2000, 11, 20}, "DIA DA CONSCIENCIA NEGRA"},
    {{2000, 12, 25}, "NATAL"},
};

double money(double value) { return std::round(value * 100.0) / 100.0; }

QString twoDigits(int code) { return QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0')); }

// An empty text is a column the register left empty.
QVariant text(const char* value) {
  return *value == '\0' ? QVariant() : QVariant(QString::fromLatin1(value));
}
QVariant number(qint64 value) { return value == 0 ? QVariant() : QVariant(value); }
QVariant documentNumber(const char* document) {
  return *document == '\0' ? QVariant() : QVariant(QString::fromLatin1(document).toLongLong());
}

// A 44-digit NFC-e access key of the store: state, year and month, CNPJ, model 65, series,
// note number, emission kind (1 normal, 9 contingency), a code and the check digit.
QString nfceKey(const QDate& day, int note, int emission, int code) {
  const QString digits = QStringLiteral("35") + day.toString(QStringLiteral("yyMM")) + kCnpj +
                         QStringLiteral("65001") + QStringLiteral("%1").arg(note, 9, 10, QLatin1Char('0')) +
                         QString::number(emission) + QStringLiteral("%1").arg(code, 8, 10, QLatin1Char('0'));
  // Check digit: modulo 11 with weights 2 to 9 from the right.
  int sum = 0;
  int weight = 2;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    sum += digits.at(i).digitValue() * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int rest = sum % 11;
  return digits + QString::number(rest < 2 ? 0 : 11 - rest);
}

// One tender line as the register writes it, before it is split into ZAN_M02 and ZAN_M04.
struct Line {
  Payment payment;
  double change = 0.0;
  int sequence = 0;
};

}  // namespace

QList<TableRows> erpTables(const QString& dbVersion) {
  QList<TableRows> tables;

  tables.append(
      {QStringLiteral("TAB_LOJA"),
       {"COD_LOJA", "NUM_CGC", "DES_LOJA", "DES_FANTASIA", "NUM_VER_BD_R", "FLG_DESATIVADA", "TIPO_LOJA",
        "COD_CIDADE", "DES_SIGLA"},
       {{kStore, kCnpj, "LOJA CENTRO", "MERCADO DEMONSTRACAO", dbVersion, "N", 1, kCityCode, "SP"}}});
  tables.append({QStringLiteral("TAB_PARAMETRO_LOJA"),
                 {"COD_LOJA", "FLG_COMISSAO", "TIPO_INTEGRA_FRENTE", "FLG_ONLINE", "QTD_PDV"},
                 {{kStore, "S", 1, "S", 3}}});
  // The seller's percentages: on sales, on credit sales, on offers.
  tables.append({QStringLiteral("TAB_VENDEDOR"),
                 {"COD_LOJA", "COD_VENDEDOR", "DES_VENDEDOR", "PER_COMISSAO", "PER_COMISSAO_PRAZO",
                  "PER_COMISSAO_OFERTA"},
                 {{kStore, kSeller, "ANA VENDEDORA", 2.0, 5.0, 1.0}}});
  tables.append({QStringLiteral("TAB_PEDIDO"),
                 {"NUM_PED_SEQ", "COD_LOJA", "COD_VENDEDOR"},
                 {{kOrder, kStore, kSeller}}});
  tables.append(
      {QStringLiteral("TAB_PARAMETRO_EMPRESA"), {"COD_EMPRESA", "COD_PARCEIRO"}, {{1, kCashCustomer}}});
  tables.append({QStringLiteral("TAB_PDV"),
                 {"COD_LOJA", "COD_PDVINT", "DES_PDV", "FLG_EMUSO", "TIPO_PDV", "TIPO_DECIMAL"},
                 {{kStore, 1, "CAIXA 01", "S", 0, 0},
                  {kStore, 2, "CAIXA 02", "S", 0, 0},
                  {kStore, kNfceRegister, "CAIXA 03 NFC-E", "S", 0, 0}}});
  tables.append({QStringLiteral("TAB_OPERADOR"),
                 {"COD_OPERADOR", "DES_OPERADOR"},
                 {{1, "OPERADOR CAIXA 01"}, {2, "OPERADOR CAIXA 02"}, {3, "OPERADOR CAIXA 03"}}});

  TableRows taxes{QStringLiteral("TAB_TRIBUTACAO"),
                  {"COD_TRIBUTACAO", "DES_TRIBUTACAO", "COD_TRIBUTACAO_PDV", "COD_TRIB_ZANTHUS",
                   "TIPO_TRIBUTACAO", "VAL_ICMS", "COD_BC_MR"},
                  {}};
  for (const Tax& t : kTaxes) {
    const QString posCode = twoDigits(t.posCode);
    taxes.rows.append(
        QVariantList{t.erpCode, t.description, posCode, posCode, t.kind, t.icms, t.summaryColumn});
  }
  tables.append(taxes);

  tables.append({QStringLiteral("TAB_BANCO"),
                 {"COD_BANCO", "DES_BANCO"},
                 {{1, "BANCO DO BRASIL"},
                  {33, "SANTANDER"},
                  {104, "CAIXA ECONOMICA FEDERAL"},
                  {237, "BRADESCO"},
                  {341, "ITAU"},
                  {999, "OUTROS BANCOS"}}});
  TableRows holidays{QStringLiteral("TAB_FERIADO"), {"NUM_DIA", "NUM_MES", "DES_FERIADO"}, {}};
  for (const auto& [date, name] : kHolidays)
    holidays.rows.append(QVariantList{date.day(), date.month(), name});
  tables.append(holidays);
  tables.append({QStringLiteral("TAB_CONDICAO"),
                 {"COD_CONDICAO", "DES_DEFINICAO"},
                 {{1, "A VISTA"}, {2, "DIAS CORRIDOS"}, {8, "DIA FIXO DO MES"}, {12, "DIAS UTEIS"}}});
  tables.append({QStringLiteral("TAB_FORNECEDOR"),
                 {"COD_FORNECEDOR", "DES_FORNECEDOR", "DES_REDE_TEF"},
                 {{1, "REDE DE CARTOES DEMONSTRACAO", kCardNetwork}}});

  TableRows entities{QStringLiteral("TAB_ENTIDADE"),
                     {"COD_ENTIDADE", "DES_ENTIDADE", "NUM_TIPO", "COD_CATEGORIA", "COD_SUBCATEGORIA",
                      "COD_CATEGORIA_RECEB", "COD_SUBCATEGORIA_RECEB"},
                     {}};
  TableRows entityStores{
      QStringLiteral("TAB_ENTIDADE_LOJA"),
      {"COD_ENTIDADE", "COD_LOJA", "DES_TECLA", "DES_TECLA_2", "NUM_CONDICAO", "COD_CONDICAO", "NUM_DIA_BASE",
       "FLG_SINTETICO", "COD_BANCO", "DES_CC", "PER_TAXA", "COD_FORNECEDOR"},
      {}};
  for (const Tender& t : kTenders) {
    entities.rows.append(QVariantList{t.posCode, t.description, t.kind, kSalesCategory, t.posCode,
                                      kReceiptCategory, t.posCode});
    const QString key = twoDigits(t.posCode);
    entityStores.rows.append(QVariantList{t.posCode, kStore, key, key, t.conditionNumber, t.conditionCode, 0,
                                          t.synthetic ? "S" : "N", t.bank, text(t.account), t.feePercent,
                                          t.supplier});
  }
  tables.append(entities);
  tables.append(entityStores);

  TableRows customers{
      QStringLiteral("TAB_CLIENTE"),
      {"COD_CLIENTE", "DES_CLIENTE", "NUM_CGC", "FLG_ENVIA_CODIGO", "FLG_EMPRESA", "VAL_LIMITE_CREDITO",
       "NUM_CONDICAO", "COD_CONDICAO", "COD_CONVENIO", "COD_CIDADE", "DES_SIGLA", "COD_STATUS_PDV"},
      {}};
  TableRows customerStores{QStringLiteral("TAB_LOJA_CLIENTE"), {"COD_CLIENTE", "COD_LOJA"}, {}};
  for (const Customer& c : kCustomers) {
    const bool company = qstrlen(c.document) == 14;
    customers.rows.append(QVariantList{c.code, c.name, c.document, c.reachableByCode ? "S" : "N",
                                       company ? "S" : "N", c.creditLimit, 0, 1, c.agreement, kCityCode, "SP",
                                       1});
    customerStores.rows.append(QVariantList{c.code, kStore});
  }
  tables.append(customers);
  tables.append(customerStores);
  // Maria's agreement is paid on the 10th of the month after the purchase.
  tables.append({QStringLiteral("TAB_CLIENTE_CONDICAO"),
                 {"COD_CLIENTE", "COD_ENTIDADE", "NUM_CONDICAO", "COD_CONDICAO"},
                 {{2, kAgreement, 10, 8}}});
  tables.append({QStringLiteral("TAB_PROXIMO_CODIGO"),
                 {"CAMPO", "COD_LOJA", "PROXIMO_VALOR"},
                 {{"CLI_CPREF_LNEGRA", kStore, 1000}}});

  TableRows barcodes{QStringLiteral("TAB_CODIGO_BARRA"), {"COD_EAN", "COD_PRODUTO"}, {}};
  TableRows storeProducts{
      QStringLiteral("TAB_PRODUTO_LOJA"), {"COD_LOJA", "COD_PRODUTO", "PER_COMISSAO", "VAL_OFERTA"}, {}};
  for (const Product& p : kProducts) {
    barcodes.rows.append(QVariantList{p.ean, p.erpCode});
    storeProducts.rows.append(QVariantList{kStore, p.erpCode, 0.0, 0.0});
  }
  tables.append(barcodes);
  tables.append(storeProducts);
  return tables;
}

QList<TableRows> posTables(const QDate& day) {
  QList<TableRows> tables;
  const QDateTime movement(day, QTime(0, 0));

  tables.append({QStringLiteral("TAB_LOJA"),
                 {"COD_LOJA", "NUM_CGC", "DES_LOJA", "DES_FANTASIA", "FLG_ATIVO"},
                 {{kStore, kCnpjMasked, "LOJA CENTRO", "MERCADO DEMONSTRACAO", "S"}}});
  tables.append({QStringLiteral("TAB_PDV"),
                 {"COD_LOJA", "COD_PDV", "NUMERO_NFCE", "SERIE_NFCE"},
                 {{kStore, 1, 0, 0}, {kStore, 2, 0, 0}, {kStore, kNfceRegister, kNfceNumber, 1}}});
  // Below 111.390: items in ZAN_M03 and fiscal tenders in ZAN_M02 only.
  tables.append({QStringLiteral("TAB_CONTROLE_VERSAO"), {"NUM_VERSAO_ATUAL"}, {{"111.300"}}, true});

  TableRows taxes{QStringLiteral("TAB_TRIBUTACAO_PDV"),
                  {"COD_LOJA", "COD_TRIBUTACAO_PDV", "COD_INTEGRACAO", "ALIQUOTA"},
                  {}};
  for (const Tax& t : kTaxes) taxes.rows.append(QVariantList{kStore, t.posCode, t.integration, t.icms});
  tables.append(taxes);

  TableRows headers{
      QStringLiteral("ZAN_M00"),
      {"M00ZA", "M00AC", "M00AD", "M00AF", "M00AE", "LV", "M00_CRO", "M00_TRN", "DATA_CADASTRO"},
      {}};
  TableRows documents{QStringLiteral("ZAN_M01"), {"M00ZA", "M00AC", "M00AD", "M00AF", "M01BV", "M01AZ"}, {}};
  TableRows items{QStringLiteral("ZAN_M03"),
                  {"M00ZA", "M00AF", "M00AC", "M00AD", "M03CD", "M03AS", "M03AJ", "M03AM", "M03BE", "M03AP",
                   "M03DQ", "M03AO", "M03AH", "M03AY", "M03AQ", "M03DJ"},
                  {}};
  TableRows tenders{
      QStringLiteral("ZAN_M02"),
      {"M00AF", "M00ZA",  "M00AC", "M00AD",  "M02AB", "M02AI",  "M02AK", "M02AL", "M02AM", "M02AW", "M02AE",
       "M02AH", "M02AR",  "M02ZC", "M02BJ",  "M02BK", "M02BZ",  "M02BL", "M02BI", "M02BO", "M02AS", "M02AP",
       "M02AU", "M02BBA", "M02BP", "M02AZB", "M02BA", "M02BBC", "M02BN", "M02BM", "M02BR", "M02BX", "M02CE"},
      {}};
  TableRows nonFiscal{
      QStringLiteral("ZAN_M04"),
      {"M00AF", "M00ZA", "M00AC", "M00AD", "M00_CRO", "M00_TRN", "M04AB", "M04AI",  "M04AK", "M04AW",
       "M04AL", "M04AG", "M04AE", "M04AH", "M04AQ",   "M04ZC",   "M04BJ", "M04BK",  "M04BZ", "M04BL",
       "M04BI", "M04BO", "M04AR", "M04AO", "M04AT",   "M04BBA",  "M04BP", "M04AZB", "M04BA", "M04BBC",
       "M04BN", "M04BM", "M04BR", "M04BX", "M04CE",   "M04CH",   "M04AV"},
      {}};
  // NFC-e documents: the document row of each coupon, its items by POS tax code (the POS keeps
  // them in ZAN_M43 besides ZAN_M03, which this layout's coupons are read from) and the note
  // header of the issued note.
  // A cancelled note (status 9) keeps its amount as cancelled.
  TableRows nfceDocuments{QStringLiteral("ZAN_M45"),
                          {"M00ZA", "M00AC", "M00AD", "M00AF", "M45XB", "M45XD", "M45AK", "M45AM", "M45AP",
                           "M45ZZA03", "M45ZZA08"},
                          {}};
  TableRows nfceItems{QStringLiteral("ZAN_M43"),
                      {"M00ZA", "M00AC", "M00AD", "M00AF", "M43CD", "M43AS", "M43AJ", "M43AP", "M43DQ",
                       "M43AO", "M43AH", "M43AQ", "M43DJ"},
                      {}};
  TableRows noteHeaders{
      QStringLiteral("TAB_NOTA_HEADER"),
      {"CODLOJA", "NUMPDV", "NUMNOTA", "ID_NFE", "DATACUPOM", "DATAEMISSAO", "VAL_PIS", "VAL_COFINS"},
      {}};
  // What register 1's fiscal printer sums for its reduction Z: sales by POS tax code.
  QMap<int, double> printerSales;
  int firstPrinted = 0;
  int lastPrinted = 0;
  int firstNote = 0;
  int lastNote = 0;
  // The seller's orders and the coupon that checked each out.
  TableRows orders{QStringLiteral("ZAN_PEDIDO"),
                   {"COD_PEDIDO", "COD_VENDEDOR", "COD_LOJA", "PDV_VENDA", "DATA_VENDA", "COO_VENDA"},
                   {}};

  int record = 0;
  for (const Sale& sale : kSales) {
    const QTime time = QTime::fromString(QLatin1String(sale.time), QStringLiteral("HH:mm"));
    const QString hhmm = time.toString(QStringLiteral("HHmm"));
    const int operatorCode = sale.pdv;
    const int cro = 1;
    headers.rows.append(QVariantList{kStore, sale.pdv, sale.coupon, movement, sale.function, 0, cro,
                                     sale.coupon, QDateTime(day, time)});
    if (*sale.receiptDocument != '\0') {
      qint64 customerCode = 0;
      for (const Customer& c : kCustomers) {
        if (qstrcmp(c.document, sale.receiptDocument) == 0) customerCode = c.code;
      }
      documents.rows.append(QVariantList{kStore, sale.pdv, sale.coupon, movement,
                                         QString::fromLatin1(sale.receiptDocument), number(customerCode)});
    }

    double total = 0.0;
    int sequence = 0;
    for (const Item& item : sale.items) {
      const Product& p = kProducts[item.product];
      const double value = money(p.price * item.quantity);
      total += value;
      double icms = 0.0;
      for (const Tax& t : kTaxes) {
        if (t.posCode == p.tax) icms = t.icms;
      }
      items.rows.append(QVariantList{kStore, movement, sale.pdv, sale.coupon, ++sequence,
                                     hhmm + QStringLiteral("00"), p.tax, 0, sale.order, value, p.price,
                                     item.quantity, QString::fromLatin1(p.ean).toLongLong(), icms, 0.0, 0.0});
      if (sale.pdv == kNfceRegister) {
        nfceItems.rows.append(QVariantList{kStore, sale.pdv, sale.coupon, movement, sequence,
                                           hhmm + QStringLiteral("00"), p.tax, value, p.price, item.quantity,
                                           QString::fromLatin1(p.ean).toLongLong(), 0.0, 0.0});
      }
      if (sale.pdv == kClosedByReductionZ) printerSales[p.tax] += value;
    }
    total = money(total);
    if (sale.pdv == kClosedByReductionZ) {
      if (firstPrinted == 0) firstPrinted = sale.coupon;
      lastPrinted = sale.coupon;
    }
    if (sale.order != 0)
      orders.rows.append(QVariantList{sale.order, kSeller, kStore, sale.pdv, day, sale.coupon});
    if (sale.pdv == kNfceRegister) {
      if (firstNote == 0) firstNote = sale.coupon;
      lastNote = sale.coupon;
      const int note = sale.coupon - 300 + 280;
      const QString printed =
          nfceKey(day, note, sale.coupon == kReissuedCoupon ? 9 : 1, 10000000 + sale.coupon);
      const QString issued =
          sale.coupon == kReissuedCoupon ? nfceKey(day, note, 1, 20000000 + sale.coupon) : printed;
      nfceDocuments.rows.append(QVariantList{
          kStore, sale.pdv, sale.coupon, movement, printed, note, sale.nfceCancelled ? 0.0 : total, 0.0,
          sale.nfceCancelled ? total : 0.0, sale.nfceCancelled ? QVariant(9) : QVariant(),
          sale.nfceCancelled ? QVariant(1) : QVariant()});
      noteHeaders.rows.append(QVariantList{kStore, sale.pdv, note, issued, movement,
                                           QDateTime(day, time.addSecs(60)), money(total * 0.0065),
                                           money(total * 0.03)});
    }

    // The tender lines in the register's order, the change on the line of the tender it went
    // out in, or on a line of its own (nothing received) when that tender was not used.
    QList<Line> lines;
    double paid = 0.0;
    sequence = 0;
    for (const Payment& pay : sale.payments) {
      paid += pay.received;
      lines.append({pay, 0.0, ++sequence});
    }
    // Coupons without items (account receipts, bill payments, exchanges) give no change; a
    // cancellation coupon has no tender lines at all.
    const bool receipt = sale.items.isEmpty();
    const double change = receipt ? 0.0 : money(paid - total);
    if (change < 0 || (sale.payments.isEmpty() != (sale.function == kCancellation)))
      throw std::logic_error("demo sale payments do not match the items");
    if (change > 0) {
      const int changeTender = sale.changeTender != 0 ? sale.changeTender : sale.payments.last().tender;
      Line* carrier = nullptr;
      for (Line& line : lines) {
        if (line.payment.tender == changeTender && line.payment.function == kSale) carrier = &line;
      }
      if (carrier != nullptr) {
        carrier->change = change;
      } else {
        lines.append({{.tender = changeTender}, change, ++sequence});
      }
    }

    const QString customer = QString::fromLatin1(sale.customer);
    for (const Line& line : lines) {
      const Payment& pay = line.payment;
      const Card& card = pay.card;
      const Cheque& cheque = pay.cheque;
      const QVariant goodFor = cheque.goodForDays > 0
                                   ? QVariant(QDateTime(day.addDays(cheque.goodForDays), QTime(0, 0)))
                                   : QVariant();
      const QVariantList chequeColumns{cheque.bank,
                                       number(cheque.agency),
                                       number(cheque.account),
                                       number(cheque.number),
                                       documentNumber(cheque.holder),
                                       text(cheque.cmc7),
                                       goodFor,
                                       text(cheque.tefBank),
                                       text(cheque.tefNumber)};
      const QVariantList cardColumns{card.instalments,         text(*card.brand ? kCardNetwork : ""),
                                     text(card.brand),         text(card.authorisation),
                                     number(card.bin),         text(card.nsuSitef),
                                     text(card.nsuHost),       text(*card.brand ? kCardEstablishment : ""),
                                     number(card.transaction), number(*card.brand ? kCardAdministrator : 0)};
      if (pay.function == kSale) {
        tenders.rows.append(QVariantList{movement, kStore, sale.pdv, sale.coupon, ++record, pay.tender,
                                         pay.received, line.change, customer, hhmm.toInt(), pay.function,
                                         operatorCode, 0, line.sequence} +
                            chequeColumns + cardColumns);
      } else {
        nonFiscal.rows.append(QVariantList{movement, kStore, sale.pdv, sale.coupon, cro, sale.coupon,
                                           ++record, pay.tender, pay.received, line.change, customer,
                                           hhmm.toInt(), pay.function, operatorCode, 0, line.sequence} +
                              chequeColumns + cardColumns +
                              QVariantList{cardColumns.last(), number(sale.exchanged)});
      }
    }
  }
  // Two customers return goods for exchange vouchers: two bags of rice on voucher 1, which the
  // store later cancels, and a bag of beans on voucher 2, still active.
  const QDateTime returned(day, QTime(11, 20));
  tables.append({QStringLiteral("TAB_TROCA_VALE"),
                 {"COD_LOJA", "COD_TROCA", "DATA_CADASTRO", "FLG_STATUS_VALE"},
                 {{kStore, 1, returned, "C"}, {kStore, 2, returned, "A"}}});
  tables.append(
      {QStringLiteral("TAB_TROCA_ITEM_DEV"),
       {"COD_LOJA", "COD_TROCA", "COD_TROCA_ITEM_DEV", "COD_MERCADORIA", "NUMNOTA", "QUANTIDADE",
        "DATA_CADASTRO", "LV"},
       {{kStore, 1, 1, QStringLiteral("0000") + QLatin1String(kProducts[0].ean), 9001, 2, returned, 0},
        {kStore, 2, 1, QStringLiteral("0000") + QLatin1String(kProducts[1].ean), 9002, 1, returned, 0}}});
  TableRows correspondent{QStringLiteral("ZAN_M42"),
                          {"M00ZA", "M00AC", "M00AD", "M00AF", "M42AE", "M42AK", "M42AN", "M42AJ", "LV"},
                          {}};
  for (const CorrespondentCancellation& c : kCorrespondentCancellations) {
    correspondent.rows.append(
        QVariantList{kStore, c.pdv, c.coupon, movement, c.function, c.operatorCode, c.value, c.time, 0});
  }
  tables.append(headers);
  tables.append(documents);
  tables.append(items);
  tables.append(tenders);
  tables.append(nonFiscal);
  tables.append(nfceDocuments);
  tables.append(nfceItems);
  tables.append(noteHeaders);
  tables.append(orders);
  tables.append(correspondent);

  // The day's closings. Register 1's reduction Z: the coupon range, its grand totals, what it
  // sold exempt and under substitution, and the taxable base of each ICMS rate in its slots.
  double sold = 0.0;
  double exempt = 0.0;
  double substitution = 0.0;
  double notTaxed = 0.0;
  QList<std::pair<double, double>> slots;  // rate, base
  for (const Tax& t : kTaxes) {
    const double value = money(printerSales.value(t.posCode));
    sold += value;
    if (t.kind == 0) slots.append({t.icms, value});
    if (t.kind == 1) exempt += value;
    if (t.kind == 3) substitution += value;
    if (t.kind == 6) notTaxed += value;
  }
  const QStringList closingColumns{"M00ZA", "M00AC", "M00AD", "M00AF", "M05AJ", "M05AK", "M05AM",
                                   "M05AN", "M05AO", "M05AP", "M05AS", "M05AT", "M05AU", "M05BE"};
  tables.append(
      {QStringLiteral("ZAN_M05"),
       closingColumns,
       {{kStore, kClosedByReductionZ, lastPrinted, movement, firstPrinted, kReductionZ, kGrandTotalBefore,
         money(kGrandTotalBefore + sold), 0.0, 0.0, money(substitution), money(exempt), money(notTaxed),
         kRestarts},
        // The NFC-e register's closing carries no totals: its map comes from its notes.
        {kStore, kNfceRegister, lastNote, movement, firstNote, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0}}});
  TableRows rates{
      QStringLiteral("ZAN_M06"), {"M00ZA", "M00AC", "M00AF"}, {{kStore, kClosedByReductionZ, movement}}};
  const char* const slotColumns[] = {"M06AJ", "M06AK", "M06AL", "M06AM", "M06AN", "M06AO"};
  for (qsizetype k = 0; k < slots.size() && 2 * k + 1 < qsizetype(std::size(slotColumns)); ++k) {
    rates.columns << QString::fromLatin1(slotColumns[2 * k]) << QString::fromLatin1(slotColumns[2 * k + 1]);
    rates.rows[0] << slots[k].first << slots[k].second;
  }
  tables.append(rates);
  return tables;
}

}  // namespace pulso::admin::demo
