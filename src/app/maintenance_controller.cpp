#include "app/maintenance_controller.h"

#include <QMutex>
#include <QThread>

#include "app/service.h"
#include "app/service_controller.h"

namespace pulso::app {

// What the service thread holds of the controller: its address while it lives.
struct MaintenanceController::Link {
  QMutex mutex;
  MaintenanceController* alvo = nullptr;

  // Runs `fn` on the controller's thread, unless the controller is gone.
  void entrega(std::function<void(MaintenanceController&)> fn) {
    QMutexLocker lock(&mutex);
    if (!alvo) return;
    MaintenanceController* c = alvo;
    // A controller deleted before the call is delivered takes its pending calls with it.
    QMetaObject::invokeMethod(
        c, [c, fn = std::move(fn)] { fn(*c); }, Qt::QueuedConnection);
  }

  std::function<bool(const QString&, const QString&)> confirmacao() {
    QMutexLocker lock(&mutex);
    return alvo ? alvo->confirmBox : nullptr;
  }
};

MaintenanceController::MaintenanceController(ServiceController& controller, QObject* parent)
    : QObject(parent), controller_(controller), link_(std::make_shared<Link>()) {
  link_->alvo = this;
}

MaintenanceController::~MaintenanceController() {
  QMutexLocker lock(&link_->mutex);
  link_->alvo = nullptr;
}

void MaintenanceController::executaManutencao(const posting::PedidoManutencao& pedido) {
  ServiceController* controller = &controller_;
  controller_.post([link = link_, controller, pedido](Service& service) {
    // The box is shown on the window's thread while the service thread waits for the answer.
    const posting::Confirmacao confirma = [link, controller](const QString& caption, const QString& texto) {
      bool resposta = false;
      QMetaObject::invokeMethod(
          controller,
          [link, caption, texto, &resposta] {
            if (auto box = link->confirmacao()) resposta = box(caption, texto);
          },
          QThread::currentThread() == controller->thread() ? Qt::DirectConnection
                                                           : Qt::BlockingQueuedConnection);
      return resposta;
    };
    // Register rows the key reconciliation adds carry this executable's version, as the pass's do.
    service.saleRoad.ctx.versaoExe = service.VersaoNORTICA;
    posting::Manutencao manutencao(service.saleRoad.ctx, service.saleRoad.pass.chaveNFCe);
    posting::ResultadoManutencao resultado;
    try {
      resultado = manutencao.btnExeManClick(pedido, confirma);
    } catch (...) {
      // The window waits for an answer whatever happened; the service records the error.
      link->entrega([resultado](MaintenanceController& c) { Q_EMIT c.manutencaoTerminada(resultado); });
      throw;
    }
    link->entrega([resultado](MaintenanceController& c) { Q_EMIT c.manutencaoTerminada(resultado); });
  });
}

void MaintenanceController::buscaPdvs(int loja, const QDate& dia) {
  controller_.post([link = link_, loja, dia](Service& service) {
    const QList<int> pdvs = posting::BuscaPDVs(service.saleRoad.ctx, loja, dia);
    link->entrega([loja, dia, pdvs](MaintenanceController& c) { Q_EMIT c.pdvsCarregados(loja, dia, pdvs); });
  });
}

void MaintenanceController::buscaCupons(int loja, int pdv, const QDate& dia) {
  controller_.post([link = link_, loja, pdv, dia](Service& service) {
    const QList<pass::CouponKey> cupons = posting::BuscaCuponsRep(service.saleRoad.ctx, loja, pdv, dia);
    link->entrega([loja, pdv, dia, cupons](MaintenanceController& c) {
      Q_EMIT c.cuponsCarregados(loja, pdv, dia, cupons);
    });
  });
}

}  // namespace pulso::app
