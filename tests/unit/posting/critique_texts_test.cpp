// The daily critique's statements per ERP kind, text for text, and the mail as it goes on
// the wire: sender with its display name, reply-to, recipients, subject (encoded when it is
// not plain ASCII), the body with CR LF line ends, and no header a database text could add.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTimeZone>

#include "posting/critique/critique_sql.h"
#include "posting/critique/smtp_mail.h"
#include "sql/dialect.h"

namespace pulso::posting {
namespace {

// Only the sales-summary select varies by kind. Oracle reads the procedure through TABLE() with a
// schema prefix, while Firebird and SQL Server select from it directly.
TEST(CritiqueSql, StatementsPerKind) {
  EXPECT_EQ(
      sqlResumoVendas(sql::DbKind::Oracle),
      QStringLiteral(
          "SELECT OUT_DES_DIFERENCA, OUT_PDV FROM TABLE(CORVALENTE.STP_RESUMO_VENDAS(:pLOJA, :pDATA))"));
  for (const sql::DbKind kind : {sql::DbKind::Firebird, sql::DbKind::SqlServer}) {
    EXPECT_EQ(sqlResumoVendas(kind),
              QStringLiteral("SELECT OUT_DES_DIFERENCA, OUT_PDV FROM STP_RESUMO_VENDAS(:pLOJA, :pDATA)"));
  }
  // sqlRelTesVda gives one neutral call that AdaptaSQLText rewrites per kind. Firebird gets
  // EXECUTE PROCEDURE with parentheses, SQL Server gets EXEC with bare comma-separated parameters,
  // and Oracle gets a BEGIN ... END; block. The doubled spaces after EXEC and BEGIN are part of
  // the expected text.
  EXPECT_EQ(sql::AdaptaSQLText(sqlRelTesVda(), sql::DbKind::Firebird),
            QStringLiteral("EXECUTE PROCEDURE STP_REL_TES_VDA(:pLOJA, :pDATA)"));
  EXPECT_EQ(sql::AdaptaSQLText(sqlRelTesVda(), sql::DbKind::SqlServer),
            QStringLiteral("EXEC  STP_REL_TES_VDA :pLOJA, :pDATA"));
  EXPECT_EQ(sql::AdaptaSQLText(sqlRelTesVda(), sql::DbKind::Oracle),
            QStringLiteral("BEGIN  STP_REL_TES_VDA(:pLOJA, :pDATA); END;"));
  // The remaining texts take no kind argument. This one lists stores with TIPO_LOJA = 1 and a
  // front integration type set, in store-code order.
  EXPECT_EQ(sqlLojaCritica(),
            QStringLiteral(
                "SELECT TAB_LOJA.COD_LOJA, TAB_LOJA.DES_FANTASIA FROM TAB_LOJA INNER JOIN TAB_PARAMETRO_LOJA "
                "ON (TAB_LOJA.COD_LOJA = TAB_PARAMETRO_LOJA.COD_LOJA) WHERE "
                "TAB_PARAMETRO_LOJA.TIPO_INTEGRA_FRENTE IS NOT NULL AND TAB_LOJA.TIPO_LOJA = 1 ORDER BY "
                "TAB_LOJA.COD_LOJA ASC"));
  EXPECT_EQ(sqlMarcaAnaliseCriticas(),
            QStringLiteral(
                "SELECT COUNT(*) AS QTD_REG FROM TAB_LOG_ONLINE WHERE TAB_LOG_ONLINE.DTA_MR = :DTA_LOG AND "
                "TAB_LOG_ONLINE.COD_LOJA = :COD_LOJA AND TAB_LOG_ONLINE.NUM_TIPO_LOG = :NUM_TIPO_LOG"));
  // Returns the latest DTA_SAIDA strictly before :DTA_ATUAL and later than 30 days before it, over
  // PDVs of TIPO_PDV 0. The database works out :DTA_ATUAL - 30 itself.
  EXPECT_EQ(
      sqlUltimoDiaVenda(),
      QStringLiteral("SELECT MAX(DTA_SAIDA) AS DTA_ULT_VDA FROM TAB_PRODUTO_PDV INNER JOIN TAB_PDV ON "
                     "(TAB_PRODUTO_PDV.NUM_PDV = TAB_PDV.COD_PDVINT) WHERE TAB_PRODUTO_PDV.dta_saida < "
                     ":DTA_ATUAL AND TAB_PRODUTO_PDV.dta_saida > :DTA_ATUAL - 30 AND TAB_PDV.TIPO_PDV = 0"));
  // The work table is cleared for the store and day only.
  EXPECT_EQ(
      sqlLimpaConfCaixa(),
      QStringLiteral("DELETE FROM TMP_STP_REL_CONF_CAIXA WHERE COD_LOJA = :pLOJA AND DTA_MOV = :pDATA"));
}

// Builds a complete configuration in which the port keeps its default value. faltando() returns an
// empty list for it, as the missing-settings test checks.
pass::ConfiguracaoEmail configuracao() {
  pass::ConfiguracaoEmail c;
  c.host = QStringLiteral("smtp.example.com");
  c.conta = QStringLiteral("pulso@example.com");
  c.senha = QStringLiteral("x");
  c.nomeExibicao = QStringLiteral("Pulso Zanthus - Corvalente");
  c.destinatarios = {QStringLiteral("a@example.com"), QStringLiteral("b@example.com")};
  return c;
}

// Splits only at CR LF. A bare LF left anywhere would stay inside one element and fail the list
// comparisons.
QStringList linhas(const QByteArray& m) { return QString::fromUtf8(m).split(QStringLiteral("\r\n")); }

TEST(CritiqueMail, MessageHeadersAndBody) {
  // A fixed offset of -3 h makes the Date header predictable; it is printed as -0300 with an
  // English weekday and month.
  const QDateTime momento(QDate(2024, 3, 15), QTime(10, 15, 30), QTimeZone(-3 * 3600));
  // The body mixes a CR LF and a bare LF. The expected lines show that both end up as CR LF.
  const QByteArray m = MontaMensagem(configuracao(), QStringLiteral("Assunto simples"),
                                     QStringLiteral("linha 1\r\nlinha 2\nlinha 3"), momento);
  // The header order is fixed, and an empty line separates headers from body. The final empty
  // string shows the message ends with CR LF.
  EXPECT_EQ(
      linhas(m),
      (QStringList{QStringLiteral("Date: Fri, 15 Mar 2024 10:15:30 -0300"),
                   QStringLiteral("From: \"Pulso Zanthus - Corvalente\" <pulso@example.com>"),
                   QStringLiteral("Reply-To: <pulso@example.com>"),
                   QStringLiteral("To: <a@example.com>, <b@example.com>"),
                   QStringLiteral("Subject: Assunto simples"), QStringLiteral("MIME-Version: 1.0"),
                   QStringLiteral("Content-Type: text/plain; charset=UTF-8"),
                   QStringLiteral("Content-Transfer-Encoding: 8bit"), QString(), QStringLiteral("linha 1"),
                   QStringLiteral("linha 2"), QStringLiteral("linha 3"), QString()}));
}

// A CR LF inside the subject becomes two spaces. The text after it therefore stays within the
// Subject value and never starts a header line of its own.
TEST(CritiqueMail, TextsFromTheDatabaseCannotAddHeaders) {
  const QByteArray m = MontaMensagem(configuracao(), QStringLiteral("Critica, LOJA\r\nBcc: x@evil.example"),
                                     QStringLiteral("corpo"));
  EXPECT_FALSE(m.contains("\r\nBcc:"));
  EXPECT_TRUE(m.contains("Subject: Critica, LOJA  Bcc: x@evil.example\r\n"));
}

// A non-ASCII subject is written as base64 encoded words of at most 75 bytes each. The test joins
// the decoded bytes of every word before turning them back into text.
TEST(CritiqueMail, AccentedSubjectIsEncodedInWholeCharacters) {
  const QString assunto =
      QStringLiteral("Acompanhamento de Vendas - Critica, São João da Boa Vista – Filial Ação");
  const QByteArray m = MontaMensagem(configuracao(), assunto, QStringLiteral("corpo"));
  const QString linhaAssunto = linhas(m).filter(QStringLiteral("Subject:")).value(0);
  EXPECT_TRUE(linhaAssunto.startsWith(QStringLiteral("Subject: =?UTF-8?B?")));
  // Decoding the encoded words gives the subject back.
  QByteArray decodificado;
  // The header block is cut before MIME-Version. The value starts 9 bytes after the start of
  // "Subject: ", which is 9 characters long.
  const QByteArray cabeca = m.left(m.indexOf("\r\nMIME-Version"));
  const QByteArray valor = cabeca.mid(cabeca.indexOf("Subject: ") + 9);
  // The encoded words sit on folded lines. Splitting at LF and trimming removes the trailing CR
  // and the leading whitespace of each continuation.
  for (QByteArray palavra : valor.split('\n')) {
    palavra = palavra.trimmed();
    ASSERT_TRUE(palavra.startsWith("=?UTF-8?B?") && palavra.endsWith("?=")) << palavra.toStdString();
    EXPECT_LE(palavra.size(), 75);
    // mid(10, size - 12) removes the 10-byte "=?UTF-8?B?" prefix and the 2-byte "?=" suffix,
    // leaving only the base64 text.
    decodificado += QByteArray::fromBase64(palavra.mid(10, palavra.size() - 12));
  }
  EXPECT_EQ(QString::fromUtf8(decodificado), assunto);
}

// faltando() names each missing setting. A default configuration lacks host, account, password and
// recipients but not the port.
TEST(CritiqueMail, MissingSettingsAreNamed) {
  pass::ConfiguracaoEmail c;
  EXPECT_EQ(c.faltando(), (QStringList{QStringLiteral("Host"), QStringLiteral("Conta"),
                                       QStringLiteral("Senha"), QStringLiteral("Destinatarios")}));
  c = configuracao();
  EXPECT_TRUE(c.faltando().isEmpty());
  c.senha.clear();
  // When problemaSenha is set, its text takes the place of "Senha" in the list. A port of 0 counts
  // as missing and is listed before it.
  c.problemaSenha = QStringLiteral("ArquivoSenha (não pode ser lido)");
  c.porta = 0;
  EXPECT_EQ(c.faltando(),
            (QStringList{QStringLiteral("Porta"), QStringLiteral("ArquivoSenha (não pode ser lido)")}));
}

// Nothing is expected to listen on port 1 of the loopback address. EnviaSmtps reports the refused
// connection in its result as Falha::Conexao with a non-empty error text.
TEST(CritiqueMail, NoServerIsAConnectionFailure) {
  pass::ConfiguracaoEmail c = configuracao();
  c.host = QStringLiteral("127.0.0.1");
  c.porta = 1;  // nothing listens there
  const ResultadoEnvio r = EnviaSmtps(c, QStringLiteral("s"), QStringLiteral("b"));
  EXPECT_EQ(r.falha, ResultadoEnvio::Falha::Conexao);
  EXPECT_FALSE(r.erro.isEmpty());
}

}  // namespace
}  // namespace pulso::posting
