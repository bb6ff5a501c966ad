// held: the coupons the service holds (TAB_CUPOM_RETIDO_ONLINE), listed; --retry releases them
// so that the next pass tries them again.
#include "admin_command.h"
#include "app/logging_operator_ui.h"
#include "common/dates.h"
#include "db/erp_data_module.h"
#include "pass/held_coupons.h"

namespace pulso::admin {

namespace {

const QString kHelp = QStringLiteral(
    "Usage: pulso-admin held DIR [--retry] [--store N] [--ini FILE]\n"
    "Lists the coupons the service holds: store, register, coupon, date, tries, first and last\n"
    "time held and the reason. DIR holds the NCONF.XML of the ERP database (scrambled with the\n"
    "configuration key of --ini FILE, or the built-in one). --retry releases them (those of\n"
    "store N only with --store): the next pass of the running service tries them again.");

// Options are parsed before anything touches the database, so a bad --store fails with a usage
// error before any connection is made. The coupons are listed first and released only afterwards,
// so with --retry the printed list shows the state from before the release.
int runHeld(const QStringList& args) {
  QCommandLineParser parser;
  addIniOption(parser);
  const QCommandLineOption retry(QStringLiteral("retry"), QStringLiteral("Release the held coupons."));
  const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("Only this store's coupons."),
                                 QStringLiteral("N"));
  parser.addOption(retry);
  parser.addOption(store);
  // When parseCommandLine returns false, the help text goes to standard output and the exit code
  // is kExitOk.
  if (!parseCommandLine(parser, args, 1)) {
    printOut(kHelp);
    return kExitOk;
  }
  // A loja of 0 means no store filter, and the same 0 goes to liberaTodos. An explicit "--store
  // 0", a negative number or text is refused, so 0 can only come from leaving the option out.
  int loja = 0;
  if (parser.isSet(store)) {
    bool ok = false;
    loja = parser.value(store).toInt(&ok);
    if (!ok || loja <= 0)
      throw UsageError(QStringLiteral("'%1' is not a store code").arg(parser.value(store)));
  }
  const common::MachineSettings settings = settingsFrom(parser);
  app::LoggingOperatorUi ui;
  db::ErpDataModule erp(parser.positionalArguments().at(0), settings.configKey, ui);
  // A failed connection becomes a CommandFailure carrying the module's vErro text, which main
  // prints before exiting with the failure code.
  if (!erp.ConectaBD(0))
    throw CommandFailure(QStringLiteral("ERP database not connected: %1").arg(erp.vErro));
  pass::CuponsRetidos retidos(erp);

  const QList<pass::CupomRetido> lista = retidos.lista();
  int mostrados = 0;
  for (const pass::CupomRetido& r : lista) {
    // The store filter applies only to what is printed here. The --retry release gets the same
    // loja separately.
    if (loja != 0 && r.loja != loja) continue;
    ++mostrados;
    // A coupon whose retido flag is false is still listed but marked "(liberado)" after its last
    // time held. The reason goes last on the line.
    printOut(QStringLiteral("loja %1  pdv %2  cupom %3  data %4  tentativas %5  primeira %6  última %7%8  %9")
                 .arg(r.loja)
                 .arg(r.pdv)
                 .arg(r.cupom)
                 .arg(common::formatShortDateTime(r.dataProc))
                 .arg(r.tentativas)
                 .arg(common::formatShortDateTime(r.primeiraVez), common::formatShortDateTime(r.ultimaVez),
                      r.retido ? QString() : QStringLiteral("  (liberado)"), r.motivo));
  }
  // This also prints when coupons exist but none belongs to the --store given.
  if (mostrados == 0) printOut(QStringLiteral("Nenhum cupom retido."));
  if (parser.isSet(retry)) {
    // The release runs even when nothing was listed. The count printed is the one liberaTodos
    // returns.
    const int liberados = retidos.liberaTodos(loja);
    printOut(QStringLiteral("%1 cupom(ns) liberado(s) para nova leitura.").arg(liberados));
  }
  return kExitOk;
}

}  // namespace

QList<Command> heldCommands() {
  return {{QStringLiteral("held"),
           QStringLiteral("list the coupons the service holds; --retry releases them"), kHelp, runHeld}};
}

}  // namespace pulso::admin
