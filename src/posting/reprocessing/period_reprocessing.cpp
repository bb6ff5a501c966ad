#include "posting/reprocessing/period_reprocessing.h"

#include <QDateTime>
#include <QMap>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <typeinfo>

#include "common/dates.h"
#include "common/operator_ui.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/coupon_gates.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "pass/pos_sql_variant.h"
#include "posting/cancellation/coupon_cancellation.h"
#include "posting/cancellation/sale_reversal.h"
#include "posting/exchange/tender_exchange.h"
#include "posting/reprocessing/automatic_repair.h"
#include "posting/reprocessing/reprocess_log.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

using Icon = OperatorUi::Icon;

QDateTime inicioDoDia(const QDate& dia) { return QDateTime(dia, QTime(0, 0)); }
QString dataCurta(const QDate& dia) { return common::formatShortDate(dia); }
QString tr8(const char* texto) { return QString::fromUtf8(texto); }

constexpr int kFuncaoCancelamento = 147;

constexpr const char* kNfceCanceladaNaoLida =
    "UPDATE ZAN_M45 SET LV = 0 WHERE M45ZZA03 = 9 AND M45ZZA08 = 1 AND M00AF = :DataProc AND M00ZA = "
    ":CodLoja";

// The run stops here: what was done stays done, the rest is not touched.
struct Parada {
  QString motivo;
};

class Execucao {
 public:
  Execucao(pass::PassContext& ctx, const ReprocessRequest& r, const ReprocessHooks& h,
           ReprocessoAutomatico& a)
      : ctx_(ctx), r_(r), h_(h), automatico_(a) {}

  ReprocessOutcome executa();

 private:
  void linha(const QString& texto) {
    if (h_.logLine) h_.logLine(texto);
  }
  bool confirma(const QString& pergunta) { return h_.confirma && h_.confirma(pergunta); }
  void mensagem(const QString& texto, Icon icone = Icon::None) {
    ctx_.ui.messageBox(QString(), texto, icone);
  }
  // A precondition refused the run: nothing was changed.
  ReprocessOutcome recusa(const QString& texto, Icon icone) {
    if (!texto.isEmpty()) mensagem(texto, icone);
    saida_.recusado = true;
    saida_.motivo = texto;
    return saida_;
  }
  void registraExecucao(int pdv) {
    PR_InsereLogReproc(ctx_, QString(), pdv, r_.loja,
                       {AbaProcessos::Reprocessamento, descricaoLogReprocesso(r_)});
  }
  void erro(const QString& texto) {
    ++saida_.erros;
    linha(texto);
  }

  bool bloqueadoPorFechamento();
  void total();
  void mapaResumo();
  void totalPorEcf();
  void recarga();
  void abertura();
  bool cuponsNaoSubiram();
  void cupons();

  // A cancellation (147) or exchange (148) coupon of a register and day, and the sale it
  // changes (0: it names none).
  struct Vinculo {
    int cupom = 0;
    int venda = 0;
    bool cancelamento = false;
  };
  // A sale of the "Cupom" run with the coupons that changed it.
  struct Grupo {
    int pdv = 0;
    QDate dia;
    int venda = 0;
    QList<Vinculo> ligados;
  };
  const QList<Vinculo>& vinculosDoCaixa(int pdv, const QDate& dia);
  // The cancelled coupon a cancellation coupon names on the POS (0: none), as the coupon
  // reading gives it to the pass.
  int cupomCanceladoInformado(const QDateTime& dataProc, int pdv, int numero);
  // One coupon out of the ERP and unread; false (written to the memo) when it was not.
  bool reverteCupom(int pdv, const QDate& dia, int numero, const QString& motivo);
  static QString chaveDoCupom(int pdv, const QDate& dia, int numero) {
    return QStringLiteral("Data: ") + dataCurta(dia) + QStringLiteral(" PDV: ") + QString::number(pdv) +
           QStringLiteral(" Cupom: ") + QString::number(numero);
  }

  // The store's sale log rows of one day (CliLogVenda); the day of the first, or an invalid date.
  QDate abreLogVenda(const QDate& dia);
  void excluirMapa(int pdv, const QDate& dia);
  // The POS rows of the day (pdv 0: of the store) back to unread, in one POS transaction.
  bool reabrePos(const QDate& dia, int pdv);
  void fimDoDia(const QDate& dia) {
    linha(QStringLiteral("Data: ") + dataCurta(dia) + QStringLiteral(" Concluída."));
  }
  // The coupon's read flag (atualizaFlagCupomParam), telling whether it was written.
  bool marcaCupom(const QDateTime& dataProc, const pass::CouponKey& c, int lv) {
    try {
      sql::WriteScope escopo = ctx_.pos.writeScope();
      sql::Query qry = ctx_.pos.query();
      qry.setSql(
          QStringLiteral("UPDATE ZAN_M00 SET LV = :LV WHERE M00AD = :NroCupom AND M00AC = :Pdv AND M00AF = "
                         ":DataProc AND M00ZA = "
                         ":CodLoja"));
      qry.setParam(QStringLiteral("LV"), lv);
      qry.setParam(QStringLiteral("NroCupom"), c.cupom);
      qry.setParam(QStringLiteral("Pdv"), c.pdv);
      qry.setParam(QStringLiteral("DataProc"), dataProc);
      qry.setParam(QStringLiteral("CodLoja"), r_.loja);
      const qint64 linhas = qry.execSql();
      escopo.commit();
      return linhas != 0;
    } catch (const std::exception& e) {
      ctx_.pos.discardTransaction();
      ctx_.recorder.HandleError({.loja = r_.loja,
                                 .data = dataProc,
                                 .pdv = c.pdv,
                                 .cupom = c.cupom,
                                 .titulo = QStringLiteral("AtualizaFlagCupomParam"),
                                 .texto = tr8("Erro na execução da procedure AtualizaFlagCupomParam"),
                                 .mensagem = pass::errorText(e)});
      return false;
    }
  }
  // The coupon's cancelled NFC-e document unread again, so the pass cancels it again.
  void reabreNfceCancelada(const QDateTime& dataProc, const pass::CouponKey& c) {
    try {
      sql::WriteScope escopo = ctx_.pos.writeScope();
      sql::Query qry = ctx_.pos.query();
      qry.setSql(QString::fromLatin1(kNfceCanceladaNaoLida) +
                 QStringLiteral(" AND M00AC = :Pdv AND M00AD = :NroCupom"));
      qry.setParam(QStringLiteral("DataProc"), dataProc);
      qry.setParam(QStringLiteral("CodLoja"), r_.loja);
      qry.setParam(QStringLiteral("Pdv"), c.pdv);
      qry.setParam(QStringLiteral("NroCupom"), c.cupom);
      qry.execSql();
      escopo.commit();
    } catch (const std::exception& e) {
      ctx_.pos.discardTransaction();
      erro(QStringLiteral("Cupom: ") + QString::number(c.cupom) +
           QStringLiteral(" Erro ao marcar o cancelamento da NFC-e como não lido: ") + pass::errorText(e));
    }
  }
  bool deletaMapaHabilitado() const {
    return *r_.tipo == TipoReprocesso::MapaResumo || *r_.tipo == TipoReprocesso::Total ||
           *r_.tipo == TipoReprocesso::TotalPorEcf;
  }

  pass::PassContext& ctx_;
  const ReprocessRequest& r_;
  const ReprocessHooks& h_;
  ReprocessoAutomatico& automatico_;
  ReprocessOutcome saida_;
  QMap<std::pair<int, QDate>, QList<Vinculo>> vinculos_;
  std::optional<bool> novoLayout_;
};

// The closings are checked against the first day of the period: a later day cannot be open
// when an earlier one is closed, and a reversed day that the pass's gates then find closed
// would be marked read without being posted again.
bool Execucao::bloqueadoPorFechamento() {
  const TipoReprocesso tipo = *r_.tipo;
  QDate primeiro = r_.inicio;
  for (const pass::CouponKey& c : r_.cupons) {
    if (c.dia().isValid() && c.dia() < primeiro) primeiro = c.dia();
  }
  linha(QStringLiteral("Validando fechamento de estoque."));
  if (pass::BloqueiaFech(ctx_, 0, r_.loja, inicioDoDia(primeiro))) {
    recusa(tr8("Registro Bloqueado.\rData Venda anterior ao último Fechamento de Estoque."), Icon::Error);
    return true;
  }
  linha(QStringLiteral("Validando fechamento financeiro."));
  // Every kind but the summary maps makes coupons unread again.
  if (tipo != TipoReprocesso::MapaResumo) {
    const QDate fimDoMes = common::UltimoDiaMes(inicioDoDia(primeiro)).date();
    if (pass::BloqueiaFechMensal(ctx_, 2, r_.loja, fimDoMes)) {
      recusa(tr8("Registro Bloqueado.\rData Venda anterior ao último Fechamento Financeiro."), Icon::Error);
      return true;
    }
  }
  return false;
}

ReprocessOutcome Execucao::executa() {
  if (!ctx_.pos.connected()) return recusa(QString(), Icon::None);
  if (ctx_.online) return recusa(tr8("Aplicação é preciso estar OFF!"), Icon::None);
  if (!r_.tipo) return recusa(QStringLiteral("Tipo reprocessamento deve ser informado"), Icon::Error);
  linha(tr8("Validando loja e período informado para o reprocesso."));
  if (!r_.inicio.isValid())
    return recusa(QStringLiteral("Data Reprocessamento deve ser informada!"), Icon::None);
  if (r_.loja <= 0) return recusa(tr8("Código da Loja deve ser informado"), Icon::Error);
  if (bloqueadoPorFechamento()) return saida_;

  ctx_.ui.setStatusLine(QStringLiteral("Executando reprocesso"));
  struct LimpaStatus {
    OperatorUi& ui;
    ~LimpaStatus() { ui.setStatusLine(QString()); }
  } limpa{ctx_.ui};

  bool caixaDeConclusao = true;
  try {
    switch (*r_.tipo) {
      case TipoReprocesso::Total:
        total();
        break;
      case TipoReprocesso::MapaResumo:
        mapaResumo();
        break;
      case TipoReprocesso::TotalPorEcf:
        totalPorEcf();
        break;
      case TipoReprocesso::Recarga:
        recarga();
        break;
      case TipoReprocesso::Abertura:
        abertura();
        break;
      case TipoReprocesso::CuponsNaoSubiram:
        caixaDeConclusao = cuponsNaoSubiram();
        break;
      case TipoReprocesso::Cupom:
        cupons();
        break;
    }
  } catch (const Parada& p) {
    if (!p.motivo.isEmpty()) mensagem(p.motivo);
    saida_.motivo = p.motivo;
    return saida_;
  } catch (const std::exception& e) {
    const QString texto = pass::errorText(e);
    ctx_.debug.ModoDepuracao(QStringLiteral("Reprocesso: Bloco except, erro: ") + texto + QLatin1Char(' ') +
                             QString::fromLatin1(typeid(e).name()));
    mensagem(texto);
    ++saida_.erros;
    saida_.interrompido = true;
    saida_.motivo = texto;
    return saida_;
  }
  if (caixaDeConclusao && !saida_.recusado) {
    // A run that wrote errors does not say it succeeded.
    if (saida_.erros == 0) {
      ctx_.ui.messageBox(tr8(kCaptionPulso), tr8(kTextoConcluido), Icon::Information);
    } else {
      ctx_.ui.messageBox(tr8(kCaptionPulso), tr8(kTextoConcluidoComErros), Icon::Warning);
    }
  }
  return saida_;
}

QDate Execucao::abreLogVenda(const QDate& dia) {
  sql::Query qry = ctx_.erp.query(QStringLiteral("QryLogVenda"));
  qry.setSql(QStringLiteral(
      "SELECT COD_LOJA, DTA_VENDA, DES_OBSERVACAO, DTA_ALTERACAO, USUARIO FROM TAB_LOG_VENDA WHERE COD_LOJA "
      "= "
      ":COD_LOJA AND CAST(DTA_VENDA AS DATE) BETWEEN :DTA_INICIO AND :DTA_FINAL ORDER BY DTA_VENDA DESC"));
  qry.setParam(QStringLiteral("COD_LOJA"), r_.loja);
  qry.setParam(QStringLiteral("DTA_INICIO"), dia);
  qry.setParam(QStringLiteral("DTA_FINAL"), dia);
  qry.open();
  if (qry.isEmpty()) return {};
  return qry.field(QStringLiteral("DTA_VENDA")).asDate();
}

void Execucao::excluirMapa(int pdv, const QDate& dia) {
  if (!r_.deletaMapa || !deletaMapaHabilitado()) return;
  try {
    sql::WriteScope escopo = ctx_.erp.writeScope();
    QList<int> pdvs;
    if (pdv == 0) {
      sql::Query mapas = ctx_.erp.query();
      mapas.setSql(
          QStringLiteral("select num_pdv from tab_mr where cod_loja = :pLOJA and dta_lancamento = :pDATA"));
      mapas.setParam(QStringLiteral("pLOJA"), r_.loja);
      mapas.setParam(QStringLiteral("pDATA"), dia);
      mapas.open();
      for (mapas.first(); !mapas.eof(); mapas.next())
        pdvs.append(mapas.field(QStringLiteral("NUM_PDV")).asInteger());
    } else {
      pdvs.append(pdv);
    }
    for (const int p : pdvs) {
      sql::Query status = ctx_.erp.query();
      status.setSql(
          QStringLiteral("select TIPO_STATUS from tab_tesouraria_status WHERE dta_mov = :pDATA AND COD_LOJA "
                         "= :pLOJA AND num_pdv "
                         "= :pPDV"));
      status.setParam(QStringLiteral("pDATA"), dia);
      status.setParam(QStringLiteral("pLOJA"), r_.loja);
      status.setParam(QStringLiteral("pPDV"), p);
      status.open();
      // A checked treasury (any state but 0) keeps the register's map and its state: deleting
      // the map must not silently un-check what the treasury has checked.
      if (!status.isEmpty() && status.field(QStringLiteral("TIPO_STATUS")).asInteger() != 0) {
        linha(QStringLiteral("Data: ") + dataCurta(dia) + QStringLiteral(" PDV: ") + QString::number(p) +
              tr8(" Tesouraria conferida, mapa resumo mantido."));
        continue;
      }
      for (const char* texto :
           {"update tab_tesouraria_status set tipo_status = 0 WHERE dta_mov = :pDATA AND COD_LOJA = :pLOJA "
            "AND "
            "num_pdv = :pPDV",
            "delete from tab_mr where cod_loja = :pLOJA and dta_lancamento = :pDATA and num_pdv = :pPDV and "
            "flg_conferido = 'N'"}) {
        sql::Query qry = ctx_.erp.query();
        qry.setSql(QString::fromLatin1(texto));
        qry.setParam(QStringLiteral("pDATA"), dia);
        qry.setParam(QStringLiteral("pLOJA"), r_.loja);
        qry.setParam(QStringLiteral("pPDV"), p);
        qry.execSql();
      }
    }
    escopo.commit();
  } catch (const std::exception& e) {
    ctx_.erp.discardTransaction();
    erro(QStringLiteral("Data: ") + dataCurta(dia) + tr8(" Erro na exclusão do mapa resumo: ") +
         pass::errorText(e));
  }
}

bool Execucao::reabrePos(const QDate& dia, int pdv) {
  static const char* const kTextos[] = {
      "UPDATE ZAN_M00 SET LV = :LV WHERE M00AF = :DataProc AND M00ZA = :CodLoja",
      "UPDATE ZAN_M42 SET LV = 0 WHERE M00AF = :DataProc AND M00ZA = :CodLoja",
      "UPDATE ZAN_M051 SET LV = 0 WHERE M00AF = :DataProc AND M00ZA = :CodLoja",
      "UPDATE ZAN_M05 SET LV = :LV WHERE M00AF = :DataProc AND M00ZA = :CodLoja",
      // The NFC-e cancellations already applied: their sales are posted again, so must be
      // cancelled again, or a cancelled sale would come back as valid.
      kNfceCanceladaNaoLida,
  };
  try {
    sql::WriteScope escopo = ctx_.pos.writeScope();
    for (const char* texto : kTextos) {
      sql::Query qry = ctx_.pos.query();
      QString sqlTexto = QString::fromLatin1(texto);
      if (pdv != 0) sqlTexto += QStringLiteral(" AND M00AC = :NUM_PDV");
      qry.setSql(sqlTexto);
      if (qry.paramNames().contains(QStringLiteral("LV"))) qry.setParam(QStringLiteral("LV"), 0);
      qry.setParam(QStringLiteral("DataProc"), inicioDoDia(dia));
      qry.setParam(QStringLiteral("CodLoja"), r_.loja);
      if (pdv != 0) qry.setParam(QStringLiteral("NUM_PDV"), pdv);
      qry.execSql();
    }
    escopo.commit();
    return true;
  } catch (const std::exception& e) {
    ctx_.pos.discardTransaction();
    erro(QStringLiteral("Data: ") + dataCurta(dia) +
         QStringLiteral(" Erro ao marcar o movimento como não lido: ") + pass::errorText(e));
    return false;
  }
}

void Execucao::total() {
  if (!confirma(QStringLiteral("Confirma cancelamento da Leitura de Vendas?"))) {
    saida_.recusado = true;
    return;
  }
  linha(QStringLiteral("\r\nReprocessando Movimento (Total):\r\n"));
  registraExecucao(0);
  bool pError = false;
  for (QDate dia = r_.inicio; dia <= r_.fim; dia = dia.addDays(1)) {
    const QDate logVenda = abreLogVenda(dia);
    bool revertido = true;
    if (logVenda.isValid()) {
      sql::Query conferidos = ctx_.erp.query();
      conferidos.setSql(
          QStringLiteral("SELECT COUNT(*) AS TOTAL_REG FROM TAB_MR WHERE COD_LOJA = :COD_LOJA AND "
                         "DTA_LANCAMENTO = :DTA_MOV AND "
                         "FLG_CONFERIDO = 'S'"));
      conferidos.setParam(QStringLiteral("COD_LOJA"), r_.loja);
      conferidos.setParam(QStringLiteral("DTA_MOV"), dia);
      conferidos.open();
      if (conferidos.field(QStringLiteral("TOTAL_REG")).asInteger() > 0) {
        saida_.interrompido = true;
        throw Parada{tr8("Não é possível reprocessar vendas de ECF com Mapa Resumo Conferido!")};
      }
      revertido = CancelamentoVenda(ctx_, QStringLiteral("0"), pError, dia, r_.loja,
                                    {logVenda, r_.deletaFinanceiro, h_.logLine});
      if (!revertido) ++saida_.erros;
    }
    excluirMapa(0, dia);
    if (revertido) reabrePos(dia, 0);
    fimDoDia(dia);
  }
  linha(QStringLiteral("\r\nReprocesso finalizado."));
}

void Execucao::mapaResumo() {
  linha(QStringLiteral("\r\nReprocessando Mapa Resumo:\r\n"));
  registraExecucao(0);
  for (QDate dia = r_.inicio; dia <= r_.fim; dia = dia.addDays(1)) {
    try {
      sql::WriteScope escopo = ctx_.pos.writeScope();
      const auto reabre = [&](const char* texto) {
        sql::Query qry = ctx_.pos.query();
        qry.setSql(QString::fromLatin1(texto));
        if (qry.paramNames().contains(QStringLiteral("LV"))) qry.setParam(QStringLiteral("LV"), 0);
        qry.setParam(QStringLiteral("DataProc"), inicioDoDia(dia));
        qry.setParam(QStringLiteral("CodLoja"), r_.loja);
        qry.execSql();
      };
      reabre("UPDATE ZAN_M05 SET LV = :LV WHERE M00AF = :DataProc AND M00ZA = :CodLoja");
      excluirMapa(0, dia);
      reabre("UPDATE ZAN_M051 SET LV = 0 WHERE M00AF = :DataProc AND M00ZA = :CodLoja");
      escopo.commit();
    } catch (const std::exception& e) {
      ctx_.pos.discardTransaction();
      erro(QStringLiteral("Data: ") + dataCurta(dia) +
           QStringLiteral(" Erro ao marcar o movimento como não lido: ") + pass::errorText(e));
    }
    fimDoDia(dia);
  }
  linha(QStringLiteral("\r\nReprocesso finalizado."));
}

void Execucao::totalPorEcf() {
  if (!confirma(QStringLiteral("Confirma cancelamento da Leitura de Vendas?"))) {
    saida_.recusado = true;
    return;
  }
  linha(QStringLiteral("\r\nReprocessando Movimento (Total por ECF):"));
  const auto trace = [&](const char* texto) {
    ctx_.debug.ModoDepuracao(QStringLiteral("Reprocesso, TOTAL POR ECF -> ") + tr8(texto));
  };
  trace("Inserção do SQL nas querys");
  bool pError = false;
  for (QDate dia = r_.inicio; dia <= r_.fim; dia = dia.addDays(1)) {
    linha(QStringLiteral("\r\nData: ") + dataCurta(dia));
    trace("Analise da CliLogVenda");
    const QDate logVenda = abreLogVenda(dia);
    trace("Inicio do reprocesso, While dos pdvs marcados.");
    for (const int pdv : r_.pdvs) {
      registraExecucao(pdv);
      trace("Verificação se o mapa esta conferido");
      if (verificaMapaConferido(ctx_, dia, r_.loja, pdv)) {
        saida_.interrompido = true;
        throw Parada{tr8("Não é possível reprocessar vendas de ECF com Mapa Resumo Conferido!")};
      }
      trace("Exclusão dos Mapas resumo");
      excluirMapa(pdv, dia);
      trace("Cancelamento das vendas.");
      const bool revertido = CancelamentoVenda(ctx_, QString::number(pdv), pError, dia, r_.loja,
                                               {logVenda, r_.deletaFinanceiro, h_.logLine});
      if (revertido) {
        trace("Atualização dos cupons no frente de caixa para \"Não Processados\".");
        trace("Cancelamento M42");
        trace("MRManutencaoNLido");
        trace("Marcação dos MR como \"não lidos\".");
        reabrePos(dia, pdv);
      } else {
        ++saida_.erros;
      }
      linha(QStringLiteral("PDV: ") + common::ZerosInteiro(pdv, 3) + tr8(" Concluído."));
    }
    fimDoDia(dia);
  }
  linha(QStringLiteral("\r\nReprocesso finalizado."));
}

void Execucao::recarga() {
  linha(QStringLiteral("\r\nReprocessando Movimento (Recargas):\r\n"));
  registraExecucao(0);
  for (QDate dia = r_.inicio; dia <= r_.fim; dia = dia.addDays(1)) {
    QString descErro;
    if (!automatico_.executaReprocessoTipoMovimento(ctx_, 1, dia, descErro, kTipoMovRecarga, {r_.loja})) {
      erro(QStringLiteral("Falha no reprocesso de recargas. Erro: ") + descErro);
    }
    fimDoDia(dia);
  }
  linha(QStringLiteral("\r\nReprocesso finalizado."));
}

void Execucao::abertura() {
  linha(QStringLiteral("\r\nReprocessando Movimento (Aberturas):\r\n"));
  registraExecucao(0);
  for (QDate dia = r_.inicio; dia <= r_.fim; dia = dia.addDays(1)) {
    if (!automatico_.ReprocessaAbertura(ctx_, 1, dia, {r_.loja})) ++saida_.erros;
    fimDoDia(dia);
  }
  linha(QStringLiteral("\r\nReprocesso finalizado."));
}

bool Execucao::cuponsNaoSubiram() {
  if (!confirma(
          tr8("O Reprocesso de cupons que não subiram somente reprocessa cupons aonde itens não subiram, "
              "deseja continuar?"))) {
    saida_.recusado = true;
    return false;
  }
  linha(tr8("\r\nReprocessamento de cupons que não subiram:\r\n"));
  registraExecucao(0);
  for (QDate dia = r_.inicio; dia <= r_.fim; dia = dia.addDays(1)) {
    if (!PR_Reproc_Cupom_Nao_Subiu(ctx_, dia, r_.loja)) ++saida_.erros;
    fimDoDia(dia);
  }
  linha(QStringLiteral("\r\nReprocesso finalizado."));
  return true;
}

void Execucao::cupons() {
  QList<int> pdvs = r_.pdvs;
  for (const pass::CouponKey& c : r_.cupons) {
    if (!pdvs.contains(c.pdv)) pdvs.append(c.pdv);
  }
  if (pdvs.isEmpty()) {
    saida_.recusado = true;
    throw Parada{QStringLiteral("Nenhum PDV Selecionado.")};
  }
  if (r_.cupons.isEmpty()) {
    saida_.recusado = true;
    throw Parada{QStringLiteral("Nenhum cupom selecionado.")};
  }
  QList<pass::CouponKey> lista = r_.cupons;
  std::sort(lista.begin(), lista.end(), [](const pass::CouponKey& a, const pass::CouponKey& b) {
    return std::tuple(a.dia(), a.pdv, a.cupom) < std::tuple(b.dia(), b.pdv, b.cupom);
  });
  // Each register and day the coupons come from, checked before anything is changed.
  QList<std::pair<int, QDate>> caixas;
  for (const pass::CouponKey& c : lista) {
    const QDate dia = c.dia().isValid() ? c.dia() : r_.inicio;
    if (!caixas.contains(std::pair(c.pdv, dia))) caixas.append(std::pair(c.pdv, dia));
  }
  for (const auto& [pdv, dia] : caixas) {
    if (verificaMapaConferido(ctx_, dia, r_.loja, pdv)) {
      saida_.recusado = true;
      throw Parada{tr8("PDV com mapa resumo conferido nesta data e loja. Reprocesso abortado.")};
    }
  }
  for (const auto& [pdv, dia] : caixas) {
    if (r_.deletaFinanceiro && verificaTesourariaConferida(ctx_, r_.loja, pdv, dia) &&
        !confirma(
            tr8("A tesouraria deste caixa já se encontra conferida e somente os itens serão reprocessados. "
                "Deseja continuar?"))) {
      saida_.recusado = true;
      return;
    }
  }
  for (const auto& [pdv, dia] : caixas) registraExecucao(pdv);

  // A sale goes with the coupons that cancelled it or exchanged its tenders: posted again
  // alone, it would come back uncancelled or on its old tenders, since those coupons, left
  // read, would never be applied to it again. Picking one of them brings its sale as well:
  // the next pass applies them in the order they first came, sale first.
  QList<Grupo> grupos;
  for (const pass::CouponKey& c : lista) {
    const QDate dia = c.dia().isValid() ? c.dia() : r_.inicio;
    const QList<Vinculo>& vinculos = vinculosDoCaixa(c.pdv, dia);
    int venda = c.cupom;
    for (const Vinculo& v : vinculos) {
      if (v.cupom == c.cupom && v.venda > 0) venda = v.venda;
    }
    Grupo g{c.pdv, dia, venda, {}};
    if (std::any_of(grupos.cbegin(), grupos.cend(), [&](const Grupo& outro) {
          return outro.pdv == g.pdv && outro.dia == g.dia && outro.venda == g.venda;
        })) {
      continue;
    }
    for (const Vinculo& v : vinculos) {
      if (v.venda == venda && v.cupom != venda) g.ligados.append(v);
    }
    grupos.append(g);
  }

  for (const Grupo& g : grupos) {
    // The coupons that changed the sale first: one of them left read while the sale is posted
    // again would lose the change. One reversed alone is only applied again by the next pass,
    // which gives what it gave the first time.
    bool ligadosRevertidos = true;
    for (const Vinculo& v : g.ligados) {
      const QString motivo = (v.cancelamento ? QStringLiteral(" (cancelamento do cupom ")
                                             : QStringLiteral(" (troca de finalizadora do cupom ")) +
                             QString::number(g.venda) + QLatin1Char(')');
      if (!reverteCupom(g.pdv, g.dia, v.cupom, motivo)) ligadosRevertidos = false;
    }
    if (!ligadosRevertidos) {
      erro(chaveDoCupom(g.pdv, g.dia, g.venda) +
           tr8(" não reprocessado: um cupom de cancelamento ou de troca dele não foi desfeito."));
      continue;
    }
    reverteCupom(g.pdv, g.dia, g.venda, QString());
  }
}

bool Execucao::reverteCupom(int pdv, const QDate& dia, int numero, const QString& motivo) {
  const QString chave = chaveDoCupom(pdv, dia, numero) + motivo;
  const pass::CouponKey c{r_.loja, pdv, numero, inicioDoDia(dia)};
  // The coupon must be there to be read again: one reversed without its header would be
  // lost from the ERP for good.
  sql::Query cabecalho = ctx_.pos.query();
  cabecalho.setSql(
      QStringLiteral("SELECT M00AF FROM ZAN_M00 WHERE M00ZA = :CodLoja AND M00AC = :Pdv AND M00AD = "
                     ":NroCupom AND M00AF >= "
                     ":DIA AND M00AF < :DIA_SEGUINTE"));
  cabecalho.setParam(QStringLiteral("CodLoja"), r_.loja);
  cabecalho.setParam(QStringLiteral("Pdv"), pdv);
  cabecalho.setParam(QStringLiteral("NroCupom"), numero);
  cabecalho.setParam(QStringLiteral("DIA"), inicioDoDia(dia));
  cabecalho.setParam(QStringLiteral("DIA_SEGUINTE"), inicioDoDia(dia.addDays(1)));
  cabecalho.open();
  if (cabecalho.isEmpty()) {
    erro(chave + tr8(" não encontrado no frente de caixa."));
    return false;
  }
  const QDateTime dataProc = cabecalho.field(QStringLiteral("M00AF")).asDateTime();
  // Unread first: a coupon unread while still posted is only marked read again by the next
  // pass (it is registered); one reversed but left read would never be posted again.
  if (!marcaCupom(dataProc, c, 0)) {
    erro(chave + QStringLiteral(" Erro ao marcar o cupom como não lido; nada foi desfeito."));
    return false;
  }
  if (!cancelamentoVendaCOO(ctx_, dia, r_.loja, pdv, numero, r_.deletaFinanceiro)) {
    marcaCupom(dataProc, c, 1);
    erro(chave + QStringLiteral(" Erro no cancelamento do cupom no retaguarda."));
    return false;
  }
  reabreNfceCancelada(dataProc, c);
  linha(chave + tr8(" Concluído."));
  return true;
}

const QList<Execucao::Vinculo>& Execucao::vinculosDoCaixa(int pdv, const QDate& dia) {
  const auto chave = std::pair(pdv, dia);
  const auto achado = vinculos_.constFind(chave);
  if (achado != vinculos_.cend()) return *achado;
  QList<Vinculo> vinculos;
  // Read with the links the pass follows when it applies them, so that what is reset is what
  // the pass will apply again.
  sql::Query qry = ctx_.pos.query();
  qry.setSql(
      QStringLiteral("SELECT M00AD, M00AE, M00AF FROM ZAN_M00 WHERE M00ZA = :CodLoja AND M00AC = :Pdv AND "
                     "M00AF >= :DIA AND M00AF < :DIA_SEGUINTE AND M00AE IN (147, 148) ORDER BY M00AD"));
  qry.setParam(QStringLiteral("CodLoja"), r_.loja);
  qry.setParam(QStringLiteral("Pdv"), pdv);
  qry.setParam(QStringLiteral("DIA"), inicioDoDia(dia));
  qry.setParam(QStringLiteral("DIA_SEGUINTE"), inicioDoDia(dia.addDays(1)));
  qry.open();
  const sql::RecordSet linhas = qry.records();
  for (const QVariantList& l : linhas.allRows()) {
    const int numero = l.value(0).toInt();
    const QDateTime dataProc = l.value(2).toDateTime();
    if (l.value(1).toInt() == kFuncaoCancelamento) {
      vinculos.append({numero,
                       CupomCanceladoSemAviso(ctx_, r_.loja, pdv, dia, numero,
                                              cupomCanceladoInformado(dataProc, pdv, numero)),
                       true});
    } else if (const auto original = CupomOriginalDaTroca(ctx_, {dataProc, r_.loja, pdv, numero})) {
      vinculos.append({numero, original->cupom, false});
    }
  }
  return *vinculos_.insert(chave, vinculos);
}

int Execucao::cupomCanceladoInformado(const QDateTime& dataProc, int pdv, int numero) {
  // The coupon reading names it only in the POS layout with fiscal documents.
  if (!novoLayout_) novoLayout_ = ctx_.queries.RetornaVersaoZanthus() >= pass::kZanthusNewLayout;
  if (!*novoLayout_) return 0;
  sql::Query qry = ctx_.pos.query();
  qry.setSql(
      QStringLiteral("SELECT M45BO FROM ZAN_M45 WHERE M00AF = :DataProc AND M00ZA = :CodLoja AND M00AC = "
                     ":Pdv AND M00AD = :NroCupom"));
  qry.setParam(QStringLiteral("DataProc"), dataProc);
  qry.setParam(QStringLiteral("CodLoja"), r_.loja);
  qry.setParam(QStringLiteral("Pdv"), pdv);
  qry.setParam(QStringLiteral("NroCupom"), numero);
  qry.open();
  return qry.isEmpty() ? 0 : qry.field(QStringLiteral("M45BO")).asInteger();
}

}  // namespace

bool verificaMapaConferido(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPDV) {
  try {
    sql::Query qry = ctx.erp.query(QStringLiteral("QryMRConferido"));
    qry.setSql(
        QStringLiteral("SELECT COUNT(*) AS TOTAL_REG FROM TAB_MR WHERE COD_LOJA = :COD_LOJA AND "
                       "DTA_LANCAMENTO = :DTA_MOV AND "
                       "NUM_PDV = :NUM_PDV AND FLG_CONFERIDO = 'S'"));
    qry.setParam(QStringLiteral("COD_LOJA"), pLoja);
    qry.setParam(QStringLiteral("DTA_MOV"), pData);
    qry.setParam(QStringLiteral("NUM_PDV"), pPDV);
    qry.open();
    return qry.field(QStringLiteral("TOTAL_REG")).asInteger() > 0;
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.loja = pLoja,
                              .data = QDateTime(QDate::currentDate(), QTime(0, 0)),
                              .titulo = QStringLiteral("verificaMapaConferido"),
                              .texto = QStringLiteral("Erro na function verificaMapaConferido"),
                              .mensagem = QStringLiteral("Erro : ") + pass::errorText(e)});
    return false;
  }
}

ReprocessOutcome executaReprocesso(pass::PassContext& ctx, const ReprocessRequest& request,
                                   const ReprocessHooks& hooks, ReprocessoAutomatico& automatico) {
  ReprocessRequest r = request;
  if (r.tipo == TipoReprocesso::Cupom || !r.fim.isValid()) r.fim = r.inicio;
  Execucao execucao(ctx, r, hooks, automatico);
  const ReprocessOutcome saida = execucao.executa();
  ctx.debug.ModoDepuracao(QStringLiteral("Reprocesso: Bloco Finally"));
  return saida;
}

}  // namespace pulso::posting
