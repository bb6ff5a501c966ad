/*
 * Tests reading NCONF.XML through NConfStore and writing it through writeNConf. The file is a
 * DATAPACKET whose METADATA declares the CAMPO_nn string fields and whose ROWDATA holds ROW
 * elements, with each attribute value scrambled under a 16-bit key. The fixture writes packets by
 * hand, scrambling then escaping each value, and opens a store on the same folder to read columns
 * back. Other tests cover open results for missing or malformed files, and the ERP and POS problem
 * lists. They also cover the business defaults of nconfInteger and nconfDecimal under the
 * machine's decimal separator, and the values writeNConf refuses.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "common/regional.h"
#include "db/nconf.h"

using pulso::db::nconfDecimal;
using pulso::db::nconfInteger;
using pulso::db::NConfStore;
using pulso::db::ScrambleKeys;
using pulso::db::ScrambleText;
using pulso::db::writeNConf;
using OpenResult = pulso::db::NConfStore::OpenResult;

namespace {

// One key scrambles and unscrambles throughout, except where a test builds a store with its own
// key.
constexpr quint16 kKey = ScrambleKeys::kDefaultConfigKey;

// Sets the machine's decimal separator for one test and puts the previous formats back.
class DecimalSeparatorScope {
 public:
  // Only the separator changes; every other regional format is copied from those in force.
  explicit DecimalSeparatorScope(QChar separator) : saved_(pulso::common::regional()) {
    auto formats = saved_;
    formats.decimalSeparator = separator;
    pulso::common::setRegional(formats);
  }
  ~DecimalSeparatorScope() { pulso::common::setRegional(saved_); }

 private:
  pulso::common::RegionalFormats saved_;
};

class NConfStoreTest : public ::testing::Test {
 protected:
  void writeFile(const QByteArray& content) {
    QFile file(QDir(dir_.path()).filePath(QStringLiteral("NCONF.XML")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  // A packet as the ERP's tool writes it, with `rows` already holding scrambled attributes.
  void writePacket(const QList<QMap<QString, QString>>& rows) {
    QByteArray xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (int i = 1; i <= 80; ++i) {
      xml += QStringLiteral("<FIELD attrname=\"CAMPO_%1\" fieldtype=\"string\" WIDTH=\"255\"/>")
                 .arg(i, 2, 10, QLatin1Char('0'))
                 .toUtf8();
    }
    xml += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (const auto& row : rows) {
      xml += "<ROW";
      for (auto it = row.cbegin(); it != row.cend(); ++it) {
        // The value is scrambled first and HTML-escaped after. The XML reader's unescaping then
        // gives back exactly the scrambled text, which the store unscrambles. QMap iterates in key
        // order, so attributes come out sorted.
        xml +=
            " " + it.key().toUtf8() + "=\"" + ScrambleText(it.value(), kKey).toHtmlEscaped().toUtf8() + "\"";
      }
      xml += "/>";
    }
    xml += "</ROWDATA></DATAPACKET>";
    writeFile(xml);
  }
  // Each call builds a new store, so every open starts from an unopened state.
  NConfStore store() const { return NConfStore(dir_.path(), kKey); }

  QTemporaryDir dir_;
};

TEST_F(NConfStoreTest, MissingFileIsMissing) {
  auto s = store();
  EXPECT_EQ(s.open(), OpenResult::Missing);
  EXPECT_FALSE(s.isOpen());
  // A store that never opened reads every column as empty.
  EXPECT_EQ(s.read(QStringLiteral("CAMPO_01")), QString());
}

TEST_F(NConfStoreTest, FolderNamedLikeTheFileIsMissing) {
  // A folder with the file's name counts as Missing, not Unreadable.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("NCONF.XML")));
  EXPECT_EQ(store().open(), OpenResult::Missing);
}

TEST_F(NConfStoreTest, FilesThatAreNotDataPacketsAreUnreadable) {
  const struct {
    const char* what;
    QByteArray content;
  } cases[] = {
      {"empty file", ""},
      {"not XML", "CAMPO_01=localhost\n"},
      {"wrong root", "<DATASET><METADATA/><ROWDATA><ROW CAMPO_01=\"x\"/></ROWDATA></DATASET>"},
      {"no ROWDATA", "<DATAPACKET><METADATA><FIELDS/></METADATA></DATAPACKET>"},
      {"no METADATA", "<DATAPACKET><ROWDATA><ROW CAMPO_01=\"x\"/></ROWDATA></DATAPACKET>"},
      {"cut short", "<DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA><ROW CAMPO_01=\"x\"/>"},
      {"two roots", "<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET><DATAPACKET/>"},
  };
  // Well-formed XML with the wrong structure is Unreadable too: it needs one DATAPACKET root
  // holding both METADATA and ROWDATA, closed.
  for (const auto& c : cases) {
    writeFile(c.content);
    auto s = store();
    EXPECT_EQ(s.open(), OpenResult::Unreadable) << c.what;
    EXPECT_FALSE(s.isOpen()) << c.what;
  }
}

TEST_F(NConfStoreTest, ReadsTheFirstRowUnscrambled) {
  // Only the first row is read. The CAMPO_05 value carries backslashes, accented letters, an
  // ampersand and quotes that must survive scrambling and escaping.
  writePacket({{{QStringLiteral("CAMPO_01"), QStringLiteral("localhost")},
                {QStringLiteral("CAMPO_05"), QString::fromUtf8("C:\\Nortica\\Ação & \"Dados\".FDB")}},
               {{QStringLiteral("CAMPO_01"), QStringLiteral("second-row")}}});
  auto s = store();
  ASSERT_EQ(s.open(), OpenResult::Ok);
  EXPECT_EQ(s.read(QStringLiteral("CAMPO_01")), QStringLiteral("localhost"));
  // A column name in lower case finds the same column.
  EXPECT_EQ(s.read(QStringLiteral("campo_05")), QString::fromUtf8("C:\\Nortica\\Ação & \"Dados\".FDB"));
  EXPECT_EQ(s.read(QStringLiteral("CAMPO_44")), QString()) << "a column absent from the row reads empty";
  s.close();
  // After close the store reads empty again, as before open.
  EXPECT_EQ(s.read(QStringLiteral("CAMPO_01")), QString()) << "nothing is read once closed";
}

TEST_F(NConfStoreTest, PacketWithoutRowsReadsEmpty) {
  writePacket({});
  auto s = store();
  ASSERT_EQ(s.open(), OpenResult::Ok);
  EXPECT_EQ(s.read(QStringLiteral("CAMPO_01")), QString());
}

TEST_F(NConfStoreTest, ConnectionProblemsNameTheFileTheColumnAndTheFault) {
  const QMap<QString, QString> good{{QStringLiteral("CAMPO_01"), QStringLiteral("localhost")},
                                    {QStringLiteral("CAMPO_03"), QStringLiteral("1")},
                                    {QStringLiteral("CAMPO_05"), QStringLiteral("/srv/erp.fdb")},
                                    {QStringLiteral("CAMPO_45"), QStringLiteral("/srv/pos.fdb")},
                                    {QStringLiteral("CAMPO_46"), QStringLiteral("1")}};
  const auto with = [&](std::initializer_list<std::pair<const char*, const char*>> changes) {
    QMap<QString, QString> row = good;
    // Each case starts from the good row and overrides only the listed columns.
    for (const auto& [column, value] : changes) row.insert(QLatin1String(column), QString::fromUtf8(value));
    return row;
  };
  const struct {
    const char* name;
    QList<QMap<QString, QString>> rows;
    QString erp;  // the expected ERP problem, empty when none
    QString pos;
  } cases[] = {
      {"good", {good}, {}, {}},
      {"no ROW in ROWDATA",
       {},
       QStringLiteral("ROWDATA não tem nenhuma linha ROW"),
       QStringLiteral("ROWDATA não tem nenhuma linha ROW")},
      {"unknown ERP kind",
       {with({{"CAMPO_03", "7"}})},
       QStringLiteral("CAMPO_03 = \"7\": tipo de banco desconhecido"),
       {}},
      {"ERP kind not a number", {with({{"CAMPO_03", "fb"}})}, QStringLiteral("CAMPO_03 = \"fb\""), {}},
      {"empty ERP database", {with({{"CAMPO_05", ""}})}, QStringLiteral("CAMPO_05 está vazio"), {}},
      {"empty ERP host", {with({{"CAMPO_01", ""}})}, QStringLiteral("CAMPO_01 está vazio"), {}},
      {"Oracle needs no host", {with({{"CAMPO_01", ""}, {"CAMPO_03", "3"}})}, {}, {}},
      {"empty POS kind", {with({{"CAMPO_46", ""}})}, {}, QStringLiteral("CAMPO_46 está vazio")},
      {"unknown POS kind", {with({{"CAMPO_46", "0"}})}, {}, QStringLiteral("CAMPO_46 = \"0\"")},
      {"empty POS database", {with({{"CAMPO_45", " "}})}, {}, QStringLiteral("CAMPO_45 está vazio")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A good row gives no problems. Each broken column gives exactly one problem in its own list
    // and leaves the other empty. A packet with no ROW reports to both lists, and kind 3 accepts
    // an empty host.
    writePacket(c.rows);
    auto s = store();
    ASSERT_EQ(s.open(), OpenResult::Ok);
    const QStringList erp = pulso::db::nconfErpProblems(s);
    const QStringList pos = pulso::db::nconfPosProblems(s);
    ASSERT_EQ(erp.size(), c.erp.isEmpty() ? 0 : 1) << erp.join(u'\n').toStdString();
    ASSERT_EQ(pos.size(), c.pos.isEmpty() ? 0 : 1) << pos.join(u'\n').toStdString();
    // Cases that expect no problem are skipped here; the size checks above already proved their
    // list empty.
    for (const auto& [problems, expected] : {std::pair{erp, c.erp}, std::pair{pos, c.pos}}) {
      if (expected.isEmpty()) continue;
      // Problems name the file with native separators followed by ": ".
      EXPECT_TRUE(problems.first().startsWith(QDir::toNativeSeparators(s.filePath()) + QStringLiteral(": ")))
          << problems.first().toStdString();
      EXPECT_TRUE(problems.first().contains(expected)) << problems.first().toStdString();
    }
  }
}

TEST_F(NConfStoreTest, BusinessDefaultsThatAreNotNumbersAreReported) {
  // Under a comma separator "300.50" is no number, so CAMPO_20 falls back to 300. "x" in CAMPO_19
  // falls back to 1, and CAMPO_21 "2" parses and adds no line.
  DecimalSeparatorScope comma(QLatin1Char(','));
  writePacket({{{QStringLiteral("CAMPO_19"), QStringLiteral("x")},
                {QStringLiteral("CAMPO_20"), QStringLiteral("300.50")},
                {QStringLiteral("CAMPO_21"), QStringLiteral("2")}}});
  auto s = store();
  ASSERT_EQ(s.open(), OpenResult::Ok);
  const QStringList lines = pulso::db::nconfDefaultedValues(s);
  // Two lines come out, in column order: CAMPO_19 before CAMPO_20.
  ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines.at(0).contains(QStringLiteral("CAMPO_19 = \"x\" não é um número; usado 1")));
  EXPECT_TRUE(lines.at(1).contains(QStringLiteral("CAMPO_20 = \"300.50\" não é um número; usado 300")));
}

TEST_F(NConfStoreTest, EmptyValuesGiveTheBusinessDefaults) {
  QMap<QString, QString> row;
  for (const char* column : {"CAMPO_03", "CAMPO_19", "CAMPO_20", "CAMPO_21", "CAMPO_46"}) {
    row.insert(QLatin1String(column), QString());
  }
  writePacket({row});
  auto s = store();
  ASSERT_EQ(s.open(), OpenResult::Ok);
  // Empty values take the passed default without being reported.
  EXPECT_EQ(nconfInteger(s.read(QStringLiteral("CAMPO_03")), 0), 0);
  EXPECT_EQ(nconfInteger(s.read(QStringLiteral("CAMPO_46")), 0), 0);
  EXPECT_EQ(nconfInteger(s.read(QStringLiteral("CAMPO_19")), 1), 1);
  EXPECT_EQ(nconfInteger(s.read(QStringLiteral("CAMPO_21")), 1), 1);
  EXPECT_DOUBLE_EQ(nconfDecimal(s.read(QStringLiteral("CAMPO_20")), 300.0), 300.0);
}

TEST(NConfNumbers, IntegersAreWholeDecimalTexts) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"", 7},    {"2", 2},   {" 3 ", 3},   {"-1", -1},  {"+4", 4},  {"007", 7}, {"1.0", 7},
      {"1,0", 7}, {"abc", 7}, {"12abc", 7}, {"0x10", 7}, {"$10", 7}, {"1 2", 7}, {"99999999999", 7},
  };
  // Only a whole decimal integer with optional sign, blanks around it and leading zeros is taken.
  // Decimal marks, hex, currency signs, inner blanks and values past int range such as 99999999999
  // give the default.
  for (const auto& c : cases) EXPECT_EQ(nconfInteger(QLatin1String(c.text), 7), c.expected) << c.text;
}

TEST(NConfNumbers, DecimalsFollowTheMachineSeparator) {
  const struct {
    char separator;
    const char* text;
    double expected;
  } cases[] = {
      {',', "300,5", 300.5},    {',', "300.5", 300.0},     {',', "250", 250.0},   {',', "", 300.0},
      {',', "1.000,50", 300.0}, {',', " -12,25 ", -12.25}, {',', ",5", 0.5},      {',', "abc", 300.0},
      {',', "1e999", 300.0},    {'.', "300.5", 300.5},     {'.', "300,5", 300.0}, {'.', "1,000.50", 300.0},
  };
  for (const auto& c : cases) {
    // A new scope per case puts the case's separator in force and restores the previous formats at
    // the end of each pass.
    DecimalSeparatorScope scope{QLatin1Char(c.separator)};
    // Under a comma, "300.5" is refused and gives 300, not 300.5 or 3005. Thousands groups are
    // refused under either separator.
    EXPECT_DOUBLE_EQ(nconfDecimal(QLatin1String(c.text), 300.0), c.expected)
        << "'" << c.separator << "' machine reading " << c.text;
  }
}

TEST_F(NConfStoreTest, WrittenPacketReadsBack) {
  const QMap<QString, QString> values = {
      {QStringLiteral("CAMPO_01"), QStringLiteral("localhost")},
      {QStringLiteral("CAMPO_05"), QString::fromUtf8("/dados/<erp> & 'lojas' \"ç\".fdb")},
      {QStringLiteral("campo_14"), QStringLiteral("masterkey")},
      {QStringLiteral("CAMPO_20"), QStringLiteral("300,5")},
      {QStringLiteral("CAMPO_49"), QString()},
      {QStringLiteral("CAMPO_80"), QStringLiteral("line\tone\r\nline two")},
  };
  // std::nullopt means the write succeeded; a refusal returns an error value instead.
  ASSERT_EQ(writeNConf(dir_.path(), values, kKey), std::nullopt);
  auto s = store();
  ASSERT_EQ(s.open(), OpenResult::Ok);
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    EXPECT_EQ(s.read(it.key()), it.value()) << it.key().toStdString();
  EXPECT_EQ(s.read(QStringLiteral("CAMPO_02")), QString());

  // Stored scrambled: without the key the text is not the plain value.
  NConfStore raw(dir_.path(), 0);
  ASSERT_EQ(raw.open(), OpenResult::Ok);
  // A store with key 0 returns the attribute text as stored, which equals ScrambleText of the
  // value under kKey.
  EXPECT_EQ(raw.read(QStringLiteral("CAMPO_14")), ScrambleText(QStringLiteral("masterkey"), kKey));
}

// The written file is parsed with QXmlStreamReader. All 80 fields, CAMPO_01 to CAMPO_80, are
// declared as strings of width 255 even when only one value is written.
TEST_F(NConfStoreTest, WrittenPacketDeclaresTheEightyColumns) {
  ASSERT_EQ(writeNConf(dir_.path(), {{QStringLiteral("CAMPO_01"), QStringLiteral("x")}}, kKey), std::nullopt);
  QFile file(QDir(dir_.path()).filePath(QStringLiteral("NCONF.XML")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  QStringList fields;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("FIELD")) {
      const auto a = xml.attributes();
      EXPECT_EQ(a.value(QLatin1String("fieldtype")), QLatin1String("string"));
      EXPECT_EQ(a.value(QLatin1String("WIDTH")), QLatin1String("255"));
      fields.append(a.value(QLatin1String("attrname")).toString());
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // The count and both ends are checked, so a missing or extra field fails.
  ASSERT_EQ(fields.size(), 80);
  EXPECT_EQ(fields.first(), QStringLiteral("CAMPO_01"));
  EXPECT_EQ(fields.last(), QStringLiteral("CAMPO_80"));
}

TEST_F(NConfStoreTest, WriteRefusesValuesThatWouldNotComeBack) {
  const struct {
    const char* what;
    QString column;
    QString value;
  } cases[] = {
      // 0xBA ^ 0xA5 = 0x1F: a control character XML cannot carry.
      {"scrambles to a control character", QStringLiteral("CAMPO_13"), QString(QChar(0xBA))},
      {"character above 255", QStringLiteral("CAMPO_13"), QString::fromUtf8("senha€")},
      {"unknown column", QStringLiteral("CAMPO_81"), QStringLiteral("x")},
      {"not a column", QStringLiteral("HOST"), QStringLiteral("x")},
      {"longer than the column", QStringLiteral("CAMPO_05"), QString(256, QLatin1Char('a'))},
  };
  for (const auto& c : cases) {
    const auto error = writeNConf(dir_.path(), {{c.column, c.value}}, kKey);
    EXPECT_TRUE(error.has_value()) << c.what;
    // No refused value leaves NCONF.XML in the folder. Columns past CAMPO_80, names that are not
    // columns and values over the 255 width are all refused.
    EXPECT_FALSE(QFile::exists(QDir(dir_.path()).filePath(QStringLiteral("NCONF.XML")))) << c.what;
  }
}

TEST_F(NConfStoreTest, UnscrambledPacketKeepsWideCharacters) {
  const QString value = QString::fromUtf8("usuário€");
  // With key 0 nothing is scrambled, so a character above 255 is written and read back, while
  // under kKey it is refused.
  ASSERT_EQ(writeNConf(dir_.path(), {{QStringLiteral("CAMPO_47"), value}}, 0x0000), std::nullopt);
  NConfStore s(dir_.path(), 0x0000);
  ASSERT_EQ(s.open(), OpenResult::Ok);
  EXPECT_EQ(s.read(QStringLiteral("CAMPO_47")), value);
}

}  // namespace
