#include "db/pos_data_module.h"

#include "common/application_exit.h"
#include "common/message_boxes.h"
#include "common/operator_ui.h"
#include "db/db_error.h"
#include "db/store_description.h"

namespace pulso::db {

namespace {

const QString kNConfMissing = QStringLiteral("NCONF.XML não encontrado");
const QString kNConfUnreadable = QStringLiteral(
    "Não foi possível abrir arquivo NCONF.XML.\rFavor, contacte o seu Administrador de Sistemas\r"
    "(Versão compatível com NCONF 3.x)");

struct ConfigCloser {
  NConfStore& conf;
  ~ConfigCloser() { conf.close(); }
};

ClientKind posClientFor(int kind) {
  switch (kind) {
    case 1:
      return ClientKind::Firebird;  // our addition: a POS database on Firebird
    case 2:
      return ClientKind::SqlServer;
    case 3:
      return ClientKind::Oracle;
    default:
      return ClientKind::None;
  }
}

void fillStoreList(Query& qry, const QString& sql) {
  qry.close();
  qry.setSql(sql);
  qry.open();
  RecordSet& lojas = qry.records();
  // Filling the computed column walks the rows; the list's own after-scroll work (the ERP
  // store lookup) belongs to the operator's and the pass's moves, not to this walk.
  const std::function<void()> hook = lojas.afterScroll();
  lojas.setAfterScroll({});
  lojas.addColumn(QStringLiteral("DESCRICAO"));
  for (lojas.first(); !lojas.eof(); lojas.next()) {
    lojas.setValue(QStringLiteral("DESCRICAO"), descricaoLoja(lojas.field(QStringLiteral("COD_LOJA")).value(),
                                                              lojas.field(QStringLiteral("DES_LOJA")).asString(),
                                                              QStringLiteral(" - ")));
  }
  lojas.setAfterScroll(hook);
  lojas.first();
}

}  // namespace

PosDataModule::PosDataModule(QString configDir, quint16 configKey, OperatorUi& ui)
    : configDir_(std::move(configDir)), configKey_(configKey), ui_(ui) {}

ConnectionParams PosDataModule::settingsForKind(int kind, const NConfStore& conf) {
  const QString host = conf.read(QStringLiteral("CAMPO_44"));
  const QString database = conf.read(QStringLiteral("CAMPO_45"));
  ConnectionParams p;
  switch (kind) {
    case 1:
      p[QStringLiteral("SQLDialect")] = QStringLiteral("3");
      p[QStringLiteral("DataBase")] = host == QLatin1String("localhost") || host.isEmpty()
                                          ? database
                                          : host + QLatin1Char(':') + database;
      p[QStringLiteral("IsolationLevel")] = QStringLiteral("ReadCommited");
      p[QStringLiteral("WaitOnLocks")] = QStringLiteral("True");
      break;
    case 2:
      p[QStringLiteral("HostName")] = host;
      p[QStringLiteral("DataBase")] = database;
      p[QStringLiteral("BlobSize")] = QStringLiteral("-1");
      p[QStringLiteral("EnableBCD")] = QStringLiteral("True");
      p[QStringLiteral("LongStrings")] = QStringLiteral("True");
      p[QStringLiteral("FetchAll")] = QStringLiteral("True");
      break;
    case 3:
      p[QStringLiteral("HostName")] = QString();
      p[QStringLiteral("DataBase")] = database;
      p[QStringLiteral("BlobSize")] = QStringLiteral("-1");
      p[QStringLiteral("LongStrings")] = QStringLiteral("True");
      p[QStringLiteral("FetchAll")] = QStringLiteral("False");
      p[QStringLiteral("ErrorResourceFile")] = QString();
      p[QStringLiteral("LocaleCode")] = QStringLiteral("0000");
      p[QStringLiteral("IsolationLevel")] = QStringLiteral("ReadCommited");
      p[QStringLiteral("RoleName")] = QStringLiteral("Normal");
      p[QStringLiteral("UseQuoteChar")] = QStringLiteral("True");
      p[QStringLiteral("CharLength")] = QStringLiteral("0");
      p[QStringLiteral("BCDPrecision")] = QStringLiteral("0");
      p[QStringLiteral("FloatPrecision")] = QStringLiteral("38");
      p[QStringLiteral("IntegerPrecision")] = QStringLiteral("38");
      p[QStringLiteral("UseUnicode")] = QStringLiteral("False");
      p[QStringLiteral("OracleVendorLib")] = QStringLiteral("oci.dll");
      break;
    default:
      break;
  }
  return p;
}

bool PosDataModule::ConectaBD() {
  NConfStore conf(configDir_, configKey_);
  switch (conf.open()) {
    case NConfStore::OpenResult::Missing:
      ui_.messageBox(QString(), kNConfMissing, OperatorUi::Icon::Error);
      throw common::ApplicationExit(kNConfMissing);
    case NConfStore::OpenResult::Unreadable:
      ui_.messageBox(QString(), kNConfUnreadable, OperatorUi::Icon::Error);
      throw common::ApplicationExit(kNConfUnreadable);
    case NConfStore::OpenResult::Ok:
      break;
  }
  ConfigCloser closer{conf};
  try {
    conf.read(QStringLiteral("CAMPO_44"));
    const int kind = nconfInteger(conf.read(QStringLiteral("CAMPO_46")), 0);
    posDbKind = kind;
    ZConnectFrtRtg.close();
    ConnectionParams params = settingsForKind(kind, conf);
    if (posClientFor(kind) != ClientKind::None) {
      params[QStringLiteral("User_Name")] = conf.read(QStringLiteral("CAMPO_47"));
      params[QStringLiteral("Password")] = conf.read(QStringLiteral("CAMPO_48"));
    }
    ZConnectFrtRtg.configure(posClientFor(kind), params);
    ZConnectFrtRtg.open();
  } catch (const DbError& e) {
    vErroFrente = e.message();
  } catch (const std::exception& e) {
    vErroFrente = QString::fromLocal8Bit(e.what());
  }
  BD_KWConnected = ZConnectFrtRtg.connected();
  return BD_KWConnected;
}

void PosDataModule::AbreCliVerifCGC() {
  fillStoreList(QryVerifCGC, QStringLiteral("SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.NUM_CGC, TAB_LOJA.DES_LOJA, "
                                            "TAB_LOJA.DES_FANTASIA FROM TAB_LOJA WHERE FLG_ATIVO = 'S' ORDER BY COD_LOJA"));
}

void PosDataModule::AbreCliMonoLoja() {
  fillStoreList(QryMonoLoja, QStringLiteral("SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.NUM_CGC, TAB_LOJA.DES_LOJA, "
                                            "TAB_LOJA.DES_FANTASIA FROM TAB_LOJA ORDER BY COD_LOJA"));
}

}  // namespace pulso::db
