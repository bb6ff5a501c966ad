#pragma once

#include <QDate>
#include <QString>

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

struct ReprocessRequest;

// Which operator run an operational log entry describes: the one of the "Reprocessamento" tab,
// the one of the "Manutenção" tab, or none (an automatic repair, or nothing to write).
enum class AbaProcessos { Nenhuma, Reprocessamento, Manutencao };

// What the active tab of the "Processos" page would write: its kind of entry and its text
// (built by descricaoLogReprocesso / descricaoLogManutencao).
struct OrigemLogReproc {
  AbaProcessos aba = AbaProcessos::Nenhuma;
  QString descricao;
};

// "Período: ... | Tipo de Reprocessamento: ... | Deleta Mapa: ... | Deleta Financeiro: ...".
QString descricaoLogReprocesso(const ReprocessRequest& request);
// "Data Informada: ... | Tipo de Manutenção: ...".
QString descricaoLogManutencao(const QDate& dia, const QString& tipoManutencao);
// The kind's name in the manual entry ("Mapa Resumo", "Total por ECF", ...).
QString nomeTipoNoLog(const ReprocessRequest& request);

// Set while a coupon repair of the automatic run writes its entry; the entry is then the
// automatic kind whatever the tab says. Only the thread that runs the repair sets and reads it.
class MarcadorReparoAutomatico {
 public:
  MarcadorReparoAutomatico();
  ~MarcadorReparoAutomatico();
  MarcadorReparoAutomatico(const MarcadorReparoAutomatico&) = delete;
  MarcadorReparoAutomatico& operator=(const MarcadorReparoAutomatico&) = delete;
  static bool ativo();
};

// One operational log entry for a reprocessing, maintenance or automatic repair run (type 4 or
// 5, see OrigemLogReproc). Failures are recorded, never passed on.
void PR_InsereLogReproc(pass::PassContext& ctx, const QString& pDescricao, int pPDV, int pLoja,
                        const OrigemLogReproc& origem = {});

}  // namespace pulso::posting
