// Analise_Vendas: the sales-analysis companion. Started by the service without arguments in
// its configuration folder, it opens the ERP that NCONF.XML names, read-only, and shows each
// register's posted items beside its summary map. --config-dir DIR looks there instead, and
// --screenshot FILE saves the window as a picture and ends (for checks without a screen).
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>

#include "common/machine_settings.h"
#include "common/operator_ui.h"
#include "common/regional.h"
#include "db/erp_data_module.h"
#include "sales_figures.h"
#include "sales_window.h"

namespace {

// The configuration file's boxes, shown as they come.
class BoxOperatorUi : public pulso::OperatorUi {
 public:
  // Error maps to Critical, Warning to Warning and any other icon to Information. An empty title
  // is replaced by the program's name, and exec blocks until the user presses OK.
  void messageBox(const QString& title, const QString& text, Icon icon) override {
    QMessageBox box(icon == Icon::Error     ? QMessageBox::Critical
                    : icon == Icon::Warning ? QMessageBox::Warning
                                            : QMessageBox::Information,
                    title.isEmpty() ? QStringLiteral("Análise de Vendas") : title, text, QMessageBox::Ok);
    box.exec();
  }
  // Status, progress, debug and switch hooks do nothing here, so the only thing the user ever sees
  // is a message box.
  void setStatusLine(const QString&) override {}
  void setProgress(int, int) override {}
  void debugOutput(const QString&) override {}
  void processEvents() override {}
  void setOnlineSwitchEnabled(bool) override {}
  void occurrencesChanged() override {}
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Analise_Vendas"));
  QCommandLineParser parser;
  QCommandLineOption configDirOption(QStringLiteral("config-dir"),
                                     QStringLiteral("Folder of NCONF.XML (default: the working folder)."),
                                     QStringLiteral("DIR"));
  QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                      QStringLiteral("Save the window to FILE and end."),
                                      QStringLiteral("FILE"));
  parser.addHelpOption();
  parser.addOptions({configDirOption, screenshotOption});
  parser.process(app);

  // Without --config-dir the working folder is used. The path is made absolute and given a
  // trailing slash because the ini path below is formed by concatenation.
  QString dir = QDir(parser.isSet(configDirOption) ? parser.value(configDirOption) : QDir::currentPath())
                    .absolutePath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  const pulso::common::MachineSettings machine =
      pulso::common::MachineSettings::load(dir + QStringLiteral("NRT_PULSO_ZANTHUS.ini"));
  // The machine's regional settings are applied before the ERP is opened or any figure is read or
  // shown.
  pulso::common::setRegional(machine.regional);

  BoxOperatorUi ui;
  pulso::db::ErpDataModule erp(dir, machine.configKey, ui);
  QString erro;
  // A failed connection shows its reason and returns 1 before any window exists.
  if (!pulso::vendas::ConectaSomenteLeitura(erp, &erro)) {
    ui.messageBox(QStringLiteral("Análise de Vendas"),
                  QStringLiteral("Falha na conexão com o banco de dados: ") + erro,
                  pulso::OperatorUi::Icon::Error);
    return 1;
  }
  // The window opens on the last day with posted items, or on today when the table has none.
  QDate dia = pulso::vendas::UltimoDiaComVendas(erp);
  if (!dia.isValid()) dia = QDate::currentDate();
  // The reader captures erp and ui by reference; both are declared earlier in main and outlive
  // janela. Any exception becomes a message box and an empty list, so a failed read shows zero
  // rows instead of ending the program.
  pulso::vendas::JanelaVendas janela(
      [&erp, &ui](const QDate& de, const QDate& ate) {
        try {
          return pulso::vendas::VendasPorPdv(erp, de, ate);
        } catch (const std::exception& e) {
          ui.messageBox(QStringLiteral("Análise de Vendas"), QString::fromLocal8Bit(e.what()),
                        pulso::OperatorUi::Icon::Error);
          return QList<pulso::vendas::VendaPdv>{};
        }
      },
      dia);
  janela.show();
  // With --screenshot, events are processed once so the window is laid out, the window is grabbed
  // and saved, and the exit code follows the save result. The event loop is never entered.
  if (parser.isSet(screenshotOption)) {
    QApplication::processEvents();
    return janela.grab().save(parser.value(screenshotOption)) ? 0 : 1;
  }
  return QApplication::exec();
}
