// pulso-admin run as the operator runs it: a separate process, real database files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/local_settings.h"
#include "common/file_version.h"
#include "db/nconf.h"
#include "sql/connection.h"
#include "sql/query.h"
#include "support/process_runner.h"

using pulso::db::NConfStore;
using pulso::db::ScrambleKeys;
using pulso::db::ScrambleText;

namespace {

// Runs pulso-admin as a separate process against database and configuration files in a per-test
// temporary directory, and checks exit codes, printed text and what ends up in the files. Helpers
// open a Firebird connection as SYSDBA, read the first column of each result row as text, and
// count a table's rows with an optional WHERE clause. The fixture writes an INI file for the
// commands that take --ini. The exit codes checked are 2 for wrong use, 1 for a refused or failed
// operation and 0 for success.
QString adminPath() { return pulso::test::binaryPath(QStringLiteral("pulso-admin")); }

// Input goes to the process's standard input, for example the ERP password when --erp-password is
// "-". Each call is allowed up to 180000 ms.
pulso::test::ProcessRun runAdmin(const QStringList& args, const QByteArray& input = {}) {
  return pulso::test::runBinary(QStringLiteral("pulso-admin"),
                                {args, input, false, std::chrono::milliseconds(180000)});
}

// The connection is opened before it is returned, so callers can query it straight away.
std::unique_ptr<pulso::sql::Connection> openDatabase(const QString& file) {
  auto connection = std::make_unique<pulso::sql::Connection>(QStringLiteral("test"));
  connection->configure(
      pulso::sql::DbKind::Firebird,
      {{QStringLiteral("DataBase"), file}, {QStringLiteral("User_Name"), QStringLiteral("SYSDBA")}});
  connection->open();
  return connection;
}

// Every row of a statement, the first column as text.
QStringList column(pulso::sql::Connection& connection, const QString& sql) {
  // recNo() gives the current row, so value(recNo, 0) reads column 0 of each row that the eof/next
  // loop reaches.
  pulso::sql::Query query(&connection);
  query.setSql(sql);
  query.open();
  QStringList values;
  for (; !query.eof(); query.next())
    values.append(query.records().value(query.records().recNo(), 0).toString());
  return values;
}

// For example, TAB_PDV with "WHERE X" becomes "SELECT COUNT(*) FROM TAB_PDV WHERE X"; an empty
// where only leaves a trailing space. If no row comes back, value(0) is empty and toInt gives 0.
int count(pulso::sql::Connection& connection, const QString& table, const QString& where = {}) {
  const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 %2").arg(table, where);
  return column(connection, sql).value(0).toInt();
}

class PulsoAdminTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  // Writes the fixed INI name in the temporary directory, replacing any earlier content. The
  // EXPECT lets the test go on after a failed open, and the name is returned either way.
  QString writeIni(const QByteArray& content) {
    QFile file(path(QStringLiteral("NRT_PULSO_ZANTHUS.ini")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
  }
  QTemporaryDir dir_;
};

TEST_F(PulsoAdminTest, WrongUseIsExitTwoAndHelpIsExitZero) {
  const struct {
    QStringList args;
    int exitCode;
  } cases[] = {
      {{}, 2},
      {{"bogus"}, 2},
      {{"scramble", "--key", "config"}, 2},
      {{"scramble", "--key", "other", "x"}, 2},
      {{"scramble", "--key", "config", "x", "--unknown"}, 2},
      {{"write-nconf", "d", "--campo", "81=x"}, 2},
      {{"write-nconf", "d", "--erp-host", "a", "--campo", "1=b"}, 2},
      {{"open-day", "erp.fdb", "1", "31/02/2024 10:00:00"}, 2},
      {{"open-day", "erp.fdb", "x", "10/02/2024 10:00:00"}, 2},
      {{"create-erp"}, 2},
      {{"--help"}, 0},
  };
  for (const auto& c : cases) {
    const pulso::test::ProcessRun run = runAdmin(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(QLatin1Char(' ')).toStdString();
    // Usage errors go to the error stream and must carry the usage text.
    if (c.exitCode == 2) {
      EXPECT_TRUE(run.errors.contains(QLatin1String("Usage"))) << run.errors.toStdString();
    }
  }
  // Each subcommand's --help goes to standard output and exits 0.
  for (const char* command :
       {"create-erp", "create-pos", "write-nconf", "scramble", "open-day", "close-stock", "demo"}) {
    const pulso::test::ProcessRun run = runAdmin({QLatin1String(command), QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0) << command;
    EXPECT_TRUE(run.output.contains(QLatin1String("Usage: pulso-admin ") + QLatin1String(command)))
        << command;
  }
}

TEST_F(PulsoAdminTest, CreateErpRefusesAnExistingFile) {
  const QString file = path(QStringLiteral("erp.fdb"));
  ASSERT_EQ(runAdmin({QStringLiteral("create-erp"), file}).exitCode, 0);
  ASSERT_TRUE(QFileInfo(file).isFile());
  const QDateTime modified = QFileInfo(file).lastModified();

  // A second create-erp exits 1. The unchanged modification time shows the file was left
  // untouched.
  const pulso::test::ProcessRun again = runAdmin({QStringLiteral("create-erp"), file});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(again.errors.contains(QLatin1String("already exists"))) << again.errors.toStdString();
  EXPECT_EQ(QFileInfo(file).lastModified(), modified);

  auto erp = openDatabase(file);
  // A freshly created schema has an empty TAB_LOJA.
  EXPECT_EQ(count(*erp, QStringLiteral("TAB_LOJA")), 0) << "a fresh schema is there";
}

TEST_F(PulsoAdminTest, WriteNConfStoresEveryColumnTheServiceReads) {
  const QString target = path(QStringLiteral("conf"));
  const QStringList args = {
      QStringLiteral("write-nconf"),
      target,
      QStringLiteral("--erp-kind"),
      QStringLiteral("2"),
      QStringLiteral("--erp-host"),
      QStringLiteral("srv-erp"),
      QStringLiteral("--erp-db"),
      QStringLiteral("NORTICA"),
      QStringLiteral("--erp-driver"),
      QStringLiteral("dbxmss.dll"),
      QStringLiteral("--erp-vendor-lib"),
      QStringLiteral("sqlncli10.dll"),
      QStringLiteral("--erp-oracle-user"),
      QStringLiteral("ORAUSER"),
      QStringLiteral("--erp-oracle-password"),
      QStringLiteral("ora-secret"),
      QStringLiteral("--erp-user"),
      QStringLiteral("sa"),
      QStringLiteral("--erp-password"),
      QStringLiteral("-"),
      QStringLiteral("--status-cli"),
      QStringLiteral("0"),
      QStringLiteral("--credit-limit"),
      QStringLiteral("450,75"),
      QStringLiteral("--cod-st-pdv"),
      QStringLiteral("3"),
      QStringLiteral("--pos-kind"),
      QStringLiteral("3"),
      QStringLiteral("--pos-host"),
      QStringLiteral("srv-pos"),
      QStringLiteral("--pos-db"),
      QStringLiteral("ZANTHUS"),
      QStringLiteral("--pos-user"),
      QStringLiteral("zan"),
      QStringLiteral("--pos-password"),
      QStringLiteral("pos-secret"),
      QStringLiteral("--troca-code"),
      QStringLiteral("17"),
      QStringLiteral("--campo"),
      QStringLiteral("30=extra value"),
  };
  // The "-" password is read from the input. The trailing newline is not stored, since the
  // expected value has none.
  const pulso::test::ProcessRun run = runAdmin(args, "sa-secret\n");
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  // None of the three passwords may be echoed to either stream.
  for (const char* secret : {"sa-secret", "ora-secret", "pos-secret"}) {
    EXPECT_FALSE(run.output.contains(QLatin1String(secret)) || run.errors.contains(QLatin1String(secret)))
        << secret;
  }

  // Reading back with the default configuration key shows that write-nconf stored the file with
  // that key when no --key-config was given.
  NConfStore store(target, ScrambleKeys::kDefaultConfigKey);
  ASSERT_EQ(store.open(), NConfStore::OpenResult::Ok);
  // Each option lands in its CAMPO column, and --campo 30 writes column 30 directly. CAMPO_02,
  // which no option sets, reads back empty.
  const std::pair<const char*, const char*> expected[] = {
      {"CAMPO_01", "srv-erp"},
      {"CAMPO_03", "2"},
      {"CAMPO_05", "NORTICA"},
      {"CAMPO_06", "dbxmss.dll"},
      {"CAMPO_07", "sqlncli10.dll"},
      {"CAMPO_08", "ORAUSER"},
      {"CAMPO_09", "ora-secret"},
      {"CAMPO_13", "sa"},
      {"CAMPO_14", "sa-secret"},
      {"CAMPO_19", "0"},
      {"CAMPO_20", "450,75"},
      {"CAMPO_21", "3"},
      {"CAMPO_44", "srv-pos"},
      {"CAMPO_45", "ZANTHUS"},
      {"CAMPO_46", "3"},
      {"CAMPO_47", "zan"},
      {"CAMPO_48", "pos-secret"},
      {"CAMPO_49", "17"},
      {"CAMPO_30", "extra value"},
      {"CAMPO_02", ""},
  };
  for (const auto& [columnName, value] : expected) {
    EXPECT_EQ(store.read(QLatin1String(columnName)), QString::fromUtf8(value)) << columnName;
  }
}

TEST_F(PulsoAdminTest, WriteNConfUsesTheGivenKeyAndRefusesBadNumbers) {
  const QString target = path(QStringLiteral("conf"));
  ASSERT_EQ(runAdmin({QStringLiteral("write-nconf"), target, QStringLiteral("--erp-user"),
                      QStringLiteral("SYSDBA"), QStringLiteral("--key-config"), QStringLiteral("3C00")})
                .exitCode,
            0);
  // --key-config is read as hexadecimal: "3C00" becomes 0x3C00, the key the file must be read back
  // with.
  NConfStore store(target, 0x3C00);
  ASSERT_EQ(store.open(), NConfStore::OpenResult::Ok);
  EXPECT_EQ(store.read(QStringLiteral("CAMPO_13")), QStringLiteral("SYSDBA"));

  // A '.' decimal separator is rejected with exit 1, and no NCONF.XML is created, so the value is
  // checked before anything is written.
  const pulso::test::ProcessRun bad = runAdmin({QStringLiteral("write-nconf"), path(QStringLiteral("bad")),
                                                QStringLiteral("--credit-limit"), QStringLiteral("300.5")});
  EXPECT_EQ(bad.exitCode, 1) << "the machine's separator is ','";
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("bad/NCONF.XML"))));
}

TEST_F(PulsoAdminTest, ScrambleUsesTheChosenKey) {
  const QString text = QStringLiteral("10/12/2024 07:30:00");
  const QString ini = writeIni("[Chaves]\nData=0x4100\n");
  // The INI overrides only the date key. That is why the last case still expects the default
  // configuration key.
  const struct {
    QStringList options;
    quint16 key;
  } cases[] = {
      {{"--key", "config"}, ScrambleKeys::kDefaultConfigKey},
      {{"--key", "date"}, ScrambleKeys::kDefaultDateKey},
      {{"--key", "date", "--ini", ini}, 0x4100},
      {{"--key", "config", "--ini", ini}, ScrambleKeys::kDefaultConfigKey},
  };
  for (const auto& c : cases) {
    const pulso::test::ProcessRun run =
        runAdmin(QStringList{QStringLiteral("scramble")} + c.options + QStringList{text});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // chopped(1) removes the one trailing line break of the output.
    const QString scrambled = run.output.chopped(1);  // the line break
    EXPECT_EQ(scrambled, ScrambleText(text, c.key)) << c.options.join(QLatin1Char(' ')).toStdString();
    // Scrambling the scrambled text with the same key gives the original back, so one command both
    // scrambles and unscrambles.
    EXPECT_EQ(runAdmin(QStringList{QStringLiteral("scramble")} + c.options + QStringList{scrambled})
                  .output.chopped(1),
              text);
  }
}

// The mail password of [Email] Senha: scrambled with the configuration key, in hexadecimal,
// which is what the service reads back.
TEST_F(PulsoAdminTest, ScrambleHexWritesTheMailPassword) {
  // The password contains ';' and '='. The hexadecimal output keeps them out of the INI line.
  const QString senha = QStringLiteral("p@ss;w=rd");
  const pulso::test::ProcessRun run = runAdmin({QStringLiteral("scramble"), QStringLiteral("--key"),
                                                QStringLiteral("config"), QStringLiteral("--hex"), senha});
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  const QString hex = run.output.trimmed();
  EXPECT_EQ(hex,
            QString::fromLatin1(ScrambleText(senha, ScrambleKeys::kDefaultConfigKey).toLatin1().toHex()));
  // Reading the [Email] section back with the configuration key must give the plain password
  // again.
  const QString ini = writeIni("[Email]\nHost=h\nConta=c\nDestinatarios=d\nSenha=" + hex.toLatin1() + "\n");
  EXPECT_EQ(
      pulso::app::LeConfiguracaoEmail(pulso::app::LocalSettingsFile(ini), ScrambleKeys::kDefaultConfigKey)
          .senha,
      senha);
}

TEST_F(PulsoAdminTest, StoreDatesAreStoredScrambledInTheMachineFormat) {
  const QString file = path(QStringLiteral("erp.fdb"));
  ASSERT_EQ(runAdmin({QStringLiteral("create-erp"), file}).exitCode, 0);
  {
    auto erp = openDatabase(file);
    pulso::sql::Query insert(erp.get());
    // TAB_LOJA rows for stores 1 and 2 must exist before open-day and close-stock can update them.
    insert.setSql(
        QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC) VALUES (:COD_LOJA, '11222333000181')"));
    for (int store : {1, 2}) {
      insert.setParam(QStringLiteral("COD_LOJA"), store);
      insert.execSql();
    }
  }
  // The INI changes both the short date format and the date key for the case that passes --ini.
  const QString ini = writeIni("[Formatos]\nDataCurta=yyyy-MM-dd\n[Chaves]\nData=0x5A00\n");
  const struct {
    QStringList args;
    QString column;
    int store;
    quint16 key;
    QString stored;
  } cases[] = {
      {{"open-day", file, "1", "10/12/2024 07:30:00"},
       "DTA_ABRE_DIA",
       1,
       ScrambleKeys::kDefaultDateKey,
       "10/12/2024 07:30:00"},
      {{"close-stock", file, "1", "30/11/2024 18:00:00"},
       "DTA_FECH_EST",
       1,
       ScrambleKeys::kDefaultDateKey,
       "30/11/2024 18:00:00"},
      {{"open-day", file, "2", "01/12/2024", "--ini", ini}, "DTA_ABRE_DIA", 2, 0x5A00, "2024-12-01 00:00:00"},
  };
  for (const auto& c : cases) {
    const pulso::test::ProcessRun run = runAdmin(c.args);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    auto erp = openDatabase(file);
    const QString raw =
        column(*erp, QStringLiteral("SELECT %1 FROM TAB_LOJA WHERE COD_LOJA = %2").arg(c.column).arg(c.store))
            .value(0);
    // The stored value must differ from the plain text, and unscrambling it with the case's key
    // must give the expected text.
    EXPECT_NE(raw, c.stored) << "stored scrambled";
    EXPECT_EQ(ScrambleText(raw, c.key), c.stored) << c.args.join(QLatin1Char(' ')).toStdString();
  }

  // Store 9 has no TAB_LOJA row, so open-day exits 1 and names it. A database file that does not
  // exist also exits 1.
  const pulso::test::ProcessRun unknown = runAdmin(
      {QStringLiteral("open-day"), file, QStringLiteral("9"), QStringLiteral("10/12/2024 07:30:00")});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_TRUE(unknown.errors.contains(QLatin1String("store 9"))) << unknown.errors.toStdString();
  const pulso::test::ProcessRun missing =
      runAdmin({QStringLiteral("open-day"), path(QStringLiteral("none.fdb")), QStringLiteral("1"),
                QStringLiteral("10/12/2024 07:30:00")});
  EXPECT_EQ(missing.exitCode, 1);
}

TEST_F(PulsoAdminTest, DemoBuildsBothDatabasesAndTheConfiguration) {
  const QString demo = path(QStringLiteral("demo"));
  // demo writes erp.fdb, pos.fdb and NCONF.XML into the directory. The configuration's database
  // columns hold the absolute paths of the two files.
  const pulso::test::ProcessRun run =
      runAdmin({QStringLiteral("demo"), demo, QStringLiteral("--date"), QStringLiteral("10/12/2024")});
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  const QString erpFile = QDir(demo).absoluteFilePath(QStringLiteral("erp.fdb"));
  const QString posFile = QDir(demo).absoluteFilePath(QStringLiteral("pos.fdb"));

  NConfStore store(demo, ScrambleKeys::kDefaultConfigKey);
  ASSERT_EQ(store.open(), NConfStore::OpenResult::Ok);
  EXPECT_EQ(store.read(QStringLiteral("CAMPO_01")), QStringLiteral("localhost"));
  EXPECT_EQ(store.read(QStringLiteral("CAMPO_03")), QStringLiteral("0"));
  EXPECT_EQ(store.read(QStringLiteral("CAMPO_05")), erpFile);
  EXPECT_EQ(store.read(QStringLiteral("CAMPO_13")), QStringLiteral("SYSDBA"));
  EXPECT_EQ(store.read(QStringLiteral("CAMPO_44")), QStringLiteral("localhost"));
  EXPECT_EQ(store.read(QStringLiteral("CAMPO_45")), posFile);
  EXPECT_EQ(store.read(QStringLiteral("CAMPO_46")), QStringLiteral("1"));
  EXPECT_EQ(store.read(QStringLiteral("CAMPO_47")), QStringLiteral("SYSDBA"));

  QString cnpj;
  QStringList erpKeys;
  {
    auto erp = openDatabase(erpFile);
    const struct {
      const char* table;
      int rows;
    } erpCounts[] = {{"TAB_LOJA", 1},
                     {"TAB_PARAMETRO_LOJA", 1},
                     {"TAB_PDV", 3},
                     {"TAB_TRIBUTACAO", 4},
                     {"TAB_BANCO", 6},
                     {"TAB_ENTIDADE", 5},
                     {"TAB_ENTIDADE_LOJA", 5},
                     {"TAB_CODIGO_BARRA", 9},
                     {"TAB_FERIADO", 9},
                     {"TAB_CLIENTE", 4},
                     {"TAB_CLIENTE_CONDICAO", 1},
                     {"TAB_OPERADOR", 3}};
    for (const auto& c : erpCounts) EXPECT_EQ(count(*erp, QLatin1String(c.table)), c.rows) << c.table;

    // The version block is read from the pulso-admin binary. The first three numbers of its file
    // version, a.b.c out of a.b.c.d, must match NUM_VER_BD_R.
    const auto version = pulso::common::readVersionBlock(adminPath());
    ASSERT_TRUE(version.has_value());
    const QStringList numbers = version->fixedFileVersion().split(QLatin1Char('.'));
    EXPECT_EQ(column(*erp, QStringLiteral("SELECT NUM_VER_BD_R FROM TAB_LOJA")).value(0),
              numbers.mid(0, 3).join(QLatin1Char('.')));
    EXPECT_EQ(column(*erp, QStringLiteral("SELECT FLG_DESATIVADA FROM TAB_LOJA")).value(0),
              QStringLiteral("N"));
    EXPECT_EQ(count(*erp, QStringLiteral("TAB_CLIENTE"),
                    QStringLiteral("WHERE COD_CLIENTE = (SELECT COD_PARCEIRO FROM TAB_PARAMETRO_EMPRESA)")),
              1)
        << "the cash-sale customer exists";
    EXPECT_EQ(count(*erp, QStringLiteral("TAB_ENTIDADE"), QStringLiteral("WHERE NUM_TIPO IN (0, 1, 2, 3)")),
              5);
    // One synthetic entity (the debit card) and one customer with a credit agreement.
    EXPECT_EQ(count(*erp, QStringLiteral("TAB_ENTIDADE_LOJA"), QStringLiteral("WHERE FLG_SINTETICO = 'S'")),
              1);
    EXPECT_EQ(count(*erp, QStringLiteral("TAB_CLIENTE"), QStringLiteral("WHERE COD_CONVENIO > 0")), 1);
    // Both key columns carry the tender key, whatever kind of POS database reads it.
    EXPECT_EQ(count(*erp, QStringLiteral("TAB_ENTIDADE_LOJA"),
                    QStringLiteral("WHERE DES_TECLA = DES_TECLA_2 AND CHAR_LENGTH(DES_TECLA) = 2")),
              5);
    // The ERP tender keys of store 1 are kept for the check at the end that each POS tender code
    // has its entity.
    erpKeys = column(*erp, QStringLiteral("SELECT DES_TECLA FROM TAB_ENTIDADE_LOJA WHERE COD_LOJA = 1"));
    // The day is stored scrambled with the default date key, opened at 06:00 on the --date day.
    const QString opened = column(*erp, QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA")).value(0);
    EXPECT_EQ(ScrambleText(opened, ScrambleKeys::kDefaultDateKey), QStringLiteral("10/12/2024 06:00:00"));
    cnpj = column(*erp, QStringLiteral("SELECT NUM_CGC FROM TAB_LOJA")).value(0);
  }

  auto pos = openDatabase(posFile);
  EXPECT_EQ(count(*pos, QStringLiteral("TAB_LOJA"), QStringLiteral("WHERE FLG_ATIVO = 'S'")), 1);
  // The POS copy of NUM_CGC keeps non-digits, so they are removed before it is compared with the
  // ERP value.
  EXPECT_EQ(column(*pos, QStringLiteral("SELECT NUM_CGC FROM TAB_LOJA"))
                .value(0)
                .remove(QRegularExpression(QStringLiteral("\\D"))),
            cnpj);
  EXPECT_EQ(count(*pos, QStringLiteral("TAB_PDV")), 3);
  // Register 3 issues NFC-e.
  EXPECT_EQ(
      count(*pos, QStringLiteral("TAB_PDV"), QStringLiteral("WHERE NUMERO_NFCE > 1 AND SERIE_NFCE > 0")), 1);
  EXPECT_EQ(count(*pos, QStringLiteral("TAB_CONTROLE_VERSAO")), 1);
  // All 27 headers are unread, since the two counts are equal.
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M00"), QStringLiteral("WHERE LV = 0")), 27);
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M00")), 27);
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M03")), 44);
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M02")), 24);
  // The NFC-e register's documents with their items, and the notes issued for them: one under
  // another key than the one printed on its coupon, one cancelled (status 9) and not read.
  EXPECT_EQ(
      count(*pos, QStringLiteral("ZAN_M45"), QStringLiteral("WHERE M00AC = 3 AND CHAR_LENGTH(M45XB) = 44")),
      3);
  EXPECT_EQ(
      count(*pos, QStringLiteral("ZAN_M45"),
            QStringLiteral("WHERE M45ZZA03 = 9 AND M45ZZA08 = 1 AND LV = 0 AND M45AP > 0 AND M45AK = 0")),
      1);
  // ZAN_M43 has exactly as many rows as register 3 has items.
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M43")),
            count(*pos, QStringLiteral("ZAN_M03"), QStringLiteral("WHERE M00AC = 3")));
  EXPECT_EQ(
      count(*pos, QStringLiteral("TAB_NOTA_HEADER"),
            QStringLiteral("WHERE EXISTS (SELECT 1 FROM ZAN_M45 D WHERE D.M00AC = TAB_NOTA_HEADER.NUMPDV "
                           "AND D.M45XD = TAB_NOTA_HEADER.NUMNOTA AND D.M45XB <> TAB_NOTA_HEADER.ID_NFE)")),
      1);
  // The day's unread closings: register 1's reduction Z with its rate slots, and register 3's.
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M05"), QStringLiteral("WHERE LV = 0 AND M00AC IN (1, 3)")), 2);
  EXPECT_EQ(
      count(*pos, QStringLiteral("ZAN_M06"), QStringLiteral("WHERE M00AC = 1 AND M06AJ = 18 AND M06AL = 7")),
      1);
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M04")), 10);
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M01")), 4);
  // Two tender exchanges, each naming the sale just before it and moving money between its
  // tenders without making any; a cancellation coupon without lines; a cancelled bill payment.
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M00"),
                  QStringLiteral("WHERE M00AE = 148 AND (SELECT SUM(M04AK) FROM ZAN_M04 N WHERE N.M00AC = "
                                 "ZAN_M00.M00AC AND N.M00AD = ZAN_M00.M00AD AND N.M04AE = 148 AND N.M04AV = "
                                 "ZAN_M00.M00AD - 1) = 0")),
            2);
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M00"),
                  QStringLiteral("WHERE M00AE = 147 AND NOT EXISTS (SELECT 1 FROM ZAN_M02 F WHERE F.M00AC = "
                                 "ZAN_M00.M00AC AND F.M00AD = ZAN_M00.M00AD)")),
            1);
  EXPECT_EQ(
      count(*pos, QStringLiteral("ZAN_M42"), QStringLiteral("WHERE LV = 0 AND M42AE = 502 AND M42AN = 80")),
      1);
  // The seller's order, checked out by a sale whose items carry it.
  EXPECT_EQ(
      count(*pos, QStringLiteral("ZAN_PEDIDO"),
            QStringLiteral("WHERE EXISTS (SELECT 1 FROM ZAN_M03 I WHERE I.M00AC = ZAN_PEDIDO.PDV_VENDA AND "
                           "I.M00AD = ZAN_PEDIDO.COO_VENDA AND I.M03BE = ZAN_PEDIDO.COD_PEDIDO)")),
      1);
  // An item whose tax code the POS does not list is never read.
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M03"),
                  QStringLiteral(
                      "WHERE NOT EXISTS (SELECT 1 FROM TAB_TRIBUTACAO_PDV T WHERE T.COD_LOJA = ZAN_M03.M00ZA "
                      "AND T.COD_TRIBUTACAO_PDV = ZAN_M03.M03AJ)")),
            0);
  // Every sale is paid exactly: items against tenders net of change, the sale's non-fiscal
  // tender lines included.
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M00"),
                  QStringLiteral("WHERE M00AE = 1110 AND EXISTS (SELECT 1 FROM ZAN_M03 I WHERE I.M00AD = "
                                 "ZAN_M00.M00AD AND I.M00AC = ZAN_M00.M00AC)")),
            21);
  // Counts sales whose item total differs from their tenders net of change plus the ZAN_M04 lines
  // of the two codes named. Zero means every sale balances.
  EXPECT_EQ(
      count(*pos, QStringLiteral("ZAN_M00"),
            QStringLiteral(
                "WHERE M00AE = 1110 AND (SELECT SUM(M03AP) FROM ZAN_M03 I WHERE I.M00AD = ZAN_M00.M00AD "
                "AND I.M00AC = ZAN_M00.M00AC) <> (SELECT COALESCE(SUM(M02AK - M02AL), 0) FROM ZAN_M02 F "
                "WHERE F.M00AD = ZAN_M00.M00AD AND F.M00AC = ZAN_M00.M00AC) + (SELECT "
                "COALESCE(SUM(M04AK - M04AW), 0) FROM ZAN_M04 N WHERE N.M00AD = ZAN_M00.M00AD AND "
                "N.M00AC = ZAN_M00.M00AC AND N.M04AE IN (1506, 1509))")),
      0);
  // Customers paying their accounts: coupons of receipt lines only.
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M00"),
                  QStringLiteral(
                      "WHERE M00AE = 501 AND NOT EXISTS (SELECT 1 FROM ZAN_M03 I WHERE I.M00AD = "
                      "ZAN_M00.M00AD AND I.M00AC = ZAN_M00.M00AC) AND NOT EXISTS (SELECT 1 FROM ZAN_M02 F "
                      "WHERE F.M00AD = ZAN_M00.M00AD AND F.M00AC = ZAN_M00.M00AC)")),
            2);
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M04"), QStringLiteral("WHERE M04AE = 501")), 3);
  // A non-fiscal line is read through its coupon's header, counters included.
  EXPECT_EQ(
      count(*pos, QStringLiteral("ZAN_M04"),
            QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM ZAN_M00 H WHERE H.M00ZA = ZAN_M04.M00ZA AND "
                           "H.M00AC = ZAN_M04.M00AC AND H.M00AD = ZAN_M04.M00AD AND H.M00AF = ZAN_M04.M00AF "
                           "AND H.M00_CRO = ZAN_M04.M00_CRO AND H.M00_TRN = ZAN_M04.M00_TRN)")),
      0);
  // Change paid out in a tender that received nothing: a line of change alone.
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M02"), QStringLiteral("WHERE M02AK = 0 AND M02AL > 0")), 1);
  // Every tender the registers took has its entity in the store.
  const QStringList posKeys = column(
      *pos,
      QStringLiteral("SELECT DISTINCT LPAD(CAST(M02AI AS VARCHAR(5)), 2, '0') FROM ZAN_M02 UNION SELECT "
                     "LPAD(CAST(M04AI AS VARCHAR(5)), 2, '0') FROM ZAN_M04"));
  EXPECT_EQ(posKeys.size(), 5);
  for (const QString& key : posKeys) EXPECT_TRUE(erpKeys.contains(key)) << key.toStdString();

  // Running demo again on the same directory exits 1.
  const pulso::test::ProcessRun again = runAdmin({QStringLiteral("demo"), demo});
  EXPECT_EQ(again.exitCode, 1) << "existing databases are never overwritten";
}

// A backlog: the demo's sales copied over more stores and registers, with a mean item count,
// every coupon unread, balanced and behind an opened day; the same seed gives the same rows.
TEST_F(PulsoAdminTest, DemoBacklogSpreadsBalancedCouponsOverStoresAndRegisters) {
  // 300 coupons spread over 2 stores × 3 registers = 6 registers, with about 4 items each.
  const QStringList shape{QStringLiteral("--coupons"),   QStringLiteral("300"),
                          QStringLiteral("--stores"),    QStringLiteral("2"),
                          QStringLiteral("--registers"), QStringLiteral("3"),
                          QStringLiteral("--items"),     QStringLiteral("4"),
                          QStringLiteral("--date"),      QStringLiteral("10/12/2024")};
  // Uses EXPECT because a lambda that returns a value cannot use ASSERT. Returns the absolute path
  // of the directory's POS file.
  const auto make = [&](const QString& name, const QString& seed) {
    const QString dir = path(name);
    const pulso::test::ProcessRun run =
        runAdmin(QStringList{QStringLiteral("demo"), dir, QStringLiteral("--seed"), seed} + shape);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return QDir(dir).absoluteFilePath(QStringLiteral("pos.fdb"));
  };
  const QString posFile = make(QStringLiteral("a"), QStringLiteral("5"));
  const QString erpFile = QDir(path(QStringLiteral("a"))).absoluteFilePath(QStringLiteral("erp.fdb"));

  QStringList erpCnpjs;
  {
    auto erp = openDatabase(erpFile);
    const struct {
      const char* table;
      int rows;
    } erpCounts[] = {{"TAB_LOJA", 2},          {"TAB_PARAMETRO_LOJA", 2}, {"TAB_PDV", 6},
                     {"TAB_OPERADOR", 3},      {"TAB_ENTIDADE", 5},       {"TAB_ENTIDADE_LOJA", 10},
                     {"TAB_PRODUTO_LOJA", 18}, {"TAB_LOJA_CLIENTE", 8},   {"TAB_PROXIMO_CODIGO", 3}};
    for (const auto& c : erpCounts) EXPECT_EQ(count(*erp, QLatin1String(c.table)), c.rows) << c.table;
    for (const QString& opened : column(*erp, QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA"))) {
      EXPECT_EQ(ScrambleText(opened, ScrambleKeys::kDefaultDateKey), QStringLiteral("10/12/2024 06:00:00"));
    }
    erpCnpjs = column(*erp, QStringLiteral("SELECT NUM_CGC FROM TAB_LOJA ORDER BY COD_LOJA"));
  }
  ASSERT_EQ(erpCnpjs.size(), 2);
  // Each store gets its own NUM_CGC, and the POS copies must match the ERP ones in store order.
  EXPECT_NE(erpCnpjs[0], erpCnpjs[1]);

  auto pos = openDatabase(posFile);
  QStringList posCnpjs = column(*pos, QStringLiteral("SELECT NUM_CGC FROM TAB_LOJA ORDER BY COD_LOJA"));
  for (QString& c : posCnpjs) c.remove(QRegularExpression(QStringLiteral("\\D")));
  EXPECT_EQ(posCnpjs, erpCnpjs);
  EXPECT_EQ(count(*pos, QStringLiteral("TAB_PDV")), 6);
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M00"), QStringLiteral("WHERE LV = 0")), 300);
  // Every register sells, numbering its coupons from 1 without a gap.
  EXPECT_EQ(column(*pos, QStringLiteral("SELECT COUNT(*) FROM ZAN_M00 GROUP BY M00ZA, M00AC HAVING "
                                        "MIN(M00AD) = 1 AND MAX(M00AD) = COUNT(*)"))
                .size(),
            6);
  // Ties alias X to the current ZAN_M00 header by four key columns; the queries below insert it
  // through %1.
  const QString sameCoupon = QStringLiteral(
      "X.M00ZA = ZAN_M00.M00ZA AND X.M00AC = ZAN_M00.M00AC AND X.M00AD = ZAN_M00.M00AD AND X.M00AF = "
      "ZAN_M00.M00AF");
  // Counts headers of type 1110 that have at least one item and meet the extra condition; "1 = 1"
  // counts them all.
  const auto sales = [&](const QString& condition) {
    return count(*pos, QStringLiteral("ZAN_M00"),
                 QStringLiteral("WHERE M00AE = 1110 AND EXISTS (SELECT 1 FROM ZAN_M03 X WHERE %1) AND %2")
                     .arg(sameCoupon, condition));
  };
  const int allSales = sales(QStringLiteral("1 = 1"));
  EXPECT_GT(allSales, 200);
  // No coupon type other than the four listed may appear.
  EXPECT_EQ(
      count(*pos, QStringLiteral("ZAN_M00"), QStringLiteral("WHERE M00AE NOT IN (1110, 501, 147, 148)")), 0);
  // The demo day's exchanges and cancellation come right after a copy of the sale they name:
  // an exchange's lines name it, take off no more than it paid with a tender, and move money
  // between its tenders without making any; a cancellation cancels the coupon just before it.
  EXPECT_GT(count(*pos, QStringLiteral("ZAN_M00"), QStringLiteral("WHERE M00AE = 147")), 0);
  EXPECT_GT(count(*pos, QStringLiteral("ZAN_M00"), QStringLiteral("WHERE M00AE = 148")), 0);
  // Each type 147 or 148 header must directly follow a type 1110 header on the same register.
  EXPECT_EQ(count(*pos, QStringLiteral("ZAN_M00"),
                  QStringLiteral(
                      "WHERE M00AE IN (147, 148) AND NOT EXISTS (SELECT 1 FROM ZAN_M00 S WHERE S.M00ZA = "
                      "ZAN_M00.M00ZA AND S.M00AC = ZAN_M00.M00AC AND S.M00AD = ZAN_M00.M00AD - 1 AND "
                      "S.M00AE = 1110)")),
            0);
  // Flags an exchange whose lines sum to something other than zero, name any coupon other than the
  // one before, or take off more than the named sale took in that tender plus 0.005. For example,
  // against 10.00 taken, -10.004 passes and -10.01 fails.
  EXPECT_EQ(
      count(*pos, QStringLiteral("ZAN_M00"),
            QStringLiteral("WHERE M00AE = 148 AND ((SELECT SUM(M04AK) FROM ZAN_M04 X WHERE %1) <> 0 OR "
                           "EXISTS (SELECT 1 FROM ZAN_M04 X WHERE %1 AND X.M04AV <> ZAN_M00.M00AD - 1) OR "
                           "EXISTS (SELECT 1 FROM ZAN_M04 X WHERE %1 AND X.M04AK < 0 AND -X.M04AK > (SELECT "
                           "COALESCE(SUM(Y.M02AK - Y.M02AL), 0) FROM ZAN_M02 Y WHERE Y.M00ZA = X.M00ZA AND "
                           "Y.M00AC = X.M00AC AND Y.M00AD = X.M04AV AND Y.M02AI = X.M04AI) + 0.005))")
                .arg(sameCoupon)),
      0);
  // Paid exactly, and change stays change where the copied sale gave some.
  EXPECT_EQ(
      sales(QStringLiteral(
                "(SELECT SUM(M03AP) FROM ZAN_M03 X WHERE %1) <> (SELECT COALESCE(SUM(M02AK - M02AL), 0) FROM "
                "ZAN_M02 X WHERE %1) + (SELECT COALESCE(SUM(M04AK - M04AW), 0) FROM ZAN_M04 X WHERE %1 AND "
                "X.M04AE IN (1506, 1509))")
                .arg(sameCoupon)),
      0);
  // At least one tender line gives change, so the balance check above also exercises change.
  EXPECT_GT(count(*pos, QStringLiteral("ZAN_M02"), QStringLiteral("WHERE M02AL > 0")), 0);
  // The mean is ZAN_M03 rows divided by sales with items, and it must lie within 0.5 of the
  // requested 4.
  const double itemsPerSale = count(*pos, QStringLiteral("ZAN_M03")) / static_cast<double>(allSales);
  EXPECT_NEAR(itemsPerSale, 4.0, 0.5);

  // Builds one string per coupon from its key, type, date, items and tenders, ordered by key, so
  // two databases can be compared row by row.
  const QString everyRow =
      QStringLiteral(
          "SELECT M00ZA || '/' || M00AC || '/' || M00AD || '/' || M00AE || '/' || DATA_CADASTRO || '/' || "
          "(SELECT LIST(M03AH || 'x' || M03AO, ',') FROM ZAN_M03 X WHERE %1) || '/' || (SELECT LIST(M02AI || "
          "'=' || "
          "M02AK, ',') FROM ZAN_M02 X WHERE %1) FROM ZAN_M00 ORDER BY M00ZA, M00AC, M00AD")
          .arg(sameCoupon);
  const QStringList rows = column(*pos, everyRow);
  auto same = openDatabase(make(QStringLiteral("b"), QStringLiteral("5")));
  // Seed 5 again must reproduce the rows exactly, while seed 6 must not.
  EXPECT_EQ(column(*same, everyRow), rows) << "the same seed gives the same coupons";
  auto other = openDatabase(make(QStringLiteral("c"), QStringLiteral("6")));
  EXPECT_NE(column(*other, everyRow), rows);

  // Zero coupons is wrong use and exits 2.
  EXPECT_EQ(runAdmin({QStringLiteral("demo"), path(QStringLiteral("d")), QStringLiteral("--coupons"),
                      QStringLiteral("0")})
                .exitCode,
            2);
}

}  // namespace

// The held coupons of the ERP database named by DIR's NCONF.XML: listed with their data and
// reason; --retry releases them for the next pass.
TEST_F(PulsoAdminTest, HeldListsTheHeldCouponsAndRetryReleasesThem) {
  const QString demo = path(QStringLiteral("demo"));
  ASSERT_EQ(runAdmin({QStringLiteral("demo"), demo, QStringLiteral("--date"), QStringLiteral("10/12/2024")})
                .exitCode,
            0);
  // A fresh demo has no held coupons, and held reports that with exit 0.
  const pulso::test::ProcessRun vazio = runAdmin({QStringLiteral("held"), demo});
  ASSERT_EQ(vazio.exitCode, 0) << vazio.errors.toStdString();
  EXPECT_TRUE(vazio.output.contains(QLatin1String("Nenhum cupom retido."))) << vazio.output.toStdString();

  {
    auto erp = openDatabase(QDir(demo).absoluteFilePath(QStringLiteral("erp.fdb")));
    pulso::sql::Query insere(erp.get());
    // The row has FLG_RETIDO 'S'. Its fields are what the listing below must show.
    insere.setSql(QStringLiteral(
        "INSERT INTO TAB_CUPOM_RETIDO_ONLINE (COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, DTA_CUPOM, DES_MOTIVO, "
        "NUM_TENTATIVAS, DTA_PRIMEIRA, DTA_ULTIMA, FLG_RETIDO) VALUES (1, 2, 4321, '2024-12-10 09:15:00', "
        "'ProcessaItens: Erro: Floating point division by zero', 2, '2024-12-10 10:00:00', '2024-12-11 "
        "08:00:00', 'S')"));
    // The commit makes the row visible to the pulso-admin process that runs next.
    pulso::sql::WriteScope escrita(*erp);
    insere.execSql();
    escrita.commit();
  }
  const pulso::test::ProcessRun lista = runAdmin({QStringLiteral("held"), demo});
  ASSERT_EQ(lista.exitCode, 0) << lista.errors.toStdString();
  for (const char* esperado : {"loja 1", "pdv 2", "cupom 4321", "tentativas 2", "division by zero"}) {
    EXPECT_TRUE(lista.output.contains(QLatin1String(esperado))) << esperado << "\n"
                                                                << lista.output.toStdString();
  }

  // --retry releases the one held row and reports the count it released.
  const pulso::test::ProcessRun libera = runAdmin({QStringLiteral("held"), demo, QStringLiteral("--retry")});
  ASSERT_EQ(libera.exitCode, 0) << libera.errors.toStdString();
  EXPECT_TRUE(libera.output.contains(QLatin1String("1 cupom(ns) liberado(s)")))
      << libera.output.toStdString();
  auto erp = openDatabase(QDir(demo).absoluteFilePath(QStringLiteral("erp.fdb")));
  // After the release the row remains, with FLG_RETIDO set to 'N'.
  EXPECT_EQ(count(*erp, QStringLiteral("TAB_CUPOM_RETIDO_ONLINE"), QStringLiteral("WHERE FLG_RETIDO = 'N'")),
            1);
}
