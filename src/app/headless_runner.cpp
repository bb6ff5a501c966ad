/*
 * Runs the service without a window. runHeadless loads the machine settings, sets the regional
 * format and log rotation, starts the Service and prints its summary. It then takes one of three
 * modes: one direct run surrounded by before/after snapshots of ERP rows (once), an event loop
 * that re-runs the worker cycle while it catches up, with DrainProgress lines (drain), or the
 * plain cycle until a termination signal. All modes end with switchOff and service.close, unless
 * the cycle asked the application to end because another copy took the stores over.
 */
#include "app/headless_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QTimer>
#include <csignal>
#include <functional>
#include <optional>

#include "app/drain_progress.h"
#include "app/local_settings.h"
#include "app/logging_operator_ui.h"
#include "app/service.h"
#include "app/worker_cycle.h"
#include "common/control_signals.h"
#include "common/dates.h"
#include "common/log_rotation.h"
#include "common/machine_settings.h"
#include "common/regional.h"
#include "common/termination_signals.h"
#include "sql/query.h"

namespace pulso::app {

namespace {

void printSummary(LoggingOperatorUi& ui, Service& service) {
  const StartupSummary s = service.summary();
  ui.info(QStringLiteral("Versão do executável: ") + s.exeVersion);
  ui.info(QStringLiteral("Versão do banco Nortica: ") + s.erpVersion + QStringLiteral(" | Versão Zanthus: ") +
          s.posVersion);
  ui.info(QStringLiteral("Lojas: ") + QString::number(s.stores.size()));
  for (const StartupSummary::Store& store : s.stores) {
    ui.info(QStringLiteral("  Loja ") + store.descricao + QStringLiteral(" (código Nortica ") +
            QString::number(store.codLojaErp) + QStringLiteral("): ") + QString::number(store.registers) +
            QStringLiteral(" PDVs"));
  }
  ui.info(QStringLiteral("Tributações: ") + QString::number(s.taxCodes) + QStringLiteral(" | Bancos: ") +
          QString::number(s.banks) + QStringLiteral(" | Entidades: ") + QString::number(s.entities));
}

// Rows the sale road writes, counted before and after a single run, so that an operator sees
// what one pass posted. The read mark is counted on the POS side.
struct Contagem {
  QString rotulo;
  bool pos;
  QString sql;
};

// printRunSummary reads these labels by position in the lists that contaLinhas builds, so the
// table order is the order of those lists.
const Contagem kContagens[] = {
    {QStringLiteral("itens (TAB_PRODUTO_PDV)"), false,
     QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_PRODUTO_PDV")},
    {QStringLiteral("cupons registrados (TAB_SEQ_CUPOM)"), false,
     QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_SEQ_CUPOM")},
    {QStringLiteral("log de vendas (TAB_LOG_VENDA)"), false,
     QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_LOG_VENDA")},
    {QStringLiteral("finalizadoras do cupom (TAB_CUPOM_FINALIZADORA)"), false,
     QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_CUPOM_FINALIZADORA")},
    {QStringLiteral("contas a receber (TAB_FLUXO)"), false,
     QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_FLUXO")},
    {QStringLiteral("movimentos de tesouraria (TAB_CAIXA_MOV_TEMP)"), false,
     QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_CAIXA_MOV_TEMP")},
    {QStringLiteral("mapas resumo (TAB_MR)"), false, QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_MR")},
    {QStringLiteral("ocorrências (TAB_OCORRENCIA_ONLINE)"), false,
     QStringLiteral("SELECT COUNT(*) AS QTD FROM TAB_OCORRENCIA_ONLINE")},
    {QStringLiteral("cupons marcados como lidos (ZAN_M00.LV = 1)"), true,
     QStringLiteral("SELECT COUNT(*) AS QTD FROM ZAN_M00 WHERE LV = 1")},
};

// -1 when the count cannot be read (the line then says so).
QList<qint64> contaLinhas(Service& service) {
  // Each failed count appends -1 instead of skipping, which keeps the list the same length as
  // kContagens.
  QList<qint64> contas;
  for (const Contagem& c : kContagens) {
    try {
      // c.pos picks the POS connection or the ERP connection; both use the same query name.
      sql::Query qry = c.pos ? service.pos.query(QStringLiteral("QryResumoPassagem"))
                             : service.erp.query(QStringLiteral("QryResumoPassagem"));
      qry.setSql(c.sql);
      qry.open();
      contas.append(qry.field(QStringLiteral("QTD")).asInteger());
    } catch (const std::exception&) {
      contas.append(-1);
    }
  }
  return contas;
}

// The unread coupons of the POS database; -1 when they cannot be counted.
qint64 contaNaoLidos(Service& service) {
  try {
    sql::Query qry = service.pos.query(QStringLiteral("QryNaoLidos"));
    // LV = 0 counts the unread coupons, the complement of the LV = 1 count in kContagens.
    qry.setSql(QStringLiteral("SELECT COUNT(*) AS QTD FROM ZAN_M00 WHERE LV = 0"));
    qry.open();
    return qry.field(QStringLiteral("QTD")).asInteger();
  } catch (const std::exception&) {
    return -1;
  }
}

void printRunSummary(LoggingOperatorUi& ui, const QList<qint64>& antes, const QList<qint64>& depois,
                     const QString& titulo = QStringLiteral("Linhas gravadas na passagem:")) {
  ui.info(titulo);
  // Both lists come from contaLinhas, so they hold one entry per kContagens row.
  for (qsizetype i = 0; i < antes.size(); ++i) {
    // A -1 on either side prints "não lido" instead of a difference. For example, 10 before and 14
    // after prints "4".
    const bool lido = antes.at(i) >= 0 && depois.at(i) >= 0;
    ui.info(QStringLiteral("  ") + kContagens[i].rotulo + QStringLiteral(": ") +
            (lido ? QString::number(depois.at(i) - antes.at(i)) : QStringLiteral("não lido")));
  }
}

QString valor(double v) {
  // Formats with two decimals, then swaps the point for the configured separator: 12.5 with ','
  // becomes "12,50".
  return QString::number(v, 'f', 2).replace(QLatin1Char('.'), common::regional().decimalSeparator);
}

// The summary maps in the ERP, each under its store, register and day, with the line that
// describes it: coupons, gross sales and what it is made of, the base of each ICMS column
// that has one, and the tax.
QMap<QString, QString> mapasResumo(Service& service) {
  QMap<QString, QString> mapas;
  try {
    sql::Query qry = service.erp.query(QStringLiteral("QryResumoMapas"));
    QString colunas;
    // Appends ", VAL_BC_ICMS_0" through ", VAL_BC_ICMS_9" to the select list.
    for (int n = 0; n < 10; ++n) colunas += QStringLiteral(", VAL_BC_ICMS_%1").arg(n);
    qry.setSql(QStringLiteral("SELECT COD_LOJA, NUM_PDV, DTA_LANCAMENTO, NUM_CUP_INICIAL, NUM_CUP_FINAL, "
                              "VAL_VENDA_BRUTA, VAL_CANCELAMTO, VAL_DESCONTOS, VAL_ISENTO, VAL_SUBSTITUICAO, "
                              "VAL_NAO_TRIBUT, VAL_IMPOSTO") +
               colunas + QStringLiteral(" FROM TAB_MR ORDER BY COD_LOJA, DTA_LANCAMENTO, NUM_PDV"));
    qry.open();
    for (sql::RecordSet& r = qry.records(); !r.eof(); r.next()) {
      const auto texto = [&r](const char* coluna) { return r.field(QString::fromLatin1(coluna)).asString(); };
      const auto quantia = [&r](const QString& coluna) { return valor(r.field(coluna).asFloat()); };
      const QString loja = texto("COD_LOJA");
      const QString pdv = texto("NUM_PDV");
      const QDate dia = r.field(QStringLiteral("DTA_LANCAMENTO")).asDate();
      QString bases;
      for (int n = 0; n < 10; ++n) {
        const QString coluna = QStringLiteral("VAL_BC_ICMS_%1").arg(n);
        // Only non-zero bases are listed, each as " [n] amount". When none is listed, the line
        // says " nenhuma".
        if (r.field(coluna).asFloat() != 0.0) bases += QStringLiteral(" [%1] ").arg(n) + quantia(coluna);
      }
      const QStringList partes{
          QStringLiteral("cupons ") + texto("NUM_CUP_INICIAL") + QStringLiteral(" a ") +
              texto("NUM_CUP_FINAL"),
          QStringLiteral("venda bruta ") + quantia(QStringLiteral("VAL_VENDA_BRUTA")),
          QStringLiteral("cancelamentos ") + quantia(QStringLiteral("VAL_CANCELAMTO")),
          QStringLiteral("descontos ") + quantia(QStringLiteral("VAL_DESCONTOS")),
          QStringLiteral("isento ") + quantia(QStringLiteral("VAL_ISENTO")),
          QStringLiteral("substituição ") + quantia(QStringLiteral("VAL_SUBSTITUICAO")),
          QStringLiteral("não tributado ") + quantia(QStringLiteral("VAL_NAO_TRIBUT")),
          QStringLiteral("base ICMS") + (bases.isEmpty() ? QStringLiteral(" nenhuma") : bases),
          QStringLiteral("imposto ") + quantia(QStringLiteral("VAL_IMPOSTO"))};
      // The key is store|register|ISO date. A second row with the same key overwrites the first,
      // and a map that changes under an existing key is not reported as new by printMapsWritten.
      mapas.insert(loja + u'|' + pdv + u'|' + dia.toString(Qt::ISODate),
                   QStringLiteral("  Loja %1, PDV %2, %3: ").arg(loja, pdv, common::formatShortDate(dia)) +
                       partes.join(QStringLiteral(", ")));
    }
  } catch (const std::exception&) {
    // The counts above already say when the ERP could not be read.
  }
  return mapas;
}

void printMapsWritten(LoggingOperatorUi& ui, const QMap<QString, QString>& antes,
                      const QMap<QString, QString>& depois) {
  QStringList novos;
  for (auto it = depois.cbegin(); it != depois.cend(); ++it) {
    // A map counts as written only when its key was absent before the run.
    if (!antes.contains(it.key())) novos << it.value();
  }
  if (novos.isEmpty()) return;
  ui.info(QStringLiteral("Mapas resumo gravados:"));
  for (const QString& linha : novos) ui.info(linha);
}

// Lines that describe rows of the ERP, one per row, sorted; empty when the ERP cannot be read
// (the counts already say so).
QStringList linhasDe(Service& service, const QString& nome, const QString& sql,
                     const std::function<QString(sql::RecordSet&)>& linha) {
  QStringList linhas;
  try {
    sql::Query qry = service.erp.query(nome);
    qry.setSql(sql);
    qry.open();
    for (sql::RecordSet& r = qry.records(); !r.eof(); r.next()) linhas << linha(r);
  } catch (const std::exception&) {
    // A failure returns an empty list, dropping any lines already read.
    return {};
  }
  // Sorting gives the printed lines a fixed order whatever order the database returns the rows in.
  linhas.sort();
  return linhas;
}

// The money an exchange of tenders wrote for the coupon it exchanged: receivables and drawer
// movements that carry the exchange's observation.
QStringList trocasDeFinalizadora(Service& service) {
  // Builds one row formatter per label. The label is a string literal, so the captured pointer
  // stays valid.
  const auto linha = [](const char* registro) {
    return [registro](sql::RecordSet& r) {
      return QStringLiteral("  Loja %1, PDV %2, %3: cupom %4, %5, entidade %6, valor %7")
          .arg(r.field(QStringLiteral("COD_LOJA")).asString(), r.field(QStringLiteral("NUM_PDV")).asString(),
               common::formatShortDate(r.field(QStringLiteral("DIA")).asDate()),
               r.field(QStringLiteral("NUM_CUPOM_FISCAL")).asString(), QString::fromUtf8(registro),
               r.field(QStringLiteral("COD_ENTIDADE")).asString(),
               valor(r.field(QStringLiteral("VALOR")).asFloat()));
    };
  };
  // The aliases NUM_PDV, DIA and VALOR let both tables use one formatter. Receivables come first,
  // then drawer movements, each list sorted on its own.
  return linhasDe(
             service, QStringLiteral("QryResumoTrocasFluxo"),
             QStringLiteral("SELECT COD_LOJA, NUM_PDV, DTA_EMISSAO AS DIA, NUM_CUPOM_FISCAL, COD_ENTIDADE, "
                            "VAL_PARCELA AS VALOR FROM TAB_FLUXO WHERE DES_OBSERVACAO LIKE "
                            "'%TROCA DE FINALIZADORA%'"),
             linha("conta a receber")) +
         linhasDe(
             service, QStringLiteral("QryResumoTrocasCaixa"),
             QStringLiteral("SELECT COD_LOJA, COD_CAIXA AS NUM_PDV, DTA_MOV AS DIA, NUM_CUPOM_FISCAL, "
                            "COD_ENTIDADE, VALOR_MOV AS VALOR FROM TAB_CAIXA_MOV_TEMP WHERE DES_OBS LIKE "
                            "'%TROCA DE FINALIZADORA%'"),
             linha("tesouraria"));
}

// The commission of each order instalment, with the seller's total once the ERP worked it out.
QStringList comissoes(Service& service) {
  return linhasDe(
      service, QStringLiteral("QryResumoComissoes"),
      QStringLiteral(
          "SELECT COD_LOJA, NUM_PDV, NUM_DOCTO, COD_VENDEDOR, NUM_PARCELA, QTD_PARCELA, VAL_PARCELA, "
          "VAL_TOTAL, VAL_COMISSAO, FLG_FECHADA FROM TAB_COMISSAO"),
      [](sql::RecordSet& r) {
        const auto texto = [&r](const char* coluna) {
          return r.field(QString::fromLatin1(coluna)).asString();
        };
        const auto quantia = [&r](const char* coluna) {
          return valor(r.field(QString::fromLatin1(coluna)).asFloat());
        };
        // ", fechada" is appended only when FLG_FECHADA is exactly "S".
        return QStringLiteral(
                   "  Loja %1, PDV %2, pedido %3, vendedor %4: parcela %5/%6 %7 de %8, comissão %9")
                   .arg(texto("COD_LOJA"), texto("NUM_PDV"), texto("NUM_DOCTO"), texto("COD_VENDEDOR"),
                        texto("NUM_PARCELA"), texto("QTD_PARCELA"), quantia("VAL_PARCELA"),
                        quantia("VAL_TOTAL"), quantia("VAL_COMISSAO")) +
               (texto("FLG_FECHADA") == QLatin1String("S") ? QStringLiteral(", fechada") : QString());
      });
}

// The lines of `depois` that `antes` does not hold (as many times as they are new), under the
// title; nothing when none is.
void printRowsWritten(LoggingOperatorUi& ui, const QString& titulo, QStringList antes,
                      const QStringList& depois) {
  QStringList novas;
  for (const QString& linha : depois) {
    // `antes` is a copy, so each old line cancels one identical new line. For example, one X
    // before and two X after prints one X.
    if (!antes.removeOne(linha)) novas << linha;
  }
  if (novas.isEmpty()) return;
  ui.info(titulo);
  for (const QString& linha : novas) ui.info(linha);
}

}  // namespace

QString closingExpiredText(int signalNumber, int seconds) {
  // Only SIGTERM and SIGINT are named; any other signal is shown by its number.
  const QString name = signalNumber == SIGTERM  ? QStringLiteral("SIGTERM")
                       : signalNumber == SIGINT ? QStringLiteral("SIGINT")
                                                : QString::number(signalNumber);
  return QStringLiteral(
             "Fechamento não terminou em %1 s após %2 (um banco de dados não responde?); Pulso "
             "encerrado sem concluir o fechamento. Cada gravação é uma transação própria: o que "
             "foi confirmado permanece.")
      .arg(seconds)
      .arg(name);
}

int runHeadless(const HeadlessOptions& options) {
  const common::MachineSettings machine =
      common::MachineSettings::load(options.configDir + QStringLiteral("NRT_PULSO_ZANTHUS.ini"));
  common::setRegional(machine.regional);
  // Converts megabytes to bytes: 10 becomes 10485760.
  common::setLogRotation({qint64{machine.logMaxMegabytes} * 1024 * 1024, machine.logFiles});
  LoggingOperatorUi ui(options.configDir + QStringLiteral("nrt_pulso.log"));
  // Any configuration error stops before connecting and exits with 1.
  if (!machine.errors.isEmpty()) {
    for (const QString& error : machine.errors) ui.info(QStringLiteral("Configuração inválida: ") + error);
    ui.info(QStringLiteral("Início interrompido: corrija o arquivo de configuração."));
    return 1;
  }
  // After a signal, closing is bounded by closingTimeoutSeconds. On expiry, the callback logs
  // closingExpiredText, and kClosingExpiredExitCode is passed as the exit code.
  common::boundClosingAfterSignal(
      machine.closingTimeoutSeconds,
      [&ui](int signalNumber, int seconds) { ui.info(closingExpiredText(signalNumber, seconds)); },
      kClosingExpiredExitCode);
  Service service(options.configDir, machine.configKey, ui);
  WorkerCycle cycle(service);
  const LocalSettingsFile settingsFile = LocalSettingsFile::inDir(options.configDir);
  // These hooks capture locals of this function by reference, so they are valid only while
  // runHeadless runs.
  service.LeIni = [&] { LeIni(service, cycle, settingsFile); };
  service.registry.GravaIni = [&] { GravaIni(service, settingsFile); };

  bool started = false;
  try {
    started = service.start();
  } catch (const common::ApplicationExit& e) {
    ui.info(QStringLiteral("Início interrompido: ") + e.reason());
    // An exit code of 0 is mapped to 1, so an interrupted start-up never reports success.
    return e.exitCode() == 0 ? 1 : e.exitCode();
  } catch (const common::SilentAbort&) {
    ui.info(QStringLiteral("Início interrompido."));
    return 1;
  }
  printSummary(ui, service);

  // Another copy took the stores over (found after a reconnection): the application ends
  // without the closing bookkeeping, which would delete the other copy's rows.
  std::optional<int> endedWithoutClosing;
  // The handler stores the code (0 becomes 1) and quits the loop. Each mode and the final return
  // test this flag to skip the closing path.
  QObject::connect(&cycle, &WorkerCycle::applicationExitRequested, [&](const QString& reason, int code) {
    ui.info(QStringLiteral("Pulso encerrado: ") + reason);
    endedWithoutClosing = code == 0 ? 1 : code;
    QCoreApplication::quit();
  });
  // Without a window the service is on-line from the start.
  service.online = true;
  if (options.once) {
    // Snapshots are taken before the run. The after side is read and printed only when the run did
    // not end the application.
    const QList<qint64> antes = contaLinhas(service);
    const QMap<QString, QString> mapasAntes = mapasResumo(service);
    const QStringList trocasAntes = trocasDeFinalizadora(service);
    const QStringList comissoesAntes = comissoes(service);
    // The run is called directly, without an event loop. endedWithoutClosing, if set by the
    // handler during the run, is tested right after it.
    cycle.ThreadMainRun();
    if (!endedWithoutClosing) {
      printRunSummary(ui, antes, contaLinhas(service));
      printMapsWritten(ui, mapasAntes, mapasResumo(service));
      printRowsWritten(ui, QStringLiteral("Trocas de finalizadora gravadas:"), trocasAntes,
                       trocasDeFinalizadora(service));
      printRowsWritten(ui, QStringLiteral("Comissões gravadas:"), comissoesAntes, comissoes(service));
    }
  } else if (options.drain) {
    // The worker cycle itself drains: a run that took a full batch and moved on re-arms it at
    // once; the first run that does not ends the drain. Signals and the shutdown time are
    // heard between runs, as in the plain cycle.
    const QList<qint64> antes = contaLinhas(service);
    // The unread count is read once, before any pass. A -1 drops the total and the time-left
    // estimate from the lines.
    DrainProgress progresso(contaNaoLidos(service), [&ui](const QString& linha) { ui.info(linha); });
    ui.setStatusLinesPaced(true);
    ui.progressSink = [&progresso](int value, int maximum) {
      // Reports with a maximum of 0 or less are ignored.
      if (maximum > 0) progresso.passProgress(value);
    };
    common::TerminationSignals signals;
    QObject::connect(&signals, &common::TerminationSignals::terminationRequested,
                     [](int) { QCoreApplication::quit(); });
    QObject::connect(&cycle, &WorkerCycle::closeRequested, [] { QCoreApplication::quit(); });
    QObject::connect(&cycle, &WorkerCycle::runFinished, [&] {
      // The last pass's advanced coupons become the moved count for DrainProgress.
      progresso.passEnded(service.saleRoad.pass.ultimaPassagem().avancados);
      // The first run that is not catching up ends the loop, and with it the drain.
      if (!cycle.catchingUp()) QCoreApplication::quit();
    });
    cycle.switchOn();
    // A zero-delay timer queues the first run, so it starts inside exec rather than here.
    QTimer::singleShot(0, &cycle, &WorkerCycle::TimerMainTimer);
    // The loop is skipped when the cycle already asked to end before it started.
    if (!endedWithoutClosing) QCoreApplication::exec();
    // The sink is cleared because it refers to `progresso`, which goes out of scope when this
    // block ends.
    ui.progressSink = {};
    // The closing line is written even when the application ends without the closing path.
    progresso.finished();
    if (!endedWithoutClosing)
      printRunSummary(ui, antes, contaLinhas(service), QStringLiteral("Linhas gravadas nas passagens:"));
  } else {
    common::TerminationSignals signals;
    QObject::connect(&signals, &common::TerminationSignals::terminationRequested,
                     [](int) { QCoreApplication::quit(); });
    QObject::connect(&cycle, &WorkerCycle::closeRequested, [] { QCoreApplication::quit(); });
    cycle.switchOn();
    ui.info(QStringLiteral("Pulso em execução; SIGTERM ou SIGINT encerra."));
    if (!endedWithoutClosing) QCoreApplication::exec();
  }
  // Returns without switchOff or service.close, so this copy's rows are left in place.
  if (endedWithoutClosing) return *endedWithoutClosing;
  // Signals are read between runs only, so no run is active here.
  cycle.switchOff();

  try {
    service.close();
  } catch (const common::ApplicationExit& e) {
    ui.info(QStringLiteral("Fechamento interrompido: ") + e.reason());
    return 1;
  } catch (const common::SilentAbort&) {
    return 1;
  }
  ui.info(QStringLiteral("Pulso encerrado."));
  // A close that succeeds after a start() that returned false still exits with 1.
  return started ? 0 : 1;
}

}  // namespace pulso::app
