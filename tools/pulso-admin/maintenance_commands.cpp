// maintenance: the "Manutenção" tab of the service for a machine without a window.
#include <QDir>

#include "admin_command.h"
#include "app/maintenance_command.h"

namespace pulso::admin {

namespace {

using posting::TipoManutencao;

const QString kHelp = QStringLiteral(
    "Usage: pulso-admin maintenance DIR --kind KIND (--until dd/MM/yyyy | --from dd/MM/yyyy)\n"
    "                               [--store N] [--yes]\n"
    "Runs one maintenance of the service whose NCONF.XML and NRT_PULSO_ZANTHUS.ini are in DIR,\n"
    "with the checks, messages and log lines of the window's \"Manutenção\" tab.\n"
    "  KIND mapa-resumo, produtos, financeiro, total: marks the store's POS movement up to\n"
    "       and including the --until day as read (--store required).\n"
    "  KIND sat-nfce, cancelamento-sat-nfce: rewrites the SAT/NFC-e numbers and keys of the\n"
    "       registered and of the cancelled coupons from the --from day on (every store).\n"
    "  KIND chave-divergente: NFC-e key reconciliation from the --from day on.\n"
    "Every confirmation is answered \"no\" unless --yes is given. The run is refused while a\n"
    "copy of the service is live for the store (for any store, with the rewriting kinds).\n"
    "Exit code 0 when the run went through with no failure, 1 otherwise.");

// Pairs each --kind word an operator types with the service's maintenance type.
struct Kind {
  const char* name;
  TipoManutencao tipo;
};
constexpr Kind kKinds[] = {
    {"mapa-resumo", TipoManutencao::MapaResumo},
    {"produtos", TipoManutencao::Produtos},
    {"financeiro", TipoManutencao::Financeiro},
    {"total", TipoManutencao::Total},
    {"sat-nfce", TipoManutencao::SatNfce},
    {"cancelamento-sat-nfce", TipoManutencao::CancelamentoSatNfce},
    {"chave-divergente", TipoManutencao::ChaveDivergenteNfce},
};

// The match is exact and case-sensitive, so "Total" or " total" is refused with a usage error.
TipoManutencao parseKind(const QString& text) {
  for (const Kind& k : kKinds) {
    if (text == QLatin1String(k.name)) return k.tipo;
  }
  throw UsageError(QStringLiteral("'%1' is not a maintenance kind").arg(text));
}

// Only the dd/MM/yyyy layout parses, and surrounding blanks are trimmed first. A day that does not
// exist, such as 31 February, yields an invalid date and a usage error.
QDate parseDay(const QString& text) {
  const QDate day = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
  if (!day.isValid()) throw UsageError(QStringLiteral("'%1' is not a day written dd/MM/yyyy").arg(text));
  return day;
}

// A store code must be a positive integer after trimming, so 0, -3 or "7a" is refused.
int parseStore(const QString& text) {
  bool ok = false;
  const int store = text.trimmed().toInt(&ok);
  if (!ok || store <= 0) throw UsageError(QStringLiteral("'%1' is not a store code").arg(text));
  return store;
}

// The kind decides which day option applies and whether --store is needed. All usage checks finish
// before the directory is checked and before the maintenance runs.
int runMaintenance(const QStringList& args) {
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("kind"), QStringLiteral("The maintenance kind."), QStringLiteral("KIND")});
  parser.addOption({QStringLiteral("until"), QStringLiteral("Last day marked read."), QStringLiteral("DAY")});
  parser.addOption({QStringLiteral("from"), QStringLiteral("First day rewritten."), QStringLiteral("DAY")});
  parser.addOption({QStringLiteral("store"), QStringLiteral("Store code."), QStringLiteral("N")});
  parser.addOption({QStringLiteral("yes"), QStringLiteral("Answer every confirmation with OK.")});
  if (!parseCommandLine(parser, args, 1)) {
    printOut(kHelp);
    return kExitOk;
  }
  if (!parser.isSet(QStringLiteral("kind"))) throw UsageError(QStringLiteral("--kind is required"));
  app::MaintenanceCommand command;
  command.pedido.tipo = parseKind(parser.value(QStringLiteral("kind")));
  // The non-fiscal kinds (mapa-resumo, produtos, financeiro, total) mark movement read up to a
  // day, so they take --until and need --store. The fiscal kinds rewrite data from a day on and
  // take --from.
  const bool marking = !posting::EhTipoDocumentoFiscal(*command.pedido.tipo);
  const QString dayOption = marking ? QStringLiteral("until") : QStringLiteral("from");
  const QString otherOption = marking ? QStringLiteral("from") : QStringLiteral("until");
  // The other day option is refused rather than ignored. For example, "--kind sat-nfce --until
  // ..." fails with "--until does not go with --kind sat-nfce; use --from".
  if (parser.isSet(otherOption)) {
    throw UsageError(QStringLiteral("--%1 does not go with --kind %2; use --%3")
                         .arg(otherOption, parser.value(QStringLiteral("kind")), dayOption));
  }
  if (!parser.isSet(dayOption)) throw UsageError(QStringLiteral("--%1 is required").arg(dayOption));
  command.pedido.dia = parseDay(parser.value(dayOption));
  // For the rewriting kinds --store is optional; when it is given, it is still validated and set.
  if (parser.isSet(QStringLiteral("store"))) {
    command.pedido.loja = parseStore(parser.value(QStringLiteral("store")));
  } else if (marking) {
    throw UsageError(QStringLiteral("--store is required"));
  }
  // Without --yes, sim stays false, which the help describes as answering every confirmation "no".
  command.sim = parser.isSet(QStringLiteral("yes"));
  // The directory is made absolute and checked for existence here. configDir is then stored with a
  // trailing '/'.
  const QString dir = QDir(parser.positionalArguments().at(0)).absolutePath();
  if (!QDir(dir).exists()) throw CommandFailure(QStringLiteral("directory not found: %1").arg(dir));
  command.configDir = dir + QLatin1Char('/');
  // The exit code is whatever the maintenance run returns: 0 for a run with no failure and 1
  // otherwise, per the help.
  return app::runMaintenanceCommand(command);
}

}  // namespace

QList<Command> maintenanceCommands() {
  return {{QStringLiteral("maintenance"),
           QStringLiteral("mark a store's movement read up to a day, rewrite SAT/NFC-e data"), kHelp,
           runMaintenance}};
}

}  // namespace pulso::admin
