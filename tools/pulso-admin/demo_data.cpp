// The demo's sample data: one store with two registers, its tax codes, banks, tender entities,
// customers and products on the ERP side, and one day of unread sale coupons on the POS side.
// Everything is kept in the tables below so that a reader sees the whole demo at a glance.
#include "demo_data.h"

#include <QDateTime>
#include <QTime>
#include <cmath>
#include <stdexcept>

namespace pulso::admin::demo {

namespace {

const QString kCnpj = QStringLiteral("11222333000181");
const QString kCnpjMasked = QStringLiteral("11.222.333/0001-81");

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
};

// ------------------------------------------------------------------------ tenders

struct Tender {
  int posCode;  // the register's tender code; the ERP key is it padded to two digits
  int entity;
  const char* description;
  int kind;  // TAB_ENTIDADE.NUM_TIPO: 0 cash, 1 card, 2 cheque, 3 agreement
  int conditionNumber;
  int conditionCode;
  QVariant bank;
  const char* account;
  double feePercent;
  QVariant supplier;
};

const Tender kTenders[] = {
    {1, 1, "DINHEIRO", 0, 0, 1, QVariant(), "", 0.0, QVariant()},
    {2, 2, "CARTAO DE CREDITO", 1, 30, 2, 341, "12345-6", 2.5, 1},
    {3, 3, "CHEQUE", 2, 30, 2, 237, "65432-1", 0.0, QVariant()},
    {4, 4, "CONVENIO", 3, 30, 2, QVariant(), "", 0.0, QVariant()},
};

constexpr int kCashCustomer = 1;
const char* const kAgreementCustomerCpf = "52998224725";

// -------------------------------------------------------------------------- sales

struct Item {
  int product;  // index into kProducts
  double quantity;
};

struct Payment {
  int tender;       // POS tender code
  double received;  // the amount handed over; the last payment may exceed what is due
};

struct Sale {
  int pdv;
  int coupon;
  const char* time;  // HH:mm
  int operatorCode;
  QList<Item> items;
  QList<Payment> payments;
  const char* customer;  // identification typed at the register ("" for none)
};

const QList<Sale> kSales = {
    {1, 101, "08:12", 1, {{0, 1}, {1, 2}}, {{1, 50.00}}, ""},
    {1, 102, "08:47", 1, {{2, 3}, {4, 6}, {5, 1}}, {{2, 64.61}}, ""},
    {1, 103, "09:30", 1, {{3, 2}, {0, 1}}, {{3, 44.88}}, kAgreementCustomerCpf},
    {1, 104, "10:05", 1, {{5, 2}, {1, 1}}, {{1, 20.00}, {2, 24.29}}, ""},
    {2, 201, "08:20", 2, {{4, 12}}, {{1, 70.00}}, ""},
    {2, 202, "09:02", 2, {{0, 2}, {3, 1}, {2, 2}}, {{4, 69.77}}, kAgreementCustomerCpf},
    {2, 203, "11:15", 2, {{1, 4}}, {{2, 33.96}}, ""},
};

double money(double value) { return std::round(value * 100.0) / 100.0; }

QString twoDigits(int code) { return QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0')); }

}  // namespace

QList<TableRows> erpTables(const QString& dbVersion) {
  QList<TableRows> tables;

  tables.append({QStringLiteral("TAB_LOJA"),
                 {"COD_LOJA", "NUM_CGC", "DES_LOJA", "DES_FANTASIA", "NUM_VER_BD_R", "FLG_DESATIVADA",
                  "TIPO_LOJA", "COD_CIDADE", "DES_SIGLA"},
                 {{kStore, kCnpj, "LOJA CENTRO", "MERCADO DEMONSTRACAO", dbVersion, "N", 1, 3550308, "SP"}}});
  tables.append({QStringLiteral("TAB_PARAMETRO_LOJA"),
                 {"COD_LOJA", "FLG_COMISSAO", "TIPO_INTEGRA_FRENTE", "FLG_ONLINE", "QTD_PDV"},
                 {{kStore, "N", 1, "S", 2}}});
  tables.append(
      {QStringLiteral("TAB_PARAMETRO_EMPRESA"), {"COD_EMPRESA", "COD_PARCEIRO"}, {{1, kCashCustomer}}});
  tables.append({QStringLiteral("TAB_PDV"),
                 {"COD_LOJA", "COD_PDVINT", "DES_PDV", "FLG_EMUSO", "TIPO_PDV", "TIPO_DECIMAL"},
                 {{kStore, 1, "CAIXA 01", "S", 0, 0}, {kStore, 2, "CAIXA 02", "S", 0, 0}}});
  tables.append({QStringLiteral("TAB_OPERADOR"),
                 {"COD_OPERADOR", "DES_OPERADOR"},
                 {{1, "OPERADOR CAIXA 01"}, {2, "OPERADOR CAIXA 02"}}});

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
  tables.append(
      {QStringLiteral("TAB_CONDICAO"), {"COD_CONDICAO", "DES_DEFINICAO"}, {{1, "A VISTA"}, {2, "30 DIAS"}}});
  tables.append({QStringLiteral("TAB_FORNECEDOR"),
                 {"COD_FORNECEDOR", "DES_FORNECEDOR", "DES_REDE_TEF"},
                 {{1, "REDE DE CARTOES DEMONSTRACAO", "REDE"}}});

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
    entities.rows.append(QVariantList{t.entity, t.description, t.kind, 1, 1, 2, 1});
    const QString key = twoDigits(t.posCode);
    entityStores.rows.append(QVariantList{t.entity, kStore, key, key, t.conditionNumber, t.conditionCode, 0,
                                          "N", t.bank, t.account, t.feePercent, t.supplier});
  }
  tables.append(entities);
  tables.append(entityStores);

  tables.append(
      {QStringLiteral("TAB_CLIENTE"),
       {"COD_CLIENTE", "DES_CLIENTE", "NUM_CGC", "FLG_ENVIA_CODIGO", "FLG_EMPRESA", "VAL_LIMITE_CREDITO",
        "NUM_CONDICAO", "COD_CONDICAO", "COD_CIDADE", "DES_SIGLA", "COD_STATUS_PDV"},
       {{kCashCustomer, "CLIENTE A VISTA", "00000000000", "N", "N", 0.0, 0, 1, 3550308, "SP", 1},
        {2, "MARIA DA SILVA", kAgreementCustomerCpf, "S", "N", 1500.0, 30, 2, 3550308, "SP", 1}}});
  tables.append({QStringLiteral("TAB_LOJA_CLIENTE"),
                 {"COD_CLIENTE", "COD_LOJA"},
                 {{kCashCustomer, kStore}, {2, kStore}}});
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
                 {{kStore, 1, 0, 0}, {kStore, 2, 0, 0}}});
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
  TableRows items{QStringLiteral("ZAN_M03"),
                  {"M00ZA", "M00AF", "M00AC", "M00AD", "M03CD", "M03AS", "M03AJ", "M03AM", "M03BE", "M03AP",
                   "M03DQ", "M03AO", "M03AH", "M03AY", "M03AQ", "M03DJ"},
                  {}};
  TableRows tenders{QStringLiteral("ZAN_M02"),
                    {"M00AF", "M00ZA", "M00AC", "M00AD", "M02AB", "M02AI", "M02AK", "M02AL", "M02AM", "M02AW",
                     "M02AE", "M02AH", "M02AR", "M02ZC", "M02BJ", "M02BL", "M02BI", "M02BO", "M02AS"},
                    {}};
  int record = 0;
  for (const Sale& sale : kSales) {
    const QTime time = QTime::fromString(QLatin1String(sale.time), QStringLiteral("HH:mm"));
    const QString hhmm = time.toString(QStringLiteral("HHmm"));
    headers.rows.append(
        QVariantList{kStore, sale.pdv, sale.coupon, movement, 1110, 0, 1, sale.coupon, QDateTime(day, time)});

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
                                     hhmm + QStringLiteral("00"), p.tax, 0, 0, value, p.price, item.quantity,
                                     QString::fromLatin1(p.ean).toLongLong(), icms, 0.0, 0.0});
    }
    total = money(total);

    double paid = 0.0;
    for (const Payment& pay : sale.payments) paid += pay.received;
    const double change = money(paid - total);
    if (change < 0 || (change > 0 && sale.payments.last().tender != 1)) {
      throw std::logic_error("demo sale payments do not match the items");
    }
    sequence = 0;
    for (const Payment& pay : sale.payments) {
      const bool last = ++sequence == sale.payments.size();
      const bool cheque = pay.tender == 3;
      tenders.rows.append(QVariantList{
          movement, kStore, sale.pdv, sale.coupon, ++record, pay.tender, pay.received, last ? change : 0.0,
          QString::fromLatin1(sale.customer), hhmm.toInt(), 1110, sale.operatorCode, 0, sequence,
          cheque ? QVariant(237) : QVariant(0), cheque ? QVariant(qint64(123)) : QVariant(),
          cheque ? QVariant(QString::fromLatin1(sale.customer).toLongLong()) : QVariant(), QString(),
          cheque ? QVariant(QDateTime(day.addDays(30), QTime(0, 0))) : QVariant()});
    }
  }
  tables.append(headers);
  tables.append(items);
  tables.append(tenders);
  return tables;
}

}  // namespace pulso::admin::demo
