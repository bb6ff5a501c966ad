/*
 * Uses one table to map each reprocessing kind to its check-box caption and its command-line word,
 * and parses a name back into a kind.
 */
#include "posting/reprocessing/reprocess_request.h"

namespace pulso::posting {

namespace {

struct Nome {
  TipoReprocesso tipo;
  const char* legenda;
  const char* palavra;  // the command line's name
};

const Nome kNomes[] = {
    {TipoReprocesso::MapaResumo, "Mapa-Resumo", "mapa"},
    {TipoReprocesso::TotalPorEcf, "Total por ECF's", "ecf"},
    {TipoReprocesso::Total, "Total", "total"},
    {TipoReprocesso::Recarga, "Recarga", "recarga"},
    {TipoReprocesso::Abertura, "Abertura", "abertura"},
    {TipoReprocesso::CuponsNaoSubiram, "Cupons que Não Subiram", "nao-subiram"},
    {TipoReprocesso::Cupom, "Cupom", "cupom"},
};

}  // namespace

QString legendaTipoReprocesso(TipoReprocesso tipo) {
  for (const Nome& n : kNomes) {
    if (n.tipo == tipo) return QString::fromUtf8(n.legenda);
  }
  // A kind missing from the table gets an empty caption.
  return {};
}

std::optional<TipoReprocesso> tipoReprocessoDe(const QString& nome) {
  // Matching trims the input and ignores case, against the caption or the word. If neither
  // matches, a number from 0 to 6 is taken as the enum value. For example, " ECF " gives
  // TotalPorEcf, "6" gives Cupom, and "7" or "x" give no kind.
  const QString procurado = nome.trimmed();
  for (const Nome& n : kNomes) {
    if (procurado.compare(QString::fromUtf8(n.legenda), Qt::CaseInsensitive) == 0 ||
        procurado.compare(QString::fromLatin1(n.palavra), Qt::CaseInsensitive) == 0) {
      return n.tipo;
    }
  }
  bool ok = false;
  const int numero = procurado.toInt(&ok);
  if (ok && numero >= 0 && numero <= 6) return static_cast<TipoReprocesso>(numero);
  return std::nullopt;
}

}  // namespace pulso::posting
