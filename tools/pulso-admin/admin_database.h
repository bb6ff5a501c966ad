#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

#include "common/machine_settings.h"
#include "sql/connection.h"

namespace pulso::admin {

// Opens an existing Firebird database file (or "host:path") for the tool. The user is SYSDBA;
// the embedded engine does not check a password, and a server gets the one the Firebird client
// itself takes from ISC_PASSWORD, so the tool carries none.
std::unique_ptr<sql::Connection> openFirebirdFile(const QString& database);

// Sets TAB_LOJA.DTA_ABRE_DIA or DTA_FECH_EST (`column`, one of those two) of a store to
// `moment` as the service reads it back: the machine's short date and long time, scrambled
// with the date key. Returns the plain text written; throws when the store does not exist.
QString writeStoreDate(sql::Connection& connection, int store, const QString& column, const QDateTime& moment,
                       const common::MachineSettings& settings);

}  // namespace pulso::admin
