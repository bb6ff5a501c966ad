/*
 * Cancels coupons in the ERP and records each cancellation in TAB_CUPOM_CANCELADO.
 * ProcessaCancelamentoAnt does the work for one coupon: it removes the coupon's open financial
 * rows unless the day's treasury is checked, marks or removes its items depending on ehEcf, and
 * writes the cancellation record. It retries once when an insert hits that table's key.
 * CupomCancelado and CancelamentoAguardaCupom work out which coupon a cancelling coupon cancels.
 * CancelaNFCe::PR_CancelaCupomNFCe walks the POS's unread cancelled NFC-e documents, cancels each
 * one through ProcessaCancelamentoAnt and marks it read. The statements share parameter names, so
 * porCupom can bind any of them from one coupon key.
 */
#include "posting/cancellation/coupon_cancellation.h"

#include <QDateTime>

#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/cancellation/sale_reversal.h"
#include "posting/finance/daily_receivable_marks.h"
#include "posting/sales/fiscal_register.h"
#include "posting/stores.h"
#include "sql/connection.h"
#include "sql/dialect.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

QString n(int value) { return QString::number(value); }

// The coupon's receivables from the sale, only those the ERP has not closed: a settled
// instalment, a bordereau, a treasury check, an invoice keep the coupon's receivables, as the
// reversal of a coupon keeps them.
const char* const kDeletaFluxo =
    "DELETE FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND NUM_PDV = :NUM_PDV AND DTA_EMISSAO "
    "= "
    ":DTA_EMISSAO AND FLG_LEITURA_VDA = 'S' AND COD_LOJA = :COD_LOJA";
// Keeps any row that is settled, in a bordereau, checked by the treasury, invoiced, electronic or
// carries a reason code. It keeps every row of the coupon when any instalment of a
// multi-instalment entry, in TAB_FLUXO or TAB_FLUXO_REFERENCIA, is settled.
const char* const kFluxoAberto =
    " AND FLG_QUITADO = 'N' AND TIPO_PARCEIRO IN (0,3) AND TIPO_CONTA = 1 AND NUM_BORDERO = 0 AND "
    "FLG_CONFERIDO_TES = 'N' AND NUM_NF = 0 AND FLG_ELETRONICO = 'N' AND COD_MOTIVO IS NULL AND NOT "
    "EXISTS(SELECT * FROM TAB_FLUXO FLX_PARC_QUITADA WHERE FLX_PARC_QUITADA.DTA_ENTRADA = "
    "TAB_FLUXO.DTA_ENTRADA "
    "AND FLX_PARC_QUITADA.COD_LOJA = TAB_FLUXO.COD_LOJA AND FLX_PARC_QUITADA.NUM_PDV = TAB_FLUXO.NUM_PDV AND "
    "FLX_PARC_QUITADA.NUM_CUPOM_FISCAL = TAB_FLUXO.NUM_CUPOM_FISCAL AND FLX_PARC_QUITADA.QTD_PARCELA > 1 AND "
    "FLX_PARC_QUITADA.FLG_QUITADO = 'S') AND NOT EXISTS(SELECT * FROM TAB_FLUXO_REFERENCIA "
    "FLX_PARC_QUITADA_REF "
    "WHERE FLX_PARC_QUITADA_REF.DTA_ENTRADA = TAB_FLUXO.DTA_ENTRADA AND FLX_PARC_QUITADA_REF.COD_LOJA = "
    "TAB_FLUXO.COD_LOJA AND FLX_PARC_QUITADA_REF.NUM_PDV = TAB_FLUXO.NUM_PDV AND "
    "FLX_PARC_QUITADA_REF.NUM_CUPOM_FISCAL = TAB_FLUXO.NUM_CUPOM_FISCAL AND FLX_PARC_QUITADA_REF.QTD_PARCELA "
    "> 1 "
    "AND FLX_PARC_QUITADA_REF.FLG_QUITADO = 'S')";
const char* const kDeletaCaixa =
    "DELETE FROM TAB_CAIXA_MOV_TEMP WHERE NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND COD_CAIXA = :NUM_PDV AND "
    "DTA_MOV = :DTA_EMISSAO AND COD_LOJA = :COD_LOJA";
const char* const kDeletaFinalizadora =
    "DELETE FROM TAB_CUPOM_FINALIZADORA WHERE NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND NUM_PDV = :NUM_PDV "
    "AND "
    "DTA_VENDA = :DTA_EMISSAO AND COD_LOJA = :COD_LOJA";
// The financial header says the coupon's receivables are posted: it goes when none of them is
// left (the day's sum it may have opened is the day's, not its own).
const char* const kDeletaCupomPdv =
    "DELETE FROM TAB_CUPOM_PDV WHERE TAB_CUPOM_PDV.COD_LOJA = :COD_LOJA AND TAB_CUPOM_PDV.DTA_VENDA = "
    ":DTA_EMISSAO AND TAB_CUPOM_PDV.NUM_PDV = :NUM_PDV AND TAB_CUPOM_PDV.NUM_CUPOM_FISCAL = "
    ":NUM_CUPOM_FISCAL "
    "AND NOT EXISTS(SELECT * FROM TAB_FLUXO WHERE TAB_FLUXO.COD_LOJA = TAB_CUPOM_PDV.COD_LOJA AND "
    "TAB_FLUXO.DTA_ENTRADA = TAB_CUPOM_PDV.DTA_VENDA AND TAB_FLUXO.NUM_PDV = TAB_CUPOM_PDV.NUM_PDV AND "
    "TAB_FLUXO.NUM_CUPOM_FISCAL = TAB_CUPOM_PDV.NUM_CUPOM_FISCAL AND TAB_FLUXO.FLG_LEITURA_VDA = 'S'";
// Used for ehEcf registers: the items stay, flagged as belonging to a cancelled coupon.
const char* const kMarcaItens =
    "UPDATE TAB_PRODUTO_PDV SET FLG_CUPOM_CANCELADO = 'S' WHERE NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND "
    "NUM_PDV = :NUM_PDV AND DTA_SAIDA = :DTA_EMISSAO AND COD_LOJA = :COD_LOJA";
// Used for the other registers. The caller passes this text through AdaptaSQLQry with the ERP kind
// before binding, then deletes the items.
const char* const kCancelaCupom =
    "EXECUTE PROCEDURE STP_CANCELA_CUPOM(:COD_LOJA, :DTA_SAIDA, :NUM_CUPOM_FISCAL, :NUM_PDV)";
const char* const kDeletaItens =
    "delete from tab_produto_pdv where num_cupom_fiscal = :num_cupom_fiscal and num_pdv = :num_pdv and "
    "dta_saida = :dta_saida and cod_loja = :cod_loja";
// The coalesce yields '0' when the coupon has no document key.
const char* const kVerificaSeqCupom =
    "select NUM_SEQ , coalesce(num_chave_cfe,'0') as NUM_CHAVE_CFE from tab_seq_cupom where cod_loja = "
    ":pCod_Loja and dta_Seq = :pDta_Seq and num_pdv = :pNum_pdv and num_seq = :pNum_seq";
const char* const kMarcaSeqCupom =
    "update tab_seq_cupom set FLG_CANCELADO = 'S' where cod_loja =:pCod_Loja and dta_Seq =:pDta_Seq and "
    "num_pdv =:pNum_pdv and num_seq =:pNum_seq";
const char* const kDadosCfeCanc =
    "select num_cfe , num_chave_cfe from tab_seq_cupom a where dta_seq =:pData and num_pdv =:pPDV and "
    "cod_loja "
    "=:pLoja and num_seq =:COO";
// Read only to learn whether the row exists. The selected columns are not used.
const char* const kVerificaTabCupomCanc =
    "select NUM_SEQ ,NUM_CFE , coalesce(num_chave_cfe,'0') as NUM_CHAVE_CFE from tab_cupom_cancelado where "
    "cod_loja = :pCod_Loja and dta_Seq = :pDta_Seq and num_pdv = :pNum_pdv and num_seq = :pNum_seq";
const char* const kUpdateCancelado =
    "UPDATE TAB_CUPOM_CANCELADO SET NUM_CHAVE_CFE =:NUM_CHAVE_CFE ,NUM_CFE =:NUM_CFE where cod_loja = "
    ":COD_LOJA "
    "and dta_Seq = :DTA_SEQ and num_pdv = :NUM_PDV and num_seq = :NUM_SEQ";
const char* const kInsertCancelado =
    "INSERT INTO TAB_CUPOM_CANCELADO ( COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_ESTORNO, NUM_CHAVE_CFE, "
    "NUM_CFE, "
    "TIPO_CUPOM) VALUES ( :COD_LOJA, :DTA_SEQ, :NUM_PDV, :NUM_SEQ, 'S' , :NUM_CHAVE_CFE, :NUM_CFE, 0)";
// Any status of 1 or more for the store, register and day counts as a checked treasury.
const char* const kVerificaConfTes =
    "select Count(*) as QUANT from tab_tesouraria_status where cod_loja = :PLoja and num_pdv = :PPdv and "
    "dta_mov =:PData and tipo_status >= 1";

QString L(const char* text) { return QString::fromLatin1(text); }

// A statement by coupon key: only the names its text uses are given.
void porCupom(sql::Query& qry, int loja, int pdv, int cupom, const QDate& data) {
  // Names are matched case-insensitively, so both the lowercase names of kDeletaItens and the
  // mixed-case pCod_Loja set are found. A name the text does not use is never set. For example,
  // kVerificaSeqCupom gets pCod_Loja, pDta_Seq, pNum_pdv, and the coupon number as pNum_seq.
  const QStringList nomes = qry.paramNames();
  const auto define = [&](const char* nome, const QVariant& valor) {
    if (nomes.contains(QLatin1String(nome), Qt::CaseInsensitive))
      qry.setParam(QString::fromLatin1(nome), valor);
  };
  define("COD_LOJA", loja);
  define("NUM_PDV", pdv);
  define("NUM_CUPOM_FISCAL", cupom);
  define("DTA_EMISSAO", data);
  define("DTA_SAIDA", data);
  define("pCod_Loja", loja);
  define("pDta_Seq", data);
  define("pNum_pdv", pdv);
  define("pNum_seq", cupom);
}

// Runs one statement on the ERP connection, inside whatever write scope the caller holds.
void executa(pass::PassContext& ctx, const QString& texto, int loja, int pdv, int cupom, const QDate& data) {
  sql::Query qry = ctx.erp.query();
  qry.setSql(texto);
  porCupom(qry, loja, pdv, cupom, data);
  qry.execSql();
}

// A fiscal document number as the POS gives it, as text; refused when it is not a whole number.
int numeroDocumento(const QString& texto) {
  // Blank or whitespace-only text gives 0 and " 123 " gives 123. "12a" throws, and
  // ProcessaCancelamentoAnt's catch records it as an error.
  if (texto.trimmed().isEmpty()) return 0;
  bool ok = false;
  const int valor = texto.trimmed().toInt(&ok);
  if (!ok) throw sql::DbError(QStringLiteral("'") + texto + QStringLiteral("' is not a valid integer value"));
  return valor;
}

// Detected by the constraint name in the upper-cased error text, whatever casing the driver used.
bool ehRecusaDuplicada(const std::exception& e) {
  return pass::errorText(e).toUpper().contains(QStringLiteral("PK_TAB_CUPOM_CANCELADO"));
}

// The cancellation record of one coupon, in the caller's transaction.
void gravaCancelado(pass::PassContext& ctx, int loja, int pdv, int cupom, const QDate& data,
                    const QString& chave, int numero) {
  // PR_MontaUpdInsertCancelado picks the insert or the update text. Both use the six names set
  // below, so the same bindings serve either.
  sql::Query QryCancelaCupomAnt = ctx.erp.query(QStringLiteral("QryCancelaCupomAnt"));
  PR_MontaUpdInsertCancelado(ctx, QryCancelaCupomAnt, loja, pdv, cupom, data);
  QryCancelaCupomAnt.setParam(QStringLiteral("NUM_SEQ"), cupom);
  QryCancelaCupomAnt.setParam(QStringLiteral("NUM_PDV"), pdv);
  QryCancelaCupomAnt.setParam(QStringLiteral("DTA_SEQ"), data);
  QryCancelaCupomAnt.setParam(QStringLiteral("COD_LOJA"), loja);
  QryCancelaCupomAnt.setParam(QStringLiteral("NUM_CHAVE_CFE"), chave);
  QryCancelaCupomAnt.setParam(QStringLiteral("NUM_CFE"), numero);
  QryCancelaCupomAnt.execSql();
}

bool ehEcf(pass::PassContext& ctx, int pdv, int loja) {
  // Both checks must hold. The result decides how the items are handled and whether the cancelling
  // document gets its own record.
  return ctx.queries.VerificaNFCE(pdv, loja) && VerificaSAT(ctx, pdv, loja);
}

// True when TAB_SEQ_CUPOM has the coupon for that store, register and day.
bool registrado(pass::PassContext& ctx, int loja, int pdv, int cupom, const QDate& data) {
  sql::Query qry = ctx.erp.query(QStringLiteral("QryVerificaSEQ_CUPOM"));
  qry.setSql(L(kVerificaSeqCupom));
  porCupom(qry, loja, pdv, cupom, data);
  qry.open();
  return !qry.isEmpty();
}

}  // namespace

// The insert text used when no cancellation record exists yet.
QString TextoInsereCancelado() { return L(kInsertCancelado); }

// Selects unread ZAN_M45 documents matching the two fixed flag values. The exists clause below
// narrows them to documents whose sale is already read.
QString TextoNfceCancelado() {
  return QStringLiteral(
      "select zan_m45.m00za as LOJA , zan_m45.m00ac as PDV , zan_m45.m00ad as CUPOM , zan_m45.m00af as "
      "DTA_CUPOM , Zan_M45.M45XD as NUM_NOTA , Zan_M45.M45XB as NUM_CHAVE from zan_m45 where M45ZZA03 = 9 "
      "and "
      "M45ZZA08 = 1 and LV = 0"
      // A document whose sale the pass has not read yet waits: cancelled before it is posted,
      // the sale would later be posted as valid.
      " and exists(select * from zan_m00 where zan_m00.m00za = zan_m45.m00za and zan_m00.m00ac = "
      "zan_m45.m00ac and zan_m00.m00ad = zan_m45.m00ad and zan_m00.m00af = zan_m45.m00af and zan_m00.lv = "
      "1)");
}

// The same conditions as TextoNfceCancelado plus the document key. Because of LV = 0, a document
// that is already read is not updated again.
QString TextoUpdateNfceCancelado() {
  return QStringLiteral(
      "update zan_m45 set lv = 1 where M45ZZA03 = 9 and M45ZZA08 = 1 and LV = 0 and m00za =:pLoja and m00ac "
      "=:pPDV and m00ad =:pCUPOM and m00af =:pDATA");
}

int CupomCanceladoSemAviso(pass::PassContext& ctx, int pLoja, int pPdv, const QDate& pData,
                           int pNumCupomCancelamento, int codCupomCanceladoSat) {
  // A SAT code above 0 names the cancelled coupon directly and is returned as given.
  if (codCupomCanceladoSat > 0) return codCupomCanceladoSat;
  const int anterior = pNumCupomCancelamento - 1;
  // Otherwise the coupon just before the cancelling one is taken: always on an ehEcf register, and
  // on the others only when it is registered. For cancelling coupon 1, this gives 0 on either kind
  // of register.
  if (ehEcf(ctx, pPdv, pLoja)) return anterior;
  if (anterior > 0 && registrado(ctx, pLoja, pPdv, anterior, pData)) return anterior;
  return 0;
}

int CupomCancelado(pass::PassContext& ctx, int pLoja, int pPdv, const QDate& pData, int pNumCupomCancelamento,
                   int codCupomCanceladoSat) {
  const int cancelado =
      CupomCanceladoSemAviso(ctx, pLoja, pPdv, pData, pNumCupomCancelamento, codCupomCanceladoSat);
  // A fiscal printer's first coupon cancels nothing: no warning either.
  if (cancelado != 0 || ehEcf(ctx, pPdv, pLoja)) return cancelado;
  // Only a register that is not ehEcf and where nothing was found gets this warning, recorded as a
  // Pulso warning without the connection check.
  ctx.recorder.HandleError(
      {.loja = pLoja,
       .data = QDateTime(pData, QTime(0, 0)),
       .pdv = pPdv,
       .cupom = pNumCupomCancelamento,
       .titulo = QStringLiteral("Cancelamento de cupom"),
       .texto = QStringLiteral("O cupom de cancelamento não informa o cupom cancelado e o "
                               "cupom anterior não está registrado; nada foi cancelado."),
       .tipo = log::kAvisoPulso,
       .verificaConexao = false});
  return 0;
}

// True when the coupon it cancels is missing from the ERP but is still unread in the POS for that
// day, so the cancellation must wait.
bool CancelamentoAguardaCupom(pass::PassContext& ctx, int pLoja, int pPdv, const QDateTime& pDataProc,
                              int pNumCupomCancelamento, int codCupomCanceladoSat, QSet<QString>& avisados) {
  const QDate dia = pDataProc.date();
  const int cancelado =
      CupomCanceladoSemAviso(ctx, pLoja, pPdv, dia, pNumCupomCancelamento, codCupomCanceladoSat);
  // There is no wait when nothing is cancelled or the ERP already has the coupon; the caller goes
  // on.
  if (cancelado <= 0 || CupomRegistrado(ctx, pLoja, pPdv, cancelado, dia)) return false;

  // The movement time may differ between the two coupons: the whole day is searched.
  sql::Query naoLido = ctx.pos.query(QStringLiteral("QryCupomCanceladoNaoLido"));
  naoLido.setSql(QStringLiteral(
      "SELECT COUNT(*) AS QTD FROM ZAN_M00 WHERE M00ZA = :COD_LOJA AND M00AC = :NUM_PDV AND M00AD = "
      ":NUM_CUPOM AND M00AF >= :DIA AND M00AF < :DIA_SEGUINTE AND LV = 0"));
  naoLido.setParam(QStringLiteral("COD_LOJA"), pLoja);
  naoLido.setParam(QStringLiteral("NUM_PDV"), pPdv);
  naoLido.setParam(QStringLiteral("NUM_CUPOM"), cancelado);
  // The half-open range from the day's 00:00 to the next day's 00:00 catches any time stamp of
  // that day.
  naoLido.setParam(QStringLiteral("DIA"), QDateTime(dia, QTime(0, 0)));
  naoLido.setParam(QStringLiteral("DIA_SEGUINTE"), QDateTime(dia.addDays(1), QTime(0, 0)));
  naoLido.open();
  if (naoLido.field(QStringLiteral("QTD")).asInteger() == 0) return false;

  // Keyed by the cancelling coupon, so each waiting cancellation is warned once while the caller
  // keeps avisados. The function still returns true on every call.
  const QString chave =
      QStringList{n(pLoja), n(pPdv), n(pNumCupomCancelamento), dia.toString(Qt::ISODate)}.join(
          QLatin1Char('|'));
  if (!avisados.contains(chave)) {
    avisados.insert(chave);
    ctx.recorder.HandleError({.loja = pLoja,
                              .data = pDataProc,
                              .pdv = pPdv,
                              .cupom = pNumCupomCancelamento,
                              .titulo = QStringLiteral("Cancelamento de cupom"),
                              .texto = QStringLiteral("Cancelamento aguardando o cupom ") + n(cancelado) +
                                       QStringLiteral(" no ERP; será lido novamente na próxima leitura."),
                              .mensagem = QStringLiteral("Cancelamento não processado"),
                              .tipo = log::kAvisoPulso,
                              .verificaConexao = false});
  }
  // True means the cancellation is left for a later pass.
  return true;
}

void PR_MontaUpdInsertCancelado(pass::PassContext& ctx, sql::Query& QryCancelaCupomAnt, int pLoja,
                                int pNumPdv, int Pcoo, const QDate& pData) {
  sql::Query qryVerificaTabCupomCanc = ctx.erp.query(QStringLiteral("qryVerificaTabCupomCanc"));
  qryVerificaTabCupomCanc.setSql(L(kVerificaTabCupomCanc));
  porCupom(qryVerificaTabCupomCanc, pLoja, pNumPdv, Pcoo, pData);
  qryVerificaTabCupomCanc.open();
  // Closed before its text changes. The insert is chosen when no row exists, the update otherwise.
  QryCancelaCupomAnt.close();
  QryCancelaCupomAnt.setSql(qryVerificaTabCupomCanc.isEmpty() ? L(kInsertCancelado) : L(kUpdateCancelado));
}

bool ProcessaCancelamentoAnt(pass::PassContext& ctx, int pNumCupomCancelamento, int pNumCupom, int pNumPdv,
                             int pLoja, const QDate& pData, const QString& pChaveNFE,
                             const QString& pNumeroNFE, const RetornaPedidoCancelado& retornaPedido) {
  // retornaPedido, when set, runs once, before the retry loop, so a retry does not repeat it.
  db::ErpDataModule& erp = ctx.erp;
  const QString coo = QStringLiteral("CANCELAMENTO COO ") + n(pNumCupom);
  const QString canc = n(pNumCupomCancelamento);
  // 1. The order of the cancelled coupon; its own failures are its own.
  if (retornaPedido) retornaPedido(ctx, pLoja, pNumPdv, pNumCupom, pData);

  // A row inserted by someone else between the look-up and the insert is refused by its key;
  // the next try finds it and updates it.
  for (int tentativa = 1;; ++tentativa) {
    // Each attempt redoes every step from the ehEcf and treasury checks on. The previous attempt's
    // transaction was discarded in the catch.
    try {
      const bool ecf = ehEcf(ctx, pNumPdv, pLoja);
      // The ERP refuses nothing here on a checked treasury (it refuses inserts and updates, not
      // deletes): the money of a checked day stays, and says so.
      const bool conferida = verificaTesourariaConferida(ctx, pLoja, pNumPdv, pData);
      {
        // 2 to 9: one transaction.
        sql::WriteScope scope = erp.writeScope();
        // With a checked treasury the financial rows stay, and only the items and the cancellation
        // record are written. A warning follows the commit.
        if (!conferida) {
          // Runs first in the same transaction, before the deletes that ForaDoSintetico narrows.
          RetiraCupomDoSintetico(ctx, pData, pLoja, pNumPdv, pNumCupom);
          executa(ctx, L(kDeletaFluxo) + L(kFluxoAberto) + ForaDoSintetico(), pLoja, pNumPdv, pNumCupom,
                  pData);
          executa(ctx, L(kDeletaCaixa), pLoja, pNumPdv, pNumCupom, pData);
          executa(ctx, L(kDeletaFinalizadora), pLoja, pNumPdv, pNumCupom, pData);
          // kDeletaCupomPdv leaves its NOT EXISTS open: ForaDoSintetico's condition goes inside
          // that subquery, and the appended ')' closes it.
          executa(ctx, L(kDeletaCupomPdv) + ForaDoSintetico() + QLatin1Char(')'), pLoja, pNumPdv, pNumCupom,
                  pData);
        }
        ctx.debug.ModoDepuracao(QStringLiteral("1 - ") + coo);
        if (ecf) {
          ctx.debug.ModoDepuracao(QStringLiteral("2 - ") + coo);
          executa(ctx, L(kMarcaItens), pLoja, pNumPdv, pNumCupom, pData);
        } else {
          ctx.debug.ModoDepuracao(QStringLiteral("3 - ") + coo);
          sql::Query proc = erp.query();
          proc.setSql(L(kCancelaCupom));
          sql::AdaptaSQLQry(proc, erp.erpDbKind);
          porCupom(proc, pLoja, pNumPdv, pNumCupom, pData);
          proc.execSql();
          executa(ctx, L(kDeletaItens), pLoja, pNumPdv, pNumCupom, pData);
          // Checked after the item delete. Only a coupon present in TAB_SEQ_CUPOM gets its
          // FLG_CANCELADO flag.
          const bool existe = registrado(ctx, pLoja, pNumPdv, pNumCupom, pData);
          ctx.debug.ModoDepuracao(QStringLiteral("4 - ") + coo);
          if (existe) {
            ctx.debug.ModoDepuracao(QStringLiteral("5 - ") + coo);
            sql::Query marca = erp.query(QStringLiteral("qr_update_seq_cupom_canc"));
            marca.setSql(L(kMarcaSeqCupom));
            porCupom(marca, pLoja, pNumPdv, pNumCupom, pData);
            marca.execSql();
          }
        }
        // 7 and 8.
        QString chave;
        int numero = 0;
        // A non-zero cancelling coupon takes the cancelled coupon's key and number from
        // TAB_SEQ_CUPOM, left empty and 0 when no row exists. Zero, as the NFC-e path passes, uses
        // the given key and the parsed number.
        if (pNumCupomCancelamento != 0) {
          sql::Query qrDadosCfeCanc = erp.query(QStringLiteral("qrDadosCfeCanc"));
          qrDadosCfeCanc.setSql(L(kDadosCfeCanc));
          qrDadosCfeCanc.setParam(QStringLiteral("pData"), pData);
          qrDadosCfeCanc.setParam(QStringLiteral("pPDV"), pNumPdv);
          qrDadosCfeCanc.setParam(QStringLiteral("pLoja"), pLoja);
          qrDadosCfeCanc.setParam(QStringLiteral("COO"), pNumCupom);
          qrDadosCfeCanc.open();
          if (!qrDadosCfeCanc.isEmpty()) {
            chave = qrDadosCfeCanc.field(QStringLiteral("num_chave_cfe")).asString();
            numero = qrDadosCfeCanc.field(QStringLiteral("num_cfe")).asInteger();
          }
        } else {
          chave = pChaveNFE;
          numero = numeroDocumento(pNumeroNFE);
        }
        // Written last in the transaction, so a key clash here rolls back every step before it.
        gravaCancelado(ctx, pLoja, pNumPdv, pNumCupom, pData, chave, numero);
        scope.commit();
      }
      ctx.debug.ModoDepuracao(QStringLiteral("9 -  pNumCupomCancelamento ") + canc);
      // Recorded only after the commit, as a Pulso warning.
      if (conferida) {
        ctx.recorder.HandleError(
            {.loja = pLoja,
             .data = QDateTime(pData, QTime(0, 0)),
             .pdv = pNumPdv,
             .cupom = pNumCupom,
             .titulo = QStringLiteral("Aviso: Tesouraria Já Conferida "),
             .texto = QStringLiteral("Cupom cancelado com a tesouraria já conferida: o financeiro do cupom "
                                     "não foi excluído."),
             .tipo = log::kAvisoPulso,
             .verificaConexao = false});
      }

      // 10. The cancelling document of a SAT or NFC-e register has its own record.
      if (pNumCupomCancelamento != 0 && !ecf) {
        ctx.debug.ModoDepuracao(QStringLiteral("10 -  pNumCupomCancelamento ") + canc);
        // This is a separate transaction after the first commit. A key clash here on the first try
        // sends the loop back through every step.
        sql::WriteScope scope = erp.writeScope();
        ctx.debug.ModoDepuracao(QStringLiteral("11 -  pNumCupomCancelamento ") + canc);
        ctx.debug.ModoDepuracao(QStringLiteral("12 -  pNumCupomCancelamento ") + canc);
        gravaCancelado(ctx, pLoja, pNumPdv, pNumCupomCancelamento, pData, pChaveNFE,
                       numeroDocumento(pNumeroNFE));
        ctx.debug.ModoDepuracao(QStringLiteral("13 -  pNumCupomCancelamento ") + canc);
        scope.commit();
      }
      return true;
    } catch (const std::exception& e) {
      // Rolls back before deciding. One duplicate-key refusal is retried. A second one returns
      // false without a record. Any other error is recorded and returns false.
      erp.discardTransaction();
      const QString message = pass::errorText(e);
      ctx.debug.ModoDepuracao(QStringLiteral("7 - ") + coo + QStringLiteral(" erro ") + message);
      if (ehRecusaDuplicada(e) && tentativa < 2) continue;
      if (ehRecusaDuplicada(e)) return false;
      ctx.recorder.HandleError({.titulo = QStringLiteral("ERRO Cancela Cupom") + pass::errorClassName(e),
                                .texto = QStringLiteral("ProcessaCancelamentoAnt "),
                                .mensagem = message});
      return false;
    }
  }
}

CancelaNFCe::CancelaNFCe(pass::PassContext& ctx) : ctx_(ctx) {}

void CancelaNFCe::PR_CancelaCupomNFCe(const RetornaPedidoCancelado& retornaPedido,
                                      const EstornaComissaoCancelada& estornaComissao) {
  pass::PassContext& ctx = ctx_;
  try {
    // The stores served by this instance. Rows of other stores stay unread here.
    const QList<int> lojas = LojasAtendidas(ctx);
    sql::Query qrNfceCancelado = ctx.pos.query(QStringLiteral("qrNfceCancelado"));
    qrNfceCancelado.setSql(TextoNfceCancelado());
    qrNfceCancelado.open();
    for (qrNfceCancelado.first(); !qrNfceCancelado.eof(); qrNfceCancelado.next()) {
      const int loja = qrNfceCancelado.field(QStringLiteral("LOJA")).asInteger();
      if (!lojas.contains(loja)) continue;  // another copy of the service keeps that store
      const int pdv = qrNfceCancelado.field(QStringLiteral("PDV")).asInteger();
      const int cupom = qrNfceCancelado.field(QStringLiteral("CUPOM")).asInteger();
      const QDateTime dtaCupom = qrNfceCancelado.field(QStringLiteral("DTA_CUPOM")).asDateTime();
      const QDate dia = dtaCupom.date();
      // The key of the in-memory failure count. falhas_ lives as long as this object.
      const QString documento =
          QStringList{n(loja), n(pdv), n(cupom), dia.toString(Qt::ISODate)}.join(QLatin1Char('|'));
      // A document that has failed maxTentativas times is skipped for the rest of the object's
      // life and stays unread.
      if (falhas_.value(documento) >= maxTentativas) continue;

      // The day's states, whatever time the document's date carries.
      sql::Query QryVerificaConfTes = ctx.erp.query(QStringLiteral("QryVerificaConfTes"));
      QryVerificaConfTes.setSql(L(kVerificaConfTes));
      QryVerificaConfTes.setParam(QStringLiteral("PLoja"), loja);
      QryVerificaConfTes.setParam(QStringLiteral("PPdv"), pdv);
      QryVerificaConfTes.setParam(QStringLiteral("PData"), dia);
      QryVerificaConfTes.open();
      // With no treasury status of 1 or more for the day, the cancellation proceeds with
      // cancelling coupon 0, so the key and number come from NUM_CHAVE and NUM_NOTA.
      if (QryVerificaConfTes.field(QStringLiteral("QUANT")).asInteger() < 1) {
        if (!ProcessaCancelamentoAnt(
                ctx, 0, cupom, pdv, loja, dia, qrNfceCancelado.field(QStringLiteral("NUM_CHAVE")).asString(),
                qrNfceCancelado.field(QStringLiteral("NUM_NOTA")).asString(), retornaPedido)) {
          // Not cancelled: unread, met again at the next pass, up to the bound.
          if (++falhas_[documento] == maxTentativas) {
            // Logged once, by the failure that brings the count to maxTentativas.
            ctx.recorder.HandleError(
                {.loja = loja,
                 .data = dtaCupom,
                 .pdv = pdv,
                 .cupom = cupom,
                 .titulo = QStringLiteral("Cancela Cupom NFCe"),
                 .texto = QStringLiteral("O cancelamento do NFCe falhou ") + n(maxTentativas) +
                          QStringLiteral(" vezes e não será tentado novamente até o Pulso ser reiniciado; o "
                                         "documento continua não lido."),
                 .tipo = log::kAvisoPulso,
                 .verificaConexao = false});
          }
          continue;
        }
        // Success clears the count, and only then does estornaComissao run.
        falhas_.remove(documento);
        if (estornaComissao) estornaComissao(ctx, loja, pdv, cupom, dtaCupom);
      } else {
        // With a checked treasury the document is not cancelled, yet it is still marked read
        // below, so this warning is its only trace.
        ctx.recorder.HandleError({.loja = loja,
                                  .data = dtaCupom,
                                  .pdv = pdv,
                                  .cupom = cupom,
                                  .titulo = QStringLiteral("Aviso: Tesouraria Já Conferida "),
                                  .texto = QStringLiteral("O NFCe não vai ser cancelado."),
                                  .tipo = log::kAvisoPulso,
                                  .verificaConexao = false});
      }
      // The document's own date as read: a day alone would miss a date with a time.
      sql::Query qrUpdateNfceCancelado = ctx.pos.query(QStringLiteral("qrUpdateNfceCancelado"));
      // Marks the document read in its own POS transaction, after the ERP work has finished.
      qrUpdateNfceCancelado.setSql(TextoUpdateNfceCancelado());
      qrUpdateNfceCancelado.setParam(QStringLiteral("pLoja"), loja);
      qrUpdateNfceCancelado.setParam(QStringLiteral("pPDV"), pdv);
      qrUpdateNfceCancelado.setParam(QStringLiteral("pCUPOM"), cupom);
      qrUpdateNfceCancelado.setParam(QStringLiteral("pDATA"),
                                     qrNfceCancelado.field(QStringLiteral("DTA_CUPOM")).value());
      sql::WriteScope escrita = ctx.pos.writeScope();
      qrUpdateNfceCancelado.execSql();
      escrita.commit();
    }
  } catch (const std::exception& e) {
    // A failure escaping the loop ends it for this call. Documents not yet reached stay unread.
    ctx.recorder.HandleError({.titulo = QStringLiteral("Cancela Cupom NFCe"),
                              .texto = QStringLiteral("Erro na rotina de Cancela Cupom NFCe"),
                              .mensagem = QStringLiteral("Erro: ") + pass::errorText(e)});
  }
}

}  // namespace pulso::posting
