/*
 * Writes the service's occurrences and its operational log lines to the ERP database, and asks the
 * operator view to reread its occurrence list afterwards. HandleError is the one path for
 * occurrences. It fills a missing store, register and coupon from the coupon opened by iniciaCupom
 * and counts that coupon's failures. It can test the connections through the guard, then either
 * folds the occurrence into today's existing row through somaAgrupada or inserts a new row and
 * remembers it in agrupadas_. HandleError and registraLogOnline both catch their own database
 * failures, so a caller's error path cannot throw again.
 */
#include "log/recorder.h"

#include "common/control_signals.h"
#include "common/operator_ui.h"
#include "common/system.h"
#include "db/erp_data_module.h"
#include "log/connection_guard.h"
#include "log/debug_trace.h"
#include "sql/connection.h"
#include "sql/db_error.h"
#include "sql/query.h"

namespace pulso::log {

namespace {

using sql::errorText;

// Folded occurrences are told apart by store, kind, title, text and message, within the day.
QString chaveAgrupada(const Occurrence& o) {
  // The current date in the key means an occurrence repeated after midnight misses the old entry,
  // gets a fresh row, and sets off the purge in somaAgrupada.
  return QString::number(o.loja) + u'|' + QString::number(o.tipo) + u'|' + o.titulo + u'|' + o.texto + u'|' +
         o.mensagem + u'|' + QDate::currentDate().toString(Qt::ISODate);
}

}  // namespace

// Only the CR LF pair is replaced: "a\r\nb" becomes "a b", while "a\nb" is kept as it is.
QString foldLineBreaks(const QString& text) {
  QString folded = text;
  folded.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  return folded;
}

Recorder::Recorder(db::ErpDataModule& erp, DebugTrace& debug, OperatorUi& ui)
    : erp_(erp), debug_(debug), ui_(ui) {}

// suppressRefresh_ counts the live RefreshSuppressor objects; any nonzero count drops the request
// rather than deferring it, so nothing is refreshed when the last one ends.
void Recorder::refreshOccurrences() {
  if (suppressRefresh_ == 0) ui_.occurrencesChanged();
}

// Store, register, coupon, kind and the connection test stay at the Occurrence defaults, so inside
// a coupon opened by iniciaCupom, HandleError still fills in that coupon and counts the failure
// against it.
int Recorder::registraFalha(const QString& AStmtTitulo, const QString& AStmtText, const std::exception& e) {
  return HandleError(
      {.titulo = AStmtTitulo, .texto = AStmtText, .mensagem = QStringLiteral("Erro: ") + errorText(e)});
}

int Recorder::falhaNaProcedure(const QString& rotina, const std::exception& e) {
  return registraFalha(rotina, QStringLiteral("Erro na procedure ") + rotina, e);
}

int Recorder::falhaNaFunction(const QString& rotina, const std::exception& e) {
  return registraFalha(rotina, QStringLiteral("Erro na function ") + rotina, e);
}

// Resets the failure count and the first-failure text, so both describe only this coupon; a
// previous coupon not ended with terminaCupom is simply replaced.
void Recorder::iniciaCupom(int loja, int pdv, int cupom) {
  cupomEmCurso_ = Cupom{loja, pdv, cupom};
  falhasDoCupom_ = 0;
  primeiraFalha_.clear();
}

// Only the coupon is forgotten; the failure count and the first failure stay readable until the
// next iniciaCupom.
void Recorder::terminaCupom() { cupomEmCurso_.reset(); }

// Returns true when a row with the same key was already written today: the count goes up and that
// row's exception text is rewritten as the message plus the count, so a third repetition stores
// "<message> (3 vezes no dia)". Returns false for a new key, which leaves the insert to
// HandleError.
bool Recorder::somaAgrupada(const Occurrence& o) {
  auto it = agrupadas_.find(chaveAgrupada(o));
  if (it == agrupadas_.end()) {
    // A new day starts the count again; yesterday's keys are of no more use.
    for (auto velha = agrupadas_.begin(); velha != agrupadas_.end();) {
      if (velha->gravada.date() != QDate::currentDate()) {
        velha = agrupadas_.erase(velha);
      } else {
        ++velha;
      }
    }
    return false;
  }
  // The count rises in memory before the UPDATE; if the statement throws, the count stays raised
  // and HandleError's catch reports the failure without inserting a row.
  ++it->vezes;
  sql::Query qry = erp_.query(QStringLiteral("QryAgrupaOcorrenciaOnline"));
  // The row is found by the moment it was written, together with its store and kind, which are the
  // values the INSERT stored.
  qry.setSql(QStringLiteral(
      "UPDATE TAB_OCORRENCIA_ONLINE SET DES_EXCECAO = :DES_EXCECAO WHERE DTA_OCORRENCIA = :DTA_OCORRENCIA "
      "AND COD_LOJA = :COD_LOJA AND NUM_TIPO = :NUM_TIPO"));
  qry.setParam(QStringLiteral("DES_EXCECAO"), foldLineBreaks(o.mensagem) + QStringLiteral(" (") +
                                                  QString::number(it->vezes) +
                                                  QStringLiteral(" vezes no dia)"));
  qry.setParam(QStringLiteral("DTA_OCORRENCIA"), it->gravada);
  qry.setParam(QStringLiteral("COD_LOJA"), o.loja);
  qry.setParam(QStringLiteral("NUM_TIPO"), o.tipo);
  sql::WriteScope scope = erp_.writeScope();
  qry.execSql();
  scope.commit();
  return true;
}

// Always returns 0, so the caller never learns whether the row was written; occurrenceCount rises
// even when the write later fails.
int Recorder::HandleError(const Occurrence& original) {
  ++occurrenceCount;
  ui_.processEvents();
  // A copy, so the coupon fields filled in below never change the caller's occurrence.
  Occurrence o = original;
  if (cupomEmCurso_) {
    // Store and register come from the coupon only when the occurrence names no coupon; one that
    // names its own coupon keeps its own store and register, even zeros.
    if (o.cupom == 0) {
      o.cupom = cupomEmCurso_->cupom;
      if (o.pdv == 0) o.pdv = cupomEmCurso_->pdv;
      if (o.loja == 0) o.loja = cupomEmCurso_->loja;
    }
    // Warnings and failures marked superada are recorded but never count against the coupon. Only
    // the first counted failure sets the text, using the message, or the text when the message is
    // empty.
    if (o.tipo == kErroPulso && !o.superada) {
      if (falhasDoCupom_++ == 0) {
        primeiraFalha_ = o.titulo + QStringLiteral(": ") + (o.mensagem.isEmpty() ? o.texto : o.mensagem);
      }
    }
  }
  try {
    // Connections 0 and 1 are each checked, and a reconnection is tried on each one that fails;
    // without a guard from setConnectionGuard the test is skipped.
    if (o.verificaConexao && guard_) {
      if (!guard_->verificaConexaoBD(0)) guard_->tentativaReconexaoBD(0);
      if (!guard_->verificaConexaoBD(1)) guard_->tentativaReconexaoBD(1);
    }
    // A folded occurrence already seen today ends here with no new row; the first one falls
    // through to the insert.
    if (o.agrupa && somaAgrupada(o)) {
      refreshOccurrences();
      return 0;
    }
    // The same moment goes into DTA_OCORRENCIA and into agrupadas_, because somaAgrupada later
    // finds the row by it.
    const QDateTime agora = QDateTime::currentDateTime();
    sql::Query qry = erp_.query(QStringLiteral("QryInsOcorrenciaOnline"));
    qry.setSql(QStringLiteral(
        "INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, NUM_CUPOM_FISCAL, "
        "DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO) VALUES (:COD_LOJA, :DTA_OCORRENCIA, "
        ":DTA_CUPOM, "
        ":NUM_PDV, :NUM_CUPOM_FISCAL, :DES_TITULO, :DES_EXCECAO, :DES_TEXTO, :DES_SQL, :NUM_TIPO)"));
    qry.setParam(QStringLiteral("COD_LOJA"), o.loja);
    qry.setParam(QStringLiteral("DTA_OCORRENCIA"), agora);
    // Only the date part of o.data is stored as the coupon date; DTA_OCORRENCIA carries the actual
    // time of recording.
    qry.setParam(QStringLiteral("DTA_CUPOM"), o.data.date());
    qry.setParam(QStringLiteral("NUM_PDV"), o.pdv);
    qry.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), o.cupom);
    qry.setParam(QStringLiteral("DES_TITULO"), o.titulo);
    qry.setParam(QStringLiteral("DES_EXCECAO"), foldLineBreaks(o.mensagem));
    qry.setParam(QStringLiteral("DES_TEXTO"), foldLineBreaks(o.texto));
    // The last debug step is put in front, so the row shows where the pass was even when o.sql is
    // empty.
    qry.setParam(QStringLiteral("DES_SQL"), QStringLiteral("Ultimo ponto depuração: ") +
                                                debug_.ultModoDepuracao() + QStringLiteral(" - ") + o.sql);
    qry.setParam(QStringLiteral("NUM_TIPO"), o.tipo);
    sql::WriteScope scope = erp_.writeScope();
    qry.execSql();
    scope.commit();
    // The key is remembered only after the commit, so a failed insert leaves no key and the next
    // identical occurrence tries to insert again.
    if (o.agrupa) {
      agrupadas_.insert(chaveAgrupada(o), {agora, 1});
    }
    refreshOccurrences();
  } catch (const std::exception& e) {
    // Failures of the recorder itself go only to the debug output and never back into HandleError,
    // so a broken database cannot make recording call itself.
    ui_.debugOutput(QStringLiteral("Erro no registro de LOG.") + errorText(e));
  }
  return 0;
}

// pIndice picks the source of machine, path and IP. 0 reads the store's instance with
// num_tipo_frente 0 from TAB_INSTANCIA_ONLINE, 1 uses this computer and the configuration folder,
// and any other value writes nothing. Failures go to a message box, not to the caller.
void Recorder::registraLogOnline(int pLoja, int pIndice, int pTipoLog, int pPDV, const QString& pUsuario,
                                 const QString& pMensagem, const QDate& pDataMR) {
  try {
    sql::WriteScope scope = erp_.writeScope();
    int codLoja = 0;
    QString maquina;
    QString path;
    QString ip;
    if (pIndice == 0) {
      sql::Query instancia = erp_.query(QStringLiteral("QryInstancia"));
      instancia.setSql(
          QStringLiteral("SELECT COD_LOJA, DES_MAQUINA, DES_PATH_APLICACAO, NUM_IP FROM TAB_INSTANCIA_ONLINE "
                         "WHERE cod_loja = :COD_LOJA AND num_tipo_frente = :NUM_TIPO_FRENTE"));
      instancia.setParam(QStringLiteral("COD_LOJA"), pLoja);
      instancia.setParam(QStringLiteral("NUM_TIPO_FRENTE"), 0);
      instancia.open();
      // With no instance row the log line is still written, with store 0 and an empty machine,
      // path and IP.
      if (!instancia.isEmpty()) {
        codLoja = instancia.field(QStringLiteral("COD_LOJA")).asInteger();
        maquina = instancia.field(QStringLiteral("DES_MAQUINA")).asString();
        path = instancia.field(QStringLiteral("DES_PATH_APLICACAO")).asString();
        ip = instancia.field(QStringLiteral("NUM_IP")).asString();
      }
    } else if (pIndice == 1) {
      codLoja = pLoja;
      maquina = common::NomeComputador();
      path = common::configDir();
      ip = common::IPLocal();
    } else {
      return;  // nothing describes the line: it is not written
    }
    sql::Query qry = erp_.query(QStringLiteral("QryLogOnline"));
    qry.setSql(QStringLiteral(
        "INSERT INTO TAB_LOG_ONLINE (DTA_LOG, COD_LOJA, DES_USUARIO, DES_MAQUINA, DES_PATH_APLICACAO, "
        "NUM_IP, "
        "DES_LOG, NUM_TIPO_LOG, NUM_PDV, DTA_MR) VALUES (:DTA_LOG, :COD_LOJA, :DES_USUARIO, :DES_MAQUINA, "
        ":DES_PATH_APLICACAO, :NUM_IP, :DES_LOG, :NUM_TIPO_LOG, :NUM_PDV, :DTA_MR)"));
    qry.setParam(QStringLiteral("DTA_LOG"), QDateTime::currentDateTime());
    qry.setParam(QStringLiteral("COD_LOJA"), codLoja);
    qry.setParam(QStringLiteral("DES_USUARIO"), pUsuario);
    qry.setParam(QStringLiteral("DES_MAQUINA"), maquina);
    qry.setParam(QStringLiteral("DES_PATH_APLICACAO"), path);
    qry.setParam(QStringLiteral("NUM_IP"), ip);
    qry.setParam(QStringLiteral("DES_LOG"), pMensagem);
    qry.setParam(QStringLiteral("NUM_TIPO_LOG"), pTipoLog);
    qry.setParam(QStringLiteral("NUM_PDV"), pPDV);
    qry.setParam(QStringLiteral("DTA_MR"), pDataMR);
    qry.execSql();
    scope.commit();
    refreshOccurrences();
  } catch (const std::exception& e) {
    ui_.messageBox(QString(), errorText(e), OperatorUi::Icon::None);
  }
}

}  // namespace pulso::log
