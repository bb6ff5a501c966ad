#pragma once

#include <QString>
#include <functional>

namespace pulso::app {

// "Análise de Vendas": the companion program travels inside the service's executable as a
// resource. On request it is written to the application's own data folder, by absolute path,
// and started there directly (no shell, no arguments) with the service's configuration folder
// as its working folder, where it finds NCONF.XML. A copy already running is not started
// again.
class AnaliseVendasLauncher {
 public:
  enum class Resultado { Iniciado, JaEmExecucao, Falhou };

  // The companion's file name, also the name a running copy is recognised by.
  static QString nomeExecutavel();
  // The resource that carries it inside nrt_pulso.
  static QString recursoPadrao() { return QStringLiteral(":/analise_vendas/Analise_Vendas"); }

  // Where the program comes from (a resource or a file), where it is written, and the
  // working folder it starts in.
  QString recurso = recursoPadrao();
  QString pastaDestino;  // empty: the application's local data folder
  QString pastaTrabalho;
  // Whether a process of that executable name runs (name compared without regard to case).
  std::function<bool(const QString&)> processoAtivo;

  Resultado abre();
  // The reason of the last failure.
  const QString& erro() const { return erro_; }
  // The path the program was last written to.
  const QString& caminho() const { return caminho_; }

 private:
  QString erro_;
  QString caminho_;
};

}  // namespace pulso::app
