#pragma once

#include <QMap>
#include <QString>
#include <optional>

#include "db/nconf.h"

namespace pulso::test {

// NCONF.XML in `dir` for an ERP and a POS Firebird database, as the service reads it: ERP kind 0
// on `erpHost` ("localhost" = the embedded engine), POS kind 1, SYSDBA logins. The client
// library column is written only when given. The error text when it cannot be written.
inline std::optional<QString> writeTestNConf(const QString& dir, const QString& erpDatabase,
                                             const QString& posDatabase, quint16 key,
                                             const QString& erpHost = QStringLiteral("localhost"),
                                             const QString& clientLibrary = QString()) {
  QMap<QString, QString> fields{{QStringLiteral("CAMPO_01"), erpHost},
                                {QStringLiteral("CAMPO_03"), QStringLiteral("0")},
                                {QStringLiteral("CAMPO_05"), erpDatabase},
                                {QStringLiteral("CAMPO_13"), QStringLiteral("SYSDBA")},
                                {QStringLiteral("CAMPO_14"), QStringLiteral("masterkey")},
                                {QStringLiteral("CAMPO_44"), QStringLiteral("localhost")},
                                {QStringLiteral("CAMPO_45"), posDatabase},
                                {QStringLiteral("CAMPO_46"), QStringLiteral("1")},
                                {QStringLiteral("CAMPO_47"), QStringLiteral("SYSDBA")},
                                {QStringLiteral("CAMPO_48"), QStringLiteral("masterkey")}};
  if (!clientLibrary.isEmpty()) fields.insert(QStringLiteral("CAMPO_07"), clientLibrary);
  return db::writeNConf(dir, fields, key);
}

}  // namespace pulso::test
