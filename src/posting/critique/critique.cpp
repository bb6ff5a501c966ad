/*
 * Runs the daily critique after a pass. envioAnaliseCriticas stops when today's marker already
 * exists; otherwise it finds the last sales day of the 30 before today, has RelatorioCritica build
 * and mail that day's report, and then writes the marker. RelatorioCritica walks the stores
 * analysed, and for each one relatorioDaLoja clears the work table, runs the filling procedure and
 * reads the register differences inside one write scope. EnviaEmail checks the mailing switch and
 * the settings, hands the text to the transport and records every outcome, success included.
 * RelatorioCritica and envioAnaliseCriticas record their failures and do not rethrow them.
 */
#include "posting/critique/critique.h"

#include <QStringList>

#include "common/dates.h"
#include "db/erp_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "posting/critique/critique_sql.h"
#include "sql/dialect.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// The marker's text. The once-a-day check counts rows by date, store and log kind and never reads
// this text.
const QString kMarcador = QStringLiteral("Analise de críticas efetuada.");
const QString kTituloEnvio = QStringLiteral("Encaminhamento de análise");
const QString kErroEnvio = QStringLiteral("Erro no encaminhamento de análise de críticas PDV. Erro: ");
// The same kind is used to count today's markers and to write the new one, so both uses must keep
// one value.
constexpr int kTipoLogCritica = 3;

}  // namespace

AnaliseCriticas::AnaliseCriticas(pass::PassContext& ctx) : ctx_(ctx) {}

void AnaliseCriticas::envioAnaliseCriticas() {
  // Today is read once, so the marker that is counted and the marker that is written carry the
  // same date even if the run crosses midnight.
  const QDate hoje = relogio().date();
  try {
    sql::Query marca = ctx_.erp.query(QStringLiteral("QryMarcaCritica"));
    marca.setSql(sqlMarcaAnaliseCriticas());
    marca.setParam(QStringLiteral("DTA_LOG"), hoje);
    // Store 0 ties the marker to the whole run rather than to one store, and registraLogOnline
    // writes it with store 0 as well.
    marca.setParam(QStringLiteral("COD_LOJA"), 0);
    marca.setParam(QStringLiteral("NUM_TIPO_LOG"), kTipoLogCritica);
    marca.open();
    // Any marker dated today ends the run, so the report is built and mailed at most once a day.
    if (marca.field(QStringLiteral("QTD_REG")).asInteger() > 0) return;

    sql::Query ultima = ctx_.erp.query(QStringLiteral("QryUltimaVenda"));
    ultima.setSql(sqlUltimoDiaVenda());
    ultima.setParam(QStringLiteral("DTA_ATUAL"), hoje);
    ultima.open();
    // With no row, the date is invalid. A date that is invalid or equal to the empty date skips
    // the report, but the marker below is still written.
    const QDate dia = ultima.isEmpty() ? QDate() : ultima.field(QStringLiteral("DTA_ULT_VDA")).asDate();
    if (dia.isValid() && dia != common::kEmptyDate()) RelatorioCritica(true, dia);

    // The marker is written even when RelatorioCritica failed, because that method records its own
    // error and returns. Only an exception thrown in this method skips the marker, and then a
    // later pass tries again.
    ctx_.recorder.registraLogOnline(0, 1, kTipoLogCritica, 0, QStringLiteral("Pulso"), kMarcador, hoje);
  } catch (const std::exception& e) {
    // Exceptions come from the two queries or from the marker write. They are recorded and
    // swallowed here.
    ctx_.recorder.HandleError({.loja = 0,
                               .titulo = QStringLiteral("Análises Pulso."),
                               .texto = QStringLiteral("Erro na análise do movimento"),
                               .mensagem = QStringLiteral("Erro : ") + pass::errorText(e)});
  }
}

QString AnaliseCriticas::RelatorioCritica(bool envia, const QDate& dia) {
  // The clock is read once, so the header line and the error record share one moment.
  const QDateTime agora = relogio();
  try {
    QStringList linhas;
    linhas << QStringLiteral("Analise do movimento do dia: ") + common::formatShortDate(dia) +
                  QStringLiteral(", Em ") + common::formatShortDate(agora.date()) + QStringLiteral(" as ") +
                  agora.time().toString(QStringLiteral("HH:mm:ss")) +
                  QStringLiteral(" Pulso Zanthus versao ") + ctx_.versaoExe;
    // Separator, then a blank line before the first store.
    linhas << separador() << QString();

    sql::Query lojas = ctx_.erp.query(QStringLiteral("CdsLojaCritica"));
    lojas.setSql(sqlLojaCritica());
    lojas.open();
    QString primeiraLoja;
    for (lojas.first(); !lojas.eof(); lojas.next()) {
      const int loja = lojas.field(QStringLiteral("COD_LOJA")).asInteger();
      const QString fantasia = lojas.field(QStringLiteral("DES_FANTASIA")).asString();
      // Only the first store listed names the mail subject, and the query orders stores by code.
      // With no store at all, the subject ends without a name.
      if (primeiraLoja.isNull()) primeiraLoja = fantasia;
      linhas << QStringLiteral("Loja ") + QString::number(loja) + QStringLiteral(" - ") + fantasia
             << QString();
      // Each store block is its title, a blank line, its register lines and another blank line.
      linhas << relatorioDaLoja(loja, dia) << QString();
    }
    linhas << separador();

    const QString texto = linhas.join(QStringLiteral("\r\n"));
    if (envia) {
      // EnviaEmail applies its own switch as well, so envia being true does not by itself send
      // anything.
      EnviaEmail(QStringLiteral("Acompanhamento de Vendas - Critica, ") + primeiraLoja, texto);
    }
    return texto;
  } catch (const std::exception& e) {
    ctx_.recorder.HandleError(
        {.loja = 0,
         .data = QDateTime(agora.date(), QTime(0, 0)),
         .titulo = QStringLiteral("Validação de Movimentos"),
         .mensagem =
             QStringLiteral("Erro ao na validação da crítica de movimentos. Erro: ") + pass::errorText(e)});
    // After a recorded failure the caller gets an empty text and no mail goes out.
    return QString();
  }
}

// The work table is cleared, filled and read in one transaction: another instance running
// its critique meanwhile neither sees nor removes these rows.
QString AnaliseCriticas::relatorioDaLoja(int loja, const QDate& dia) {
  // If any step below throws, w is never committed. The exception reaches RelatorioCritica's
  // handler, and the report for every store is abandoned.
  sql::WriteScope w = ctx_.erp.writeScope();
  sql::Query limpa = ctx_.erp.query(QStringLiteral("QryLimpaConfCaixa"));
  limpa.setSql(sqlLimpaConfCaixa());
  limpa.setParam(QStringLiteral("pLOJA"), loja);
  limpa.setParam(QStringLiteral("pDATA"), dia);
  // This store's and day's rows are cleared before the procedure fills them, so rows left by an
  // earlier run are not read together with this run's rows.
  limpa.execSql();

  sql::Query proc = ctx_.erp.query(QStringLiteral("QryRelTesVda"));
  proc.setSql(sqlRelTesVda());
  // The procedure call is written as EXECUTE PROCEDURE and is rewritten here for the ERP kind
  // before it runs.
  sql::AdaptaSQLQry(proc, ctx_.erp.erpDbKind);
  proc.setParam(QStringLiteral("pLOJA"), loja);
  proc.setParam(QStringLiteral("pDATA"), dia);
  proc.execSql();

  sql::Query resumo = ctx_.erp.query(QStringLiteral("QryResumoVendas"));
  resumo.setSql(sqlResumoVendas(ctx_.erp.erpDbKind));
  resumo.setParam(QStringLiteral("pLOJA"), loja);
  resumo.setParam(QStringLiteral("pDATA"), dia);
  resumo.open();
  QStringList linhas;
  for (resumo.first(); !resumo.eof(); resumo.next()) {
    linhas << QStringLiteral("PDV ") + resumo.field(QStringLiteral("OUT_PDV")).asString() +
                  QStringLiteral(" - Diferenca: ") +
                  resumo.field(QStringLiteral("OUT_DES_DIFERENCA")).asString();
  }
  // The commit comes only after the rows are read, so the procedure's rows are read inside the
  // same transaction that wrote them.
  w.commit();
  // A store with no difference rows gets this fixed line instead of an empty block.
  if (linhas.isEmpty()) return QStringLiteral("Sem movimentacao.");
  return linhas.join(QStringLiteral("\r\n"));
}

void AnaliseCriticas::EnviaEmail(const QString& assunto, const QString& corpo) {
  // With the switch unset or false, nothing is sent and nothing is recorded.
  if (!enviarEmail || !enviarEmail()) return;
  const pass::ConfiguracaoEmail cfg = configuracao ? configuracao() : pass::ConfiguracaoEmail{};
  const QStringList faltando = cfg.faltando();
  // Incomplete settings are recorded together with the names of the missing entries, and no
  // connection is attempted.
  if (!faltando.isEmpty()) {
    ctx_.recorder.HandleError(
        {.loja = 0,
         .titulo = kTituloEnvio,
         .texto = QStringLiteral("Configuração de envio incompleta"),
         .mensagem = kErroEnvio +
                     QStringLiteral("configurações ausentes na seção [Email] de NRT_PULSO_ZANTHUS.ini: ") +
                     faltando.join(QStringLiteral(", ")),
         .verificaConexao = false});
    return;
  }
  // The call blocks until the transport returns its result.
  const ResultadoEnvio r = transporte(cfg, assunto, corpo);
  switch (r.falha) {
    case ResultadoEnvio::Falha::Nenhuma:
      // A successful send is also recorded, as a warning-kind entry, so every mail shows up among
      // the occurrences.
      ctx_.recorder.HandleError({.loja = 0,
                                 .titulo = kTituloEnvio,
                                 .texto = assunto,
                                 .mensagem = QStringLiteral("Analise de críticas PDV enviada com sucesso!"),
                                 .tipo = log::kAvisoPulso,
                                 .verificaConexao = false});
      break;
    case ResultadoEnvio::Falha::Conexao:
      ctx_.recorder.HandleError({.loja = 0,
                                 .titulo = kTituloEnvio,
                                 .texto = QStringLiteral("Falha ao se conectar com o host SMTP"),
                                 .mensagem = kErroEnvio + r.erro,
                                 .verificaConexao = false});
      break;
    case ResultadoEnvio::Falha::Envio:
      ctx_.recorder.HandleError({.loja = 0,
                                 .titulo = kTituloEnvio,
                                 .texto = QStringLiteral("Falha no envio da análise. ") + assunto,
                                 .mensagem = kErroEnvio + r.erro,
                                 .verificaConexao = false});
      break;
  }
}

// The test goes through the same switch and settings check, so with mailing off it sends nothing
// and records nothing.
void AnaliseCriticas::TesteEnvio() {
  EnviaEmail(QStringLiteral("Teste de envio de analise - Pulso"),
             QStringLiteral("Teste de envio de analise  - Pulso Zanthus versao ") + ctx_.versaoExe);
}

}  // namespace pulso::posting
