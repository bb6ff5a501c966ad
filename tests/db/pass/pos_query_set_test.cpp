// The POS statements as the service prepares them for a Firebird POS database, run against
// a real reference POS database: the rows and columns each one gives back, the coupon batch
// limit, the layout chosen by the Zanthus version, and the readers that decide the variants.
#include "pass/pos_query_set.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariant>
#include <algorithm>
#include <tuple>

#include "db/service_fixture.h"
#include "sql/connection.h"

namespace pulso::test {
namespace {

// The key of a coupon header. Ordering and equality go through tie(), whose field order is the
// coupon query's sort order, so a sorted list of expected keys can be compared element by element
// with the rows a query returns.
struct CouponKey {
  int loja = 0;
  int pdv = 0;
  int cupom = 0;
  QDateTime data;
  // std::tie holds references, so comparisons read the live fields without copying the QDateTime.
  auto tie() const { return std::tie(data, cupom, loja, pdv); }  // the coupon query's order
  bool operator<(const CouponKey& o) const { return tie() < o.tie(); }
  bool operator==(const CouponKey& o) const { return tie() == o.tie(); }
};

// A 44-digit access key whose characters from position 23 carry the device serial (SAT) or
// the series (NFC-e).
const QString kChave = QStringLiteral("35240312345678000195599000123450001234567890");

// The fixture opens the ERP and the POS connections; a test stops in SetUp when either connection
// fails or the POS is not Firebird.
class PosQuerySet : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    ASSERT_TRUE(service->erp.ConectaBD(0)) << service->erp.vErro.toStdString();
    // On failure, the message shows the POS module's own error text.
    ASSERT_TRUE(service->pos.ConectaBD()) << service->pos.vErroFrente.toStdString();
    // The statement texts checked below are the Firebird ones.
    ASSERT_EQ(service->pos.posDbKind, pass::kPosFirebird);
    // The statements alone: the cursor's detail reopening is not under test here.
    q().CliCupom().setAfterScroll({});
  }

  pass::PosQuerySet& q() { return service->saleRoad.queries; }

  // The version text is written as given, dots included; RetornaVersaoZanthus reads it back from
  // this table.
  void setVersion(const QString& versao) {
    pos->execute(QStringLiteral("UPDATE TAB_CONTROLE_VERSAO SET NUM_VERSAO_ATUAL = ?"), {versao});
  }

  // The version is written before SetSQL because the layout is chosen while the statements are
  // prepared.
  void prepare(const QString& versao) {
    setVersion(versao);
    q().SetSQL();
  }

  // By default this inserts an unread (LV 0) header with function 1110. Its registration moment,
  // DATA_CADASTRO, defaults to the coupon's own date; the two-minute test overrides it.
  void addCoupon(const CouponKey& k, int funcao = 1110, int lv = 0, const QDateTime& cadastro = {}) {
    pos->execute(QStringLiteral("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV, DATA_CADASTRO) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {k.loja, k.pdv, k.cupom, k.data, funcao, lv, cadastro.isValid() ? cadastro : k.data});
  }

  // The coupon's key under the parameter names the statement uses.
  static void bindKey(sql::Query& qry, const CouponKey& k) {
    // Statements name their key parameters differently between layouts. A name is set only when
    // the statement declares it, so one helper binds the key of any statement, and undeclared
    // names are skipped instead of failing.
    const QStringList names = qry.paramNames();
    const auto set = [&](const char* name, const QVariant& value) {
      if (names.contains(QString::fromLatin1(name))) qry.setParam(QString::fromLatin1(name), value);
    };
    for (const char* n : {"NROCUPOM", "NUM_CUPOM"}) set(n, k.cupom);
    for (const char* n : {"PDV", "NUM_PDV"}) set(n, k.pdv);
    for (const char* n : {"CODLOJA", "COD_LOJA"}) set(n, k.loja);
    for (const char* n : {"DATAPROC", "DATA_MOV"}) set(n, k.data);
  }

  // Column-name case differs between statements, so names are compared upper-cased while their
  // order is kept.
  static QStringList upperColumns(const sql::RecordSet& r) {
    QStringList out;
    for (const QString& c : r.columns()) out << c.toUpper();
    return out;
  }

  // Reads the ERP's online occurrences for a title as text, exception and type; these rows show
  // what a reader recorded on failure.
  QList<QVariantList> occurrences(const QString& titulo) {
    return erpRows(QStringLiteral("SELECT DES_TEXTO, DES_EXCECAO, NUM_TIPO FROM TAB_OCORRENCIA_ONLINE WHERE "
                                  "DES_TITULO = ?"),
                   {titulo});
  }

  const QDateTime dia{QDate(2024, 3, 4), QTime(0, 0)};
};

// ---------------------------------------------------------------------------------------
// Readers

TEST_F(PosQuerySet, ZanthusVersionSelectsTheLayout) {
  struct Case {
    const char* versao;
    int expected;
    bool newLayout;
  };
  const Case cases[] = {
      {"111.390", 111390, true},
      {"111.389", 111389, false},
      {"111390", 111390, true},
      {"2.0.1.5", 2015, false},
      {"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versao);
    prepare(QString::fromLatin1(c.versao));
    EXPECT_EQ(q().RetornaVersaoZanthus(), c.expected);
    EXPECT_EQ(q().variant().newLayout, c.newLayout);
    EXPECT_EQ(q().ZQryItens.text().contains(QStringLiteral("ZAN_M43")), c.newLayout);
    EXPECT_EQ(q().QrySelFinc.text().contains(QStringLiteral("ZAN_M04")), c.newLayout);
    EXPECT_EQ(q().ZQryCupom.text().contains(QStringLiteral("tab_nota_header")), c.newLayout);
  }
  EXPECT_TRUE(occurrences(QStringLiteral("RetornaVersaoZanthus")).isEmpty());
}

// A version that is not a number and a missing row both fall back to the old layout. Only the
// first is recorded, as a tipo 2 error.
TEST_F(PosQuerySet, UnreadableVersionIsRecordedOnceAndGivesTheOldLayout) {
  struct Case {
    const char* label;
    const char* setup;
  };
  const Case cases[] = {
      {"not a number", "UPDATE TAB_CONTROLE_VERSAO SET NUM_VERSAO_ATUAL = '111.39a'"},
      {"no row", "DELETE FROM TAB_CONTROLE_VERSAO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Occurrences are cleared per case, so the count covers only this case's SetSQL.
    erp->execute(QStringLiteral("DELETE FROM TAB_OCORRENCIA_ONLINE"), {});
    pos->execute(QString::fromLatin1(c.setup), {});
    q().SetSQL();
    EXPECT_FALSE(q().variant().newLayout);
    const bool number = QString::fromLatin1(c.label) == QStringLiteral("not a number");
    const auto rows = occurrences(QStringLiteral("RetornaVersaoZanthus"));
    // A single reading serves the whole preparation.
    ASSERT_EQ(rows.size(), number ? 1 : 0);
    if (number) {
      EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Erro na function RetornaVersaoZanthus"));
      // The quoted text has the dot already removed, so the conversion failed on "11139a", not on
      // the stored "111.39a".
      EXPECT_TRUE(rows[0][1].toString().startsWith(QStringLiteral("Erro: '11139a'")))
          << rows[0][1].toString().toStdString();
      EXPECT_EQ(rows[0][2].toInt(), 2);
    }
  }
}

// With the table gone, the reader returns 0 and records one occurrence whose exception names the
// table.
TEST_F(PosQuerySet, MissingVersionTableIsRecorded) {
  pos->execute(QStringLiteral("DROP TABLE TAB_CONTROLE_VERSAO"), {});
  EXPECT_EQ(q().RetornaVersaoZanthus(), 0);
  const auto rows = occurrences(QStringLiteral("RetornaVersaoZanthus"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0][1].toString().startsWith(QStringLiteral("Erro: ")))
      << rows[0][1].toString().toStdString();
  EXPECT_TRUE(rows[0][1].toString().contains(QStringLiteral("TAB_CONTROLE_VERSAO"), Qt::CaseInsensitive));
}

// The ERP version keeps only its digits, in order: "5.8.15" gives 5815 and "v3.1-20" gives 3120;
// an empty or null value gives 0.
TEST_F(PosQuerySet, ErpVersionKeepsItsDigits) {
  struct Case {
    QVariant versao;
    int expected;
  };
  const Case cases[] = {
      {QStringLiteral("5.8.15"), 5815},
      {QStringLiteral("5.8.14"), 5814},
      {QStringLiteral("v3.1-20"), 3120},
      {QStringLiteral(""), 0},
      {QVariant(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versao.toString().toStdString());
    // The record set is filled in memory with one row for kStore, so the reader is tested without
    // an ERP query.
    service->erp.CliVerifCGCNortica().assign({QStringLiteral("COD_LOJA"), QStringLiteral("NUM_VER_BD_R")},
                                             {{kStore, c.versao}});
    EXPECT_EQ(q().RetornaVersaoNortica(), c.expected);
  }
}

// VerificaNFCE returns true when no NFC-e register matches, and a 0 register or store matches any.
// FN_SAT_NFCE_NumSerie reads 9 while only the store 7 rows exist and 3 once the store 8 register
// is added.
TEST_F(PosQuerySet, NfceRegistersDecideTheSerialLength) {
  // Store 7: register 1 issues no NFC-e, register 2 has a number but no series. Store 8:
  // register 3 issues NFC-e.
  pos->execute(
      QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (7, 1, 1, 1)"),
      {});
  pos->execute(QStringLiteral(
                   "INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (7, 2, 5, NULL)"),
               {});
  // Over every store and every register (0, 0), no NFC-e is found yet.
  EXPECT_TRUE(q().VerificaNFCE(0, 0));
  EXPECT_EQ(q().FN_SAT_NFCE_NumSerie(), 9);

  pos->execute(
      QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (8, 3, 5, 1)"),
      {});
  struct Case {
    int pdv;
    int loja;
    bool semNfce;
  };
  // With store 8's register added: that register, and store 8 as a whole, have NFC-e, and register
  // 3 of any store finds it. Register 1 of store 8, store 7 as a whole, and store 7's registers 2
  // and 3 do not.
  const Case cases[] = {{0, 0, false}, {0, 7, true},  {0, 8, false}, {3, 8, false},
                        {1, 8, true},  {3, 0, false}, {2, 7, true},  {3, 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pdv " + std::to_string(c.pdv) + ", store " + std::to_string(c.loja));
    EXPECT_EQ(q().VerificaNFCE(c.pdv, c.loja), c.semNfce);
  }
  // No reader error is recorded in any of the cases.
  EXPECT_EQ(q().FN_SAT_NFCE_NumSerie(), 3);
  EXPECT_TRUE(occurrences(QStringLiteral("VerificaNFCE")).isEmpty());
}

// With TAB_PDV gone, the check falls back to "no NFC-e" and the SAT serial length 9. Two rows are
// recorded under the VerificaNFCE title, the first naming the procedure.
TEST_F(PosQuerySet, NfceCheckFailureIsRecordedAndMeansNoNfce) {
  pos->execute(QStringLiteral("DROP TABLE TAB_PDV"), {});
  EXPECT_TRUE(q().VerificaNFCE(0, 0));
  EXPECT_EQ(q().FN_SAT_NFCE_NumSerie(), 9);
  const auto rows = occurrences(QStringLiteral("VerificaNFCE"));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Erro na procedure VerificaNFCE"));
  EXPECT_TRUE(rows[0][1].toString().startsWith(QStringLiteral("Erro: ")));
}

// ---------------------------------------------------------------------------------------
// Coupon headers

TEST_F(PosQuerySet, CouponBatchIsTheOldestHundredUnreadCoupons) {
  // 105 unread coupons over two days, two stores and three registers, inserted newest first;
  // some read ones and one dated in the future around them.
  QList<CouponKey> unread;
  // The keys mix stores 7 and 8, registers 1 to 3, the dates 4 and 5 March and minutes 0 to 6,
  // with unique coupon numbers counting down from 1000. For example, i = 1 gives store 8, register
  // 2, coupon 999 at 08:01 on 4 March.
  for (int i = 0; i < 105; ++i) {
    const CouponKey k{7 + i % 2, 1 + i % 3, 1000 - i,
                      QDateTime(QDate(2024, 3, 5 - i % 2), QTime(8, 0).addSecs(60 * (i % 7)))};
    unread << k;
  }
  // Inserting in reverse generation order keeps the insertion order from matching the expected
  // one, so only the statement's own ordering can pass the comparison.
  for (auto it = unread.crbegin(); it != unread.crend(); ++it) addCoupon(*it);
  // Two read coupons (LV 1) and one unread coupon dated two days ahead surround the batch.
  addCoupon({7, 1, 1, QDateTime(QDate(2024, 3, 1), QTime(7, 0))}, 1110, 1);
  addCoupon({7, 1, 2, QDateTime(QDate(2024, 3, 1), QTime(7, 1))}, 1110, 1);
  addCoupon({7, 1, 3, QDateTime::currentDateTime().addDays(2)});

  // The default ERP kind, prepared with the old layout.
  prepare(QStringLiteral("111.389"));
  q().ZQryCupom.setParam(QStringLiteral("LV"), 0);
  q().ZQryCupom.open();
  sql::RecordSet& c = q().CliCupom();
  // The header's columns in their order for the old layout.
  EXPECT_EQ(upperColumns(c), (QStringList{"CODIGOCLIENTE", "CODLOJA", "NROCUPOM", "PDV", "LV", "NUM_FUNCAO",
                                          "DATAPROC", "DES_HORA", "COD_CLIENTE_ENV", "VAL_PIS", "VAL_COFINS",
                                          "SERIESAT", "CHAVE_NFE", "NUMNOTA", "COD_CUPOM_CANCELADO_SAT"}));
  QList<CouponKey> got;
  for (c.first(); !c.eof(); c.next()) {
    got << CouponKey{
        c.field(QStringLiteral("CodLoja")).asInteger(), c.field(QStringLiteral("Pdv")).asInteger(),
        c.field(QStringLiteral("NroCupom")).asInteger(), c.field(QStringLiteral("DataProc")).asDateTime()};
    EXPECT_EQ(c.field(QStringLiteral("LV")).asInteger(), 0);
  }
  // Once sorted by tie(), the expected batch is the first 100 unread keys: earliest date first,
  // then coupon, store and register.
  std::sort(unread.begin(), unread.end());
  EXPECT_EQ(got.size(), 100);
  EXPECT_TRUE(got == unread.mid(0, 100));

  // A SQL Server ERP reads every pending coupon (see the two-minute test for the cut-off).
  service->erp.erpDbKind = sql::DbKind::SqlServer;
  // The new ERP kind is applied by preparing the statements again before reopening.
  q().SetSQL();
  q().ZQryCupom.setParam(QStringLiteral("LV"), 0);
  q().ZQryCupom.open();
  // The count is 105, not 108: neither read coupon nor the future-dated one is returned.
  EXPECT_EQ(q().CliCupom().recordCount(), 105);

  // The read flag parameter selects the read ones just as well.
  q().ZQryCupom.setParam(QStringLiteral("LV"), 1);
  // Reopening with LV 1 returns only the two read coupons.
  q().ZQryCupom.open();
  EXPECT_EQ(q().CliCupom().recordCount(), 2);
}

// The coupons were registered 300 s and 10 s ago. ERP code 2, the SQL Server kind, leaves out the
// one registered within the last two minutes; codes 0 and 3 read both, in coupon order.
TEST_F(PosQuerySet, SqlServerErpSkipsCouponsRegisteredWithinTwoMinutes) {
  const QDateTime agora = QDateTime::currentDateTime();
  addCoupon({7, 1, 10, dia}, 1110, 0, agora.addSecs(-300));
  addCoupon({7, 1, 11, dia}, 1110, 0, agora.addSecs(-10));
  struct Case {
    int erpKind;
    QList<int> cupons;
  };
  const Case cases[] = {{2, {10}}, {0, {10, 11}}, {3, {10, 11}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ERP kind " + std::to_string(c.erpKind));
    service->erp.erpDbKind = sql::erpKindFromCode(c.erpKind);
    // The statements are prepared again in each case because the ERP kind changes the coupon
    // statement.
    prepare(QStringLiteral("111.390"));
    q().ZQryCupom.setParam(QStringLiteral("LV"), 0);
    q().ZQryCupom.open();
    QList<int> got;
    for (q().CliCupom().first(); !q().CliCupom().eof(); q().CliCupom().next()) {
      got << q().CliCupom().field(QStringLiteral("NroCupom")).asInteger();
    }
    EXPECT_EQ(got, c.cupons);
  }
}

// The old layout's coupon query reads no document rows: PIS, COFINS, serial and key come back as
// empty strings rather than null, and the note number and cancelled coupon as 0. DES_HORA holds
// the coupon's hours and minutes, so 09:05:33 gives "0905". COD_CLIENTE_ENV comes from ZAN_M01's
// M01AZ.
TEST_F(PosQuerySet, OldLayoutCouponHasEmptyDocumentColumns) {
  const CouponKey k{7, 2, 500, QDateTime(QDate(2024, 3, 4), QTime(9, 5, 33))};
  addCoupon(k, 1110, 0, QDateTime(QDate(2024, 3, 4), QTime(9, 5, 40)));
  pos->execute(
      QStringLiteral("INSERT INTO ZAN_M01 (M00ZA, M00AC, M00AD, M00AF, M01AZ, M01BV) VALUES (?, ?, ?, ?, "
                     "123456, '12345678909')"),
      {k.loja, k.pdv, k.cupom, k.data});
  // Even with document rows present, the old layout does not read them.
  pos->execute(
      QStringLiteral(
          "INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD) VALUES (?, ?, ?, ?, ?, 77)"),
      {k.loja, k.pdv, k.cupom, k.data, kChave});
  prepare(QStringLiteral("111.389"));
  q().ZQryCupom.setParam(QStringLiteral("LV"), 0);
  q().ZQryCupom.open();
  const sql::RecordSet& c = q().CliCupom();
  ASSERT_EQ(c.recordCount(), 1);
  EXPECT_EQ(c.field(QStringLiteral("CodigoCliente")).asInteger(), 0);
  EXPECT_EQ(c.field(QStringLiteral("Num_funcao")).asInteger(), 1110);
  EXPECT_EQ(c.field(QStringLiteral("DataProc")).asDateTime(), k.data);
  EXPECT_EQ(c.field(QStringLiteral("DES_HORA")).asString(), QStringLiteral("0905"));
  EXPECT_EQ(c.field(QStringLiteral("COD_CLIENTE_ENV")).asString(), QStringLiteral("123456"));
  for (const char* texto : {"VAL_PIS", "VAL_COFINS", "seriesat", "CHAVE_NFE"}) {
    EXPECT_FALSE(c.field(QString::fromLatin1(texto)).isNull()) << texto;
    EXPECT_EQ(c.field(QString::fromLatin1(texto)).asString(), QString()) << texto;
  }
  EXPECT_EQ(c.field(QStringLiteral("numnota")).value().toInt(), 0);
  EXPECT_EQ(c.field(QStringLiteral("COD_CUPOM_CANCELADO_SAT")).value().toInt(), 0);

  // The customer document typed at the register, read for the same coupon.
  bindKey(q().QryVerificaNFx, k);
  // A separate statement, bound with the same key, reads the typed customer document from
  // ZAN_M01's M01BV.
  q().QryVerificaNFx.open();
  ASSERT_EQ(q().CliVerificaNFx().recordCount(), 1);
  EXPECT_EQ(q().CliVerificaNFx().field(QStringLiteral("NUM_CPF")).asString(), QStringLiteral("12345678909"));
}

// In the new layout, the sale takes PIS and COFINS from the note header inserted with its note
// number 77 and key, though the header's time differs; its serial is a slice of its key. The
// cancellation (function 147) carries the cancelled document's key, note 75 and coupon 598 from
// ZAN_M45, with the register's SAT serial. A coupon without a ZAN_M45 row gets the SAT serial, a
// null key and note 0.
TEST_F(PosQuerySet, NewLayoutCouponCarriesItsDocument) {
  const CouponKey venda{7, 1, 600, QDateTime(QDate(2024, 3, 4), QTime(10, 0))};
  const CouponKey cancelamento{7, 1, 601, QDateTime(QDate(2024, 3, 4), QTime(10, 5))};
  const CouponKey semDocumento{7, 1, 602, QDateTime(QDate(2024, 3, 4), QTime(10, 7))};
  addCoupon(venda);
  addCoupon(cancelamento, 147);
  addCoupon(semDocumento);
  const QString chaveCancelada = QStringLiteral("35240312345678000195599000123450009999999999");
  pos->execute(
      QStringLiteral(
          "INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD) VALUES (?, ?, ?, ?, ?, 77)"),
      {venda.loja, venda.pdv, venda.cupom, venda.data, kChave});
  pos->execute(
      QStringLiteral("INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD, M45XR, M45XT, M45BO) "
                     "VALUES (?, ?, ?, ?, NULL, NULL, ?, 75, 598)"),
      {cancelamento.loja, cancelamento.pdv, cancelamento.cupom, cancelamento.data, chaveCancelada});
  // The note header is dated by day; its time need not match the coupon's.
  pos->execute(
      QStringLiteral("INSERT INTO TAB_NOTA_HEADER (CODLOJA, NUMPDV, NUMNOTA, ID_NFE, DATACUPOM, VAL_PIS, "
                     "VAL_COFINS) VALUES (7, 1, 77, ?, ?, 1.25, 5.75)"),
      {kChave, QDateTime(QDate(2024, 3, 4), QTime(23, 59))});
  pos->execute(QStringLiteral("INSERT INTO TAB_SAT (COD_LOJA, NUM_PDV, SERIE) VALUES (7, 1, '000111222')"),
               {});

  struct Case {
    const char* label;
    bool nfce;
  };
  // The cases run in order against the same database, so the NFC-e register added by the second
  // case stays.
  for (const Case& c : {Case{"SAT stores", false}, Case{"an NFC-e register", true}}) {
    SCOPED_TRACE(c.label);
    if (c.nfce) {
      pos->execute(
          QStringLiteral(
              "INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (8, 3, 5, 1)"),
          {});
    }
    prepare(QStringLiteral("111.390"));
    // The serial is the slice of the key starting at index 22: 9 characters for SAT and 3 once an
    // NFC-e register exists, as the readers above decided.
    const int serial = c.nfce ? 3 : 9;
    q().ZQryCupom.setParam(QStringLiteral("LV"), 0);
    q().ZQryCupom.open();
    sql::RecordSet& r = q().CliCupom();
    ASSERT_EQ(r.recordCount(), 3);

    // The rows come in coupon-time order: the sale at 10:00, the cancellation at 10:05 and the
    // undocumented coupon at 10:07.
    r.first();  // the sale
    EXPECT_EQ(r.field(QStringLiteral("NroCupom")).asInteger(), venda.cupom);
    EXPECT_EQ(r.field(QStringLiteral("VAL_PIS")).asString(), QStringLiteral("1.25"));
    EXPECT_EQ(r.field(QStringLiteral("VAL_COFINS")).asString(), QStringLiteral("5.75"));
    EXPECT_EQ(r.field(QStringLiteral("seriesat")).asString(), kChave.mid(22, serial));
    EXPECT_EQ(r.field(QStringLiteral("CHAVE_NFE")).asString(), kChave);
    EXPECT_EQ(r.field(QStringLiteral("numnota")).asInteger(), 77);
    EXPECT_EQ(r.field(QStringLiteral("COD_CUPOM_CANCELADO_SAT")).asInteger(), 0);

    r.next();  // the cancellation: the cancelled document's key and number
    EXPECT_EQ(r.field(QStringLiteral("Num_funcao")).asInteger(), 147);
    EXPECT_EQ(r.field(QStringLiteral("CHAVE_NFE")).asString(), chaveCancelada);
    EXPECT_EQ(r.field(QStringLiteral("numnota")).asInteger(), 75);
    EXPECT_EQ(r.field(QStringLiteral("COD_CUPOM_CANCELADO_SAT")).asInteger(), 598);
    EXPECT_EQ(r.field(QStringLiteral("seriesat")).asString(),
              QStringLiteral("000111222"));  // the register's SAT

    r.next();  // no document: the register's SAT serial, no key
    EXPECT_EQ(r.field(QStringLiteral("seriesat")).asString(), QStringLiteral("000111222"));
    EXPECT_TRUE(r.field(QStringLiteral("CHAVE_NFE")).isNull());
    EXPECT_EQ(r.field(QStringLiteral("numnota")).asInteger(), 0);
  }
}

// ---------------------------------------------------------------------------------------
// Items

TEST_F(PosQuerySet, ItemsWithAKnownTaxCodeFromBothItemTables) {
  // The new layout reads items from both ZAN_M43 and ZAN_M03, the old layout only from ZAN_M03. In
  // both, an item whose tax code has no TAB_TRIBUTACAO_PDV row for the store is left out. So is
  // coupon 701's item, which shares store, register and date but not the number.
  const CouponKey k{7, 1, 700, QDateTime(QDate(2024, 3, 4), QTime(11, 0))};
  const CouponKey outro{7, 1, 701, QDateTime(QDate(2024, 3, 4), QTime(11, 0))};
  addCoupon(k);
  pos->execute(QStringLiteral(
                   "INSERT INTO TAB_TRIBUTACAO_PDV (COD_LOJA, COD_TRIBUTACAO_PDV, COD_INTEGRACAO, ALIQUOTA) "
                   "VALUES (7, 1, 'T18', 18)"),
               {});
  // After the key, the parameters are the item number, the tax code and the order code. The fixed
  // values are read back as time 110203, seller 12, sale 19.98, unit 9.99, quantity 2, code
  // 7891234567890, discount 0.5 and increase 0.25.
  const QString m43 = QStringLiteral(
      "INSERT INTO ZAN_M43 (M00ZA, M00AC, M00AD, M00AF, M43CD, M43AS, M43AJ, M43AM, M43BE, M43AP, M43DQ, "
      "M43AO, "
      "M43AH, M43AQ, M43DJ) VALUES (?, ?, ?, ?, ?, '110203', ?, 12, ?, 19.98, 9.99, 2, 7891234567890, 0.5, "
      "0.25)");
  // The ZAN_M03 item has seller 0, a NULL order code, its own rate of 12 in M03AY, and no discount
  // or increase.
  const QString m03 = QStringLiteral(
      "INSERT INTO ZAN_M03 (M00ZA, M00AC, M00AD, M00AF, M03CD, M03AS, M03AJ, M03AM, M03BE, M03AP, M03DQ, "
      "M03AO, "
      "M03AH, M03AY, M03AQ, M03DJ) VALUES (?, ?, ?, ?, ?, '110210', ?, 0, NULL, 5, 2.5, 2, 789000111, 12, 0, "
      "0)");
  pos->execute(m43, {k.loja, k.pdv, k.cupom, k.data, 1, 1, 55});
  pos->execute(m43, {k.loja, k.pdv, k.cupom, k.data, 2, 9, 0});  // tax code 9 is unknown: not read
  pos->execute(m43, {outro.loja, outro.pdv, outro.cupom, outro.data, 1, 1, 0});
  pos->execute(m03, {k.loja, k.pdv, k.cupom, k.data, 3, 1});

  struct Case {
    const char* versao;
    QList<int> itens;
  };
  const Case cases[] = {{"111.390", {1, 3}}, {"111.389", {3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versao);
    prepare(QString::fromLatin1(c.versao));
    bindKey(q().ZQryItens, k);
    q().ZQryItens.open();
    sql::RecordSet& r = q().CliItens();
    EXPECT_EQ(upperColumns(r), (QStringList{"CODLOJA", "DATAPROC", "PDV", "NROCUPOM", "ITEM", "VALORVENDA",
                                            "VALORUNITARIO", "QUANTIDADE", "CODIGO", "CODEANRETAG",
                                            "HORAMINSEG", "TRIBUTACA", "DESSITUACAOTRIB", "ICMS",
                                            "CODVENDEDOR", "VALDESCONTO", "VALACRESCIMO", "CODPEDIDO"}));
    QList<int> itens;
    for (r.first(); !r.eof(); r.next()) {
      itens << r.field(QStringLiteral("Item")).asInteger();
      EXPECT_EQ(r.field(QStringLiteral("NroCupom")).asInteger(), k.cupom);
      // Items from both tables with tax code 1 show that code's integration text, T18.
      EXPECT_EQ(r.field(QStringLiteral("DesSituacaoTrib")).asString(), QStringLiteral("T18"));
      if (r.field(QStringLiteral("Item")).asInteger() == 1) {
        EXPECT_DOUBLE_EQ(r.field(QStringLiteral("ValorVenda")).asFloat(), 19.98);
        EXPECT_DOUBLE_EQ(r.field(QStringLiteral("ValorUnitario")).asFloat(), 9.99);
        EXPECT_DOUBLE_EQ(r.field(QStringLiteral("Quantidade")).asFloat(), 2.0);
        EXPECT_EQ(r.field(QStringLiteral("Codigo")).asString(), QStringLiteral("7891234567890"));
        EXPECT_EQ(r.field(QStringLiteral("codEanRetag")).asString(), QStringLiteral("7891234567890"));
        // A ZAN_M43 item takes the rate of its tax-code row, 18 here, while a ZAN_M03 item keeps
        // its own rate.
        EXPECT_DOUBLE_EQ(r.field(QStringLiteral("ICMS")).asFloat(), 18.0);  // the tax code's rate
        EXPECT_DOUBLE_EQ(r.field(QStringLiteral("ValDesconto")).asFloat(), 0.5);
        EXPECT_DOUBLE_EQ(r.field(QStringLiteral("ValAcrescimo")).asFloat(), 0.25);
        EXPECT_EQ(r.field(QStringLiteral("CodPedido")).asInteger(), 55);
        EXPECT_EQ(r.field(QStringLiteral("CodVendedor")).asInteger(), 12);
        EXPECT_EQ(r.field(QStringLiteral("HoraMinSeg")).asString(), QStringLiteral("110203"));
        EXPECT_EQ(r.field(QStringLiteral("Tributaca")).asInteger(), 1);
      } else {
        EXPECT_DOUBLE_EQ(r.field(QStringLiteral("ICMS")).asFloat(), 12.0);  // the item's own rate
        EXPECT_EQ(r.field(QStringLiteral("Codigo")).asString(), QStringLiteral("789000111"));
        // The NULL order code comes back as 0, not null.
        EXPECT_FALSE(r.field(QStringLiteral("CodPedido")).isNull());
        EXPECT_EQ(r.field(QStringLiteral("CodPedido")).asInteger(), 0);
      }
    }
    // Item order is not asserted, so the numbers are sorted before comparing.
    std::sort(itens.begin(), itens.end());
    EXPECT_EQ(itens, c.itens);
  }
}

// ---------------------------------------------------------------------------------------
// Tenders

class PosQuerySetTenders : public PosQuerySet {
 protected:
  // k and outro share store, coupon number and date and differ only in register, so a statement
  // that ignored the register would mix their lines.
  void SetUp() override {
    PosQuerySet::SetUp();
    addCoupon(k);
    addCoupon(outro);
  }
  // Inserts a fiscal tender line in ZAN_M02: seq fills both sequence columns, and operator 31,
  // time 1402, the CPF and customer '900' are fixed.
  void addM02(const CouponKey& c, int seq, int fin, double recebido, double troco, int funcao = 1110) {
    pos->execute(
        QStringLiteral("INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02AB, M02ZC, M02AI, M02AK, M02AL, "
                       "M02AE, M02AH, M02AW, M02BI, M02AM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 31, 1402, "
                       "12345678909, '900')"),
        {c.loja, c.pdv, c.cupom, c.data, seq, seq, fin, recebido, troco, funcao});
  }
  // Inserts a non-fiscal line in ZAN_M04 with its function and, through estorno, a reversed coupon
  // number; operator 31, time 1403 and cheque 555 are fixed.
  void addM04(const CouponKey& c, int seq, int fin, double valor, double troco, int funcao, int estorno = 0) {
    pos->execute(QStringLiteral(
                     "INSERT INTO ZAN_M04 (M00ZA, M00AC, M00AD, M00AF, M04AB, M04ZC, M04AI, M04AK, M04AW, "
                     "M04AE, M04AV, M04AH, M04AG, M04BL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 31, 1403, "
                     "555)"),
                 {c.loja, c.pdv, c.cupom, c.data, seq, seq, fin, valor, troco, funcao, estorno});
  }
  // The rows of a record set by tender code.
  static QMap<int, QVariantMap> byTender(sql::RecordSet& r,
                                         const QString& column = QStringLiteral("COD_FINALIZADORA")) {
    // Rows are keyed by tender code, and a later row with the same code replaces the earlier one
    // in the map.
    QMap<int, QVariantMap> out;
    for (r.first(); !r.eof(); r.next()) {
      QVariantMap row;
      for (const QString& c : r.columns()) row.insert(c.toUpper(), r.field(c).value());
      out.insert(r.field(column).asInteger(), row);
    }
    return out;
  }

  // Both keys are used by every tender test through SetUp.
  const CouponKey k{7, 1, 800, QDateTime(QDate(2024, 3, 4), QTime(12, 0))};
  const CouponKey outro{7, 2, 800, QDateTime(QDate(2024, 3, 4), QTime(12, 0))};
};

// QrySelFinc returns the coupon's fiscal tender lines. The new layout adds the coupon's non-fiscal
// line of function 1506 but not the one of function 90, and nothing from outro. VAL_RECEB_FIN is
// the amount received less change: 50 − 5.50 = 44.50 for tender 1.
TEST_F(PosQuerySetTenders, FiscalTendersAndInTheNewLayoutTheSaleNonFiscalLines) {
  addM02(k, 1, 1, 50, 5.5);  // cash, 5.50 change
  addM02(k, 2, 4, 30, 0);    // card
  addM02(outro, 1, 1, 99, 0);
  addM04(k, 3, 6, 20, 0, 1506);
  addM04(k, 4, 6, 7, 0, 90);  // not a sale's non-fiscal line
  addM04(outro, 1, 6, 20, 0, 1509);

  struct Case {
    const char* versao;
    QList<int> tenders;
  };
  const Case cases[] = {{"111.390", {1, 4, 6}}, {"111.389", {1, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versao);
    prepare(QString::fromLatin1(c.versao));
    bindKey(q().QrySelFinc, k);
    q().QrySelFinc.open();
    sql::RecordSet& r = q().CliSelFinc();
    EXPECT_EQ(upperColumns(r), (QStringList{"DATAPROC",
                                            "COD_LOJA",
                                            "NUM_PDV",
                                            "NUM_CUPOM",
                                            "NUM_REGISTRO",
                                            "COD_FINALIZADORA",
                                            "VAL_RECEB_FIN",
                                            "COD_CLIENTE",
                                            "NUM_DOC",
                                            "HORA_MOV",
                                            "REDE_SITEF",
                                            "BAND_SITEF",
                                            "AUTOR_SITEF",
                                            "NUM_PARC_SITEF",
                                            "NUM_BIM_SITEF",
                                            "NUM_AUT_SITEF",
                                            "COD_ESTAB_SITEF",
                                            "COD_TRANS_SITEF",
                                            "NUM_CPFCGC_CHEQ",
                                            "NUM_BANCO",
                                            "NUM_AGENCIA",
                                            "NUM_CONTA",
                                            "NUM_CHEQUE",
                                            "NUM_CMC7",
                                            "DATADEP",
                                            "NUM_FUNCAO",
                                            "VAL_TROCO",
                                            "VAL_RECEBIDO",
                                            "NUM_DOC_2",
                                            "COD_OPERADOR",
                                            "COD_SUPERVISOR",
                                            "SEQUENCIAL",
                                            "COD_PLANO",
                                            "NUM_NSU_HOST",
                                            "COD_ADMINISTRADORA_TEF",
                                            "NUM_BANCO_TEF",
                                            "NUM_CHEQUE_TEF"}));
    const auto rows = byTender(r);
    EXPECT_EQ(rows.keys(), c.tenders);
    EXPECT_DOUBLE_EQ(rows[1]["VAL_RECEB_FIN"].toDouble(), 44.5);
    EXPECT_DOUBLE_EQ(rows[1]["VAL_RECEBIDO"].toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(rows[1]["VAL_TROCO"].toDouble(), 5.5);
    EXPECT_EQ(rows[1]["NUM_CPFCGC_CHEQ"].toString(), QStringLiteral("12345678909"));
    EXPECT_EQ(rows[1]["COD_CLIENTE"].toString(), QStringLiteral("900"));
    EXPECT_EQ(rows[1]["HORA_MOV"].toInt(), 1402);
    EXPECT_DOUBLE_EQ(rows[4]["VAL_RECEB_FIN"].toDouble(), 30.0);
    // Tender 6 appears only in the new layout.
    if (rows.contains(6)) {
      EXPECT_DOUBLE_EQ(rows[6]["VAL_RECEB_FIN"].toDouble(), 20.0);
      EXPECT_EQ(rows[6]["NUM_FUNCAO"].toInt(), 1506);
      EXPECT_EQ(rows[6]["NUM_CHEQUE"].toString(), QStringLiteral("555"));
      EXPECT_EQ(rows[6]["HORA_MOV"].toInt(), 1403);
    }
  }
}

// The change-only line of tender 5 and the cancellation line (function 147) yield no rows. The
// coupon's change, 5.50 of its own plus 2.00 from tender 5, goes on the largest line, tender 1:
// 7.50 change and 50 − 7.50 = 42.50 net. Every row names tender 5 as the change tender.
TEST_F(PosQuerySetTenders, CouponTendersCarryTheChangeOnTheLargestLine) {
  addM02(k, 1, 1, 50, 5.5);     // cash: 5.50 of its own change
  addM02(k, 2, 4, 30, 0);       // card
  addM02(k, 3, 5, 0, 2);        // change-only line: 2.00 paid in tender 5
  addM02(k, 4, 1, 10, 0, 147);  // cancellation line: left out
  addM02(outro, 1, 1, 99, 1);
  prepare(QStringLiteral("111.390"));
  bindKey(q().QryCupomFinalizadoras, k);
  q().QryCupomFinalizadoras.open();
  sql::RecordSet& r = q().CliCupomFinalizadoras();
  EXPECT_EQ(upperColumns(r), (QStringList{"DATAPROC",
                                          "COD_LOJA",
                                          "NUM_PDV",
                                          "NUM_CUPOM",
                                          "COD_FINALIZADORA",
                                          "COD_CLIENTE",
                                          "HORA_MOV",
                                          "NUM_CPFCGC_CHEQ",
                                          "NUM_FUNCAO",
                                          "VAL_RECEBIDO",
                                          "COD_OPERADOR",
                                          "SEQUENCIAL",
                                          "NUM_CHEQUE",
                                          "NUM_BANCO",
                                          "NUM_CMC7",
                                          "COD_SUPERVISOR",
                                          "NUM_NSU_SITEF",
                                          "NUM_BIN_SITEF",
                                          "DTA_VENCIMENTO_CHEQUE",
                                          "NUM_BANCO_TEF",
                                          "NUM_CHEQUE_TEF",
                                          "COD_FINALIZADORA_TROCO",
                                          "VAL_TROCO",
                                          "VAL_RECEB_FIN"}));
  const auto rows = byTender(r);
  ASSERT_EQ(rows.keys(), (QList<int>{1, 4}));
  // The largest line carries its own change and the change paid in other tenders.
  EXPECT_DOUBLE_EQ(rows[1]["VAL_TROCO"].toDouble(), 7.5);
  EXPECT_DOUBLE_EQ(rows[1]["VAL_RECEB_FIN"].toDouble(), 42.5);
  EXPECT_DOUBLE_EQ(rows[1]["VAL_RECEBIDO"].toDouble(), 50.0);
  EXPECT_DOUBLE_EQ(rows[4]["VAL_TROCO"].toDouble(), 0.0);
  EXPECT_DOUBLE_EQ(rows[4]["VAL_RECEB_FIN"].toDouble(), 30.0);
  for (int fin : {1, 4}) EXPECT_EQ(rows[fin]["COD_FINALIZADORA_TROCO"].toInt(), 5);
  EXPECT_EQ(rows[1]["SEQUENCIAL"].toInt(), 1);
  EXPECT_EQ(rows[1]["COD_OPERADOR"].toInt(), 31);

  // Without a change-only line the change tender is the line's own.
  bindKey(q().QryCupomFinalizadoras, outro);
  // For outro, the change tender is 1, the line's own, and the net is 99 − 1 = 98.
  q().QryCupomFinalizadoras.open();
  const auto other = byTender(q().CliCupomFinalizadoras());
  ASSERT_EQ(other.keys(), (QList<int>{1}));
  EXPECT_EQ(other[1]["COD_FINALIZADORA_TROCO"].toInt(), 1);
  EXPECT_DOUBLE_EQ(other[1]["VAL_TROCO"].toDouble(), 1.0);
  EXPECT_DOUBLE_EQ(other[1]["VAL_RECEB_FIN"].toDouble(), 98.0);
}

// For non-fiscal tenders, tender 1's two lines become one row whose −15 counts as change, so the
// net is 100 − 15 = 85. The −3 line of function 148 yields no row. Tender 3 keeps its 40, with
// tender 1 as its change tender.
TEST_F(PosQuerySetTenders, NonFiscalCouponTendersAndLines) {
  addM04(k, 1, 1, 100, 0, 1506, 0);
  addM04(k, 2, 3, 40, 0, 1509, 0);
  addM04(k, 3, 1, -15, 0, 1506, 0);  // change paid out in cash
  addM04(k, 4, 7, -3, 0, 148, 0);    // a tender exchange is not change
  addM04(outro, 1, 1, 60, 0, 1506, 42);
  prepare(QStringLiteral("111.390"));

  bindKey(q().QryCupomFinalizadorasNF, k);
  q().QryCupomFinalizadorasNF.open();
  sql::RecordSet& nf = q().CliCupomFinalizadorasNF();
  EXPECT_EQ(upperColumns(nf).last(), QStringLiteral("NUM_CUPOM_ESTORNO"));
  EXPECT_TRUE(upperColumns(nf).contains(QStringLiteral("COD_FINALIZADORA_TROCO")));
  const auto rows = byTender(nf);
  ASSERT_EQ(rows.keys(), (QList<int>{1, 3}));
  EXPECT_DOUBLE_EQ(rows[1]["VAL_TROCO"].toDouble(), 15.0);
  EXPECT_DOUBLE_EQ(rows[1]["VAL_RECEB_FIN"].toDouble(), 85.0);
  EXPECT_DOUBLE_EQ(rows[3]["VAL_TROCO"].toDouble(), 0.0);
  EXPECT_DOUBLE_EQ(rows[3]["VAL_RECEB_FIN"].toDouble(), 40.0);
  EXPECT_EQ(rows[3]["COD_FINALIZADORA_TROCO"].toInt(), 1);

  // The reversed coupon number comes through NUM_CUPOM_ESTORNO. Without a negative line, the
  // change tender is still 1, the line's own.
  bindKey(q().QryCupomFinalizadorasNF, outro);
  q().QryCupomFinalizadorasNF.open();
  ASSERT_EQ(q().CliCupomFinalizadorasNF().recordCount(), 1);
  EXPECT_EQ(q().CliCupomFinalizadorasNF().field(QStringLiteral("NUM_CUPOM_ESTORNO")).asInteger(), 42);
  EXPECT_EQ(q().CliCupomFinalizadorasNF().field(QStringLiteral("COD_FINALIZADORA_TROCO")).asInteger(), 1);

  // Every non-fiscal line of the coupon, whatever its function or sign.
  for (const char* versao : {"111.390", "111.389"}) {
    SCOPED_TRACE(versao);
    prepare(QString::fromLatin1(versao));
    bindKey(q().QrySelFinc2, k);
    q().QrySelFinc2.open();
    sql::RecordSet& linhas = q().CliSelFinc2();
    // QrySelFinc2 returns each of the four lines with its sign, in both layouts: 100 + 40 − 15 − 3
    // = 122.
    ASSERT_EQ(linhas.recordCount(), 4);
    double total = 0;
    for (linhas.first(); !linhas.eof(); linhas.next())
      total += linhas.field(QStringLiteral("VAL_RECEB_FIN")).asFloat();
    EXPECT_DOUBLE_EQ(total, 122.0);
    EXPECT_TRUE(linhas.hasColumn(QStringLiteral("SIT_RETORN")));
    EXPECT_TRUE(linhas.hasColumn(QStringLiteral("NUM_CUPOM_ESTORNO")));
  }
}

// ---------------------------------------------------------------------------------------
// SAT / NFC-e days, exchanges, banking correspondent

TEST_F(PosQuerySet, SatDayTotalsAndDocuments) {
  // Three coupons of register 4 on dia. Each has a ZAN_M45 row keyed by kChave's first 40
  // characters plus the coupon number, a note number of coupon − 800, and one item of value 10
  // with discount 1; coupon 905's item has tax code 2, the others tax code 1.
  for (int cupom : {900, 901, 905}) {
    const CouponKey c{7, 4, cupom, dia};
    addCoupon(c);
    pos->execute(
        QStringLiteral("INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD, M45AK, M45AM, M45AP) "
                       "VALUES (?, ?, ?, ?, ?, ?, 10, 1, 0.5)"),
        {c.loja, c.pdv, c.cupom, c.data, kChave.left(40) + QString::number(cupom), cupom - 800});
    pos->execute(
        QStringLiteral("INSERT INTO TAB_NOTA_HEADER (CODLOJA, NUMPDV, NUMNOTA, ID_NFE, DATACUPOM, VAL_PIS, "
                       "VAL_COFINS) VALUES (7, 4, ?, ?, ?, 0.1, 0.2)"),
        {cupom - 800, kChave.left(40) + QString::number(cupom), dia});
    pos->execute(
        QStringLiteral("INSERT INTO ZAN_M43 (M00ZA, M00AC, M00AD, M00AF, M43CD, M43AJ, M43AP, M43AQ, M43DJ) "
                       "VALUES (?, ?, ?, ?, 1, ?, 10, 1, NULL)"),
        {c.loja, c.pdv, c.cupom, c.data, cupom == 905 ? 2 : 1});
  }
  // Dated the day before, so it falls outside the day read below.
  addCoupon({7, 4, 950, dia.addDays(-1)});  // before the period
  prepare(QStringLiteral("111.390"));

  q().ZQryMRSat.setParam(QStringLiteral("pData"), dia);
  q().ZQryMRSat.setParam(QStringLiteral("pLoja"), 7);
  q().ZQryMRSat.setParam(QStringLiteral("pPDV"), 4);
  q().ZQryMRSat.open();
  const sql::Query& mr = q().ZQryMRSat;
  // One summary row for the day: the coupon range 900 to 905, and totals of three times each
  // coupon's share, that is 11.5 gross, 0.5 cancelled and 1.0 discount.
  ASSERT_EQ(mr.records().recordCount(), 1);
  EXPECT_EQ(mr.field(QStringLiteral("NUM_CUP_INICIAL")).asInteger(), 900);
  EXPECT_EQ(mr.field(QStringLiteral("NUM_CUP_FINAL")).asInteger(), 905);
  EXPECT_DOUBLE_EQ(mr.field(QStringLiteral("VAL_VENDA_BRUTA")).asFloat(), 34.5);
  EXPECT_DOUBLE_EQ(mr.field(QStringLiteral("VAL_CANCELAMENTO")).asFloat(), 1.5);
  EXPECT_DOUBLE_EQ(mr.field(QStringLiteral("VAL_DESCONTOS")).asFloat(), 3.0);
  EXPECT_TRUE(mr.records().hasColumn(QStringLiteral("VAL_SUBISTITUICAO")));

  q().ZQryItensSAT.setParam(QStringLiteral("DTA_LANCAMENTO"), dia);
  q().ZQryItensSAT.setParam(QStringLiteral("COD_LOJA"), 7);
  q().ZQryItensSAT.setParam(QStringLiteral("NUM_PDV"), 4);
  q().ZQryItensSAT.open();
  // Items are summed by tax code as value less discount: 10 − 1 = 9 each, so code 1 with two
  // coupons gives 18 and code 2 gives 9.
  QMap<int, double> porTributacao;
  for (sql::RecordSet& r = q().ZQryItensSAT.records(); !r.eof(); r.next()) {
    porTributacao.insert(r.field(QStringLiteral("COD_TRIBUTACAO")).asInteger(),
                         r.field(QStringLiteral("TOTAL_VENDIDO")).asFloat());
  }
  EXPECT_EQ(porTributacao, (QMap<int, double>{{1, 18.0}, {2, 9.0}}));

  q().ZqrySAT.setParam(QStringLiteral("pData"), dia);
  q().ZqrySAT.open();
  // Every coupon of the day comes with its key's 9-character serial, PIS with two decimals, and
  // its note number.
  QList<int> cupons;
  for (sql::RecordSet& r = q().ZqrySAT.records(); !r.eof(); r.next()) {
    cupons << r.field(QStringLiteral("NroCupom")).asInteger();
    EXPECT_EQ(r.field(QStringLiteral("SERIESAT")).asString(), kChave.mid(22, 9));
    EXPECT_EQ(r.field(QStringLiteral("VAL_PIS")).asString(), QStringLiteral("0.10"));
    EXPECT_EQ(r.field(QStringLiteral("numnota")).asInteger(),
              r.field(QStringLiteral("NroCupom")).asInteger() - 800);
  }
  EXPECT_EQ(cupons, (QList<int>{900, 901, 905}));
}

// SQLTrocaCliente marks an unread exchange item as read, and SQLTrocaClienteCanc cancels only a
// read one; each returns the number of rows it changed. Item 1 ends with LV 2 after both
// statements, while item 2 stays at 0.
TEST_F(PosQuerySet, ExchangeVoucherItemsAreMarkedReadAndCancelled) {
  pos->execute(
      QStringLiteral("INSERT INTO TAB_TROCA_ITEM_DEV (COD_LOJA, COD_TROCA, COD_TROCA_ITEM_DEV, LV) VALUES "
                     "(7, 20, 1, 0)"),
      {});
  pos->execute(
      QStringLiteral("INSERT INTO TAB_TROCA_ITEM_DEV (COD_LOJA, COD_TROCA, COD_TROCA_ITEM_DEV, LV) VALUES "
                     "(7, 20, 2, 0)"),
      {});
  prepare(QStringLiteral("111.390"));
  auto run = [&](sql::Query& qry, int item) {
    qry.setParam(QStringLiteral("COD_LOJA"), 7);
    qry.setParam(QStringLiteral("COD_TROCA"), 20);
    qry.setParam(QStringLiteral("COD_TROCA_ITEM_DEV"), item);
    return qry.execSql();
  };
  // The item is not read yet, so there is nothing to cancel.
  EXPECT_EQ(run(q().SQLTrocaClienteCanc, 1), 0);  // not read yet: nothing to cancel
  EXPECT_EQ(run(q().SQLTrocaCliente, 1), 1);
  // The item is already read, so a second marking changes nothing.
  EXPECT_EQ(run(q().SQLTrocaCliente, 1), 0);
  EXPECT_EQ(run(q().SQLTrocaClienteCanc, 1), 1);
  const auto rows = pos->execute(
      QStringLiteral("SELECT COD_TROCA_ITEM_DEV, LV FROM TAB_TROCA_ITEM_DEV ORDER BY COD_TROCA_ITEM_DEV"),
      {});
  ASSERT_EQ(rows.rows.size(), 2);
  EXPECT_EQ(rows.rows[0][1].toInt(), 2);
  EXPECT_EQ(rows.rows[1][1].toInt(), 0);
}

// Only the unread (LV 0) movement is returned, with function, time and value taken from ZAN_M42's
// M42AE, M42AJ and M42AN.
TEST_F(PosQuerySet, UnreadBankingCorrespondentMovements) {
  const QString m42 = QStringLiteral(
      "INSERT INTO ZAN_M42 (M00ZA, M00AC, M00AD, M00AF, M42AE, M42AJ, M42AK, M42AN, LV) VALUES (7, 1, ?, ?, "
      "501, 1530, "
      "31, 45.9, ?)");
  pos->execute(m42, {1000, dia, 0});
  pos->execute(m42, {1001, dia, 1});
  q().QryBuscaCorresBancario.open();
  const sql::RecordSet& r = q().CliBuscaCorresBancario();
  ASSERT_EQ(r.recordCount(), 1);
  EXPECT_EQ(r.field(QStringLiteral("NUM_CUPOM_FISCAL")).asInteger(), 1000);
  EXPECT_EQ(r.field(QStringLiteral("NUM_FUNCAO")).asInteger(), 501);
  EXPECT_DOUBLE_EQ(r.field(QStringLiteral("VALOR_PARCELA")).asFloat(), 45.9);
  EXPECT_EQ(r.field(QStringLiteral("HORA")).asInteger(), 1530);
}

// ---------------------------------------------------------------------------------------
// ERP statements prepared with the POS ones

TEST_F(PosQuerySet, ErpStatementsWriteAndReadTheirTables) {
  prepare(QStringLiteral("111.390"));
  db::ErpDataModule& gst = service->erp;
  {
    // The three inserts share this scope, which is committed at the end of the block before the
    // reads below.
    sql::WriteScope escrita = gst.writeScope();
    sql::Query& log = q().SQLIBInsLogVda;
    log.setParam(QStringLiteral("COD_LOJA"), kStore);
    log.setParam(QStringLiteral("DTA_VENDA"), dia.date());
    log.setParam(QStringLiteral("DES_OBSERVACAO"), QStringLiteral("PROCESSADO ON-LINE"));
    EXPECT_EQ(log.execSql(), 1);

    sql::Query& fin = q().QryInsereCupomFin;
    // Every parameter is first set to null, so columns the test doesn't name go in as NULL and
    // nothing is left over from an earlier binding.
    for (const QString& p : fin.paramNames()) fin.setParam(p, QVariant());
    fin.setParam(QStringLiteral("COD_LOJA"), kStore);
    fin.setParam(QStringLiteral("DTA_VENDA"), dia.date());
    fin.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), 800);
    fin.setParam(QStringLiteral("NUM_PDV"), 1);
    fin.setParam(QStringLiteral("NUM_SEQ_FIN"), 1);
    fin.setParam(QStringLiteral("COD_FINALIZADORA"), 1);
    fin.setParam(QStringLiteral("VAL_RECEBIDO"), 50.0);
    fin.setParam(QStringLiteral("VAL_TROCO"), 5.5);
    // Texts from the register are values, never part of the statement.
    fin.setParam(QStringLiteral("NUM_CPF_NFX"), QStringLiteral("1' OR '1'='1"));
    // The tender insert declares 25 parameters.
    EXPECT_EQ(fin.paramNames().size(), 25);
    // The quoted text in NUM_CPF_NFX travels as a bound value and is stored verbatim, as the
    // read-back below shows.
    EXPECT_EQ(fin.execSql(), 1);

    sql::Query& ajuste = q().SQLInsTrocaCliente;
    for (const QString& p : ajuste.paramNames()) ajuste.setParam(p, QVariant());
    ajuste.setParam(QStringLiteral("COD_LOJA"), kStore);
    ajuste.setParam(QStringLiteral("QTD_AJUSTE"), 1.0);
    ajuste.setParam(QStringLiteral("DTA_AJUSTE"), dia.date());
    EXPECT_EQ(ajuste.execSql(), 1);
    escrita.commit();
  }
  EXPECT_EQ(erpRows(QStringLiteral("SELECT NUM_CPF_NFX FROM TAB_CUPOM_FINALIZADORA"))[0][0].toString(),
            QStringLiteral("1' OR '1'='1"));
  EXPECT_EQ(erpRows(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_VENDA"))[0][0].toInt(), 1);

  // A Firebird POS keeps its tender keys in DES_TECLA, as a SQL Server one does.
  erp->execute(QStringLiteral(
                   "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (3, 'CARTAO', 1)"),
               {});
  erp->execute(
      QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, DES_TECLA_2) VALUES "
                     "(3, ?, '4', '40')"),
      {kStore});
  // QryEntidade finds the entity by the store's DES_TECLA value, '4' here.
  sql::Query& entidade = q().QryEntidade;
  entidade.setParam(QStringLiteral("DES_TECLA"), QStringLiteral("4"));
  entidade.setParam(QStringLiteral("COD_LOJA"), kStore);
  entidade.open();
  ASSERT_EQ(entidade.records().recordCount(), 1);
  EXPECT_EQ(entidade.field(QStringLiteral("DES_ENTIDADE")).asString(), QStringLiteral("CARTAO"));
  EXPECT_EQ(entidade.field(QStringLiteral("NUM_TIPO")).asInteger(), 1);
}

// Preparing again while the coupon record set is open leaves it active with its row. The statement
// text is replaced, and the debug trace's last mode holds the coupon query's text.
TEST_F(PosQuerySet, PreparationKeepsOpenRecordSetsAndTracesTheCouponQuery) {
  addCoupon({7, 1, 1, dia});
  prepare(QStringLiteral("111.390"));
  q().ZQryCupom.setParam(QStringLiteral("LV"), 0);
  q().ZQryCupom.open();
  ASSERT_EQ(q().CliCupom().recordCount(), 1);
  // sql() returns the statement as a list of lines, so count() below counts whole lines equal to
  // the lowercase word "where", not occurrences inside lines.
  const QStringList before = q().ZQryCupom.sql();
  prepare(QStringLiteral("111.389"));
  EXPECT_EQ(q().CliCupom().recordCount(), 1);
  EXPECT_TRUE(q().ZQryCupom.active());
  // The text is replaced whole, never appended to.
  EXPECT_NE(q().ZQryCupom.sql(), before);
  EXPECT_EQ(q().ZQryCupom.sql().count(QStringLiteral("where")), 1);
  EXPECT_EQ(service->debug.ultModoDepuracao(), q().ZQryCupom.text());
}

}  // namespace
}  // namespace pulso::test
