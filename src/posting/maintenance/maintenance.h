#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "pass/coupon_key.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

class ChaveNFCe;

// The kinds of the "Manutenção" tab, in the order of its boxes.
enum class TipoManutencao {
  MapaResumo,
  Produtos,
  Financeiro,
  Total,
  SatNfce,
  CancelamentoSatNfce,
  ChaveDivergenteNfce,
};

// The caption of a kind's box, which is also the name its log entry carries.
QString NomeTipoManutencao(TipoManutencao tipo);
// The three kinds that rewrite fiscal-document data instead of marking movement read.
bool EhTipoDocumentoFiscal(TipoManutencao tipo);

// What the operator chose. A kind that is not chosen, a day that is not given or a store
// that is not chosen are refused by the checks with the operator's messages.
struct PedidoManutencao {
  std::optional<TipoManutencao> tipo;
  QDate dia;
  int loja = 0;
};

// How a run ended.
struct ResultadoManutencao {
  bool executada = false;  // the checks and the confirmation let it run
  bool marcacao = false;   // it took the marking way
  int lidos = 0;           // rows of the fiscal-document loops
  int falhas = 0;          // steps or rows that failed (each one recorded)
};

// Answers a confirmation box (OK true, Cancel false).
using Confirmacao = std::function<bool(const QString& caption, const QString& texto)>;

// Maintenance over a chosen day, run off-line: mark a store's POS movement up to the day as
// read, rewrite the SAT/NFC-e data of the fiscal document register and of the cancellation
// records from the day on, or start the NFC-e key reconciliation from the day.
class Manutencao {
 public:
  Manutencao(pass::PassContext& ctx, ChaveNFCe& chaves);

  // The "Executar" action: the checks, the confirmation, then the kind. Boxes go to the
  // operator through the context's interface; confirmations through `confirma`.
  ResultadoManutencao btnExeManClick(const PedidoManutencao& pedido, const Confirmacao& confirma);

  // One marking statement for a store and day in its own POS transaction; false (recorded)
  // when it failed.
  bool MarcaProcessadoMR(int loja, const QDate& dia);
  bool MarcaProcessadoCP(int loja, const QDate& dia);
  bool MarcaProcessadoFin(int loja, const QDate& dia);

  // Today, for the check that the day is in the past.
  std::function<QDate()> hoje = [] { return QDate::currentDate(); };

 private:
  ResultadoManutencao caminhoMarcacao(const PedidoManutencao& pedido, const Confirmacao& confirma);
  ResultadoManutencao caminhoDocumentoFiscal(const PedidoManutencao& pedido, const Confirmacao& confirma);
  void atualizaSatNfce(const PedidoManutencao& pedido, const Confirmacao& confirma, ResultadoManutencao& r);
  void atualizaCancelamentoSatNfce(const PedidoManutencao& pedido, ResultadoManutencao& r);
  bool marca(const QString& rotina, const QString& consulta, const QString& texto, const QString& status,
             int loja, const QDate& dia);
  // The maintenance entry of the operational log, written by the reprocessing log's routine as
  // the "Manutenção" tab's.
  void PR_InsereLogReproc(int loja, TipoManutencao tipo, const QDate& dia);
  void statusLinha(int lidos, int cupom, int pdv, const QDateTime& momento, int loja);
  void erro(const QString& texto);
  void fim(const ResultadoManutencao& r, const QString& caption, const QString& sucesso);

  pass::PassContext& ctx_;
  ChaveNFCe& chaves_;
};

// The coupon picker's lists. Each records its own failure and returns an empty list.
// The registers that sold in a store on a day, in order.
QList<int> BuscaPDVs(pass::PassContext& ctx, int loja, const QDate& dia);
// A register's coupons of a day, ordered by number, each once.
QList<pass::CouponKey> BuscaCuponsRep(pass::PassContext& ctx, int loja, int pdv, const QDate& dia);

// Texts shown to the operator.
inline const QString kCaptionElora = QStringLiteral("i-Nortica Elora");
inline const QString kCaptionAtencao = QStringLiteral("i-Nortica Elora - ATENÇÃO");
inline const QString kConcluidoComErros =
    QStringLiteral("Processo concluído com erros. Verifique as ocorrências registradas.");

}  // namespace pulso::posting
