/*
 * Keeps a row per store and front kind in the ERP's TAB_INSTANCIA_ONLINE, so a store is served by
 * one copy of the application. registra inserts the row at start-up, or deletes a stale or
 * same-machine row and registers again. atualizaVerificacao refreshes each store's heartbeat, and
 * fechamentoPulso deletes the rows at closing. verificaInstanciaAberta, run after a reconnection,
 * ends the application when the row shows another machine. A row counts as live while now() has
 * not passed its heartbeat plus instanceIdleMinutes. paraCadaLoja drives the per-store methods
 * over the POS store list.
 */
#include "app/instance_registry.h"

#include "common/control_signals.h"
#include "common/message_boxes.h"
#include "common/operator_ui.h"
#include "common/system.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/recorder.h"
#include "sql/connection.h"
#include "sql/db_error.h"
#include "sql/query.h"

namespace pulso::app {

namespace {

// Shared by verificaInstanciaAberta, instanciaAtiva and registra. The caller must set COD_LOJA and
// NUM_TIPO_FRENTE.
const QString kSelect = QStringLiteral(
    "SELECT tab_instancia_online.cod_loja, tab_instancia_online.des_maquina, "
    "tab_instancia_online.hra_ult_verificacao, "
    "tab_instancia_online.dta_cadastro, tab_instancia_online.des_path_aplicacao, "
    "tab_instancia_online.num_ip, "
    "tab_instancia_online.des_usuario_so, tab_instancia_online.num_tipo_frente FROM tab_instancia_online "
    "WHERE "
    "tab_instancia_online.cod_loja = :COD_LOJA AND tab_instancia_online.num_tipo_frente = :NUM_TIPO_FRENTE");
const QString kDelete = QStringLiteral(
    "DELETE FROM TAB_INSTANCIA_ONLINE WHERE TAB_INSTANCIA_ONLINE.cod_loja = :COD_LOJA AND "
    "TAB_INSTANCIA_ONLINE.NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE");

// A take-over deletes the row and registers again; a row that keeps coming back (another
// copy racing for the store) must not recurse forever.
constexpr int kMaxRegistrationRounds = 5;

using sql::errorText;

}  // namespace

InstanceRegistry::InstanceRegistry(db::ErpDataModule& erp, db::PosDataModule& pos, log::Recorder& recorder,
                                   OperatorUi& ui)
    : erp_(erp), pos_(pos), recorder_(recorder), ui_(ui) {}

void InstanceRegistry::verificaInstanciaAberta(int pOpcao, int pLoja) {
  try {
    // pOpcao 0 registers and 1 checks the row; any other value does nothing.
    if (pOpcao == 0) {
      registra(pLoja, 0);
      return;
    }
    if (pOpcao != 1) return;
    sql::Query qry = erp_.query(QStringLiteral("QryInstancia"));
    qry.setSql(kSelect);
    qry.setParam(QStringLiteral("COD_LOJA"), pLoja);
    qry.setParam(QStringLiteral("NUM_TIPO_FRENTE"), instanceFrontKind);
    qry.open();
    if (qry.isEmpty()) return;
    // The row counts as another machine only when both the IP and the OS user differ; matching
    // either one counts as this machine.
    const bool outraMaquina = qry.field(QStringLiteral("NUM_IP")).asString() != common::IPLocal() &&
                              qry.field(QStringLiteral("DES_USUARIO_SO")).asString() != common::UsuarioSO();
    if (!outraMaquina) return;
    recorder_.registraLogOnline(
        pLoja, 0, 0, 0, QString(),
        QStringLiteral("Fechamento da aplicação após perda de conexão e abertura de outra instancia"),
        QDate::currentDate());
    // The service is taken off-line, when a hook is set, before the exit is thrown.
    if (switchOffline) switchOffline();
    throw common::ApplicationExit(QStringLiteral("Loja assumida por outra instância após perda de conexão"));
  } catch (const std::exception& e) {
    recorder_.HandleError({.loja = pLoja,
                           .titulo = QStringLiteral("verificaInstanciaAberta"),
                           .texto = QStringLiteral("Erro na procedure verificaInstanciaAberta"),
                           .mensagem = QStringLiteral("Erro : ") + errorText(e)});
  }
}

QString InstanceRegistry::instanciaAtiva(int pLoja) {
  sql::Query qry = erp_.query(QStringLiteral("QryInstancia"));
  qry.setSql(kSelect);
  qry.setParam(QStringLiteral("COD_LOJA"), pLoja);
  qry.setParam(QStringLiteral("NUM_TIPO_FRENTE"), instanceFrontKind);
  qry.open();
  if (qry.isEmpty()) return {};
  const QDateTime heartbeat = qry.field(QStringLiteral("HRA_ULT_VERIFICACAO")).asDateTime();
  // A heartbeat older than the idle limit counts as no instance. For example, with 5 minutes, a
  // heartbeat at 10:00 and now at 10:06 return empty.
  if (now() > heartbeat.addSecs(instanceIdleMinutes * 60)) return {};
  return qry.field(QStringLiteral("DES_MAQUINA")).asString() + QStringLiteral(" (") +
         qry.field(QStringLiteral("NUM_IP")).asString() + QLatin1Char(')');
}

void InstanceRegistry::registra(int pLoja, int depth) {
  sql::Query qry = erp_.query(QStringLiteral("QryInstancia"));
  qry.setSql(kSelect);
  qry.setParam(QStringLiteral("COD_LOJA"), pLoja);
  qry.setParam(QStringLiteral("NUM_TIPO_FRENTE"), instanceFrontKind);
  qry.open();
  // A single time is used for the liveness test and for the inserted heartbeat and registration
  // date.
  const QDateTime agora = now();
  if (qry.isEmpty()) {
    sql::Query ins = erp_.query(QStringLiteral("QryInstancia"));
    ins.setSql(QStringLiteral(
        "INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, HRA_ULT_VERIFICACAO, DTA_CADASTRO, "
        "DES_PATH_APLICACAO, NUM_IP, DES_USUARIO_SO, NUM_TIPO_FRENTE) VALUES (:COD_LOJA, :DES_MAQUINA, "
        ":HRA_ULT_VERIFICACAO, :DTA_CADASTRO, :DES_PATH_APLICACAO, :NUM_IP, :DES_USUARIO_SO, "
        ":NUM_TIPO_FRENTE)"));
    ins.setParam(QStringLiteral("COD_LOJA"), pLoja);
    ins.setParam(QStringLiteral("DES_MAQUINA"), common::NomeComputador());
    ins.setParam(QStringLiteral("HRA_ULT_VERIFICACAO"), agora);
    ins.setParam(QStringLiteral("DTA_CADASTRO"), agora.date());
    ins.setParam(QStringLiteral("DES_PATH_APLICACAO"), common::configDir());
    ins.setParam(QStringLiteral("NUM_IP"), common::IPLocal());
    ins.setParam(QStringLiteral("DES_USUARIO_SO"), common::UsuarioSO());
    ins.setParam(QStringLiteral("NUM_TIPO_FRENTE"), instanceFrontKind);
    // commit is reached only when execSql does not throw.
    sql::WriteScope scope = erp_.writeScope();
    ins.execSql();
    scope.commit();
    recorder_.registraLogOnline(pLoja, 0, 0, 0, QStringLiteral("-"), QStringLiteral("Abertura do PULSO."),
                                QDate::currentDate());
    return;
  }

  const QDateTime heartbeat = qry.field(QStringLiteral("HRA_ULT_VERIFICACAO")).asDateTime();
  const QDateTime limite = heartbeat.addSecs(instanceIdleMinutes * 60);
  const bool viva = agora <= limite;
  const bool mesmaMaquina = qry.field(QStringLiteral("NUM_IP")).asString() == common::IPLocal() &&
                            qry.field(QStringLiteral("DES_USUARIO_SO")).asString() == common::UsuarioSO();
  QString mensagem;
  // There are three cases: a live row from this machine is replaced, an expired row is replaced,
  // and a live row from another machine stops start-up. At exactly the limit the row is live, so
  // it falls to the first branch for this machine and to the second otherwise.
  if (viva && mesmaMaquina) {
    mensagem = QStringLiteral("Instancia encerrada por inatividade a menos de ") +
               QString::number(instanceIdleMinutes) + QStringLiteral(" minutos.");
  } else if (agora >= limite) {
    mensagem = QStringLiteral("Instancia encerrada por inatividade a mais de ") +
               QString::number(instanceIdleMinutes) + QStringLiteral(" minutos.");
  } else {
    const QString texto = QStringLiteral("Já existe um PULSO aberto para esta loja.\r\rNome da máquina: ") +
                          QLatin1Char('"') + qry.field(QStringLiteral("DES_MAQUINA")).asString() +
                          QLatin1Char('"') + QStringLiteral("\r") + QStringLiteral("Usuário do SO: ") +
                          qry.field(QStringLiteral("DES_USUARIO_SO")).asString() + QStringLiteral("\r") +
                          QStringLiteral("IP: ") + qry.field(QStringLiteral("NUM_IP")).asString();
    common::Alerta(ui_, texto);
    throw common::ApplicationExit(QStringLiteral("Já existe um PULSO aberto para esta loja."));
  }
  // depth counts the deletions already made. The fifth re-registration that still finds a row
  // throws instead of deleting again.
  if (depth >= kMaxRegistrationRounds) {
    throw sql::DbError(QStringLiteral("O registro da instância da loja ") + QString::number(pLoja) +
                       QStringLiteral(" voltou a aparecer após ser removido."));
  }
  recorder_.registraLogOnline(pLoja, 0, 0, 0, QStringLiteral("Pulso"), mensagem, QDate::currentDate());
  sql::Query del = erp_.query(QStringLiteral("QryInstancia"));
  del.setSql(kDelete);
  del.setParam(QStringLiteral("COD_LOJA"), pLoja);
  del.setParam(QStringLiteral("NUM_TIPO_FRENTE"), instanceFrontKind);
  {
    sql::WriteScope scope = erp_.writeScope();
    del.execSql();
    scope.commit();
  }
  // The recursive call re-reads the table, and normally finds no row and inserts one.
  registra(pLoja, depth + 1);
}

void InstanceRegistry::paraCadaLoja(const std::function<void(int)>& body) {
  sql::RecordSet& lojas = pos_.CliVerifCGC();
  for (lojas.first(); !lojas.eof(); lojas.next()) {
    // For each step of the POS store list, body gets the COD_LOJA of the current record of the
    // ERP's CliVerifCGCNortica.
    body(erp_.CliVerifCGCNortica().field(QStringLiteral("COD_LOJA")).asInteger());
  }
}

void InstanceRegistry::verificaTodasLojas(int pOpcao) {
  paraCadaLoja([&](int codLoja) { verificaInstanciaAberta(pOpcao, codLoja); });
}

QStringList InstanceRegistry::instanciasVivas(int pLoja) {
  sql::Query qry = erp_.query(QStringLiteral("QryInstanciasVivas"));
  qry.setSql(QStringLiteral(
      "SELECT COD_LOJA, DES_MAQUINA, NUM_IP, HRA_ULT_VERIFICACAO FROM TAB_INSTANCIA_ONLINE WHERE "
      "NUM_TIPO_FRENTE = :NUM_TIPO_FRENTE AND (COD_LOJA = :COD_LOJA OR CAST(:TODAS AS INTEGER) = 1) ORDER BY "
      "COD_LOJA"));
  qry.setParam(QStringLiteral("NUM_TIPO_FRENTE"), instanceFrontKind);
  qry.setParam(QStringLiteral("COD_LOJA"), pLoja);
  // pLoja 0 sets TODAS to 1, which lists the live rows of every store.
  qry.setParam(QStringLiteral("TODAS"), pLoja == 0 ? 1 : 0);
  qry.open();
  QStringList vivas;
  const QDateTime agora = now();
  for (; !qry.eof(); qry.next()) {
    const QDateTime heartbeat = qry.field(QStringLiteral("HRA_ULT_VERIFICACAO")).asDateTime();
    // Rows whose heartbeat is past the idle limit are left out.
    if (agora > heartbeat.addSecs(instanceIdleMinutes * 60)) continue;
    vivas << QStringLiteral("Loja %1: %2 (%3)")
                 .arg(qry.field(QStringLiteral("COD_LOJA")).asInteger())
                 .arg(qry.field(QStringLiteral("DES_MAQUINA")).asString(),
                      qry.field(QStringLiteral("NUM_IP")).asString());
  }
  return vivas;
}

void InstanceRegistry::atualizaVerificacao() {
  // Tracks the store being updated so the error names it. The first failure stops the updates for
  // the remaining stores.
  int lojaAtual = 0;
  try {
    paraCadaLoja([&](int codLoja) {
      lojaAtual = codLoja;
      sql::Query qry = erp_.query(QStringLiteral("QryInstancia"));
      qry.setSql(
          QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET TAB_INSTANCIA_ONLINE.hra_ult_verificacao = "
                         ":DTA_ULT_VERIFICACAO WHERE "
                         "TAB_INSTANCIA_ONLINE.cod_loja = :COD_LOJA AND TAB_INSTANCIA_ONLINE.NUM_TIPO_FRENTE "
                         "= :NUM_TIPO_FRENTE"));
      qry.setParam(QStringLiteral("DTA_ULT_VERIFICACAO"), now());
      qry.setParam(QStringLiteral("COD_LOJA"), codLoja);
      qry.setParam(QStringLiteral("NUM_TIPO_FRENTE"), instanceFrontKind);
      sql::WriteScope scope = erp_.writeScope();
      qry.execSql();
      scope.commit();
    });
  } catch (const std::exception& e) {
    recorder_.HandleError({.loja = lojaAtual,
                           .titulo = QStringLiteral("Atualizando verificação de funcionamento."),
                           .texto = QStringLiteral("Falha na atualização de verificação de funcionamento"),
                           .mensagem = QStringLiteral("Erro : ") + errorText(e)});
  }
}

void InstanceRegistry::fechamentoPulso(bool vFechamentoAutomatico) {
  // The local settings are written before any row is deleted.
  if (GravaIni) GravaIni();
  try {
    paraCadaLoja([&](int codLoja) {
      if (vFechamentoAutomatico) {
        recorder_.registraLogOnline(codLoja, 0, 0, 0, QStringLiteral("Fechamento Automatico"),
                                    QStringLiteral("Fechamento do PULSO por programação."),
                                    QDate::currentDate());
      } else {
        recorder_.registraLogOnline(codLoja, 0, 0, 0, QStringLiteral("ONLINE"),
                                    QStringLiteral("Fechamento do PULSO."), QDate::currentDate());
      }
      sql::Query del = erp_.query(QStringLiteral("QryInstancia"));
      del.setSql(kDelete);
      del.setParam(QStringLiteral("COD_LOJA"), codLoja);
      del.setParam(QStringLiteral("NUM_TIPO_FRENTE"), instanceFrontKind);
      sql::WriteScope scope = erp_.writeScope();
      del.execSql();
      scope.commit();
    });
  } catch (const std::exception& e) {
    // Any failure becomes ApplicationExit with the error text. Stores after the one that failed
    // keep their rows.
    throw common::ApplicationExit(QStringLiteral("Falha no fechamento do PULSO: ") + errorText(e));
  }
}

}  // namespace pulso::app
