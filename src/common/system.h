#pragma once

#include <QString>

#include "common/operator_ui.h"

// Every question to the operating system lives here (and in dynamic_library), so a port to
// another system replaces these files only.
namespace pulso::common {

// The running executable: full path, its directory (no trailing separator), its file name.
QString executablePath();
QString executableDir();
QString executableFileName();
// The executable's directory with a trailing separator added when missing: '/' here (the
// stores' Windows build used '\'). The instance registry and the operational log store the
// same text as the application path (DES_PATH_APLICACAO), so it names this machine's path in
// this machine's form.
QString configDir();

// This computer's name; empty when the system refuses.
QString NomeComputador();
// The logged-on user's name (the effective user's account, else $USER; empty when neither).
QString UsuarioSO();
// This machine's IPv4 address as four decimal numbers joined by ".": the first address of the
// local host name that is not a loopback address (Debian maps the host name to 127.0.1.1, which
// says nothing about the machine), else the first non-loopback address of an interface that is
// up, else "127.0.0.1".
QString IPLocal();
// Gives freed heap memory back to the system (errors ignored), then lets pending window
// messages run when an operator interface is given.
void LiberaMemoria(OperatorUi* ui = nullptr);
// True when any running process's executable has that base name, compared upper-cased. The
// kernel's short process name (15 characters) is used only for processes whose executable
// link cannot be read.
bool ProcessoAtivo(const QString& executableName);

// One running copy per name: the lock is an exclusive flock on a file named after it in
// $XDG_RUNTIME_DIR (else /tmp), e.g. /tmp/pulso-nrt_pulso.lock. The system drops the lock when
// the holder ends in any way, so a crashed copy never blocks the next start. flock locks
// belong to an open file description: a second object, even in the same process, is refused.
class SingleInstanceLock {
 public:
  explicit SingleInstanceLock(const QString& name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // False when another live holder has the lock. When the lock file cannot be used at all the
  // check cannot be made: true, with the reason in error() (the service still starts).
  bool acquire();
  // Gives the lock up (also done by the destructor and by the end of the process).
  void release();
  bool isHeld() const { return held_; }
  const QString& lockFilePath() const { return path_; }
  const QString& error() const { return error_; }

 private:
  QString path_;
  QString error_;
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace pulso::common
