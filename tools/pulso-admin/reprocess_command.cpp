// reprocess: period reprocessing of a store from the command line, for a service that runs
// without a window. The same checks and log lines as the window's "Reprocessamento" tab; a
// destructive confirmation is answered "no" unless --yes is given, and the command refuses
// while a live service instance serves the store.
#include <QDate>
#include <QDir>

#include "admin_command.h"
#include "app/logging_operator_ui.h"
#include "app/service.h"
#include "common/machine_settings.h"
#include "posting/reprocessing/period_reprocessing.h"

namespace pulso::admin {

namespace {

// kHelp is printed when parseCommandLine reports false, and reprocessCommands also registers it as
// the command's help text, so both places show the same wording.
const QString kHelp = QStringLiteral(
    "Usage: pulso-admin reprocess DIR --store N --from dd/MM/yyyy [--to dd/MM/yyyy] --kind KIND\n"
    "           [--registers 1,2] [--coupon PDV:NUM:dd/MM/yyyy ...] [--delete-map] [--delete-finance]\n"
    "           [--yes]\n"
    "Undoes in the ERP database what was posted for the store's period and marks the POS movement\n"
    "unread, so that the service's next passes post it again. DIR holds NCONF.XML (and\n"
    "NRT_PULSO_ZANTHUS.ini), as nrt_pulso's --config-dir.\n"
    "KIND: mapa (\"Mapa-Resumo\"), ecf (\"Total por ECF's\", with --registers), total, recarga,\n"
    "abertura, nao-subiram (\"Cupons que Não Subiram\"), cupom (with one --coupon per coupon).\n"
    "--delete-map and --delete-finance are the options \"Deleta Mapa Resumo?\" and \"Deleta Financeiro?\".\n"
    "Questions the window asks are answered \"no\" unless --yes is given.\n"
    "Refuses while a service instance serves the store. Exit code 0 when the run finished without\n"
    "errors, 1 when it was refused or wrote errors.");

// Surrounding blanks are trimmed and only the dd/MM/yyyy form is accepted. A day that does not
// exist, such as "31/02/2024", gives an invalid QDate and becomes a UsageError that names the
// option it came from.
QDate parseDay(const QString& text, const QString& option) {
  const QDate day = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
  if (!day.isValid())
    throw UsageError(QStringLiteral("%1: '%2' is not a day written dd/MM/yyyy").arg(option, text));
  return day;
}

// toInt clears ok for text that is not a number or does not fit in an int, and zero and negatives
// are refused as well, so "0", "-3" and "abc" all throw a UsageError naming what was expected.
int parsePositive(const QString& text, const QString& what) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok || value <= 0) throw UsageError(QStringLiteral("'%1' is not a %2").arg(text, what));
  return value;
}

// The key needs exactly three colon-separated parts. "3:1234:05/03/2024" gives pdv 3, cupom 1234
// and dataProc 05/03/2024 at midnight, while "3:1234" or a fourth part is refused. A bad day
// inside the key is reported as coming from --coupon.
pass::CouponKey parseCoupon(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 3)
    throw UsageError(QStringLiteral("--coupon '%1' is not PDV:NUM:dd/MM/yyyy").arg(text));
  pass::CouponKey key;
  key.pdv = parsePositive(parts.at(0), QStringLiteral("register number"));
  key.cupom = parsePositive(parts.at(1), QStringLiteral("coupon number"));
  key.dataProc = QDateTime(parseDay(parts.at(2), QStringLiteral("--coupon")), QTime(0, 0));
  return key;
}

// Every option is parsed and cross-checked before any database is touched, so a usage error never
// opens a connection. After that come the ERP connection, the POS connection, the live-instance
// check and finally the run itself.
int runReprocess(const QStringList& args) {
  QCommandLineParser parser;
  const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("store code"), QStringLiteral("N"));
  const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("first day"), QStringLiteral("DAY"));
  const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("last day"), QStringLiteral("DAY"));
  const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("kind"), QStringLiteral("KIND"));
  const QCommandLineOption registers(QStringLiteral("registers"), QStringLiteral("registers"),
                                     QStringLiteral("LIST"));
  const QCommandLineOption coupon(QStringLiteral("coupon"), QStringLiteral("coupon"), QStringLiteral("KEY"));
  const QCommandLineOption deleteMap(QStringLiteral("delete-map"), QStringLiteral("Deleta Mapa Resumo?"));
  const QCommandLineOption deleteFinance(QStringLiteral("delete-finance"),
                                         QStringLiteral("Deleta Financeiro?"));
  const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("answer the questions with OK"));
  parser.addOptions({store, from, to, kind, registers, coupon, deleteMap, deleteFinance, yes});
  // When parseCommandLine reports false, the help is printed and the command ends with kExitOk
  // rather than an error.
  if (!parseCommandLine(parser, args, 1)) {
    printOut(kHelp);
    return kExitOk;
  }
  // Only --store, --from and --kind are required, and the message uses the option's first name,
  // e.g. "--store is required".
  for (const QCommandLineOption& required : {store, from, kind}) {
    if (!parser.isSet(required))
      throw UsageError(QStringLiteral("--%1 is required").arg(required.names().first()));
  }

  posting::ReprocessRequest request;
  request.loja = parsePositive(parser.value(store), QStringLiteral("store code"));
  request.inicio = parseDay(parser.value(from), QStringLiteral("--from"));
  // Without --to the period is a single day, because fim is set to the same day as inicio.
  request.fim = parser.isSet(to) ? parseDay(parser.value(to), QStringLiteral("--to")) : request.inicio;
  request.tipo = posting::tipoReprocessoDe(parser.value(kind));
  // tipoReprocessoDe gives an empty result for a KIND it does not know, and that becomes a usage
  // error here; the dereferences below rely on this check.
  if (!request.tipo) throw UsageError(QStringLiteral("--kind '%1' is not a kind").arg(parser.value(kind)));
  if (parser.isSet(registers)) {
    // SkipEmptyParts makes "1,,2," yield registers 1 and 2, and each remaining part must be a
    // positive number.
    for (const QString& r : parser.value(registers).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      request.pdvs.append(parsePositive(r, QStringLiteral("register number")));
    }
  }
  // --coupon may be repeated, and each value appends one key in the order given.
  for (const QString& c : parser.values(coupon)) request.cupons.append(parseCoupon(c));
  request.deletaMapa = parser.isSet(deleteMap);
  request.deletaFinanceiro = parser.isSet(deleteFinance);
  // Two cross-option rules apply: the ecf kind needs at least one register, and coupons are
  // accepted only with the cupom kind. --registers given with another kind is not refused here.
  if (*request.tipo == posting::TipoReprocesso::TotalPorEcf && request.pdvs.isEmpty()) {
    throw UsageError(QStringLiteral("--kind ecf needs --registers"));
  }
  if (*request.tipo != posting::TipoReprocesso::Cupom && !request.cupons.isEmpty()) {
    throw UsageError(QStringLiteral("--coupon goes with --kind cupom"));
  }
  // The flag is captured by value in the confirma hook below, so every question in the run gets
  // the same answer.
  const bool answerYes = parser.isSet(yes);

  // The folder is made absolute and given a trailing slash because the ini path is built by plain
  // concatenation and Service receives the same string; "cfg" run from /work becomes "/work/cfg/".
  QString dir = QDir(parser.positionalArguments().at(0)).absolutePath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  const common::MachineSettings machine =
      common::MachineSettings::load(dir + QStringLiteral("NRT_PULSO_ZANTHUS.ini"));
  app::LoggingOperatorUi ui;
  app::Service service(dir, machine.configKey, ui);
  // The ERP connects first and the POS second. Either failure throws a CommandFailure carrying
  // that module's own error text before any instance check or change is made.
  if (!service.erp.ConectaBD(0)) throw CommandFailure(QStringLiteral("Erro Nortica :") + service.erp.vErro);
  if (!service.pos.ConectaBD())
    throw CommandFailure(QStringLiteral("Erro Frente :") + service.pos.vErroFrente);

  // A non-empty result means another instance serves this store, and that text is shown in
  // parentheses in the refusal.
  const QString serving = service.registry.instanciaAtiva(request.loja);
  if (!serving.isEmpty()) {
    throw CommandFailure(
        QStringLiteral("a service instance serves store %1 (%2): switch it off and close it first")
            .arg(request.loja)
            .arg(serving));
  }

  posting::ReprocessHooks hooks;
  // The line is copied before replace because replace changes the string it is called on. CRLF
  // becomes LF, and each non-empty piece is printed on its own line, so a multi-line log entry
  // never prints blank lines.
  hooks.logLine = [](const QString& line) {
    for (const QString& l :
         QString(line).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n')) {
      if (!l.isEmpty()) printOut(l);
    }
  };
  // The question is printed together with the answer chosen for it, so the output records what was
  // decided. Without --yes every confirmation returns false.
  hooks.confirma = [answerYes](const QString& question) {
    printOut(question +
             (answerYes ? QStringLiteral(" OK (--yes)") : QStringLiteral(" Cancelar (sem --yes)")));
    return answerYes;
  };
  // The request runs against the sale road's context, and the pass's reprocessoAutomatico is
  // handed on as it stands.
  const posting::ReprocessOutcome outcome = posting::executaReprocesso(
      service.saleRoad.ctx, request, hooks, service.saleRoad.pass.reprocessoAutomatico);
  // A refused run prints its reason only when one was given and ends with kExitFailure.
  if (outcome.recusado) {
    printOut(QStringLiteral("Reprocesso não executado.") +
             (outcome.motivo.isEmpty() ? QString() : QStringLiteral(" ") + outcome.motivo));
    return kExitFailure;
  }
  // An interrupted run or any counted error also ends with kExitFailure, which matches the exit
  // codes stated in the help.
  if (outcome.interrompido || outcome.erros > 0) return kExitFailure;
  return kExitOk;
}

}  // namespace

// A single entry holds the command's name, one-line summary, full help and handler.
QList<Command> reprocessCommands() {
  return {{QStringLiteral("reprocess"),
           QStringLiteral("reprocess a store's period (undo in the ERP, mark unread)"), kHelp, runReprocess}};
}

}  // namespace pulso::admin
