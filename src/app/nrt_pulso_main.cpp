// nrt_pulso: the integration service.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "app/headless_runner.h"
#include "app/logging_operator_ui.h"
#include "common/file_version.h"
#include "common/message_boxes.h"
#include "common/system.h"

// Parses the options, takes the per-executable lock and hands over to the headless runner; the
// exit code is 0 after --version, 3 when another copy holds the lock, 2 without --headless, and
// otherwise the runner's result.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Pulso Zanthus"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Pulso: integração Zanthus - iNortica ERP"));
  parser.addHelpOption();
  QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Mostra a versão do executável."));
  QCommandLineOption configDirOption(QStringLiteral("config-dir"),
                                     QStringLiteral("Pasta de NCONF.XML e NRT_PULSO_ZANTHUS.ini."), QStringLiteral("DIR"));
  QCommandLineOption headlessOption(QStringLiteral("headless"), QStringLiteral("Sem janela; começa on-line."));
  QCommandLineOption onceOption(QStringLiteral("once"), QStringLiteral("Uma execução e o fechamento."));
  parser.addOptions({versionOption, configDirOption, headlessOption, onceOption});
  // QCommandLineParser::process answers --help itself and ends the program on an unknown option.
  parser.process(app);

  if (parser.isSet(versionOption)) {
    std::printf("%s\n", qPrintable(pulso::common::FN_BuscaVersaoExe()));
    return 0;
  }

  QString configDir = pulso::common::configDir();
  // --config-dir replaces the default folder, made absolute and given a trailing slash so file
  // names can be appended directly; "conf" run from /opt/p becomes "/opt/p/conf/".
  if (parser.isSet(configDirOption)) {
    configDir = QDir(parser.value(configDirOption)).absolutePath();
    if (!configDir.endsWith(QLatin1Char('/'))) configDir += QLatin1Char('/');
  }

  // One copy per executable file name, as the stores' machines expect.
  pulso::common::SingleInstanceLock instance(pulso::common::executableFileName());
  // The lock is taken before the window check, so a second copy is reported even when started
  // without --headless.
  if (!instance.acquire()) {
    pulso::app::LoggingOperatorUi ui;
    pulso::common::Informacao(ui, QStringLiteral("Pulso já está em execução, Verifique no gerenciador de tarefas!"));
    return 3;
  }

  if (!parser.isSet(headlessOption)) {
    std::fprintf(stderr, "nrt_pulso: a janela ainda não foi construída; use --headless\n");
    return 2;
  }
  // --once travels as the second field of the runner's options.
  return pulso::app::runHeadless({configDir, parser.isSet(onceOption)});
}
