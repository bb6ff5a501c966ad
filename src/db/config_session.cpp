/*
 * Holds NCONF.XML open for the life of a ConfigSession. A failed open becomes an operator box
 * followed by common::ApplicationExit, so a caller either gets an open store or never gets past
 * construction. The file also fills in the fixed Oracle settings that both connection kinds share.
 */
#include "db/config_session.h"

#include "common/control_signals.h"
#include "common/message_boxes.h"

namespace pulso::db {

namespace {
const QString kNConfMissing = QStringLiteral("NCONF.XML não encontrado");
const QString kNConfUnreadable = QStringLiteral(
    "Não foi possível abrir arquivo NCONF.XML.\rFavor, contacte o seu Administrador de Sistemas\r"
    "(Versão compatível com NCONF 3.x)");
}  // namespace

// On a throw the class destructor does not run, but the store is already closed: open() calls
// close() before it reads and returns before it sets its open flag.
ConfigSession::ConfigSession(const QString& configDir, quint16 configKey, OperatorUi& ui, Box box)
    : conf_(configDir, configKey) {
  QString text;
  switch (conf_.open()) {
    case NConfStore::OpenResult::Ok:
      return;
    case NConfStore::OpenResult::Missing:
      text = kNConfMissing;
      break;
    case NConfStore::OpenResult::Unreadable:
      text = kNConfUnreadable;
      break;
  }
  // Warning goes through common::Alerta. Error uses the plain box with an empty title.
  if (box == Box::Warning) {
    common::Alerta(ui, text);
  } else {
    ui.messageBox(QString(), text, OperatorUi::Icon::Error);
  }
  // The exception carries the same text the box showed.
  throw common::ApplicationExit(text);
}

void addOracleSettings(sql::ConnectionParams& p) {
  p[QStringLiteral("BlobSize")] = QStringLiteral("-1");
  p[QStringLiteral("ErrorResourceFile")] = QString();
  p[QStringLiteral("LocaleCode")] = QStringLiteral("0000");
  p[QStringLiteral("IsolationLevel")] = QStringLiteral("ReadCommited");
  p[QStringLiteral("RoleName")] = QStringLiteral("Normal");
  p[QStringLiteral("UseQuoteChar")] = QStringLiteral("True");
  p[QStringLiteral("CharLength")] = QStringLiteral("0");
  p[QStringLiteral("LongStrings")] = QStringLiteral("True");
  p[QStringLiteral("FetchAll")] = QStringLiteral("False");
  p[QStringLiteral("BCDPrecision")] = QStringLiteral("0");
  p[QStringLiteral("FloatPrecision")] = QStringLiteral("38");
  p[QStringLiteral("IntegerPrecision")] = QStringLiteral("38");
  p[QStringLiteral("UseUnicode")] = QStringLiteral("False");
  // The Windows client names oci.dll here; the library actually loaded is the configured one.
  p[QStringLiteral("OracleVendorLib")] = QStringLiteral("oci.dll");
}

}  // namespace pulso::db
