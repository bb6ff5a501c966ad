// The reference POS database (Zanthus column names, Firebird form): the rows the POS writes
// with the columns the service reads, the joins the service's statements make, and the seed.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>

#include "sql/backend.h"
#include "sql/db_error.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace {

// Each test runs on its own POS database under a temporary directory. dir_ is declared before db_,
// so db_ is destroyed first and the connection closes before the directory goes.
class ReferencePosSchema : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp, and gtest then skips the test body, so db_ is never used
    // while null.
    ASSERT_TRUE(dir_.isValid());
    db_ = pulso::test::openEmbedded(pulso::test::TestDatabases::freshPos(dir_.path()));
  }

  // A DbError from the backend propagates to the caller; the uniqueness test depends on catching
  // it.
  pulso::sql::ResultData exec(const QString& sql, const QVariantList& params = {}) {
    return db_->execute(sql, params);
  }

  // Returns the first column of the first row, or an invalid QVariant when there are no rows.
  // Calling toInt on that invalid value gives 0, so a missing row shows up as a count of 0.
  QVariant scalar(const QString& sql, const QVariantList& params = {}) {
    const auto result = db_->execute(sql, params);
    return result.rows.isEmpty() ? QVariant() : result.rows.first().value(0);
  }

  pulso::test::TempDir dir_;
  std::unique_ptr<pulso::sql::Backend> db_;
};

// The processing date as a midnight date-time. It is bound as M00AF in every coupon key and is
// also the value the order lookup compares data_venda with.
const QDateTime kDataProc(QDate(2018, 3, 5), QTime(0, 0));

// One coupon of store 1, register 2, number 10: header, customer, fiscal and non-fiscal tenders,
// items of both layouts, fiscal document, closing, tax slots, orders, returns.
void writeCoupon(pulso::sql::Backend& db) {
  // Bound in the order of the four leading columns M00ZA, M00AC, M00AD, M00AF: store 1, register
  // 2, coupon 10, kDataProc. Every statement below puts exactly these four placeholders first.
  const QVariantList key = {1, 2, 10, kDataProc};
  const char* inserts[] = {
      "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE) VALUES (?, ?, ?, ?, 1110)",
      "INSERT INTO ZAN_M01 (M00ZA, M00AC, M00AD, M00AF, M01BV, M01AZ) VALUES (?, ?, ?, ?, '12345678901', 57)",
      "INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02AB, M02AI, M02AK, M02AL, M02AM, M02AP, M02AW, "
      "M02BP, "
      "M02AZB, M02BA, M02BBA, M02BBC, M02BN, M02BR, M02BX, M02BI, M02BJ, M02BK, M02BZ, M02BL, M02BO, M02AS, "
      "M02AE, M02AT, M02AH, M02AR, M02ZC, M02BD, M02BM, M02CE, M02AU, M02AO) VALUES (?, ?, ?, ?, 1, 1, 60, "
      "10, "
      "'', '', 930, 'REDE', 'VISA', 'A1', 0, 0, '', '', 0, 0, 0, 0, 0, 0, '', NULL, 1110, '', 7, 0, 1, 0, "
      "'', 0, "
      "'', '')",
      "INSERT INTO ZAN_M04 (M00ZA, M00AC, M00AD, M00AF, M04AB, M04AI, M04AK, M04AW, M04AE, M04AJ, M04AV, "
      "M04BI, "
      "M04BZ, M04BL, M04AL, M04AP, M04AG, M04BP, M04AZB, M04BA, M04BBA, M04BBC, M04BN, M04BR, M04BX, M04BJ, "
      "M04BK, M04BO, M04AR, M04AT, M04AO, M04AH, M04AQ, M04ZC, M04BD, M04BM, M04CH, M04CE, M04AM) VALUES "
      "(?, ?, ?, ?, 2, 3, 20, 0, 1506, 0, 0, 0, 0, 0, '', '', 930, '', '', '', 0, 0, '', '', 0, 0, 0, '', "
      "NULL, "
      "'', '', 7, 0, 2, 0, '', 0, 0, 0)",
      "INSERT INTO ZAN_M03 (M00ZA, M00AC, M00AD, M00AF, M03CD, M03AS, M03AJ, M03AM, M03BE, M03AP, M03DQ, "
      "M03AO, "
      "M03AH, M03AY, M03AQ, M03DJ) VALUES (?, ?, ?, ?, 1, '1432', 5, 3, 0, 10, 5, 2, 789001, 18, 1.5, 0.5)",
      "INSERT INTO ZAN_M43 (M00ZA, M00AC, M00AD, M00AF, M43CD, M43AS, M43AJ, M43AM, M43BE, M43AP, M43DQ, "
      "M43AO, "
      "M43AH, M43AQ, M43DJ) VALUES (?, ?, ?, ?, 1, '1432', 5, 3, 0, 10, 28.5714, 0.35, 7890000000017, 0, 0)",
      "INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD, M45XR, M45XT, M45BO, M45AK, M45AM, "
      "M45AP, "
      "M45ZZA03, M45ZZA08) VALUES (?, ?, ?, ?, '35180300000000000000599000040190000101234567', 33, '', 0, 0, "
      "50, "
      "0, 0, 1, 1)",
      "INSERT INTO ZAN_M42 (M00ZA, M00AC, M00AD, M00AF, M42AE, M42AK, M42AN, M42AJ) VALUES (?, ?, ?, ?, 501, "
      "7, "
      "25, 5)",
  };
  // EXPECT_NO_THROW lets the loop go on after a failing insert, so every bad statement is
  // reported, and the statement text is streamed with the failure.
  for (const char* sql : inserts) EXPECT_NO_THROW(db.execute(QString::fromLatin1(sql), key)) << sql;

  // The daily tables bind store, register and date in column order M00ZA, M00AC, M00AF. Where
  // M00AD appears it is the literal 10, and the M06 tables have no coupon column at all.
  const QVariantList day = {1, 2, kDataProc};
  const char* daily[] = {
      "INSERT INTO ZAN_M05 (M00ZA, M00AC, M00AF, M00AD, M05AJ, M05AK, M05AM, M05AN, M05AO, M05AP, M05AS, "
      "M05AT, "
      "M05AU, M05BE) VALUES (?, ?, ?, 10, 1, 5, 1000, 1100, 1, 2, 3, 4, 5, 1)",
      "INSERT INTO ZAN_M051 (M00ZA, M00AC, M00AF, M00AD, M05AJ, M05AK, M05AM, M05AN, M05AO, M05AP, M05AS, "
      "M05AT, "
      "M05AU, M05BE) VALUES (?, ?, ?, 10, 1, 5, 1000, 1100, 1, 2, 3, 4, 5, 1)",
      "INSERT INTO ZAN_M06 (M00ZA, M00AC, M00AF, M06AJ, M06AK, M06BB, M06BC) VALUES (?, ?, ?, 18, 10.55, 7, "
      "3)",
      "INSERT INTO ZAN_M061 (M00ZA, M00AC, M00AF, M06AJ, M06AK) VALUES (?, ?, ?, 12, 1)",
  };
  for (const char* sql : daily) EXPECT_NO_THROW(db.execute(QString::fromLatin1(sql), day)) << sql;

  // These rows bind nothing and are built to meet the joins under test. The note header's number
  // 33 and key equal the M45 row's M45XD and M45XB on the same day. TAB_SAT holds store 1,
  // register 2. Tax code 5 matches M43AJ. The order carries coupon 10. The only TAB_PDV row has
  // numero_nfce 2 and a series, for the NFC-e count.
  const char* others[] = {
      "INSERT INTO TAB_NOTA_HEADER (CODLOJA, NUMPDV, NUMNOTA, ID_NFE, DATACUPOM, DATAEMISSAO, VAL_PIS, "
      "VAL_COFINS) "
      "VALUES (1, 2, 33, '35180300000000000000599000040190000101234567', '2018-03-05 10:00', "
      "'2018-03-05 10:00', 0.65, 3)",
      "INSERT INTO TAB_SAT (COD_LOJA, NUM_PDV, SERIE) VALUES (1, 2, '900004019')",
      "INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (1, 3, 2, 1)",
      "INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC, DES_LOJA, DES_FANTASIA, FLG_ATIVO) VALUES (1, "
      "'12.345.678/0001-90', 'LOJA 1', 'CENTRO', 'S')",
      "INSERT INTO TAB_TRIBUTACAO_PDV (COD_LOJA, COD_TRIBUTACAO_PDV, COD_INTEGRACAO, ALIQUOTA) VALUES (1, 5, "
      "'T18', 18)",
      "INSERT INTO ZAN_PEDIDO (COD_PEDIDO, COD_VENDEDOR, COD_LOJA, PDV_VENDA, DATA_VENDA, COO_VENDA) VALUES "
      "(77, "
      "3, 1, 2, '2018-03-05', 10)",
      "INSERT INTO TAB_TROCA_ITEM_DEV (COD_MERCADORIA, NUMNOTA, COD_LOJA, QUANTIDADE, DATA_CADASTRO, "
      "COD_TROCA, "
      "COD_TROCA_ITEM_DEV) VALUES ('00007890000000017', 5, 1, 2, '2018-03-05 11:00', 1, 1)",
      "INSERT INTO TAB_TROCA_VALE (COD_LOJA, COD_TROCA, DATA_CADASTRO, FLG_STATUS_VALE) VALUES (1, 1, "
      "'2018-03-05 11:00', 'C')",
  };
  for (const char* sql : others) EXPECT_NO_THROW(db.execute(QString::fromLatin1(sql), {})) << sql;
}

TEST_F(ReferencePosSchema, RowsWithTheReadColumnsJoinAsTheServiceQueriesThem) {
  writeCoupon(*db_);

  // Read flags start unread everywhere the service reads them.
  for (const char* table :
       {"ZAN_M00", "ZAN_M04", "ZAN_M05", "ZAN_M051", "ZAN_M42", "ZAN_M45", "TAB_TROCA_ITEM_DEV"}) {
    // None of the inserts gives LV a value, and each listed table gets exactly one row. A count of
    // 1 therefore means the schema fills LV with 0.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LV = 0").arg(QLatin1String(table))).toInt(), 1)
        << table;
  }

  // The non-fiscal lines join their header on six columns, also when the POS wrote no CRO/TRN.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZAN_M04 INNER JOIN ZAN_M00 ON ( ZAN_M04.M00AF = ZAN_M00.M00AF AND "
                   "ZAN_M04.M00ZA = ZAN_M00.M00ZA AND ZAN_M04.M00AC = ZAN_M00.M00AC AND ZAN_M04.M00_CRO = "
                   "ZAN_M00.M00_CRO AND ZAN_M04.M00AD = ZAN_M00.M00AD AND ZAN_M04.M00_TRN = ZAN_M00.M00_TRN) "
                   "WHERE (ZAN_M04.M04AE = 1506 OR ZAN_M04.M04AE = 1509)")
                .toInt(),
            1);

  // Items join the store's tax codes; bar codes read as text lose their leading zeros.
  const auto items =
      exec(
          "SELECT CAST(ZAN_M43.M43AH AS VARCHAR(20)), TAB_TRIBUTACAO_PDV.COD_INTEGRACAO, "
          "CAST(TAB_TRIBUTACAO_PDV.ALIQUOTA AS DOUBLE PRECISION), CAST(ZAN_M43.M43AO AS "
          "DOUBLE PRECISION) FROM ZAN_M43 INNER JOIN TAB_TRIBUTACAO_PDV ON (ZAN_M43.M00ZA = "
          "TAB_TRIBUTACAO_PDV.COD_LOJA AND ZAN_M43.M43AJ = TAB_TRIBUTACAO_PDV.COD_TRIBUTACAO_PDV)")
          .rows;
  // ASSERT stops the test before items[0] is indexed when the join found no row.
  ASSERT_EQ(items.size(), 1);
  // M43AH was written as the number 7890000000017, so cast to text it has no leading zeros, unlike
  // the 17-character code stored in TAB_TROCA_ITEM_DEV.
  EXPECT_EQ(items[0].value(0).toString(), QStringLiteral("7890000000017"));
  EXPECT_EQ(items[0].value(1).toString(), QStringLiteral("T18"));
  // The values come from the rows as written: ALIQUOTA 18 for tax code 5, and M43AO 0.35.
  EXPECT_DOUBLE_EQ(items[0].value(2).toDouble(), 18.0);
  EXPECT_DOUBLE_EQ(items[0].value(3).toDouble(), 0.35);

  // The fiscal document finds its note header (same day, store, register, number, key) and SAT.
  const auto document =
      exec(
          "SELECT CAST(tab_nota_header.val_pis AS VARCHAR(20)), SUBSTRING(tab_nota_header.id_nfe FROM 23 FOR "
          "9), "
          "tab_sat.serie FROM ZAN_M00 LEFT JOIN zan_m45 ON (Zan_M00.M00AF = Zan_M45.M00AF AND Zan_M00.M00ZA "
          "= "
          "Zan_M45.M00ZA AND ZAN_M00.M00AC = Zan_M45.M00AC AND zAN_M00.M00AD = Zan_M45.M00AD) LEFT JOIN "
          "tab_nota_header ON (CAST(Zan_M45.M00AF AS DATE) = CAST(tab_nota_header.datacupom AS DATE) AND "
          "Zan_M45.M00ZA = tab_nota_header.codloja AND Zan_M45.M00AC = tab_nota_header.numpdv AND "
          "Zan_M45.M45XD "
          "= tab_nota_header.numnota AND Zan_M45.M45XB = tab_nota_header.id_nfe) LEFT JOIN tab_sat ON "
          "(ZAN_M00.M00AC = tab_sat.num_pdv AND Zan_M00.M00ZA = tab_sat.cod_loja) WHERE ZAN_M00.LV = ?",
          {0})
          .rows;
  // There is one ZAN_M00 row with LV 0, and each left join matches at most one row, so exactly one
  // row comes back.
  ASSERT_EQ(document.size(), 1);
  // VAL_PIS was written as 0.65 and must read back as that exact text once cast to VARCHAR(20).
  EXPECT_EQ(document[0].value(0).toString(), QStringLiteral("0.65"));
  // Characters 23 to 31 of the note's key, taken by SUBSTRING FROM 23 FOR 9, equal the series
  // stored in TAB_SAT for store 1, register 2.
  EXPECT_EQ(document[0].value(1).toString(), QStringLiteral("900004019"));
  EXPECT_EQ(document[0].value(2).toString(), QStringLiteral("900004019"));

  // An order is found by the sale's date passed as a date-time at midnight.
  EXPECT_EQ(scalar("select coalesce(cod_pedido,0) as COD_PEDIDO from zan_pedido where cod_loja = ? and "
                   "pdv_venda = ? and data_venda = ? and coo_venda = ?",
                   {1, 2, kDataProc, 10})
                .toInt(),
            77);

  // NFC-e registers: numero_nfce above 1 with a series.
  EXPECT_EQ(scalar("select coalesce(COUNT(*),0) as QUANT from tab_pdv where numero_nfce > 1 and "
                   "coalesce(serie_nfce,0) > 0")
                .toInt(),
            1);
}

TEST_F(ReferencePosSchema, CouponKeyIsUniqueAndVersionIsSeeded) {
  writeCoupon(*db_);
  // If no DbError is thrown, error stays empty and the check below fails, printing an empty
  // message.
  QString error;
  try {
    // This uses the same store, register, number and date as the header writeCoupon wrote; only
    // M00AE differs. The insert must therefore break the primary key.
    exec("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE) VALUES (1, 2, 10, ?, 147)", {kDataProc});
  } catch (const pulso::sql::DbError& e) {
    // The message is upper-cased so the constraint name matches whatever case the backend reports
    // it in.
    error = e.message().toUpper();
  }
  EXPECT_TRUE(error.contains("PK_ZAN_M00")) << error.toStdString();

  // Repeated tender sequences are POS data the service reports, not something the POS refuses.
  EXPECT_NO_THROW(
      exec("INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02AI, M02AK, M02ZC) VALUES (1, 2, 10, ?, "
           "1, 5, 1)",
           {kDataProc}));

  // writeCoupon never touches this table, so the single row must come from the database's seed.
  const auto version = exec("select num_versao_atual from   tab_controle_versao").rows;
  ASSERT_EQ(version.size(), 1);
  // Dots are removed before toInt, so a version stored with dots compares as its digits alone
  // against 111390.
  EXPECT_EQ(version[0].value(0).toString().remove(QLatin1Char('.')).toInt(), 111390);
}

}  // namespace
