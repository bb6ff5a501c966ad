/*
 * Undoes the ERP posting of POS coupons so that the next pass posts them again. The POS header
 * goes back to unread, and the ERP register row is removed, along with the coupon's money unless
 * its treasury is checked. Three routines pick the coupons. PR_Reproc_Cupom_Nao_Subiu takes
 * register rows with no product lines. executaReprocessoTipoMovimento takes POS detail records of
 * a movement type that the ERP holds at most once. ReprocessaAbertura takes documents of functions
 * 154 and 155. ReprocessoAutomatico keeps the once-only and warning state across calls. Each write
 * pairs a POS and an ERP transaction, and the POS one is committed first.
 */
#include "posting/reprocessing/automatic_repair.h"

#include <QDateTime>
#include <stdexcept>

#include "common/dates.h"
#include "common/operator_ui.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "posting/cancellation/sale_reversal.h"
#include "posting/reprocessing/reprocess_log.h"
#include "posting/stores.h"
#include "sql/connection.h"
#include "sql/query.h"
#include "sql/record_set.h"

namespace pulso::posting {

namespace {

// POS dates (M00AF) are matched at 00:00 of the day. The ERP date columns take the QDate as it is.
QDateTime inicioDoDia(const QDate& dia) { return QDateTime(dia, QTime(0, 0)); }

// The key of one coupon on both databases: day, store, register and coupon number (the ERP's
// NUM_SEQ).
struct CupomReparado {
  QDate dia;
  int loja = 0;
  int pdv = 0;
  int cupom = 0;
};

// The register row of the coupon, and its money unless the treasury of its register and day is
// checked (then the ERP refuses to rewrite it and the next pass keeps what is there), in the
// caller's ERP transaction. Without its money the next pass posts the coupon as the first time;
// with it, the sums would be added again on top.
void retiraRegistroEDinheiro(pass::PassContext& ctx, const CupomReparado& c) {
  if (!verificaTesourariaConferida(ctx, c.loja, c.pdv, c.dia)) {
    retiraFinanceiroDoCupom(ctx, c.dia, c.loja, c.pdv, c.cupom);
  }
  sql::Query qry = ctx.erp.query();
  qry.setSql(
      QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE COD_LOJA = :COD_LOJA AND DTA_SEQ = :DTA_SEQ AND "
                     "NUM_PDV = :NUM_PDV AND "
                     "NUM_SEQ = :NUM_SEQ"));
  qry.setParam(QStringLiteral("COD_LOJA"), c.loja);
  qry.setParam(QStringLiteral("DTA_SEQ"), c.dia);
  qry.setParam(QStringLiteral("NUM_PDV"), c.pdv);
  qry.setParam(QStringLiteral("NUM_SEQ"), c.cupom);
  qry.execSql();
}

// The header back to unread; the rows it changed (-1 when the backend cannot tell).
qint64 reabreCabecalho(pass::PassContext& ctx, const CupomReparado& c) {
  sql::Query qry = ctx.pos.query();
  qry.setSql(QStringLiteral(
      "update ZAN_M00 set LV = 0 where ZAN_M00.M00AF = :pData and ZAN_M00.M00AC = :pPDV and ZAN_M00.M00ZA = "
      ":pLoja and Zan_M00.M00AD = :pCupom"));
  qry.setParam(QStringLiteral("pData"), inicioDoDia(c.dia));
  qry.setParam(QStringLiteral("pPDV"), c.pdv);
  qry.setParam(QStringLiteral("pLoja"), c.loja);
  qry.setParam(QStringLiteral("pCupom"), c.cupom);
  // execSql's count is returned unchanged. Callers treat only 0 as not found, so a -1 from the
  // backend goes on as found.
  return qry.execSql();
}

// A coupon reset: register row and money out, header unread, the POS side committed first. A
// header that is not there leaves the ERP as it was: a coupon no pass would read again must
// keep what it posted.
bool reparaCupom(pass::PassContext& ctx, const CupomReparado& c) {
  // Both scopes are opened before any write, and on the not-found return neither is committed.
  sql::WriteScope pos = ctx.pos.writeScope();
  sql::WriteScope erp = ctx.erp.writeScope();
  // Example: a header that no longer exists on the POS updates 0 rows, so the ERP keeps its row
  // and money and false is returned.
  if (reabreCabecalho(ctx, c) == 0) return false;
  retiraRegistroEDinheiro(ctx, c);
  pos.commit();
  erp.commit();
  return true;
}

// Runs one counting select on the ERP with the given named parameters and returns the integer in
// coluna. Each name is Latin-1 text without the colon.
int contaNoErp(pass::PassContext& ctx, const QString& texto,
               const QList<std::pair<const char*, QVariant>>& params, const QString& coluna) {
  sql::Query qry = ctx.erp.query();
  qry.setSql(texto);
  for (const auto& [nome, valor] : params) qry.setParam(QString::fromLatin1(nome), valor);
  qry.open();
  return qry.field(coluna).asInteger();
}

// The coupon's tender records and treasury entries of a movement type. SQL Server wants a name
// for the derived table; Firebird and Oracle take it as it stands.
QString textoQuantidadeTipoMov(sql::DbKind erpKind) {
  // Each branch counts one table and pads the other column with 0, so the sum is the two counts
  // added. For example, 1 tender record and 1 treasury entry give QUANT 2.
  QString texto = QStringLiteral(
      "select sum(QTD_FIN+QTD_TEMP) as QUANT from( select count(*) AS QTD_FIN, 0 AS QTD_TEMP from "
      "tab_cupom_finalizadora b where b.dta_venda = :PDate and b.cod_loja = :pCodLoja and "
      "b.num_cupom_fiscal = :pCupomFiscal and b.num_pdv = :pnum_pdv and b.cod_tipo = :pcod_tipo UNION ALL "
      "select 0 AS QTD_FIN, count(*) AS QTD_TEMP from tab_caixa_mov_temp c where c.dta_mov = :Pdate and "
      "c.cod_caixa = :pnum_pdv and c.cod_loja = :pCodLoja and c.num_cupom_fiscal = :pCupomFiscal and "
      "c.cod_tipo = :pcod_tipo)");
  if (erpKind == sql::DbKind::SqlServer) texto += QStringLiteral(" X");
  return texto;
}

// The aggregate has no GROUP BY, so it returns one row, holding NULL when no ERP type maps to the
// function; the function number is then used. Example: types 30 and 42 on function 155 give 30,
// and no type gives 155.
int tipoErpDaFuncao(pass::PassContext& ctx, int funcao) {
  sql::Query qry = ctx.erp.query();
  qry.setSql(QStringLiteral(
      "SELECT MIN(COD_TIPO) AS COD_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO_PDV = :COD_TIPO_PDV"));
  qry.setParam(QStringLiteral("COD_TIPO_PDV"), funcao);
  qry.open();
  return qry.field(QStringLiteral("COD_TIPO")).isNull() ? funcao
                                                        : qry.field(QStringLiteral("COD_TIPO")).asInteger();
}

}  // namespace

// Resets one coupon whose header carries function pTipoMov: the header becomes unread, the
// register row and money are removed, and its ZAN_M04 detail rows are marked read. Detail rows
// with LV 1 no longer match the LV 0 select of executaReprocessoTipoMovimento as
// reprocessaAposPassagem calls it. The result is false when no such header exists or on an error.
bool ReprocessaRecarga(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPdv, int pCupom,
                       int pTipoMov) {
  try {
    sql::WriteScope pos = ctx.pos.writeScope();
    sql::WriteScope erp = ctx.erp.writeScope();
    sql::Query cabecalho = ctx.pos.query();
    cabecalho.setSql(QStringLiteral(
        "update ZAN_M00 set LV = 0 where ZAN_M00.M00AE = :pTipoMov and ZAN_M00.M00AF = :pData and "
        "ZAN_M00.M00AC = :pPDV and ZAN_M00.M00ZA = :pLoja and ZAN_M00.M00AD = :pNumCupom"));
    cabecalho.setParam(QStringLiteral("pTipoMov"), pTipoMov);
    cabecalho.setParam(QStringLiteral("pData"), inicioDoDia(pData));
    cabecalho.setParam(QStringLiteral("pPDV"), pPdv);
    cabecalho.setParam(QStringLiteral("pLoja"), pLoja);
    cabecalho.setParam(QStringLiteral("pNumCupom"), pCupom);
    // The header of another function is not read again by this reset: its register row and
    // money stay, or the coupon would be left read with nothing posted.
    if (cabecalho.execSql() == 0) return false;
    retiraRegistroEDinheiro(ctx, {pData, pLoja, pPdv, pCupom});
    sql::Query detalhe = ctx.pos.query();
    detalhe.setSql(
        QStringLiteral("UPDATE ZAN_M04 SET LV = 1 WHERE M00AD = :NroCupom AND M00AC = :Pdv AND M00AF = "
                       ":DataProc AND M00ZA = "
                       ":CodLoja"));
    detalhe.setParam(QStringLiteral("NroCupom"), pCupom);
    detalhe.setParam(QStringLiteral("Pdv"), pPdv);
    detalhe.setParam(QStringLiteral("DataProc"), inicioDoDia(pData));
    detalhe.setParam(QStringLiteral("CodLoja"), pLoja);
    detalhe.execSql();
    pos.commit();
    erp.commit();
    return true;
  } catch (const std::exception& e) {
    // Both sides are discarded together, so neither keeps half of the reset.
    ctx.pos.discardTransaction();
    ctx.erp.discardTransaction();
    ctx.recorder.HandleError({.loja = pLoja,
                              .data = inicioDoDia(pData),
                              .pdv = pPdv,
                              .cupom = pCupom,
                              .titulo = QStringLiteral("ReprocessaRecarga"),
                              .texto = QStringLiteral("Erro na execução da procedure ReprocessaRecarga"),
                              .mensagem = pass::errorText(e)});
    return false;
  }
}

// For one store and day, finds the ERP register rows of coupons with no product lines in
// TAB_PRODUTO_PDV whose treasury entry is type 1110 or missing. Each one whose POS header is also
// function 1110 is reset. The result is true when the day completes, even with nothing repaired.
// Any error ends the day and returns false.
bool PR_Reproc_Cupom_Nao_Subiu(pass::PassContext& ctx, const QDate& pData, int pLoja) {
  // The last register and coupon reached, for the error report; both are 0 when the failure comes
  // before them.
  int pdvAtual = 0;
  int cupomAtual = 0;
  try {
    sql::Query pdvs = ctx.erp.query();
    pdvs.setSql(
        QStringLiteral("select a.cod_loja , a.dta_seq , a.num_pdv from tab_seq_cupom a where a.dta_seq "
                       "=:pData and a.cod_loja "
                       "=:pLOJA group by a.cod_loja , a.dta_seq , a.num_pdv"));
    pdvs.setParam(QStringLiteral("pData"), pData);
    pdvs.setParam(QStringLiteral("pLOJA"), pLoja);
    pdvs.open();
    // The GROUP BY gives each register of the day once.
    QList<int> registradores;
    for (pdvs.first(); !pdvs.eof(); pdvs.next())
      registradores.append(pdvs.field(QStringLiteral("NUM_PDV")).asInteger());

    for (const int pdv : registradores) {
      pdvAtual = pdv;
      sql::Query cupons = ctx.erp.query();
      // The LEFT JOIN lets a coupon with no treasury entry through with COD_TIPO NULL. A coupon
      // whose entries are all of other types is left out.
      cupons.setSql(QStringLiteral(
          "SELECT X.NUM_SEQ , X.DTA_SEQ , X.COD_LOJA , X.NUM_PDV , T.COD_TIPO FROM TAB_SEQ_CUPOM X LEFT JOIN "
          "TAB_CAIXA_MOV_TEMP T ON (X.NUM_SEQ = T.NUM_CUPOM_FISCAL AND X.DTA_SEQ = T.DTA_MOV AND X.COD_LOJA "
          "= "
          "T.COD_LOJA AND X.NUM_PDV = T.COD_CAIXA) WHERE X.DTA_SEQ = :pDTA_SEQ AND X.NUM_PDV = :pPDV AND "
          "X.COD_LOJA = :pLOJA AND X.FLG_CANCELADO = 'N' AND X.NUM_SEQ NOT IN (SELECT A.NUM_CUPOM_FISCAL "
          "FROM "
          "TAB_PRODUTO_PDV A WHERE A.NUM_PDV = :pPDV AND A.DTA_SAIDA = :pDTA_SEQ AND A.COD_LOJA = :pLOJA) "
          "AND "
          "((T.COD_TIPO = 1110) OR (T.COD_TIPO IS NULL))"));
      cupons.setParam(QStringLiteral("pDTA_SEQ"), pData);
      cupons.setParam(QStringLiteral("pPDV"), pdv);
      cupons.setParam(QStringLiteral("pLOJA"), pLoja);
      cupons.open();
      // A coupon with several treasury entries comes once per entry: it is repaired once.
      QList<int> numeros;
      for (cupons.first(); !cupons.eof(); cupons.next()) {
        const int numero = cupons.field(QStringLiteral("NUM_SEQ")).asInteger();
        if (!numeros.contains(numero)) numeros.append(numero);
      }
      for (const int numero : numeros) {
        cupomAtual = numero;
        sql::Query venda = ctx.pos.query();
        venda.setSql(
            QStringLiteral("SELECT COUNT(*) AS QTD_REG FROM ZAN_M00 where ZAN_M00.M00AF = :pData and "
                           "ZAN_M00.M00AC = :pPDV and "
                           "ZAN_M00.M00ZA = :pLoja and Zan_M00.M00AD = :pCupom and ZAN_M00.M00AE = 1110"));
        venda.setParam(QStringLiteral("pData"), inicioDoDia(pData));
        venda.setParam(QStringLiteral("pPDV"), pdv);
        venda.setParam(QStringLiteral("pLoja"), pLoja);
        venda.setParam(QStringLiteral("pCupom"), numero);
        venda.open();
        // The POS must agree with the ERP: only a header of function 1110 is reset, and a count of
        // 0 skips the coupon.
        if (venda.field(QStringLiteral("QTD_REG")).asInteger() <= 0) continue;
        // A header that disappeared between the check and the update leaves the ERP untouched and
        // writes no log line.
        if (!reparaCupom(ctx, {pData, pLoja, pdv, numero})) continue;
        MarcadorReparoAutomatico marcador;
        // Logged only after both commits in reparaCupom, one line per repaired coupon.
        PR_InsereLogReproc(ctx,
                           QStringLiteral("Dados do cupom - Data:  ") + common::formatShortDate(pData) +
                               QStringLiteral(" | Cupom: ") + QString::number(numero) +
                               QStringLiteral(" | PDV: ") + QString::number(pdv) +
                               QStringLiteral(" | Reprocesso de cupons que não subiram."),
                           pdv, pLoja);
      }
    }
    return true;
  } catch (const std::exception& e) {
    ctx.pos.discardTransaction();
    ctx.erp.discardTransaction();
    ctx.recorder.HandleError(
        {.loja = pLoja,
         .data = inicioDoDia(pData),
         .pdv = pdvAtual,
         .cupom = cupomAtual,
         .titulo = QStringLiteral("1 - Erro no Reprocesso Automático de Cupom que não foi processado."),
         .texto = QStringLiteral("1 - Cupom Não Processado"),
         .mensagem = QStringLiteral("1 - Erro : ") + pass::errorText(e)});
    return false;
  }
}

// Runs once per object. For each served store with no ten-day log in the ERP today, it resets the
// coupons that did not post on each of the last ten days and today, then records the store as
// done.
void ReprocessoAutomatico::executaReprocessosDiarios(pass::PassContext& ctx) {
  if (dezDiasConcluido_) return;
  // A run that keeps failing is not tried on every pass of the day.
  if (tentativasDezDias_ >= maxTentativasDezDias) return;
  // The attempt is counted before the work, so a run that throws also uses one up.
  ++tentativasDezDias_;
  // Restores the status line and the online switch on every way out, including after the catch
  // below.
  struct Religa {
    OperatorUi& ui;
    ~Religa() {
      ui.setStatusLine(QString());
      ui.setOnlineSwitchEnabled(true);
    }
  } religa{ctx.ui};
  ctx.ui.setOnlineSwitchEnabled(false);
  try {
    const QDate dataHoje = hoje();
    for (const int loja : LojasAtendidas(ctx)) {
      const int feitos = contaNoErp(
          ctx,
          QStringLiteral(
              "SELECT COUNT(*) AS QTD_REG FROM TAB_LOG_ONLINE WHERE TAB_LOG_ONLINE.DTA_MR = :DTA_LOG AND "
              "TAB_LOG_ONLINE.COD_LOJA = :COD_LOJA AND TAB_LOG_ONLINE.NUM_TIPO_LOG = :NUM_TIPO_LOG"),
          {{"DTA_LOG", dataHoje}, {"COD_LOJA", loja}, {"NUM_TIPO_LOG", 2}}, QStringLiteral("QTD_REG"));
      // Any log of type 2 dated today marks the store as done; registraLogOnline below writes that
      // log.
      if (feitos != 0) continue;
      // Eleven days in all: if today is day 15 of a month, the loop runs days 5 to 15.
      for (QDate dia = dataHoje.addDays(-10); dia <= dataHoje; dia = dia.addDays(1)) {
        ctx.ui.setStatusLine(QStringLiteral("Processando cupons que não subiram (10 dias). Data atual : ") +
                             common::formatShortDate(dia) + QStringLiteral(" Loja: ") +
                             QString::number(loja));
        // Failures are logged inside and return false, which is ignored here, so the store is
        // still recorded as done.
        PR_Reproc_Cupom_Nao_Subiu(ctx, dia, loja);
      }
      ctx.recorder.registraLogOnline(
          loja, 1, 2, 0, QStringLiteral("Rep. Automatico"),
          QStringLiteral("Reprocesso automático de cupons que nao subiram no periodo de 10 dias realizado."),
          dataHoje);
    }
    // Set only when every store got through. A throw leaves it false for the next call, up to
    // maxTentativasDezDias attempts.
    dezDiasConcluido_ = true;
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.titulo = QStringLiteral("Falha na reprocesso automatico"),
                              .texto = QStringLiteral("Falha na reprocesso automatico."),
                              .mensagem = QStringLiteral("Erro: ") + pass::errorText(e)});
  }
}

// For ERP type pTipo, finds its POS function and reads the day's POS detail records of that
// function with read flag pLV for the given stores. Each record the ERP holds at most once as a
// tender record or treasury entry of pTipo is reset through ReprocessaRecarga. DescErro holds the
// reason when false is returned.
bool ReprocessoAutomatico::executaReprocessoTipoMovimento(pass::PassContext& ctx, int pLV, const QDate& pData,
                                                          QString& DescErro, int pTipo,
                                                          const QList<int>& lojas) {
  DescErro.clear();
  try {
    sql::Query tipo = ctx.erp.query();
    tipo.setSql(QStringLiteral("SELECT COD_TIPO_PDV FROM TAB_TIPO_MOV WHERE COD_TIPO = :COD_TIPO"));
    tipo.setParam(QStringLiteral("COD_TIPO"), pTipo);
    tipo.open();
    if (tipo.isEmpty()) {
      DescErro = QStringLiteral("Tipo de movimento de ") + QString::number(pTipo) +
                 QStringLiteral(" não cadastrado no Nortica.");
      // The warning goes to the log once per type for the life of this object, while DescErro is
      // set on every call.
      if (!tiposNaoCadastradosAvisados_.contains(pTipo)) {
        tiposNaoCadastradosAvisados_.insert(pTipo);
        ctx.recorder.HandleError({.data = inicioDoDia(pData),
                                  .titulo = QStringLiteral("Reprocessamento por tipo de movimento."),
                                  .texto = QStringLiteral("Reprocessamento por tipo de movimento"),
                                  .mensagem = DescErro,
                                  .tipo = log::kAvisoPulso,
                                  .verificaConexao = false});
      }
      return false;
    }
    // A type without a POS function has no POS records to check.
    if (tipo.field(QStringLiteral("COD_TIPO_PDV")).isNull()) return true;
    const int funcaoPos = tipo.field(QStringLiteral("COD_TIPO_PDV")).asInteger();

    sql::Query registros = ctx.pos.query();
    registros.setSql(QStringLiteral(
        "select zan_m04.M00ZA as loja , zan_m04.M00AC as PDV , Zan_M04.M00AD as NroCupom FROM ZAN_M04 where "
        "ZAN_M04.M00AF =:pData and zan_m04.M04AE = :pTipoMov and zan_m04.LV =:pLV"));
    registros.setParam(QStringLiteral("pData"), inicioDoDia(pData));
    registros.setParam(QStringLiteral("pTipoMov"), funcaoPos);
    registros.setParam(QStringLiteral("pLV"), pLV);
    registros.open();
    struct Registro {
      int loja, pdv, cupom;
    };
    QList<Registro> lista;
    for (registros.first(); !registros.eof(); registros.next()) {
      const Registro r{registros.field(QStringLiteral("loja")).asInteger(),
                       registros.field(QStringLiteral("PDV")).asInteger(),
                       registros.field(QStringLiteral("NroCupom")).asInteger()};
      // The store filter is applied here, because the select reads the day's records of every
      // store.
      if (lojas.contains(r.loja)) lista.append(r);
    }
    for (const Registro& r : lista) {
      // The ERP keeps its own movement type on the tender records and treasury entries.
      const int quantidade = contaNoErp(ctx, textoQuantidadeTipoMov(ctx.erp.erpDbKind),
                                        {{"PDate", pData},
                                         {"pCodLoja", r.loja},
                                         {"pCupomFiscal", r.cupom},
                                         {"pnum_pdv", r.pdv},
                                         {"pcod_tipo", pTipo}},
                                        QStringLiteral("QUANT"));
      // Zero or one ERP record resets the coupon, and two or more keep it; for example, one tender
      // record plus one treasury entry sum to 2. The POS function is passed so that the header's
      // M00AE matches. ReprocessaRecarga logs its own failures, so the loop goes on.
      if (quantidade <= 1) ReprocessaRecarga(ctx, pData, r.loja, r.pdv, r.cupom, funcaoPos);
    }
    return true;
  } catch (const std::exception& e) {
    // An error from the type lookup or the POS read ends this type for the day, and coupons
    // already reset stay reset.
    DescErro = pass::errorText(e);
    ctx.recorder.HandleError({.data = inicioDoDia(pData),
                              .titulo = QStringLiteral("Erro no reprocesso por tipo de movimento"),
                              .texto = QStringLiteral("Reprocessamento por tipo de movimento"),
                              .mensagem = DescErro});
    return false;
  }
}

// Resets documents of detail functions 154 and 155 of the day whose header read flag is pLV, for
// the given stores. Each document gets its own POS and ERP transaction pair, committed before the
// next. On the first error it logs the coupon reached and returns false, and earlier documents
// stay committed.
bool ReprocessoAutomatico::ReprocessaAbertura(pass::PassContext& ctx, int pLV, const QDate& pData,
                                              const QList<int>& lojas) {
  // Numbered trace points for ModoDepuracao; the numbers serve only as labels.
  const auto passo = [&](int n) {
    ctx.debug.ModoDepuracao(QString::number(n) + QStringLiteral(" - ReprocessaAbertura"));
  };
  CupomReparado atual{pData, 0, 0, 0};
  try {
    passo(1);
    sql::Query documentos = ctx.pos.query();
    // The join on day, store, register, CRO, coupon and TRN ties each detail to its own header.
    documentos.setSql(QStringLiteral(
        "SELECT ZAN_M00.M00AD AS NUM_CUPOM , ZAN_M00.M00AC AS PDV , ZAN_M00.M00ZA AS LOJA , ZAN_M00.M00AF AS "
        "DATA_CUPOM , ZAN_M04.M04AE AS FUNCAO , ZAN_M04.M04AJ AS QTD_DOC FROM ZAN_M04 INNER JOIN ZAN_M00 ON "
        "( "
        "ZAN_M04.M00AF = ZAN_M00.M00AF AND ZAN_M04.M00ZA = ZAN_M00.M00ZA AND ZAN_M04.M00AC = ZAN_M00.M00AC "
        "AND "
        "ZAN_M04.M00_CRO = ZAN_M00.M00_CRO AND ZAN_M04.M00AD = ZAN_M00.M00AD AND ZAN_M04.M00_TRN = "
        "ZAN_M00.M00_TRN) WHERE ZAN_M04.M04AE IN(154,155) AND ZAN_M00.M00AF =:pDate AND ZAN_M00.LV =:pLV"));
    documentos.setParam(QStringLiteral("pDate"), inicioDoDia(pData));
    documentos.setParam(QStringLiteral("pLV"), pLV);
    documentos.open();
    passo(2);
    struct Documento {
      CupomReparado cupom;
      int funcao;
      int qtdDoc;
    };
    QList<Documento> lista;
    for (documentos.first(); !documentos.eof(); documentos.next()) {
      const int loja = documentos.field(QStringLiteral("LOJA")).asInteger();
      if (!lojas.contains(loja)) continue;
      lista.append({{pData, loja, documentos.field(QStringLiteral("PDV")).asInteger(),
                     documentos.field(QStringLiteral("NUM_CUPOM")).asInteger()},
                    documentos.field(QStringLiteral("FUNCAO")).asInteger(),
                    documentos.field(QStringLiteral("QTD_DOC")).asInteger()});
    }
    for (const Documento& d : lista) {
      atual = d.cupom;
      passo(3);
      sql::WriteScope pos = ctx.pos.writeScope();
      sql::WriteScope erp = ctx.erp.writeScope();
      // A function 155 document with a document count below 1 is not checked in the ERP. Its
      // header is reopened and the ERP is left as it is, whether or not the update found the
      // header.
      if (d.funcao == 155 && d.qtdDoc < 1) {
        passo(4);
        reabreCabecalho(ctx, d.cupom);
        passo(6);
      } else {
        passo(7);
        // The ERP keeps its own movement type on a treasury entry: the one that stands for the
        // POS function, or the function's own number when no type names it.
        const int tipoErp = tipoErpDaFuncao(ctx, d.funcao);
        const int movimentos = contaNoErp(
            ctx,
            QStringLiteral(
                "SELECT coalesce(count(*),0) as QUANT FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA =:COD_LOJA "
                "AND COD_CAIXA =:COD_PDV AND DTA_MOV =:DTA_MOV and COD_TIPO =:NUM_FUNCAO and "
                "NUM_CUPOM_FISCAL =:NUM_COO"),
            {{"COD_LOJA", d.cupom.loja},
             {"COD_PDV", d.cupom.pdv},
             {"DTA_MOV", pData},
             {"NUM_FUNCAO", tipoErp},
             {"NUM_COO", d.cupom.cupom}},
            QStringLiteral("QUANT"));
        passo(10);
        // Any treasury entry of the type keeps the document as posted; only a count of zero leads
        // to the reset.
        if (movimentos == 0) {
          passo(11);
          // The header first: one that is not found keeps its register row and money.
          if (reabreCabecalho(ctx, d.cupom) != 0) retiraRegistroEDinheiro(ctx, d.cupom);
          passo(16);
        }
      }
      // Committed per document, even when nothing was written.
      pos.commit();
      erp.commit();
      passo(17);
    }
    return true;
  } catch (const std::exception& e) {
    ctx.pos.discardTransaction();
    ctx.erp.discardTransaction();
    ctx.recorder.HandleError({.loja = atual.loja,
                              .data = inicioDoDia(pData),
                              .pdv = atual.pdv,
                              .cupom = atual.cupom,
                              .titulo = QStringLiteral("ReprocessaAbertura"),
                              .texto = QStringLiteral("Erro na execução da procedure ReprocessaAbertura"),
                              .mensagem = pass::errorText(e)});
    return false;
  }
}

// Runs after a pass over the day's unread (LV 0) records: first the two movement-type resets, then
// the function 154/155 documents. Return values and the error text go unused here. Each step
// catches and logs its own failures, so one step failing does not stop the next.
void ReprocessoAutomatico::reprocessaAposPassagem(pass::PassContext& ctx, const QDate& dia) {
  const QList<int> lojas = LojasAtendidas(ctx);
  QString erro;
  executaReprocessoTipoMovimento(ctx, 0, dia, erro, kTipoMovRecarga, lojas);
  executaReprocessoTipoMovimento(ctx, 0, dia, erro, kTipoMovRecebimento, lojas);
  ReprocessaAbertura(ctx, 0, dia, lojas);
}

}  // namespace pulso::posting
