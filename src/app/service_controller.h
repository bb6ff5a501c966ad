#pragma once

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

#include "app/local_settings.h"
#include "app/status_report.h"
#include "common/operator_ui.h"
#include "log/log_filter.h"
#include "posting/reprocessing/reprocess_request.h"

namespace pulso::app {

class Service;
class ServiceHost;
class WorkerCycle;

// Rows for the window: columns and values only, nothing live.
struct TableSnapshot {
  QStringList columns;
  QList<QVariantList> rows;
};

// What the window shows once start-up is over.
struct StartupView {
  bool complete = false;  // every start-up step ran
  QString versao;         // VersaoNORTICA
  QString caption;
  Preferences preferences;
  TableSnapshot stores;  // CliVerifCGC: COD_LOJA, DESCRICAO
};

// The window's only way to the service. All database work runs on one service thread that
// owns the Service; requests are queued to it in order, results come back as signals with
// plain values. The on-line switch and the debug switches are atomics the service reads
// directly. A box the service raises blocks the service thread until the window's box
// function returns.
class ServiceController : public QObject {
  Q_OBJECT
 public:
  using BoxFunction = std::function<void(const QString& title, const QString& text, OperatorUi::Icon icon)>;
  using Startup = std::function<bool(Service& service)>;

  struct Options {
    QString configDir;  // with a trailing separator
    quint16 configKey = 0;
    // Start-up steps; Service::start when empty (tests connect without the version check).
    Startup startup;
    // Shows a box on the window's thread and returns when the operator answered.
    BoxFunction showBox;
    // "Análise de Vendas": where the companion comes from and where it is written (empty:
    // the resource inside nrt_pulso, the application's data folder).
    QString analiseVendasRecurso;
    QString analiseVendasPasta;
  };

  explicit ServiceController(Options options, QObject* parent = nullptr);
  ~ServiceController() override;

  // Starts the service thread and runs start-up on it; ends with startupFinished or
  // applicationExit.
  void start();

  // The on-line switch. Switching off takes effect after the running pass has ended;
  // onlineChanged(false) tells when.
  void setOnline(bool on);
  // The closing path: off-line (after the running pass), preferences saved, closing lines
  // and registry rows; ends with closed(exitCode).
  void closeService();
  void pesquisaLogOnline(const log::LogFilter& filter);
  // The "Parâmetros" tab.
  void setShutdownSwitch(bool on, const QString& hora, const QString& minuto);
  void setShutdownTime(const QString& hora, const QString& minuto);
  void setStartOptions(bool iniciarOnline, bool enviarEmail, bool chequeCmc7);
  // "Testar envio": the test mail goes out on the service thread; its box follows.
  void testarEnvio();
  // "Análise de Vendas" (off-line only): writes out and starts the companion, on the
  // window's thread (no database is involved), unless a copy is running.
  void abreAnaliseVendas();
  // A double click on the day-opening label: today and the store's last day opening, once
  // the day-opening check has read it.
  void lblIniDiaDblClick();
  // The database monitor.
  void setMonitorEnabled(bool enabled);
  // The debug tab.
  void setDebugMode(bool on);
  void setDebugToFile(bool on);
  void setStepByStep(bool on);
  void avancar();
  // The "Reprocessamento" tab: a period reprocessing run on the service thread (the window never
  // runs SQL). Its memo lines, its questions (answered on the window's thread, the service
  // thread waiting) and its end come back to the window's thread.
  struct ReprocessCallbacks {
    std::function<void(const QString& linha)> logLine;
    std::function<bool(const QString& pergunta)> confirma;
    std::function<void(const posting::ReprocessOutcome& saida)> fim;
  };
  void reprocessa(const posting::ReprocessRequest& request, ReprocessCallbacks callbacks);
  // The registers that sold in the store in the period (QryBuscaPDVs), in the order returned;
  // comes back on the window's thread (empty on failure, which is recorded).
  void buscaPdvs(int loja, const QDate& de, const QDate& ate,
                 std::function<void(const QList<int>& pdvs)> resposta);
  // The coupons the pass holds ("Cupons retidos"); with `liberar`, released first so that the
  // next pass tries them again. Answers with cuponsRetidosLoaded.
  void pesquisaCuponsRetidos(bool liberar = false);
  // Any other request for the service thread (later operator actions).
  void post(std::function<void(Service&)> request);
  void postCycle(std::function<void(Service&, WorkerCycle&)> request);
  // Records an error that escaped every handler on the window's thread.
  void registraExcecaoNaoTratada(const QString& className, const QString& message);

  // Read from any thread.
  bool online() const;
  bool runActive() const;
  bool timerMainArmed() const;
  bool timerInstanciaArmed() const;
  bool closing() const { return closing_; }

  // The service itself, for tests that drive it on its own thread through post().
  Service* serviceForTests() const;

 Q_SIGNALS:
  void startupFinished(const pulso::app::StartupView& view);
  void applicationExit(const QString& reason, int exitCode);
  void onlineChanged(bool online, bool inicioDiaPendente);
  // The day opening of the store is missing (true) or done (false).
  void inicioDiaPendente(bool pending);
  // A pass started: the occurrence view follows today's date.
  void logDateToday();
  void logLoaded(const pulso::app::TableSnapshot& rows, const pulso::log::LogFilter& filter);
  // CUPOM, LOJA, PDV, DATA, TENTATIVAS, ULTIMA, MOTIVO of every held coupon.
  void cuponsRetidosLoaded(const pulso::app::TableSnapshot& rows);
  // After every pass: the figures the status file was written from (the status strip).
  void statusReport(const pulso::app::RelatorioStatus& relatorio);
  void statusLine(const QString& text);
  void progress(int value, int maximum);
  void debugLine(const QString& line);
  void advanceEnabled(bool enabled);
  void onlineSwitchEnabled(bool enabled);
  void monitorEntries(const QStringList& entries);
  void timersChanged(bool timerMain, bool timerInstancia);
  void runStarted();
  void runFinished();
  void closed(int exitCode);

 private:
  friend class ServiceHost;
  class Bridge;

  void invoke(std::function<void()> fn);

  Options options_;
  QThread thread_;
  std::unique_ptr<Bridge> bridge_;
  ServiceHost* host_ = nullptr;  // lives on thread_
  // Set once the service exists on its thread, for the atomics read from the window's thread.
  std::atomic<Service*> service_{nullptr};
  std::atomic<WorkerCycle*> cycle_{nullptr};
  std::atomic<bool> closing_{false};
  std::atomic<bool> frontGone_{false};
};

}  // namespace pulso::app

Q_DECLARE_METATYPE(pulso::app::TableSnapshot)
Q_DECLARE_METATYPE(pulso::app::StartupView)
Q_DECLARE_METATYPE(pulso::log::LogFilter)
