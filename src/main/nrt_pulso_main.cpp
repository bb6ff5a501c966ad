// nrt_pulso: the integration service.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/headless_runner.h"
#include "app/logging_operator_ui.h"
#include "common/file_version.h"
#include "common/message_boxes.h"
#include "common/system.h"
#ifdef PULSO_HAS_WINDOW
#include "ui/pulso_application.h"
#include "ui/window_runner.h"
#endif

namespace {

// The window needs a display; the options that need none keep the plain core application.
bool wantsWindow(int argc, char** argv) {
#ifdef PULSO_HAS_WINDOW
  // Any one of these options, in any position, keeps the core application; each is matched by
  // exact string equality.
  for (int i = 1; i < argc; ++i) {
    for (const char* option : {"--headless", "--drain", "--version", "--help", "-h", "-?", "--help-all"}) {
      if (std::strcmp(argv[i], option) == 0) return false;
    }
  }
  return true;
#else
  (void)argc;
  (void)argv;
  // Without the window build, every run uses the core application.
  return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<QCoreApplication> application;
#ifdef PULSO_HAS_WINDOW
  // The application object has to exist before the parser can run, so the choice is made on the
  // raw arguments.
  if (wantsWindow(argc, argv)) application = std::make_unique<pulso::ui::PulsoApplication>(argc, argv);
#endif
  if (!application) application = std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication& app = *application;
  QCoreApplication::setApplicationName(QStringLiteral("Pulso Zanthus"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Pulso: integração Zanthus - iNortica ERP"));
  parser.addHelpOption();
  QCommandLineOption versionOption(QStringLiteral("version"),
                                   QStringLiteral("Mostra a versão do executável."));
  QCommandLineOption configDirOption(QStringLiteral("config-dir"),
                                     QStringLiteral("Pasta de NCONF.XML e NRT_PULSO_ZANTHUS.ini."),
                                     QStringLiteral("DIR"));
  QCommandLineOption headlessOption(QStringLiteral("headless"),
                                    QStringLiteral("Sem janela; começa on-line."));
  QCommandLineOption onceOption(QStringLiteral("once"), QStringLiteral("Uma execução e o fechamento."));
  QCommandLineOption drainOption(
      QStringLiteral("drain"),
      QStringLiteral("Com --headless: passagens seguidas até não restar cupom a ler, e o fechamento."));
  parser.addOptions({versionOption, configDirOption, headlessOption, onceOption, drainOption});
  // process handles the help options itself and ends the program on options it does not know.
  parser.process(app);

  if (parser.isSet(versionOption)) {
    std::printf("%s\n", qPrintable(pulso::common::FN_BuscaVersaoExe()));
    return 0;
  }

  // Exit code 2 marks a wrong combination of options.
  if (parser.isSet(drainOption) && (!parser.isSet(headlessOption) || parser.isSet(onceOption))) {
    std::fprintf(stderr, "nrt_pulso: --drain só com --headless e sem --once\n");
    return 2;
  }

  QString configDir = pulso::common::configDir();
  if (parser.isSet(configDirOption)) {
    // A relative folder is made absolute against the working directory and always ends with '/'.
    configDir = QDir(parser.value(configDirOption)).absolutePath();
    if (!configDir.endsWith(QLatin1Char('/'))) configDir += QLatin1Char('/');
  }

  // One copy per executable file name, as the stores' machines expect.
  pulso::common::SingleInstanceLock instance(pulso::common::executableFileName());
  // A second copy exits with code 3, after telling the operator in a window box or, when headless
  // or in a build without the window, through the logging interface.
  if (!instance.acquire()) {
#ifdef PULSO_HAS_WINDOW
    if (!parser.isSet(headlessOption)) {
      pulso::ui::showBox(nullptr, QStringLiteral("Informação"),
                         QStringLiteral("Pulso já está em execução, Verifique no gerenciador de tarefas!"),
                         pulso::OperatorUi::Icon::Information);
      return 3;
    }
#endif
    pulso::app::LoggingOperatorUi ui;
    pulso::common::Informacao(
        ui, QStringLiteral("Pulso já está em execução, Verifique no gerenciador de tarefas!"));
    return 3;
  }

  if (!parser.isSet(headlessOption)) {
#ifdef PULSO_HAS_WINDOW
    // The cast relies on the window application having been built. Here --headless is absent,
    // --version and help have already ended the run, and --drain without --headless ended above,
    // so wantsWindow returned true.
    return pulso::ui::runWindow(static_cast<pulso::ui::PulsoApplication&>(app), configDir);
#else
    std::fprintf(stderr, "nrt_pulso: construído sem a janela; use --headless\n");
    return 2;
#endif
  }
  // A headless run gets the folder and the --once and --drain flags, and the runner's result
  // becomes the exit code.
  return pulso::app::runHeadless({configDir, parser.isSet(onceOption), parser.isSet(drainOption)});
}
