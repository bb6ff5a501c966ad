/*
 * Builds the service's modules, wires them to each other, and drives start-up, the version check,
 * closing and the start-up summary. The constructor links the recorder and the connection guard
 * both ways, ties the POS store cursor to an ERP store lookup, and wireSaleRoad reads
 * NRT_PULSO_ZANTHUS.ini and fills the service's hooks with calls into saleRoad. start() connects
 * both databases, loads caches and stores, runs VerificaVersao and finally the SetSQL and LeIni
 * hooks; common::ApplicationExit leaves it to end the application, while other errors are recorded
 * and make it return false. summary() reads counts and versions, each failed query leaving its
 * field at the default.
 */
#include "app/service.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>
#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "common/control_signals.h"
#include "common/file_version.h"
#include "common/machine_settings.h"
#include "common/message_boxes.h"
#include "common/operator_ui.h"
#include "common/text.h"
#include "sql/db_error.h"
#include "sql/query.h"

namespace pulso::app {

namespace {

using sql::errorText;

// Splits a version text into numbers; a part that is not a number is an error unless
// `lenient`, where it counts as 0.
QList<int> versionNumbers(const QString& text, bool lenient) {
  // Example, with the text split at '.': "1.2.x" gives [1, 2, 0] when lenient and throws
  // std::runtime_error when not.
  QList<int> numbers;
  for (const QString& part : common::SeparaTexto(text, QLatin1Char('.'))) {
    bool ok = false;
    const int n = part.toInt(&ok);
    if (!ok && !lenient) {
      throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(part).toStdString());
    }
    numbers.append(ok ? n : 0);
  }
  return numbers;
}

}  // namespace

QString classNameOf(const std::exception& e) {
  // Any sql::DbError, or a class derived from it, is named EDatabaseError instead of its C++ class
  // name.
  if (dynamic_cast<const sql::DbError*>(&e)) return QStringLiteral("EDatabaseError");
  const char* mangled = typeid(e).name();
#if defined(__GNUG__)
  // The record names the class as the code does ("std::runtime_error"), not as the
  // compiler encodes it ("St13runtime_error").
  int status = 0;
  // __cxa_demangle allocates with malloc, hence std::free as deleter; on failure status is
  // non-zero and the raw encoded name is returned below.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  if (status == 0 && demangled) return QString::fromLatin1(demangled.get());
#endif
  return QString::fromLatin1(mangled);
}

// Members are built in their declaration order, so erp and pos exist before the recorder, guard
// and registry that take them, and saleRoad, declared last, is built after all of these.
Service::Service(QString configDir, quint16 configKey, OperatorUi& operatorUi)
    : ui(operatorUi),
      erp(configDir, configKey, operatorUi),
      pos(configDir, configKey, operatorUi),
      debug(operatorUi),
      recorder(erp, debug, operatorUi),
      guard(erp, pos, operatorUi),
      registry(erp, pos, recorder, operatorUi),
      versaoExe([] { return common::FN_BuscaVersaoExe(); }) {
  // The recorder and the guard each need the other, so the pointers can only be set once both
  // exist.
  recorder.setConnectionGuard(&guard);
  guard.setRecorder(&recorder);
  // After a reconnection every store is checked again with argument 1; start-up uses 0.
  guard.afterReconnect = [this] { registry.verificaTodasLojas(1); };
  // Walking the POS store list looks up the ERP store with the same CNPJ, so that every
  // loop over the stores finds the ERP code beside the POS row.
  pos.CliVerifCGC().setAfterScroll([this] { lookupErpStore(); });
  wireSaleRoad(configDir, configKey);
}

void Service::wireSaleRoad(const QString& configDir, quint16 configKey) {
  QString iniDir = configDir;
  // Either slash kind counts as an ending; an empty folder stays empty, so the ini file is then
  // named by its bare file name.
  if (!iniDir.isEmpty() && !iniDir.endsWith(QLatin1Char('/')) && !iniDir.endsWith(QLatin1Char('\\'))) {
    iniDir += QLatin1Char('/');
  }
  const common::MachineSettings machine =
      common::MachineSettings::load(iniDir + QStringLiteral("NRT_PULSO_ZANTHUS.ini"));
  saleRoad.ctx.dateKey = machine.dateKey;
  erp.timeouts = {machine.connectTimeoutSeconds, machine.sessionTimeoutSeconds};
  // The POS connection takes the same connect and session timeouts as the ERP one.
  pos.timeouts = erp.timeouts;
  status.path = iniDir + QLatin1String(StatusReport::kFileName);
  status.limiteAtrasoMinutos = machine.unreadWarningMinutes;
  saleRoad.pass.atualizaVerificacao = [this] { registry.atualizaVerificacao(); };
  saleRoad.pass.analiseCriticas.enviarEmail = [this] { return preferences.chkEnviarEmail; };
  // Folder and key are captured by value, and the e-mail settings are read from the file again on
  // every call.
  saleRoad.pass.analiseCriticas.configuracao = [iniDir, configKey] {
    return LeConfiguracaoEmail(LocalSettingsFile::inDir(iniDir), configKey);
  };
  // The pass asks the worker cycle's shutdown check before every coupon.
  saleRoad.ctx.executaFechamentoAutomatico = [this] {
    // False while no worker cycle has set the hook, so a pass run outside the cycle never stops
    // for shutdown.
    return executaFechamentoAutomatico && executaFechamentoAutomatico();
  };
  SetSQL = [this] { saleRoad.queries.SetSQL(); };
  ValidaIniciodeDia = [this] { return saleRoad.dayOpening.ValidaIniciodeDia(); };
  fechaCliCupom = [this] { saleRoad.cursor.fecha(); };
  // The debug lines name the coupon the cursor stands on (past the end of the coupons, like
  // the record set itself, the last one).
  debug.setCouponSource([this]() -> std::optional<log::CouponRef> {
    // No coupon is named when the record set is empty or lacks any of the three columns it reads.
    const sql::RecordSet& cupons = saleRoad.queries.CliCupom();
    if (cupons.isEmpty() || !cupons.hasColumn(QStringLiteral("DataProc")) ||
        !cupons.hasColumn(QStringLiteral("Pdv")) || !cupons.hasColumn(QStringLiteral("NroCupom"))) {
      return std::nullopt;
    }
    return log::CouponRef{cupons.field(QStringLiteral("DataProc")).asDateTime(),
                          cupons.field(QStringLiteral("Pdv")).asInteger(),
                          cupons.field(QStringLiteral("NroCupom")).asInteger()};
  });
  runPass = [this] {
    // Copied on every run, so the pass uses the version that start() read.
    saleRoad.ctx.versaoExe = VersaoNORTICA;
    // Set only once; the lambda reads preferences when called, so later changes of the CMC7 option
    // still apply.
    if (!saleRoad.ctx.leChequeCMC7) saleRoad.ctx.leChequeCMC7 = [this] { return preferences.CbCMC7; };
    // The guard object opens the lookup caches of the fixed tables of both databases around the
    // pass and closes them in its destructor, also when the pass throws.
    struct LookupsOfThePass {
      db::ErpDataModule& erp;
      db::PosDataModule& pos;
      LookupsOfThePass(db::ErpDataModule& e, db::PosDataModule& p) : erp(e), pos(p) {
        erp.beginLookupCache(road::kTabelasFixasNaPassagemErp);
        pos.beginLookupCache(road::kTabelasFixasNaPassagemPos);
      }
      ~LookupsOfThePass() {
        erp.endLookupCache();
        pos.endLookupCache();
      }
    } lookups(erp, pos);
    saleRoad.pass.ExecutaFrenteRetaguarda();
  };
  catchUp = [this] { return saleRoad.pass.ultimaPassagem().haMaisParaLer(); };
  reprocessamentoAutomatico = [this](const QDate& dia) {
    saleRoad.pass.reprocessoAutomatico.reprocessaAposPassagem(saleRoad.ctx, dia);
  };
}

Service::~Service() = default;

// The version is set as runPass does before the test send; the box is shown whatever the send did,
// since the result goes only to the log.
void Service::TesteEnvioEmail() {
  saleRoad.ctx.versaoExe = VersaoNORTICA;
  saleRoad.pass.analiseCriticas.TesteEnvio();
  ui.messageBox(QStringLiteral("Teste de envio"),
                QStringLiteral("Teste concluído. Verifique o LOG para certificar o resultado."),
                OperatorUi::Icon::Information);
}

// Runs after each move of the POS store cursor. An empty store list passes an empty CNPJ, and any
// error is recorded under the name CliVerifCGCAfterScroll instead of leaving this function.
void Service::lookupErpStore() {
  try {
    const sql::RecordSet& lojas = pos.CliVerifCGC();
    const QString cnpj = lojas.isEmpty() ? QString() : lojas.field(QStringLiteral("NUM_CGC")).asString();
    erp.BuscaLojaNortica(common::SomenteNumeros(cnpj));
  } catch (const std::exception& e) {
    recorder.falhaNaFunction(QStringLiteral("CliVerifCGCAfterScroll"), e);
  }
}

void Service::registraExcecaoNaoTratada(const std::exception& e) {
  // The message reads, for example, "std::runtime_error Mensagem: " followed by the error's text.
  recorder.HandleError({.titulo = QStringLiteral("Exceção não tratada"),
                        .texto = QStringLiteral("Registro de exceção fora de bloco protegido"),
                        .mensagem = classNameOf(e) + QStringLiteral(" Mensagem: ") + errorText(e)});
}

bool Service::start() {
  // Without a version source the version is empty, and VerificaVersao then throws
  // std::runtime_error.
  VersaoNORTICA = versaoExe ? versaoExe() : QString();
  recorder.occurrenceCount = 0;
  vListaPDVSemCadastro.clear();
  // The processing date starts one day back, at the current time of day.
  vDataProc = QDateTime::currentDateTime().addDays(-1);
  vFechamentoAutomatico = false;
  vThreadExec = false;
  guard.reconnecting = false;
  vExecFechamento = false;

  // The ERP database is connected first; either failure shows two boxes and ends the application
  // with the error text as its reason.
  if (!erp.ConectaBD(0)) {
    ui.messageBox(QStringLiteral("Erro de conexão"),
                  QStringLiteral("Falha na conexão com o banco de dados do Nortica"),
                  OperatorUi::Icon::Error);
    ui.messageBox(QString(), QStringLiteral("Erro Nortica :") + erp.vErro, OperatorUi::Icon::None);
    throw common::ApplicationExit(QStringLiteral("Erro Nortica :") + erp.vErro);
  }
  if (!pos.ConectaBD()) {
    ui.messageBox(QStringLiteral("Erro de conexão"),
                  QStringLiteral("Falha na conexão com o banco de dados do Zanthus"),
                  OperatorUi::Icon::Error);
    ui.messageBox(QString(), QStringLiteral("Erro Frente :") + pos.vErroFrente, OperatorUi::Icon::None);
    throw common::ApplicationExit(QStringLiteral("Erro Frente :") + pos.vErroFrente);
  }

  try {
    ui.occurrencesChanged();  // the log date becomes today and its list is read
    erp.CarregaCaches();
    // Cleared so that the POS connection is opened again below unless one of the steps in between
    // sets the flag.
    pos.BD_KWConnected = false;

    erp.AbreCliCliAvista(erp.RetornaCliAVista());
    if (erp.CliCliAvista().isEmpty()) {
      ui.setStatusLine(QStringLiteral("Atenção: Cliente A Vista não cadastrado na regra de empresa!"));
    }

    // May throw ApplicationExit, passed on below, or std::runtime_error, recorded and making
    // start() return false.
    VerificaVersao();

    erp.AbreCliLoja();
    if (!pos.BD_KWConnected) pos.ConectaBD();  // a failure here leaves the POS disconnected

    pos.AbreCliVerifCGC();
    // The caption shows the multi-store name while every store is checked, and returns to the
    // single name at the end.
    caption = QStringLiteral("Pulso (Multi-Loja)");
    storeFilter = 0;
    registry.verificaTodasLojas(0);

    pos.AbreCliMonoLoja();
    if (SetSQL) SetSQL();
    if (LeIni) LeIni();
    ui.processEvents();
    caption = QStringLiteral("Pulso Zanthus");
    couponBatchSize = QStringLiteral("100");
    // True only when every step ran; the caption and batch size are reset only on this path.
    return true;
  } catch (const common::ApplicationExit&) {
    throw;
  } catch (const common::SilentAbort&) {
    return false;
  } catch (const std::exception& e) {
    registraExcecaoNaoTratada(e);
    return false;
  }
}

void Service::VerificaVersao() {
  QString bd;
  QString exe;
  try {
    // Any failure of this query shows a box and is rethrown unchanged.
    sql::Query qry = erp.query(QStringLiteral("QryVersao"));
    qry.setSql(QStringLiteral("SELECT tab_loja.NUM_VER_BD_R, tab_loja.num_ver_exe_r FROM TAB_LOJA"));
    qry.open();
    bd = qry.field(QStringLiteral("NUM_VER_BD_R")).asString();
    exe = qry.field(QStringLiteral("NUM_VER_EXE_R")).asString();
  } catch (const std::exception&) {
    ui.messageBox(QString(), QStringLiteral("Erro ao tentar acessar TAB_VERSAO no banco de dados!"),
                  OperatorUi::Icon::Error);
    throw;
  }
  const QList<int> numerosExe = versionNumbers(VersaoNORTICA, false);
  const QList<int> numerosBd = versionNumbers(bd, false);
  if (numerosExe.size() < 4 || numerosBd.size() < 3) {
    throw std::runtime_error("Versão incompleta: " +
                             (numerosExe.size() < 4 ? VersaoNORTICA : bd).toStdString());
  }
  if (!exe.isEmpty()) versionNumbers(exe, true);  // read like the others, but it decides nothing

  const int e = numerosExe.at(2);
  const int b = numerosBd.at(2);
  // A third executable number of 0 skips the check, as do equal numbers.
  if (e == 0 || e == b) return;
  const QString detalhe =
      b < e ? QStringLiteral("Verifique se o SCRIPT NR") + VersaoNORTICA.left(bd.length()) +
                  QStringLiteral(".SQL foi executado!!")
            : QStringLiteral("Versão Antiga do Executável incompatível com Banco de Dados Atual!");
  // The box's lines are separated by carriage returns.
  const QString texto = QStringLiteral("Divergência de Versão do Banco de Dados\rVersão BD  : ") + bd +
                        QStringLiteral("\r") + QStringLiteral("Versão Exe: ") +
                        VersaoNORTICA.left(exe.length()) + QStringLiteral("\r") + QStringLiteral("\r") +
                        detalhe;
  ui.messageBox(QStringLiteral("Alerta"), texto, OperatorUi::Icon::Warning);
  // Every mismatch that reaches here ends the application after the box.
  throw common::ApplicationExit(texto);
}

void Service::close() {
  // The closing flag is raised before the registry's closing, which receives the
  // automatic-shutdown flag as it stands.
  vExecFechamento = true;
  registry.fechamentoPulso(vFechamentoAutomatico);
}

StartupSummary Service::summary() {
  StartupSummary s;
  s.exeVersion = VersaoNORTICA;
  s.taxCodes = erp.taxCodeCache.recordCount();
  s.banks = erp.bankCache.recordCount();
  s.entities = erp.entityCache.recordCount();
  // Each version query swallows its errors, leaving that version empty in the summary.
  try {
    sql::Query qry = erp.query(QStringLiteral("QryVersao"));
    qry.setSql(QStringLiteral("SELECT NUM_VER_BD_R FROM TAB_LOJA"));
    qry.open();
    s.erpVersion = qry.field(QStringLiteral("NUM_VER_BD_R")).asString();
  } catch (const std::exception&) {
  }
  try {
    sql::Query qry = pos.query(QStringLiteral("QryVersaoZanthus"));
    qry.setSql(QStringLiteral("select num_versao_atual from   tab_controle_versao"));
    qry.open();
    s.posVersion = qry.field(QStringLiteral("NUM_VERSAO_ATUAL")).asString();
  } catch (const std::exception&) {
  }
  sql::RecordSet& lojas = pos.CliVerifCGC();
  // Each move of the POS cursor runs lookupErpStore through the hook set in the constructor, so
  // CliVerifCGCNortica stands on the ERP store matching the current row.
  for (lojas.first(); !lojas.eof(); lojas.next()) {
    StartupSummary::Store store;
    store.codLojaPos = lojas.field(QStringLiteral("COD_LOJA")).asInteger();
    store.descricao = lojas.field(QStringLiteral("DESCRICAO")).asString();
    store.codLojaErp = erp.CliVerifCGCNortica().field(QStringLiteral("COD_LOJA")).asInteger();
    try {
      sql::Query qry = erp.query(QStringLiteral("QryPdv"));
      qry.setSql(QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_PDV WHERE COD_LOJA = :COD_LOJA"));
      qry.setParam(QStringLiteral("COD_LOJA"), store.codLojaErp);
      qry.open();
      // A failing count leaves registers at 0 for that store.
      store.registers = qry.field(QStringLiteral("QTD")).asInteger();
    } catch (const std::exception&) {
    }
    s.stores.append(store);
  }
  // The cursor goes back to the first store, which also repeats the ERP lookup for it.
  lojas.first();
  return s;
}

}  // namespace pulso::app
