#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The ERP movement types the worker checks after every pass: top-ups and account receipts.
inline constexpr int kTipoMovRecarga = 90;
inline constexpr int kTipoMovRecebimento = 500;

// Makes one coupon readable again: its register row out of the ERP and its header unread, in
// one POS and one ERP transaction. Its money comes out with it (daily-sum marks included) unless
// the register's treasury of the day is checked, so the next pass posts it as the first time.
// A header the update does not find leaves everything as it was. pTipoMov is the POS function
// code of the header. Failures are recorded; the result tells whether the coupon was reset.
bool ReprocessaRecarga(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPdv, int pCupom,
                       int pTipoMov);

// The coupons of a store and day that are registered without items: each made readable again
// (and logged as an automatic repair). False when a failure ended the day (recorded).
bool PR_Reproc_Cupom_Nao_Subiu(pass::PassContext& ctx, const QDate& pData, int pLoja);

// What the automatic runs remember between passes, for one program run.
class ReprocessoAutomatico {
 public:
  // The ten-day run, at the start of a pass: at most once per program run and per store and
  // day; a run that fails is tried again by the next passes, at most maxTentativasDezDias
  // times in all. The on-line switch is disabled while it runs and always enabled again.
  void executaReprocessosDiarios(pass::PassContext& ctx);

  // The top-ups (or another movement type, pTipo = ERP type) of a day whose header flag equals
  // pLV, in the given stores: an incomplete one is made readable again. False, with DescErro
  // saying why, when the type is not registered or a failure occurred.
  bool executaReprocessoTipoMovimento(pass::PassContext& ctx, int pLV, const QDate& pData, QString& DescErro,
                                      int pTipo, const QList<int>& lojas);

  // The opening documents of a day whose header flag equals pLV, in the given stores.
  bool ReprocessaAbertura(pass::PassContext& ctx, int pLV, const QDate& pData, const QList<int>& lojas);

  // The worker's calls after a pass, for the day of the pass before: types 90 and 500, then
  // the opening documents, in the stores this instance serves.
  void reprocessaAposPassagem(pass::PassContext& ctx, const QDate& dia);

  bool dezDiasConcluido() const { return dezDiasConcluido_; }
  int tentativasDezDias() const { return tentativasDezDias_; }

  int maxTentativasDezDias = 3;
  // Today, for the ten-day window (tests set it).
  std::function<QDate()> hoje = [] { return QDate::currentDate(); };

 private:
  bool dezDiasConcluido_ = false;
  int tentativasDezDias_ = 0;
  QSet<int> tiposNaoCadastradosAvisados_;
};

}  // namespace pulso::posting
