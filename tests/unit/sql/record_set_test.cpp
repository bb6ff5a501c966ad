/*
 * Checks how a Field turns one stored value into an integer, float, string, date or date-time
 * under the process-wide regional formats. It also checks how a RecordSet finds columns, moves its
 * cursor, runs its after-scroll hook, filters, edits rows in memory and takes snapshots.
 * RegionalGuard pins the formats for one test and restores them in its destructor, so expected
 * texts such as "2,5" or "05/03/2024" do not depend on which test ran before. ReadCase rows drive
 * a table of conversions, each under its own SCOPED_TRACE label so a failure names its case.
 */
#include "sql/record_set.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/regional.h"
#include "sql/db_error.h"

namespace pulso::sql {
namespace {

// Sets the process-wide regional formats for one test and puts the previous ones back.
class RegionalGuard {
 public:
  // Saves the current formats before replacing them, and the destructor puts them back, so one
  // test's formats never carry over into the next.
  explicit RegionalGuard(const common::RegionalFormats& f) : saved_(common::regional()) {
    common::setRegional(f);
  }
  ~RegionalGuard() { common::setRegional(saved_); }

 private:
  common::RegionalFormats saved_;
};

// One conversion row: the stored value and what each reader must return; asString is given as
// UTF-8 and compared after QString::fromUtf8.
struct ReadCase {
  const char* label;
  QVariant value;
  std::optional<int> asInteger;  // nothing: reading it is an error
  double asFloat;
  const char* asString;
};

TEST(RecordSetField, ReadingsWithBrazilianFormats) {
  RegionalGuard guard(common::RegionalFormats{});  // dd/MM/yyyy, HH:mm:ss, ','
  // 2.5 gives 2 and 3.5 gives 4, so asInteger rounds halves to even; -2.7 gives -3. 1e20 does not
  // fit an int, so asInteger throws. 0.1 + 0.2 prints as "0,3". 45356 is the day count of
  // 2024-03-05 from 1899-12-30, and 0.75 of a day is 18:00.
  const ReadCase cases[] = {
      {"null", QVariant(), 0, 0.0, ""},
      {"typed null", QVariant(QMetaType::fromType<int>()), 0, 0.0, ""},
      {"int", QVariant(42), 42, 42.0, "42"},
      {"int64", QVariant(qint64(-7)), -7, -7.0, "-7"},
      {"half rounds to even (down)", QVariant(2.5), 2, 2.5, "2,5"},
      {"half rounds to even (up)", QVariant(3.5), 4, 3.5, "3,5"},
      {"negative rounds to nearest", QVariant(-2.7), -3, -2.7, "-2,7"},
      {"fifteen significant digits", QVariant(0.1 + 0.2), 0, 0.1 + 0.2, "0,3"},
      {"no exponent, small", QVariant(1e-7), 0, 1e-7, "0,0000001"},
      {"no exponent, large", QVariant(1e20), std::nullopt, 1e20, "100000000000000000000"},
      {"negative zero", QVariant(-0.0), 0, 0.0, "0"},
      {"money", QVariant(1234.56), 1235, 1234.56, "1234,56"},
      {"integral text", QVariant(QStringLiteral(" 12 ")), 12, 12.0, " 12 "},
      {"blank text", QVariant(QStringLiteral("")), 0, 0.0, ""},
      {"text with regional separator", QVariant(QStringLiteral("1,5")), std::nullopt, 1.5, "1,5"},
      {"text with point", QVariant(QStringLiteral("1.25")), std::nullopt, 1.25, "1.25"},
      {"bool", QVariant(true), 1, 1.0, "True"},
      {"date", QVariant(QDate(2024, 3, 5)), std::nullopt, 45356.0, "05/03/2024"},
      {"date-time at midnight", QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), std::nullopt, 45356.0,
       "05/03/2024"},
      {"date-time", QVariant(QDateTime(QDate(2024, 3, 5), QTime(18, 0, 0))), std::nullopt, 45356.75,
       "05/03/2024 18:00:00"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Field f(c.value);
    // An empty optional means asInteger must throw DbError instead of returning a value, as for
    // "1,5" or any date.
    if (c.asInteger) {
      EXPECT_EQ(f.asInteger(), *c.asInteger);
    } else {
      EXPECT_THROW(f.asInteger(), DbError);
    }
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so the 0.1 + 0.2 case compares
    // against the same sum.
    EXPECT_DOUBLE_EQ(f.asFloat(), c.asFloat);
    EXPECT_EQ(f.asString(), QString::fromUtf8(c.asString));
  }
}

TEST(RecordSetField, FollowsOtherRegionalFormats) {
  // With '.' as the decimal separator and ISO dates, the same readers print and parse the other
  // way round, so "2,5" becomes an error.
  RegionalGuard guard(
      common::RegionalFormats{QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm:ss"), QLatin1Char('.')});
  EXPECT_EQ(Field(1234.5).asString(), QStringLiteral("1234.5"));
  EXPECT_EQ(Field(QDate(2024, 3, 5)).asString(), QStringLiteral("2024-03-05"));
  EXPECT_DOUBLE_EQ(Field(QStringLiteral("2.5")).asFloat(), 2.5);
  EXPECT_THROW(Field(QStringLiteral("2,5")).asFloat(), DbError);
  EXPECT_EQ(Field(QStringLiteral("2024-03-05")).asDate(), QDate(2024, 3, 5));
}

TEST(RecordSetField, DatesFromValuesAndRegionalTexts) {
  RegionalGuard guard(common::RegionalFormats{});
  const QDateTime dt(QDate(2024, 3, 5), QTime(13, 4, 5));
  EXPECT_EQ(Field(dt).asDate(), QDate(2024, 3, 5));
  EXPECT_EQ(Field(QDate(2024, 3, 5)).asDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
  EXPECT_EQ(Field(QStringLiteral("05/03/2024")).asDate(), QDate(2024, 3, 5));
  // Day and month without leading zeros are accepted as well.
  EXPECT_EQ(Field(QStringLiteral("5/3/2024")).asDate(), QDate(2024, 3, 5));
  EXPECT_EQ(Field(QStringLiteral("05/03/2024 13:04:05")).asDateTime(), dt);
  EXPECT_EQ(Field(QStringLiteral("05/03/2024 13:04")).asDateTime(),
            QDateTime(QDate(2024, 3, 5), QTime(13, 4)));
  // Numbers read as day counts: 45356.75 is 2024-03-05 plus three quarters of a day, 18:00, and 0
  // is 1899-12-30.
  EXPECT_EQ(Field(45356.75).asDateTime(), QDateTime(QDate(2024, 3, 5), QTime(18, 0)));
  EXPECT_EQ(Field(0).asDate(), QDate(1899, 12, 30));
  // Null and blank text give an invalid date without throwing; text that is not a real date, such
  // as 31 February or letters, throws.
  EXPECT_FALSE(Field().asDate().isValid());
  EXPECT_FALSE(Field(QStringLiteral(" ")).asDateTime().isValid());
  EXPECT_THROW(Field(QStringLiteral("31/02/2024")).asDate(), DbError);
  EXPECT_THROW(Field(QStringLiteral("abc")).asDate(), DbError);
}

TEST(RecordSetField, NonNumericTextIsAnErrorNotZero) {
  EXPECT_THROW(Field(QStringLiteral("abc")).asInteger(), DbError);
  EXPECT_THROW(Field(QStringLiteral("12abc")).asFloat(), DbError);
  // 2^40 is too large for an int, so asInteger throws while asInt64 returns it unchanged.
  EXPECT_THROW(Field(qint64(1) << 40).asInteger(), DbError);
  EXPECT_EQ(Field(qint64(1) << 40).asInt64(), qint64(1) << 40);
}

// Four rows, the last with a null description, under column names of mixed case, so every lookup
// below must ignore case.
RecordSet sample() {
  return RecordSet({"COD_LOJA", "Des_Loja"}, {{1, "Centro"}, {2, "Norte"}, {3, "Sul"}, {4, QVariant()}});
}

TEST(RecordSet, LookupIgnoresCaseAndUnknownColumnIsNamed) {
  RecordSet rs = sample();
  EXPECT_EQ(rs.field("des_loja").asString(), QStringLiteral("Centro"));
  EXPECT_EQ(rs["Cod_Loja"].asInteger(), 1);
  try {
    rs.field("NUM_PDV");
    FAIL() << "no error";
  } catch (const DbError& e) {
    // The message repeats the column name exactly as it was asked for.
    EXPECT_EQ(e.message(), QStringLiteral("Field 'NUM_PDV' not found"));
  }
  // Columns but no rows: a known column reads as null, and an unknown one still throws.
  RecordSet empty({"A"}, {});
  EXPECT_TRUE(empty.field("A").isNull());
  EXPECT_THROW(empty.field("B"), DbError);
}

TEST(RecordSet, CursorWalksLikeTheErpDataSets) {
  RecordSet rs = sample();
  int hooks = 0;
  rs.setAfterScroll([&] { ++hooks; });
  QList<int> seen;
  // The final next sets eof but leaves the cursor on the last row, as the checks below show.
  for (rs.first(); !rs.eof(); rs.next()) seen.append(rs.field("COD_LOJA").asInteger());
  EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4}));
  EXPECT_EQ(hooks, 4);  // first + three moves; the failed next at the end moves nothing
  EXPECT_EQ(rs.recNo(), 3);
  EXPECT_EQ(rs.field("COD_LOJA").asInteger(), 4);  // stays on the last row at eof

  rs.prior();
  EXPECT_FALSE(rs.eof());
  EXPECT_EQ(rs.field("COD_LOJA").asInteger(), 3);
  rs.first();
  EXPECT_TRUE(rs.bof());
  // prior on the first row only sets bof and keeps recNo at 0.
  rs.prior();
  EXPECT_TRUE(rs.bof());
  EXPECT_EQ(rs.recNo(), 0);
  rs.last();
  // last reports eof at once while staying on the final row.
  EXPECT_TRUE(rs.eof());
  EXPECT_EQ(rs.field("COD_LOJA").asInteger(), 4);
  EXPECT_TRUE(rs.moveTo(1));
  EXPECT_EQ(rs.field("DES_LOJA").asString(), QStringLiteral("Norte"));
  // A row index past the end returns false and leaves the cursor where it was.
  EXPECT_FALSE(rs.moveTo(4));
  EXPECT_EQ(rs.recNo(), 1);
}

TEST(RecordSet, AssignRunsTheHookAlsoForAnEmptyResult) {
  RecordSet rs;
  QList<QVariant> current;
  rs.setAfterScroll(
      [&] { current.append(rs.isEmpty() ? QVariant(QStringLiteral("empty")) : rs.field("A").value()); });
  // Each assign fires the hook once; the second fires on an empty result, which the hook detects
  // with isEmpty. Afterwards recNo is -1, bof and eof are both set, and next does not fire the
  // hook.
  rs.assign(ResultData{true, {"A"}, {{7}, {8}}, -1});
  rs.assign(ResultData{true, {"A"}, {}, -1});
  EXPECT_EQ(current, (QList<QVariant>{7, QStringLiteral("empty")}));
  EXPECT_TRUE(rs.eof());
  EXPECT_TRUE(rs.bof());
  EXPECT_EQ(rs.recNo(), -1);
  rs.next();
  EXPECT_EQ(current.size(), 2);
}

TEST(RecordSet, FilterHidesRowsWithoutRemovingThem) {
  RecordSet rs = sample();
  // Only even codes pass. recordCount, field and value(row, column) see only the visible rows, so
  // visible row 1 is code 4, while allRows still holds all four.
  rs.setFilter([](const RecordSet& r) { return r.field("COD_LOJA").asInteger() % 2 == 0; });
  EXPECT_EQ(rs.recordCount(), 2);
  EXPECT_EQ(rs.field("COD_LOJA").asInteger(), 2);
  EXPECT_EQ(rs.value(1, 0).toInt(), 4);
  rs.next();
  rs.next();
  EXPECT_TRUE(rs.eof());
  EXPECT_EQ(rs.allRows().size(), 4);

  // An appended row that the filter rejects is kept but stays hidden.
  rs.appendRow({5, "Leste"});
  EXPECT_EQ(rs.recordCount(), 2);
  EXPECT_EQ(rs.allRows().size(), 5);
  // A row the filter accepts becomes visible and current, which makes three visible rows.
  rs.appendRow({6, "Oeste"});
  EXPECT_EQ(rs.recordCount(), 3);
  EXPECT_EQ(rs.field("DES_LOJA").asString(), QStringLiteral("Oeste"));

  // Clearing the filter shows all six rows and moves the cursor to the first.
  rs.clearFilter();
  EXPECT_EQ(rs.recordCount(), 6);
  EXPECT_EQ(rs.recNo(), 0);
}

TEST(RecordSet, EditsInMemory) {
  RecordSet rs = sample();
  // addColumn rejects a name that differs only in case, and the new column starts null on every
  // row.
  rs.addColumn("DESCRICAO");
  EXPECT_THROW(rs.addColumn("descricao"), DbError);
  for (rs.first(); !rs.eof(); rs.next()) {
    EXPECT_TRUE(rs.field("DESCRICAO").isNull());
    // setValue also looks the column up ignoring case; rightJustified(4) pads the code to width 4,
    // so 1 becomes "   1".
    rs.setValue("descricao",
                rs.field("COD_LOJA").asString().rightJustified(4) + " - " + rs.field("DES_LOJA").asString());
  }
  rs.first();
  EXPECT_EQ(rs.field("DESCRICAO").asString(), QStringLiteral("   1 - Centro"));

  // A short row is filled with nulls for the missing columns, added at the end and made current at
  // recNo 4.
  rs.appendRow({9});
  EXPECT_EQ(rs.recNo(), 4);
  EXPECT_EQ(rs.field("COD_LOJA").asInteger(), 9);
  EXPECT_TRUE(rs.field("DESCRICAO").isNull());

  rs.moveTo(1);
  // Deleting row 1 (code 2) leaves four rows and makes the next one current, code 3.
  rs.deleteCurrent();
  EXPECT_EQ(rs.recordCount(), 4);
  EXPECT_EQ(rs.field("COD_LOJA").asInteger(), 3);

  RecordSet empty({"A"}, {});
  // setValue needs a current row and a known column; either one missing throws.
  EXPECT_THROW(empty.setValue("A", 1), DbError);
  EXPECT_THROW(rs.setValue("NOPE", 1), DbError);
}

TEST(RecordSet, SnapshotCarriesNoHook) {
  RecordSet rs = sample();
  int hooks = 0;
  rs.setAfterScroll([&] { ++hooks; });
  rs.moveTo(2);
  // The copy keeps the cursor on row 2 but not the hook, so moving the copy leaves the count at 1,
  // the call made by moveTo(2).
  RecordSet copy = rs.snapshot();
  EXPECT_EQ(copy.field("COD_LOJA").asInteger(), 3);
  copy.first();
  copy.next();
  EXPECT_EQ(hooks, 1);
}

}  // namespace
}  // namespace pulso::sql
