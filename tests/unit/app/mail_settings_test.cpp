// Section [Email] of NRT_PULSO_ZANTHUS.ini: the mail settings of the daily critique, with the
// password scrambled in hexadecimal or kept in a file of its own.
#include <gtest/gtest.h>

#include <QFile>

#include "app/local_settings.h"
#include "db/nconf.h"
#include "support/temp_dir.h"

namespace pulso::app {
namespace {

// The same key scrambles the password in the first test and unscrambles it inside
// LeConfiguracaoEmail; the password round trip only works when the two match.
constexpr quint16 kKey = db::ScrambleKeys::kDefaultConfigKey;

class MailSettingsTest : public ::testing::Test {
 protected:
  // Writes the given bytes as the settings file, replacing any earlier content, then reads the
  // mail settings from that folder. A failed open is recorded as a test failure, but the read
  // still goes ahead.
  pass::ConfiguracaoEmail le(const QByteArray& conteudo) {
    QFile f(tmp.file(QStringLiteral("NRT_PULSO_ZANTHUS.ini")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    return LeConfiguracaoEmail(LocalSettingsFile::inDir(tmp.path()), kKey);
  }
  test::TempDir tmp;
};

TEST_F(MailSettingsTest, EverySettingWithTheScrambledPassword) {
  // The password is scrambled, then written as hexadecimal, the form expected under Senha; its ';'
  // and '=' check that they stay part of the value.
  const QByteArray senha = db::ScrambleText(QStringLiteral("p@ss;w=rd"), kKey).toLatin1().toHex();
  // Lower-case "[email]" and "host", blanks around '=', CRLF line ends and a section before it
  // must all still be read.
  const pass::ConfiguracaoEmail c =
      le("[NRT_PULSO_ZANTHUS]\r\nenviaEmail=1\r\n[email]\r\nhost = smtp.example.com\r\nPorta=2465\r\n"
         "Conta=pulso@example.com\r\nSenha=" +
         senha +
         "\r\nNomeExibicao=Pulso Zanthus - Corvalente\r\nDestinatarios=a@example.com; b@example.com,\r\n"
         "ArquivoCA=/etc/pulso/ca.pem\r\n");
  EXPECT_EQ(c.host, QStringLiteral("smtp.example.com"));
  EXPECT_EQ(c.porta, 2465);
  EXPECT_EQ(c.conta, QStringLiteral("pulso@example.com"));
  EXPECT_EQ(c.senha, QStringLiteral("p@ss;w=rd"));
  EXPECT_EQ(c.nomeExibicao, QStringLiteral("Pulso Zanthus - Corvalente"));
  // Recipients are split on ';' and ',' with blanks trimmed, and the empty piece after the
  // trailing comma is dropped.
  EXPECT_EQ(c.destinatarios, (QStringList{QStringLiteral("a@example.com"), QStringLiteral("b@example.com")}));
  EXPECT_EQ(c.arquivoCA, QStringLiteral("/etc/pulso/ca.pem"));
  EXPECT_TRUE(c.faltando().isEmpty());
}

TEST_F(MailSettingsTest, PasswordFromItsOwnFileAndDefaultPort) {
  QFile senha(tmp.file(QStringLiteral("smtp.senha")));
  ASSERT_TRUE(senha.open(QIODevice::WriteOnly));
  senha.write("segredo\n");
  senha.close();
  // There is no Porta key, so 465 is used; the password comes from the file named by ArquivoSenha,
  // with its trailing newline removed.
  const pass::ConfiguracaoEmail c =
      le("[Email]\nHost=h\nConta=c@x\nDestinatarios=d@x\nArquivoSenha=" + senha.fileName().toUtf8() + "\n");
  EXPECT_EQ(c.porta, 465);
  EXPECT_EQ(c.senha, QStringLiteral("segredo"));
}

TEST_F(MailSettingsTest, WhatCannotBeUsedIsNamed) {
  struct Caso {
    const char* conteudo;
    QStringList faltando;
  };
  // Each case gives the names faltando() must return, in order: an empty file lacks all four, and
  // text that is not hexadecimal, an unreadable password file, a non-numeric port, or a recipient
  // list holding only separators are each named alone.
  const Caso casos[] = {
      {"",
       {QStringLiteral("Host"), QStringLiteral("Conta"), QStringLiteral("Senha"),
        QStringLiteral("Destinatarios")}},
      {"[Email]\nHost=h\nConta=c\nDestinatarios=d\nSenha=zz\n",
       {QStringLiteral("Senha (não está em hexadecimal)")}},
      {"[Email]\nHost=h\nConta=c\nDestinatarios=d\nArquivoSenha=/nao/existe\n",
       {QStringLiteral("ArquivoSenha (não pode ser lido)")}},
      {"[Email]\nHost=h\nPorta=smtps\nConta=c\nDestinatarios=d\nSenha=41\n", {QStringLiteral("Porta")}},
      {"[Email]\nHost=h\nConta=c\nDestinatarios= ; ,\nSenha=41\n", {QStringLiteral("Destinatarios")}},
  };
  for (const Caso& caso : casos) {
    // SCOPED_TRACE labels any failure with the file content that caused it.
    SCOPED_TRACE(caso.conteudo);
    EXPECT_EQ(le(caso.conteudo).faltando(), caso.faltando);
  }
}

}  // namespace
}  // namespace pulso::app
