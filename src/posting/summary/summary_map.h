#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include "log/recorder.h"
#include "posting/summary/summary_map_row.h"

namespace pulso::pass {
struct PassContext;
}
namespace pulso::sql {
class RecordSet;
}

namespace pulso::posting {

// The daily summary maps: every unread daily closing of the POS (ZAN_M05, ZAN_M051) becomes
// the register's TAB_MR row, from the reduction Z of a fiscal printer or, for a SAT or NFC-e
// register, from the day's documents once every coupon of that day was read. A closing is
// marked read only when its map is in the ERP (written now or before) or the ERP refused it
// for a store without fiscal control; any other failure leaves it for the next pass, and is
// recorded once per closing while the service runs.
class MapaResumo {
 public:
  explicit MapaResumo(pass::PassContext& ctx);

  // One pass over the unread closings (the integration pass's follow-up).
  void ExecutaFrtRtgMR();

 private:
  enum class Seguir { Proximo, Encerrar };
  struct Fechamento {
    int loja = 0;
    int pdv = 0;
    QDateTime dia;
    int tb = 1;
    QString chave() const;
  };

  Seguir processaFechamento(const sql::RecordSet& CliMR, int total);
  Seguir mapaImpressora(const sql::RecordSet& CliMR, const Fechamento& f, int total);
  Seguir mapaSatNfce(const Fechamento& f);
  // The closing row read (ZQryUpdFrtRtgMR or ZQryUpdFrtRtgMR_ZAN_M051), in a POS write of
  // its own. Failures are passed on.
  void marcaLido(const Fechamento& f);
  // A map that is already in the ERP (a reprocessed day whose maps were kept) stays as it is.
  void mapaExistente(const Fechamento& f);
  // Records an occurrence for this closing unless one was recorded this run already.
  void registraUmaVez(const Fechamento& f, const log::Occurrence& o);

  static constexpr int kSemConsulta = -2;

  pass::PassContext& ctx_;
  QSet<QString> falhasRegistradas_;
  // The map column of each ICMS rate met in this run of the step.
  QHash<double, int> colunasDaAliquota_;
};

}  // namespace pulso::posting
