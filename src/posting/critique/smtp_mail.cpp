/*
 * Builds and sends a plain-text mail over SMTP with implicit TLS through libcurl. MontaMensagem
 * assembles headers and body as bytes; the helpers remove line breaks from header values and
 * encode non-ASCII text. EnviaSmtps sets up one easy handle and feeds the message through a read
 * callback that advances a Leitura cursor. It then maps the libcurl result onto the two failure
 * stages of ResultadoEnvio. The global libcurl setup runs once per process, on the first send.
 */
#include "posting/critique/smtp_mail.h"

#include <curl/curl.h>

#include <QLocale>
#include <QTimeZone>
#include <cstring>
#include <mutex>

namespace pulso::posting {

namespace {

// Each CR or LF becomes a space, so "a\r\nb" becomes "a  b" with two spaces.
QString semQuebras(QString text) {
  text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

// Only codes 0x20 to 0x7E pass, so a tab or any accented letter sends the text down the encoded
// path.
bool soAscii(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  }
  return true;
}

// A header text: plain when it is printable ASCII, otherwise UTF-8 encoded words of at most
// 75 characters each (whole characters per word), folded onto continuation lines.
QByteArray cabecalho(const QString& value) {
  const QString text = semQuebras(value);
  if (soAscii(text)) return text.toLatin1();
  QList<QByteArray> words;
  QByteArray chunk;
  for (qsizetype i = 0; i < text.size(); ++i) {
    QString one(text.at(i));
    // A surrogate pair is taken as one character, so its four UTF-8 bytes stay in one encoded
    // word.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size()) one += text.at(++i);
    const QByteArray bytes = one.toUtf8();
    // 45 bytes encode to 60 base64 characters, plus the 12-character wrapper gives at most 72. The
    // test runs before the character's bytes are added, so a character is never split across
    // words.
    if (chunk.size() + bytes.size() > 45) {
      words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
      chunk.clear();
    }
    chunk += bytes;
  }
  if (!chunk.isEmpty()) words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
  // Each continuation line starts with a space, which folds the words into one header value.
  return words.join("\r\n ");
}

QByteArray endereco(const QString& address) { return "<" + semQuebras(address).trimmed().toLatin1() + ">"; }

void iniciaCurl() {
  static std::once_flag once;
  // call_once makes concurrent first sends run the global init only once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Leitura {
  QByteArray data;
  qsizetype pos = 0;
};

// libcurl calls this repeatedly. Each call copies up to size*nitems bytes from the cursor, and
// returning 0 once all bytes are sent ends the upload.
size_t leMensagem(char* buffer, size_t size, size_t nitems, void* userdata) {
  auto* l = static_cast<Leitura*>(userdata);
  const size_t room = size * nitems;
  const size_t left = static_cast<size_t>(l->data.size() - l->pos);
  const size_t n = left < room ? left : room;
  std::memcpy(buffer, l->data.constData() + l->pos, n);
  l->pos += static_cast<qsizetype>(n);
  return n;
}

// Failures before the server took the login: no session at all.
bool falhaDeConexao(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
      return true;
    default:
      return false;
  }
}

}  // namespace

QByteArray MontaMensagem(const pass::ConfiguracaoEmail& cfg, const QString& assunto, const QString& corpo,
                         const QDateTime& momento) {
  QByteArray m;
  // The C locale keeps the day and month names in English. A result looks like "Mon, 05 Mar 2018
  // 14:30:00 -0300".
  m += "Date: " + QLocale::c().toString(momento, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1();
  // The offset is converted to minutes. For example, -10800 seconds gives -180, which prints as
  // "-0300", and +19800 seconds prints as "+0530".
  const int offset = momento.offsetFromUtc() / 60;
  m += QStringLiteral("%1%2%3\r\n")
           .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
           .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'))
           .toLatin1();
  m += "From: ";
  // A blank display name is left out. An ASCII name is quoted, with its double quotes turned into
  // single ones; any other name is sent as encoded words.
  if (!cfg.nomeExibicao.trimmed().isEmpty()) {
    const QString nome = semQuebras(cfg.nomeExibicao).trimmed();
    m += soAscii(nome) ? "\"" + nome.toLatin1().replace('"', "'") + "\"" : cabecalho(nome);
    m += ' ';
  }
  m += endereco(cfg.conta) + "\r\n";
  m += "Reply-To: " + endereco(cfg.conta) + "\r\n";
  QList<QByteArray> para;
  for (const QString& r : cfg.destinatarios) para << endereco(r);
  // With no recipients the header is written as an empty "To: ".
  m += "To: " + para.join(", ") + "\r\n";
  m += "Subject: " + cabecalho(assunto) + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: text/plain; charset=UTF-8\r\n";
  m += "Content-Transfer-Encoding: 8bit\r\n";
  m += "\r\n";
  QString texto = corpo;
  // Line ends are first reduced to LF and then every LF becomes CR LF. So "a\rb\r\nc" becomes
  // "a\r\nb\r\nc", with no doubled CR.
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  m += texto.toUtf8().replace("\n", "\r\n");
  // The message always ends with a line end.
  if (!m.endsWith("\r\n")) m += "\r\n";
  return m;
}

ResultadoEnvio EnviaSmtps(const pass::ConfiguracaoEmail& cfg, const QString& assunto, const QString& corpo) {
  iniciaCurl();
  CURL* curl = curl_easy_init();
  // A handle that cannot be created is reported as a connection failure, before anything is sent.
  if (!curl) return {ResultadoEnvio::Falha::Conexao, QStringLiteral("libcurl não pôde ser iniciada")};

  // The host is trimmed and the port is used as configured.
  const QByteArray url = "smtps://" + cfg.host.trimmed().toUtf8() + ":" + QByteArray::number(cfg.porta);
  const QByteArray conta = cfg.conta.trimmed().toUtf8();
  const QByteArray senha = cfg.senha.toUtf8();
  const QByteArray remetente = endereco(cfg.conta);
  const QByteArray ca = cfg.arquivoCA.trimmed().toUtf8();
  curl_slist* rcpt = nullptr;
  QList<QByteArray> enderecos;
  for (const QString& r : cfg.destinatarios) enderecos << endereco(r);
  // libcurl uses this list as given, so it is freed only after the transfer has finished.
  for (const QByteArray& r : enderecos) rcpt = curl_slist_append(rcpt, r.constData());
  Leitura leitura{MontaMensagem(cfg, assunto, corpo)};
  char erro[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  // CURLUSESSL_ALL makes the transfer fail rather than go on without TLS.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // Level 2 checks that the certificate matches the host name.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // The extra file adds to the system's trust: the default certificate folder stays in use.
  if (!ca.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
  curl_easy_setopt(curl, CURLOPT_USERNAME, conta.constData());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, senha.constData());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, remetente.constData());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, leMensagem);
  curl_easy_setopt(curl, CURLOPT_READDATA, &leitura);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
  // 20 seconds to connect and 120 seconds for the whole exchange.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  // No signals are used for timeouts, so the send can run off the main thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

  const CURLcode code = curl_easy_perform(curl);
  ResultadoEnvio r;
  if (code != CURLE_OK) {
    r.falha = falhaDeConexao(code) ? ResultadoEnvio::Falha::Conexao : ResultadoEnvio::Falha::Envio;
    r.erro = QString::fromUtf8(curl_easy_strerror(code));
    const QString detalhe = QString::fromUtf8(erro).trimmed();
    // libcurl's error-buffer detail is appended only when it adds something to the generic text
    // for the code.
    if (!detalhe.isEmpty() && detalhe != r.erro) r.erro += QStringLiteral(" (") + detalhe + QLatin1Char(')');
    // Whatever the transport says, the password is not part of it.
    if (!cfg.senha.isEmpty()) r.erro.replace(cfg.senha, QStringLiteral("***"));
  }
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  // On success r keeps its default, Nenhuma, with an empty error.
  return r;
}

}  // namespace pulso::posting
