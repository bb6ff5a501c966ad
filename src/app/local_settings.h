#pragma once

#include <QString>
#include <optional>

#include "pass/mail_settings.h"

namespace pulso::app {

class Service;
class WorkerCycle;

// The operator preferences of the "Parâmetros" tab that survive restarts.
struct Preferences {
  QString nbHora;               // shutdown hour, as typed
  QString nbMin;                // shutdown minute, as typed
  bool TsDesligar = false;      // automatic shutdown switched on
  bool Cb_IniciarOn = false;    // "Iniciar Online?"
  bool chkEnviarEmail = false;  // "Encaminhar analise de críticas a Corvalente?"
  bool CbCMC7 = false;          // "Leitura de cheque por CMC7 ?"

  bool operator==(const Preferences&) const = default;
};

// NRT_PULSO_ZANTHUS.ini, section [NRT_PULSO_ZANTHUS]. The same file carries sections the
// machine settings read ([Formatos], [Chaves]); writing touches only our section's keys and
// leaves every other line of the file as it was.
class LocalSettingsFile {
 public:
  static constexpr const char* kFileName = "NRT_PULSO_ZANTHUS.ini";
  static constexpr const char* kSection = "NRT_PULSO_ZANTHUS";

  explicit LocalSettingsFile(QString path) : path_(std::move(path)) {}
  // The file in a configuration folder (given with or without a trailing separator).
  static LocalSettingsFile inDir(const QString& dir);

  const QString& path() const { return path_; }
  bool exists() const;

  // Nothing when the file does not exist. A key that is absent, or a boolean that is not an
  // integer, keeps the value `current` has; section and key names ignore letter case; an
  // integer other than 0 reads as true.
  std::optional<Preferences> read(const Preferences& current) const;
  // Writes Hora, Minuto, Botao, IniAutomatico, enviaEmail, leChequeCMC7 (booleans as 1/0),
  // creating the file or the section when missing. The file is replaced in one step, so a
  // failure never leaves it half-written. Returns the error text on failure.
  std::optional<QString> write(const Preferences& preferences) const;

 private:
  QString path_;
};

// Section [Email] of the same file: where the daily critique is mailed from and to.
//   Host, Porta (465 when absent), Conta (login and sender address), NomeExibicao,
//   Destinatarios (addresses separated by ';' or ','), ArquivoCA (an extra CA certificate
//   file for a private mail server), and the password as one of
//   Senha        the password scrambled with the configuration key, in hexadecimal
//                ("pulso-admin scramble --key config --hex PASSWORD")
//   ArquivoSenha a file whose first line is the password (readable by the service only).
// Senha wins when both are set. Read afresh each time a mail goes out.
pass::ConfiguracaoEmail LeConfiguracaoEmail(const LocalSettingsFile& file, quint16 configKey);

// LeIni: when the file exists, its values become the service's preferences; the shutdown
// switch goes through its handler when it changes (the operational log line).
void LeIni(Service& service, WorkerCycle& cycle, const LocalSettingsFile& file);
// GravaIni: the service's preferences into the file. A failure is recorded as an occurrence.
void GravaIni(Service& service, const LocalSettingsFile& file);

}  // namespace pulso::app
