#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "pass/coupon_key.h"
#include "posting/maintenance/maintenance.h"

namespace pulso::app {

class ServiceController;

// The window's way to the maintenance and to the coupon picker's lists: each request runs on
// the service thread (queued behind whatever runs there, so never beside a pass) and its
// answer comes back as a signal on the thread this object lives on. Answers for an object
// already gone are dropped.
class MaintenanceController : public QObject {
  Q_OBJECT
 public:
  explicit MaintenanceController(ServiceController& controller, QObject* parent = nullptr);
  ~MaintenanceController() override;

  // Answers a confirmation box on this object's thread (OK true). Without one every
  // confirmation is answered "no".
  std::function<bool(const QString& caption, const QString& text)> confirmBox;

  void executaManutencao(const posting::PedidoManutencao& pedido);
  void buscaPdvs(int loja, const QDate& dia);
  void buscaCupons(int loja, int pdv, const QDate& dia);

 Q_SIGNALS:
  void manutencaoTerminada(const pulso::posting::ResultadoManutencao& resultado);
  void pdvsCarregados(int loja, const QDate& dia, const QList<int>& pdvs);
  void cuponsCarregados(int loja, int pdv, const QDate& dia, const QList<pulso::pass::CouponKey>& cupons);

 public:
  struct Link;

 private:
  ServiceController& controller_;
  std::shared_ptr<Link> link_;
};

}  // namespace pulso::app
