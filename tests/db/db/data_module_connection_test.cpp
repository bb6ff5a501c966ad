// How the data modules turn NCONF.XML into connections, and how they fail.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/control_signals.h"
#include "db/erp_data_module.h"
#include "db/nconf.h"
#include "db/pos_data_module.h"
#include "support/recording_operator_ui.h"

namespace pulso {
namespace {

using db::NConfStore;
using sql::ConnectionParams;

// The same key is handed to writeNConf and to every reader in these tests, so each file written
// here is read back with the key it was written with.
constexpr quint16 kKey = db::ScrambleKeys::kDefaultConfigKey;

// Each test gets its own temporary directory for NCONF.XML, and a recording UI that keeps every
// message box the modules raise in ui.boxes so tests can check its title, icon and text.
class DataModuleConnection : public ::testing::Test {
 protected:
  // The trailing separator lets callers append a file name directly, as dir() + "NCONF.XML" does
  // below.
  QString dir() const { return tmp.path() + QLatin1Char('/'); }
  void writeConf(const QMap<QString, QString>& values) {
    const auto error = db::writeNConf(tmp.path(), values, kKey);
    // An ASSERT in a void helper only leaves the helper, not the test. The streamed text is built
    // only when the assertion fails, that is, when error holds a value.
    ASSERT_FALSE(error.has_value()) << error->toStdString();
  }
  // Writes the values, opens a new store over them and asks the ERP module for the parameters of
  // the numeric kind code. A failed open is recorded as a non-fatal expectation, and the settings
  // are still computed.
  ConnectionParams erpSettings(const QMap<QString, QString>& values, int kind) {
    writeConf(values);
    NConfStore conf(dir(), kKey);
    EXPECT_EQ(conf.open(), NConfStore::OpenResult::Ok);
    return db::ErpDataModule::settingsForKind(sql::erpKindFromCode(kind), conf);
  }

  QTemporaryDir tmp;
  test::RecordingOperatorUi ui;
};

TEST_F(DataModuleConnection, FirebirdDatabaseNameFollowsTheLocalHostMarker) {
  struct Case {
    QString host;
    QString expected;
  };
  // CAMPO_01 is the host and CAMPO_05 the database path. Any host except the exact text
  // "localhost" is prefixed with a colon, so "srv01/3051" gives "srv01/3051:/data/erp.fdb".
  const Case cases[] = {
      {QStringLiteral("localhost"), QStringLiteral("/data/erp.fdb")},
      // Only the exact lower-case text marks the local database.
      {QStringLiteral("LOCALHOST"), QStringLiteral("LOCALHOST:/data/erp.fdb")},
      {QStringLiteral("srv01"), QStringLiteral("srv01:/data/erp.fdb")},
      {QStringLiteral("srv01/3051"), QStringLiteral("srv01/3051:/data/erp.fdb")},
  };
  for (const Case& c : cases) {
    // Codes 0 and 1 must both produce this same parameter shape, including the fixed dialect, lock
    // and isolation values.
    for (int kind : {0, 1}) {
      const ConnectionParams p = erpSettings({{QStringLiteral("CAMPO_01"), c.host},
                                              {QStringLiteral("CAMPO_05"), QStringLiteral("/data/erp.fdb")}},
                                             kind);
      EXPECT_EQ(p.value(QStringLiteral("DataBase")), c.expected) << c.host.toStdString();
      EXPECT_EQ(p.value(QStringLiteral("SQLDialect")), QStringLiteral("3"));
      EXPECT_EQ(p.value(QStringLiteral("WaitOnLocks")), QStringLiteral("True"));
      EXPECT_EQ(p.value(QStringLiteral("IsolationLevel")), QStringLiteral("ReadCommited"));
    }
  }
}

TEST_F(DataModuleConnection, SqlServerAndOracleSettings) {
  const QMap<QString, QString> values{{QStringLiteral("CAMPO_01"), QStringLiteral("srv")},
                                      {QStringLiteral("CAMPO_05"), QStringLiteral("ERPDB")}};
  // Code 2 carries the host in its own HostName entry. Code 3 has no HostName and adds RoleName.
  const ConnectionParams mssql = erpSettings(values, 2);
  EXPECT_EQ(mssql.value(QStringLiteral("HostName")), QStringLiteral("srv"));
  EXPECT_EQ(mssql.value(QStringLiteral("DataBase")), QStringLiteral("ERPDB"));
  const ConnectionParams oracle = erpSettings(values, 3);
  EXPECT_FALSE(oracle.contains(QStringLiteral("HostName")));
  EXPECT_EQ(oracle.value(QStringLiteral("DataBase")), QStringLiteral("ERPDB"));
  EXPECT_EQ(oracle.value(QStringLiteral("RoleName")), QStringLiteral("Normal"));
  // An unknown kind code such as 7 yields no parameters at all.
  EXPECT_TRUE(erpSettings(values, 7).isEmpty());
}

TEST_F(DataModuleConnection, MissingOrBrokenConfigurationEndsTheApplication) {
  db::ErpDataModule erp(dir(), kKey, ui);
  db::PosDataModule pos(dir(), kKey, ui);
  // With no NCONF.XML in the directory, both modules end the application after exactly one box
  // each. The ERP box is titled "Alerta", and the POS box uses the error icon.
  EXPECT_THROW(erp.ConectaBD(0), common::ApplicationExit);
  EXPECT_THROW(pos.ConectaBD(), common::ApplicationExit);
  ASSERT_EQ(ui.boxes.size(), 2);
  EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Alerta"));
  EXPECT_EQ(ui.boxes[0].text, QStringLiteral("NCONF.XML não encontrado"));
  EXPECT_EQ(ui.boxes[1].icon, OperatorUi::Icon::Error);
  EXPECT_EQ(ui.boxes[1].text, QStringLiteral("NCONF.XML não encontrado"));

  QFile broken(dir() + QStringLiteral("NCONF.XML"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a data packet");
  broken.close();
  // Cleared so that the count below covers only the attempt against the unreadable file.
  ui.boxes.clear();
  EXPECT_THROW(erp.ConectaBD(0), common::ApplicationExit);
  ASSERT_EQ(ui.boxes.size(), 1);
  EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Não foi possível abrir arquivo NCONF.XML.")));
}

TEST_F(DataModuleConnection, WithdrawnDriverLibraryIsRefusedInAnyCase) {
  writeConf({{QStringLiteral("CAMPO_03"), QStringLiteral("0")},
             {QStringLiteral("CAMPO_06"), QStringLiteral("C:\\Nortica\\DBEXPINT.DLL")}});
  db::ErpDataModule erp(dir(), kKey, ui);
  // The library path is upper case while the message names it in lower case. The refusal raises
  // SilentAbort rather than ApplicationExit, and the module stays disconnected.
  EXPECT_THROW(erp.ConectaBD(0), common::SilentAbort);
  ASSERT_EQ(ui.boxes.size(), 1);
  EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Alerta"));
  EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Parâmetro LIBNAME_GST refere-se a dbexpint.dll")));
  EXPECT_FALSE(erp.connected());
}

TEST_F(DataModuleConnection, FailedConnectionKeepsTheMessageButNotThePassword) {
  const QString secret = QStringLiteral("S3cr3t-Pw");
  writeConf({{QStringLiteral("CAMPO_01"), QStringLiteral("localhost")},
             {QStringLiteral("CAMPO_03"), QStringLiteral("0")},
             {QStringLiteral("CAMPO_05"), tmp.path() + QStringLiteral("/missing.fdb")},
             {QStringLiteral("CAMPO_13"), QStringLiteral("SYSDBA")},
             {QStringLiteral("CAMPO_14"), secret},
             {QStringLiteral("CAMPO_19"), QString()},
             {QStringLiteral("CAMPO_20"), QStringLiteral("150,5")},
             {QStringLiteral("CAMPO_44"), QStringLiteral("localhost")},
             {QStringLiteral("CAMPO_45"), tmp.path() + QStringLiteral("/missing-pos.fdb")},
             {QStringLiteral("CAMPO_46"), QStringLiteral("1")},
             {QStringLiteral("CAMPO_48"), secret}});
  db::ErpDataModule erp(dir(), kKey, ui);
  // Both database files are missing, so connecting fails by returning false instead of throwing.
  // The error text is kept, but neither password field (CAMPO_14 for the ERP, CAMPO_48 for the
  // POS) may show up in it.
  EXPECT_FALSE(erp.ConectaBD(0));
  EXPECT_FALSE(erp.vErro.isEmpty());
  EXPECT_FALSE(erp.vErro.contains(secret));
  // The defaults are read from the configuration even though the connection failed. An empty
  // CAMPO_19 gives StatusCli 1, and "150,5" is read with a comma decimal as 150.5.
  EXPECT_EQ(erp.defaults.StatusCli, 1);
  EXPECT_DOUBLE_EQ(erp.defaults.CrPadrao, 150.5);

  db::PosDataModule pos(dir(), kKey, ui);
  EXPECT_FALSE(pos.ConectaBD());
  EXPECT_FALSE(pos.BD_KWConnected);
  EXPECT_FALSE(pos.vErroFrente.isEmpty());
  EXPECT_FALSE(pos.vErroFrente.contains(secret));
  // CAMPO_46 set to 1 gives the Firebird kind, matching the way codes 0 and 1 behave for the ERP
  // above.
  EXPECT_EQ(pos.posDbKind, sql::DbKind::Firebird);
}

}  // namespace
}  // namespace pulso
