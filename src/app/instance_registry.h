#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace pulso {
class OperatorUi;
}
namespace pulso::db {
class ErpDataModule;
class PosDataModule;
}  // namespace pulso::db
namespace pulso::log {
class Recorder;
}

namespace pulso::app {

// One copy of the service per store across every machine that reaches the ERP database:
// rows of TAB_INSTANCIA_ONLINE per store, a heartbeat, take-over of idle rows.
class InstanceRegistry {
 public:
  static constexpr int instanceFrontKind = 0;
  static constexpr int instanceIdleMinutes = 10;

  InstanceRegistry(db::ErpDataModule& erp, db::PosDataModule& pos, log::Recorder& recorder, OperatorUi& ui);

  // Option 0 at start-up registers this copy for the store (or ends the application when
  // another live copy serves it); option 1 after a reconnection ends the application when
  // another machine took the store over meanwhile. Ending = common::ApplicationExit.
  void verificaInstanciaAberta(int pOpcao, int pLoja);
  // The live copy serving the store (its heartbeat younger than instanceIdleMinutes), as
  // "machine (IP)"; empty when none does. Reads only: an operator's tool asks it before
  // touching a store's movement.
  QString instanciaAtiva(int pLoja);
  // The heartbeat of every store of the POS store list.
  void atualizaVerificacao();
  // Closing bookkeeping: settings saved, closing line per store, rows deleted.
  void fechamentoPulso(bool vFechamentoAutomatico);

  // Option 1 for every store of the POS store list.
  void verificaTodasLojas(int pOpcao);

  // The live copies of the service (a heartbeat within the idle limit) serving the store, or
  // any store when pLoja is 0: one line each, "Loja N: machine (IP)". Reads only.
  QStringList instanciasVivas(int pLoja = 0);

  // Hooks to the rest of the service.
  std::function<void()> GravaIni;       // save the local settings
  std::function<void()> switchOffline;  // option 1: the service leaves on-line mode first
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 private:
  void registra(int pLoja, int depth);
  // Walks the POS store list; `body` gets the ERP store code of each row.
  void paraCadaLoja(const std::function<void(int codLojaErp)>& body);

  db::ErpDataModule& erp_;
  db::PosDataModule& pos_;
  log::Recorder& recorder_;
  OperatorUi& ui_;
};

}  // namespace pulso::app
