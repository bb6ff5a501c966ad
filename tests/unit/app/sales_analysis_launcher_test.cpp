// "Análise de Vendas": the companion is written to the data folder by absolute path and
// started there without a shell, in the configuration folder; a running copy is not started
// again and nothing is written then.
#include "app/sales_analysis_launcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "support/temp_dir.h"

namespace pulso::app {
namespace {

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stands in for the program: it tells where it was started, and with what.
    QFile programa(tmp.file(QStringLiteral("programa")));
    ASSERT_TRUE(programa.open(QIODevice::WriteOnly));
    programa.write("#!/bin/sh\necho \"$(pwd)|$#\" > \"" + tmp.file(QStringLiteral("iniciado.txt")).toUtf8() +
                   "\"\n");
    programa.close();
    QDir().mkpath(tmp.file(QStringLiteral("config")));
    launcher.recurso = programa.fileName();
    launcher.pastaDestino = tmp.file(QStringLiteral("dados/pulso"));
    launcher.pastaTrabalho = tmp.file(QStringLiteral("config"));
  }

  QString iniciado() {
    QFile f(tmp.file(QStringLiteral("iniciado.txt")));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
      if (f.open(QIODevice::ReadOnly)) {
        const QString texto = QString::fromUtf8(f.readAll()).trimmed();
        if (!texto.isEmpty()) return texto;
        f.close();
      }
      QThread::msleep(20);
    }
    return QString();
  }

  test::TempDir tmp;
  AnaliseVendasLauncher launcher;
};

TEST_F(LauncherTest, WritesTheProgramToTheDataFolderAndStartsItWithoutArguments) {
  QStringList perguntados;
  launcher.processoAtivo = [&](const QString& nome) {
    perguntados << nome;
    return false;
  };
  // A stale copy from an earlier version is replaced.
  QDir().mkpath(launcher.pastaDestino);
  QFile velho(launcher.pastaDestino + QLatin1Char('/') + AnaliseVendasLauncher::nomeExecutavel());
  ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
  velho.write("antigo");
  velho.close();

  ASSERT_EQ(launcher.abre(), AnaliseVendasLauncher::Resultado::Iniciado) << launcher.erro().toStdString();
  EXPECT_EQ(perguntados, QStringList{AnaliseVendasLauncher::nomeExecutavel()});
  EXPECT_TRUE(QFileInfo(launcher.caminho()).isAbsolute());
  EXPECT_EQ(QFileInfo(launcher.caminho()).absolutePath(),
            QFileInfo(launcher.pastaDestino).absoluteFilePath());
  EXPECT_EQ(iniciado(), QFileInfo(launcher.pastaTrabalho).canonicalFilePath() + QStringLiteral("|0"));
  QFile escrito(launcher.caminho());
  ASSERT_TRUE(escrito.open(QIODevice::ReadOnly));
  EXPECT_TRUE(escrito.readAll().startsWith("#!/bin/sh"));
}

TEST_F(LauncherTest, ARunningCopyIsNotStartedAgain) {
  launcher.processoAtivo = [](const QString&) { return true; };
  EXPECT_EQ(launcher.abre(), AnaliseVendasLauncher::Resultado::JaEmExecucao);
  EXPECT_FALSE(QFileInfo::exists(launcher.pastaDestino));
  EXPECT_FALSE(QFileInfo::exists(tmp.file(QStringLiteral("iniciado.txt"))));
}

TEST_F(LauncherTest, AMissingProgramFailsWithItsReason) {
  launcher.processoAtivo = [](const QString&) { return false; };
  launcher.recurso = QStringLiteral(":/nao/existe");
  EXPECT_EQ(launcher.abre(), AnaliseVendasLauncher::Resultado::Falhou);
  EXPECT_TRUE(launcher.erro().contains(QStringLiteral(":/nao/existe")));
}

}  // namespace
}  // namespace pulso::app
