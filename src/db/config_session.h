#pragma once

#include <QString>

#include "common/operator_ui.h"
#include "db/nconf.h"
#include "sql/connection.h"

namespace pulso::db {

// NCONF.XML opened for one connection attempt and closed again on every exit, successful or
// not. A missing or unreadable file shows its box and ends the application: the ERP side
// shows a warning titled "Alerta", the POS side an error box.
class ConfigSession {
 public:
  enum class Box { Warning, Error };

  ConfigSession(const QString& configDir, quint16 configKey, OperatorUi& ui, Box box);
  ~ConfigSession() { conf_.close(); }
  ConfigSession(const ConfigSession&) = delete;
  ConfigSession& operator=(const ConfigSession&) = delete;

  const NConfStore& conf() const { return conf_; }
  QString read(const QString& column) const { return conf_.read(column); }

 private:
  NConfStore conf_;
};

// The name/value settings every Oracle connection carries, ERP and POS alike.
void addOracleSettings(sql::ConnectionParams& params);

}  // namespace pulso::db
