/*
 * Copies the companion sales analysis program from its source, a resource or a file, into a folder
 * on disk and starts it detached, reporting a Resultado and keeping the reason of a failure for
 * erro(). abre() runs its steps in a fixed order: running check, target folder, opening the
 * source, removing an old copy, writing, permissions and start. The first step that fails returns
 * Falhou. caminho() keeps the target path from the moment the folder is known, even if a later
 * step fails.
 */
#include "app/sales_analysis_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "common/system.h"

namespace pulso::app {

QString AnaliseVendasLauncher::nomeExecutavel() {
#ifdef Q_OS_WIN
  return QStringLiteral("Analise_Vendas.exe");
#else
  return QStringLiteral("Analise_Vendas");
#endif
}

AnaliseVendasLauncher::Resultado AnaliseVendasLauncher::abre() {
  // Cleared on every call, so erro() only ever describes the latest failure.
  erro_.clear();
  // An injected processoAtivo replaces the system's process check, which lets tests decide the
  // answer.
  const auto ativo =
      processoAtivo ? processoAtivo : [](const QString& n) { return common::ProcessoAtivo(n); };
  if (ativo(nomeExecutavel())) return Resultado::JaEmExecucao;

  QString pasta = pastaDestino;
  if (pasta.isEmpty()) pasta = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // An empty folder, when no writable data location exists, fails before mkpath is tried; mkpath
  // also succeeds when the folder already exists.
  if (pasta.isEmpty() || !QDir().mkpath(pasta)) {
    erro_ = QStringLiteral("Pasta de dados do aplicativo indisponível: ") + pasta;
    return Resultado::Falhou;
  }
  caminho_ = QDir(QFileInfo(pasta).absoluteFilePath()).filePath(nomeExecutavel());

  QFile origem(recurso);
  if (!origem.open(QIODevice::ReadOnly)) {
    erro_ = QStringLiteral("Programa Análise de Vendas não encontrado em ") + recurso;
    return Resultado::Falhou;
  }
  // An existing copy is deleted rather than overwritten; if it cannot be removed, for example
  // while in use, the launch stops here.
  if (QFileInfo::exists(caminho_) && !QFile::remove(caminho_)) {
    erro_ = QStringLiteral("Não foi possível substituir ") + caminho_;
    return Resultado::Falhou;
  }
  QFile destino(caminho_);
  // A negative write count or a failed flush counts as failure, reported with the file's own error
  // text.
  if (!destino.open(QIODevice::WriteOnly) || destino.write(origem.readAll()) < 0 || !destino.flush()) {
    erro_ = caminho_ + QStringLiteral(": ") + destino.errorString();
    return Resultado::Falhou;
  }
  destino.close();
  // Owner may read, write and run, group may read and run, others get nothing.
  destino.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadGroup | QFileDevice::ExeGroup);

  QProcess processo;
  processo.setProgram(caminho_);
  processo.setArguments({});
  if (!pastaTrabalho.isEmpty()) processo.setWorkingDirectory(pastaTrabalho);
  // startDetached does not wait for the program, which keeps running after this QProcess object is
  // destroyed.
  if (!processo.startDetached()) {
    erro_ = QStringLiteral("Não foi possível iniciar ") + caminho_;
    return Resultado::Falhou;
  }
  return Resultado::Iniciado;
}

}  // namespace pulso::app
