#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

#include "sql/query.h"

namespace pulso::pass {

struct PassContext;

// The day-opening gate. Its query stays open after each check: the pass reads the last day
// opening it loaded to decide whether a coupon is dated after it.
class DayOpeningGate {
 public:
  explicit DayOpeningGate(PassContext& ctx);

  // Is today's day opening done for the store of the current row of CliLoja? An error (an
  // unreadable date included) is recorded and answers true.
  bool ValidaIniciodeDia();
  // The unscrambled DTA_ABRE_DIA the last check loaded ("" before any).
  QString ultimoInicioDia() const;

  sql::Query QryDtaAbreDia;
  // Shows or hides the window's label "Início de dia não realizado. ".
  std::function<void(bool visible)> labelInicioDia;

 private:
  PassContext& ctx_;
};

// The text that lists an unregistered PDV in vListaPDVSemCadastro: store and PDV, each
// zero-padded to 3 digits (store 1, PDV 7 gives 001007).
QString chavePdvSemCadastro(int pLoja, int pPdv);

// Is the PDV registered in the ERP? An unregistered one is warned about once per run of the
// service; an error is recorded and answers true.
bool validaCadastroPDV(PassContext& ctx, const QDate& pData, int pLoja, int pPdv);

// Is DataEnt (date and time) before the store's last stock closing? Shows the operator a
// warning when it is. An error is recorded and answers false.
bool BloqueiaFech(PassContext& ctx, int TipFecha, int Loja, const QDateTime& DataEnt);

// Was the month ending on DtaUltDiaMes financially closed for the store? An error is
// recorded and answers false.
bool BloqueiaFechMensal(PassContext& ctx, int TipFecha, int Loja, const QDate& DtaUltDiaMes);

// The date of the store's last stock inventory; the ERP's empty date when there is none or
// on an error (which is recorded).
QDateTime DataUltimaInventario(PassContext& ctx, int Loja);

}  // namespace pulso::pass
