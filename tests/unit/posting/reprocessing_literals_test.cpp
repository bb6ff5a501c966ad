// The statements of period reprocessing and of the automatic repairs, as a SQL Server or an
// Oracle database receives them: each routine runs against recording sessions of that kind and
// every statement text the operator's system quotes must arrive word for word.
#include <gtest/gtest.h>

#include "pass/pass_context.h"
#include "posting/reprocessing/automatic_repair.h"
#include "posting/reprocessing/period_reprocessing.h"
#include "posting/reprocessing/reprocess_request.h"
#include "recording_databases.h"

namespace pulso::posting {
namespace {

using test::Answer;
using test::positional;
using test::ReceivedInOrder;
using test::RecordingDatabases;

// Shorthands for the database kinds. Firebird appears only where a case lists it (the top-up
// count); the other tests loop over SQL Server and Oracle alone.
constexpr sql::DbKind kSqlServer = sql::DbKind::SqlServer;
constexpr sql::DbKind kOracle = sql::DbKind::Oracle;
constexpr sql::DbKind kFirebird = sql::DbKind::Firebird;

// The day and store every case runs for. The expected parameter lists below are written in these
// terms: the top-up count, for example, receives kDia twice and kLoja twice.
const QDate kDia(2018, 3, 5);
constexpr int kLoja = 7;

// Literals go through UTF-8 so that non-ASCII texts such as "Reprocessamento automático" compare
// equal to what the routines send.
QString L(const char* text) { return QString::fromUtf8(text); }

// The reads every reversal and every coupon reset makes on the ERP: closings, inventory,
// treasury state, the table of the daily sums' marks (there) and the coupon's or day's marks
// (none).
QList<Answer> leiturasDoErp() {
  // Each entry pairs a fragment of a read's text with the column names and rows returned for it.
  // The null closing, stock and inventory dates mean there is no closing to respect. Treasury
  // status gives 0 rows, the marks table is reported present (QTD 1), and the coupon's marks come
  // back empty.
  return {
      {L("DTA_FECH_EST FROM TAB_LOJA"), {L("DTA_FECH_EST")}, {{QVariant()}}},
      {L("MAX(DTA_FECHAMENTO)"), {L("DTA_FECHAMENTO")}, {{QVariant()}}},
      {L("MAX(DTA_INVENTARIO)"), {L("DTA_INVENTARIO")}, {{QVariant()}}},
      {L("COUNT(*) AS REG FROM TAB_TESOURARIA_STATUS"), {L("REG")}, {{0}}},
      {L("AS QTD FROM"), {L("QTD")}, {{1}}},
      {L("FROM TAB_FLUXO_SINTETICO_CUPOM WHERE"),
       {L("COD_ENTIDADE"), L("COD_PARCEIRO"), L("VAL_PARCELA"), L("NUM_SEQ_FIN")},
       {}},
  };
}

// Texts quoted for the reprocessing routines (the same on every kind unless a case says so).
const QString kDeletaSeqCupom = L(
    "DELETE FROM TAB_SEQ_CUPOM WHERE COD_LOJA = :COD_LOJA AND DTA_SEQ = :DTA_SEQ AND NUM_PDV = :NUM_PDV AND "
    "NUM_SEQ = :NUM_SEQ");
// Header reopen, sent once per repaired coupon by the opening and coupons-without-items repairs.
// The mixed-case "Zan_M00" alias is part of the quoted text and must stay as written.
const QString kReabreCabecalho =
    L("update ZAN_M00 set LV = 0 where ZAN_M00.M00AF = :pData and ZAN_M00.M00AC = :pPDV and ZAN_M00.M00ZA = "
      ":pLoja and Zan_M00.M00AD = :pCupom");
// Adds the tender records to the temporary treasury entries for one coupon and movement type.
// Binding follows placeholder order: date, store, coupon, register and type for the first branch,
// then date, register, store, coupon and type for the second. That gives the ten values {kDia, 7,
// 1234, 2, type, kDia, 2, 7, 1234, type} checked below.
const QString kQuantidadeTipoMov = L(
    "select sum(QTD_FIN+QTD_TEMP) as QUANT from( select count(*) AS QTD_FIN, 0 AS QTD_TEMP from "
    "tab_cupom_finalizadora b where b.dta_venda = :PDate and b.cod_loja = :pCodLoja and b.num_cupom_fiscal = "
    ":pCupomFiscal and b.num_pdv = :pnum_pdv and b.cod_tipo = :pcod_tipo UNION ALL select 0 AS QTD_FIN, "
    "count(*) AS QTD_TEMP from tab_caixa_mov_temp c where c.dta_mov = :Pdate and c.cod_caixa = :pnum_pdv and "
    "c.cod_loja = :pCodLoja and c.num_cupom_fiscal = :pCupomFiscal and c.cod_tipo = :pcod_tipo)");

// Each test calls use() once per case, so every case starts from fresh recording sessions and from
// the ERP reads above.
class ReprocessingLiterals : public ::testing::Test {
 protected:
  // A Firebird first kind is paired with SQL Server as the second kind; the other kinds are paired
  // with themselves. Replacing db drops the previous case's recordings and answers.
  void use(sql::DbKind kind) {
    db = std::make_unique<RecordingDatabases>(kind, kind == kFirebird ? kSqlServer : kind);
    db->erp->answers = leiturasDoErp();
  }
  pass::PassContext& ctx() { return db->ctx(); }
  // Fails when either session received a read for which no answer was prepared. The unanswered
  // texts are printed so that a changed statement shows itself.
  void expectEveryReadAnswered() {
    EXPECT_TRUE(db->erp->unanswered.isEmpty()) << db->erp->unanswered.join(L("\n")).toStdString();
    EXPECT_TRUE(db->pos->unanswered.isEmpty()) << db->pos->unanswered.join(L("\n")).toStdString();
  }

  // db is replaced on every use(), while the one automatico instance is shared by all the loop
  // iterations of a test.
  std::unique_ptr<RecordingDatabases> db;
  ReprocessoAutomatico automatico;
};

// A top-up whose tender record or treasury entry is missing is reset. SQL Server names the
// derived table of the count (it refuses one without a name); Firebird and Oracle read the
// quoted text. The count takes the ERP's movement type, which is what the ERP keeps on both
// tables; the POS records and header are selected by the POS function code.
TEST_F(ReprocessingLiterals, TopUpCheckPerKind) {
  // contagem is the exact count text expected per kind. It is also the key for looking up its
  // parameters and its number of occurrences.
  const struct {
    sql::DbKind kind;
    QString contagem;
  } cases[] = {
      {kSqlServer, kQuantidadeTipoMov + L(" X")},
      {kOracle, kQuantidadeTipoMov},
      {kFirebird, kQuantidadeTipoMov},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sql::dbKindName(c.kind));
    use(c.kind);
    constexpr int kFuncaoPos = 39;
    // The ERP's movement-type lookup yields POS function 39. The POS-side selections must then
    // carry that function code.
    db->erp->answers.prepend({L("FROM TAB_TIPO_MOV WHERE COD_TIPO ="), {L("COD_TIPO_PDV")}, {{kFuncaoPos}}});
    // The combined count answers 1 for the coupon that is examined.
    db->erp->answers.prepend({L("select sum(QTD_FIN+QTD_TEMP)"), {L("QUANT")}, {{1}}});
    // Two top-up records are read from the POS: store 7, register 2, coupon 1234, and store 99,
    // register 2, coupon 4321. Only the first belongs to the store list passed below.
    db->pos->answers = {
        {L("FROM ZAN_M04 where"), {L("loja"), L("PDV"), L("NroCupom")}, {{kLoja, 2, 1234}, {99, 2, 4321}}}};
    QString erro;
    // The last argument restricts the repair to store 7; kTipoMovRecarga is the ERP movement type
    // that is looked up and counted.
    EXPECT_TRUE(automatico.executaReprocessoTipoMovimento(ctx(), 0, kDia, erro, kTipoMovRecarga, {kLoja}));
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();

    // ERP order: the type lookup, then the per-kind count, then the removal of the coupon's
    // sequence row.
    EXPECT_TRUE(
        ReceivedInOrder(*db->erp, {L("SELECT COD_TIPO_PDV FROM TAB_TIPO_MOV WHERE COD_TIPO = :COD_TIPO"),
                                   c.contagem, kDeletaSeqCupom}));
    const QString registros = L(
        "select zan_m04.M00ZA as loja , zan_m04.M00AC as PDV , Zan_M04.M00AD as NroCupom FROM ZAN_M04 where "
        "ZAN_M04.M00AF =:pData and zan_m04.M04AE = :pTipoMov and zan_m04.LV =:pLV");
    const QString cabecalho =
        L("update ZAN_M00 set LV = 0 where ZAN_M00.M00AE = :pTipoMov and ZAN_M00.M00AF = :pData and "
          "ZAN_M00.M00AC = :pPDV and ZAN_M00.M00ZA = :pLoja and ZAN_M00.M00AD = :pNumCupom");
    const QString detalhes = L(
        "UPDATE ZAN_M04 SET LV = 1 WHERE M00AD = :NroCupom AND M00AC = :Pdv AND M00AF = :DataProc AND M00ZA "
        "= :CodLoja");
    // POS order: the record selection, the header reset for the top-up type, then marking the
    // coupon's details LV 1.
    EXPECT_TRUE(ReceivedInOrder(*db->pos, {registros, cabecalho, detalhes}));

    // The POS binds its dates as midnight QDateTime values, while the ERP binds plain QDate. The
    // expected lists differ accordingly.
    const QDateTime meiaNoite(kDia, QTime(0, 0));
    // The selection reads unprocessed records (LV 0) of function 39 on the day.
    EXPECT_EQ(db->pos->paramsOf(positional(registros)), (QVariantList{meiaNoite, kFuncaoPos, 0}));
    // Header reset parameters in placeholder order: type 39, the day, register 2, store 7, coupon
    // 1234.
    EXPECT_EQ(db->pos->paramsOf(positional(cabecalho)),
              (QVariantList{kFuncaoPos, meiaNoite, 2, kLoja, 1234}));
    EXPECT_EQ(db->erp->paramsOf(positional(c.contagem)),
              (QVariantList{kDia, kLoja, 1234, 2, kTipoMovRecarga, kDia, 2, kLoja, 1234, kTipoMovRecarga}));
    // The other store's record is not this instance's: one count, one reset.
    EXPECT_EQ(db->erp->texts().count(positional(c.contagem)), 1);
    // The store-99 record never reaches a header reset either.
    EXPECT_EQ(db->pos->texts().count(positional(cabecalho)), 1);
    expectEveryReadAnswered();
  }
}

// Opening documents: a 155 without documents only has its header reset; one without its
// treasury entry loses its register row as well. Our own lookup gives the ERP type the
// treasury entry carries for the POS function.
TEST_F(ReprocessingLiterals, OpeningDocumentsPerKind) {
  for (const sql::DbKind kind : {kSqlServer, kOracle}) {
    SCOPED_TRACE(sql::dbKindName(kind));
    use(kind);
    // Our lookup of the ERP movement type for the POS function answers 154.
    db->erp->answers.prepend(
        {L("SELECT MIN(COD_TIPO) AS COD_TIPO FROM TAB_TIPO_MOV"), {L("COD_TIPO")}, {{154}}});
    // A treasury entry count of 0: the coupon with a document has no treasury entry.
    db->erp->answers.prepend(
        {L("coalesce(count(*),0) as QUANT FROM TAB_CAIXA_MOV_TEMP"), {L("QUANT")}, {{0}}});
    const QDateTime meiaNoite(kDia, QTime(0, 0));
    // Coupon 55 is a function-155 record with no documents. Coupon 56 is a function-154 record
    // with one document. Both are on register 2 of store 7.
    db->pos->answers = {{L("FROM ZAN_M04 INNER JOIN ZAN_M00"),
                         {L("NUM_CUPOM"), L("PDV"), L("LOJA"), L("DATA_CUPOM"), L("FUNCAO"), L("QTD_DOC")},
                         {{55, 2, kLoja, meiaNoite, 155, 0}, {56, 2, kLoja, meiaNoite, 154, 1}}}};
    EXPECT_TRUE(automatico.ReprocessaAbertura(ctx(), 0, kDia, {kLoja}));

    const QString documentos = L(
        "SELECT ZAN_M00.M00AD AS NUM_CUPOM , ZAN_M00.M00AC AS PDV , ZAN_M00.M00ZA AS LOJA , ZAN_M00.M00AF AS "
        "DATA_CUPOM , ZAN_M04.M04AE AS FUNCAO , ZAN_M04.M04AJ AS QTD_DOC FROM ZAN_M04 INNER JOIN ZAN_M00 ON "
        "( "
        "ZAN_M04.M00AF = ZAN_M00.M00AF AND ZAN_M04.M00ZA = ZAN_M00.M00ZA AND ZAN_M04.M00AC = ZAN_M00.M00AC "
        "AND ZAN_M04.M00_CRO = ZAN_M00.M00_CRO AND ZAN_M04.M00AD = ZAN_M00.M00AD AND ZAN_M04.M00_TRN = "
        "ZAN_M00.M00_TRN) WHERE ZAN_M04.M04AE IN(154,155) AND ZAN_M00.M00AF =:pDate AND ZAN_M00.LV =:pLV");
    // Each coupon's header is reopened, one reset per row read.
    EXPECT_TRUE(ReceivedInOrder(*db->pos, {documentos, kReabreCabecalho, kReabreCabecalho}));
    const QString tesouraria = L(
        "SELECT coalesce(count(*),0) as QUANT FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA =:COD_LOJA AND "
        "COD_CAIXA =:COD_PDV AND DTA_MOV =:DTA_MOV and COD_TIPO =:NUM_FUNCAO and NUM_CUPOM_FISCAL =:NUM_COO");
    EXPECT_TRUE(ReceivedInOrder(
        *db->erp, {L("SELECT MIN(COD_TIPO) AS COD_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO_PDV = :COD_TIPO_PDV"),
                   tesouraria, kDeletaSeqCupom}));
    // Only the coupon with a document loses its register row.
    EXPECT_EQ(db->erp->texts().count(positional(kDeletaSeqCupom)), 1);
    // The removal binds store, day, register and coupon, in that order, for coupon 56.
    EXPECT_EQ(db->erp->paramsOf(positional(kDeletaSeqCupom)), (QVariantList{kLoja, kDia, 2, 56}));
    expectEveryReadAnswered();
  }
}

// Coupons registered without items, repaired one by one, each with its log entry.
TEST_F(ReprocessingLiterals, CouponsWithoutItemsPerKind) {
  for (const sql::DbKind kind : {kSqlServer, kOracle}) {
    SCOPED_TRACE(sql::dbKindName(kind));
    use(kind);
    // The register grouping yields a single register: store 7, the day, register 2.
    db->erp->answers.prepend(
        {L("from tab_seq_cupom a where"), {L("cod_loja"), L("dta_seq"), L("num_pdv")}, {{kLoja, kDia, 2}}});
    // One coupon, 77, of type 1110 has no items on that register.
    db->erp->answers.prepend({L("SELECT X.NUM_SEQ"),
                              {L("NUM_SEQ"), L("DTA_SEQ"), L("COD_LOJA"), L("NUM_PDV"), L("COD_TIPO")},
                              {{77, kDia, kLoja, 2, 1110}}});
    // The POS header count answers 1, so the header exists and is reopened.
    db->pos->answers = {{L("SELECT COUNT(*) AS QTD_REG FROM ZAN_M00"), {L("QTD_REG")}, {{1}}}};
    EXPECT_TRUE(PR_Reproc_Cupom_Nao_Subiu(ctx(), kDia, kLoja));

    // The ERP receives the register grouping, then the per-register search for coupons without
    // items, then the sequence row removal. Type 1110 travels as a literal inside the search text.
    EXPECT_TRUE(ReceivedInOrder(
        *db->erp,
        {L("select a.cod_loja , a.dta_seq , a.num_pdv from tab_seq_cupom a where a.dta_seq =:pData and "
           "a.cod_loja =:pLOJA group by a.cod_loja , a.dta_seq , a.num_pdv"),
         L("SELECT X.NUM_SEQ , X.DTA_SEQ , X.COD_LOJA , X.NUM_PDV , T.COD_TIPO FROM TAB_SEQ_CUPOM X LEFT "
           "JOIN "
           "TAB_CAIXA_MOV_TEMP T ON (X.NUM_SEQ = T.NUM_CUPOM_FISCAL AND X.DTA_SEQ = T.DTA_MOV AND X.COD_LOJA "
           "= "
           "T.COD_LOJA AND X.NUM_PDV = T.COD_CAIXA) WHERE X.DTA_SEQ = :pDTA_SEQ AND X.NUM_PDV = :pPDV AND "
           "X.COD_LOJA = :pLOJA AND X.FLG_CANCELADO = 'N' AND X.NUM_SEQ NOT IN (SELECT A.NUM_CUPOM_FISCAL "
           "FROM "
           "TAB_PRODUTO_PDV A WHERE A.NUM_PDV = :pPDV AND A.DTA_SAIDA = :pDTA_SEQ AND A.COD_LOJA = :pLOJA) "
           "AND "
           "((T.COD_TIPO = 1110) OR (T.COD_TIPO IS NULL))"),
         kDeletaSeqCupom}));
    // The POS header count filters on function 1110 inside its text, before the header is
    // reopened.
    EXPECT_TRUE(ReceivedInOrder(
        *db->pos,
        {L("SELECT COUNT(*) AS QTD_REG FROM ZAN_M00 where ZAN_M00.M00AF = :pData and ZAN_M00.M00AC = "
           ":pPDV and ZAN_M00.M00ZA = :pLoja and Zan_M00.M00AD = :pCupom and ZAN_M00.M00AE = 1110"),
         kReabreCabecalho}));
    // The repair's entry in the operational log.
    bool registrado = false;
    // The log entry is found by its text prefix and by the message among its bound parameters,
    // since its full text is not quoted.
    for (const test::Session::Statement& s : db->erp->statements) {
      if (s.sql.startsWith(L("INSERT INTO TAB_LOG_ONLINE")) &&
          s.params.contains(L("Reprocessamento automático")))
        registrado = true;
    }
    EXPECT_TRUE(registrado);
    expectEveryReadAnswered();
  }
}

// The ten-day run asks the log whether the store's run of the day was done, then scans eleven
// days.
TEST_F(ReprocessingLiterals, TenDayRunPerKind) {
  for (const sql::DbKind kind : {kSqlServer, kOracle}) {
    SCOPED_TRACE(sql::dbKindName(kind));
    use(kind);
    // A separate instance whose "today" is pinned to kDia, so the days it scans do not depend on
    // the clock.
    ReprocessoAutomatico dezDias;
    dezDias.hoje = [] { return kDia; };
    // No registers on any day, so each day's scan ends at the grouping read.
    db->erp->answers.prepend(
        {L("from tab_seq_cupom a where"), {L("cod_loja"), L("dta_seq"), L("num_pdv")}, {}});
    // The log count 0 means the store's run of the day is not recorded yet, so the scan goes
    // ahead.
    db->erp->answers.prepend({L("SELECT COUNT(*) AS QTD_REG FROM TAB_LOG_ONLINE"), {L("QTD_REG")}, {{0}}});
    db->erp->answers.prepend(test::lojaDoErp(kLoja));
    ctx().pos.CliVerifCGC().assign({L("COD_LOJA"), L("NUM_CGC")}, {{kLoja, L("12345678000190")}});
    // After the run, dezDiasConcluido reports the run as finished.
    dezDias.executaReprocessosDiarios(ctx());
    EXPECT_TRUE(dezDias.dezDiasConcluido());

    const QString feitos =
        L("SELECT COUNT(*) AS QTD_REG FROM TAB_LOG_ONLINE WHERE TAB_LOG_ONLINE.DTA_MR = :DTA_LOG AND "
          "TAB_LOG_ONLINE.COD_LOJA = :COD_LOJA AND TAB_LOG_ONLINE.NUM_TIPO_LOG = :NUM_TIPO_LOG");
    EXPECT_TRUE(ReceivedInOrder(*db->erp, {feitos}));
    // The log query binds the day, store 7 and log type 2.
    EXPECT_EQ(db->erp->paramsOf(positional(feitos)), (QVariantList{kDia, kLoja, 2}));
    // Each scanned day sends exactly one register grouping, so counting those texts counts the
    // days.
    int dias = 0;
    for (const QString& t : db->erp->texts())
      dias += t.startsWith(L("select a.cod_loja , a.dta_seq")) ? 1 : 0;
    EXPECT_EQ(dias, 11);
    expectEveryReadAnswered();
  }
}

// ---- period reprocessing

const QString kLogVenda = L(
    "SELECT COD_LOJA, DTA_VENDA, DES_OBSERVACAO, DTA_ALTERACAO, USUARIO FROM TAB_LOG_VENDA WHERE COD_LOJA = "
    ":COD_LOJA AND CAST(DTA_VENDA AS DATE) BETWEEN :DTA_INICIO AND :DTA_FINAL ORDER BY DTA_VENDA DESC");
// Lists the day's summary maps of the store; here it answers register 2.
const QString kMapasDoDia =
    L("select num_pdv from tab_mr where cod_loja = :pLOJA and dta_lancamento = :pDATA");
// The treasury status is read and then reset per register.
const QString kStatusTesouraria =
    L("select TIPO_STATUS from tab_tesouraria_status WHERE dta_mov = :pDATA AND COD_LOJA = :pLOJA AND "
      "num_pdv = "
      ":pPDV");
const QString kZeraTesouraria =
    L("update tab_tesouraria_status set tipo_status = 0 WHERE dta_mov = :pDATA AND COD_LOJA = :pLOJA AND "
      "num_pdv "
      "= :pPDV");
// Only maps not yet checked (flg_conferido 'N') are deleted.
const QString kDeletaMapas =
    L("delete from tab_mr where cod_loja = :pLOJA and dta_lancamento = :pDATA and num_pdv = :pPDV and "
      "flg_conferido = 'N'");
// M00 and M05 take LV as a parameter, while M42 and M051 set LV to 0 in the text itself.
const QString kPosM00 = L("UPDATE ZAN_M00 SET LV = :LV WHERE M00AF = :DataProc AND M00ZA = :CodLoja");
const QString kPosM42 = L("UPDATE ZAN_M42 SET LV = 0 WHERE M00AF = :DataProc AND M00ZA = :CodLoja");
const QString kPosM05 = L("UPDATE ZAN_M05 SET LV = :LV WHERE M00AF = :DataProc AND M00ZA = :CodLoja");
const QString kPosM051 = L("UPDATE ZAN_M051 SET LV = 0 WHERE M00AF = :DataProc AND M00ZA = :CodLoja");
// Appended to each POS reset when the reprocessing is limited to chosen registers.
const QString kPorPdv = L(" AND M00AC = :NUM_PDV");

// Each kind that reverses or resets, per database kind: the ERP statements and the POS resets
// in the order they are sent. The resets of the cancelled NFC-e documents (ZAN_M45) that come
// after them are our own.
TEST_F(ReprocessingLiterals, PeriodKindsPerKind) {
  // Checked-maps count for the whole day, used by the total kind. It is answered 0 below.
  const QString mapasConferidos = L(
      "SELECT COUNT(*) AS TOTAL_REG FROM TAB_MR WHERE COD_LOJA = :COD_LOJA AND DTA_LANCAMENTO = :DTA_MOV AND "
      "FLG_CONFERIDO = 'S'");
  // The per-register variant of the checked-maps count, sent by the per-register kind.
  const QString mapaConferidoDoPdv = L(
      "SELECT COUNT(*) AS TOTAL_REG FROM TAB_MR WHERE COD_LOJA = :COD_LOJA AND DTA_LANCAMENTO = :DTA_MOV AND "
      "NUM_PDV = :NUM_PDV AND FLG_CONFERIDO = 'S'");
  // erp and pos list statements in the order they must be received. Total resets M051 before M05,
  // while the summary-map kind resets M05 before M051.
  const struct {
    const char* label;
    TipoReprocesso tipo;
    QStringList erp;
    QStringList pos;
  } cases[] = {
      {"Total",
       TipoReprocesso::Total,
       {kLogVenda, mapasConferidos, kMapasDoDia, kStatusTesouraria, kZeraTesouraria, kDeletaMapas},
       {kPosM00, kPosM42, kPosM051, kPosM05}},
      {"Mapa-Resumo",
       TipoReprocesso::MapaResumo,
       {kMapasDoDia, kStatusTesouraria, kZeraTesouraria, kDeletaMapas},
       {kPosM05, kPosM051}},
      {"Total por ECF's",
       TipoReprocesso::TotalPorEcf,
       {kLogVenda, mapaConferidoDoPdv, kStatusTesouraria, kZeraTesouraria, kDeletaMapas},
       {kPosM00 + kPorPdv, kPosM42 + kPorPdv, kPosM051 + kPorPdv, kPosM05 + kPorPdv}},
  };
  for (const sql::DbKind kind : {kSqlServer, kOracle}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(sql::dbKindName(kind)) + ", " + c.label);
      use(kind);
      // The sale log returns one row for store 7 on the day. The checked-map counts give 0, the
      // maps give register 2 and the treasury status gives 0.
      db->erp->answers.prepend({L("FROM TAB_LOG_VENDA"), {L("COD_LOJA"), L("DTA_VENDA")}, {{kLoja, kDia}}});
      db->erp->answers.prepend({L("AS TOTAL_REG FROM TAB_MR"), {L("TOTAL_REG")}, {{0}}});
      db->erp->answers.prepend({L("select num_pdv from tab_mr"), {L("num_pdv")}, {{2}}});
      db->erp->answers.prepend({L("select TIPO_STATUS"), {L("TIPO_STATUS")}, {{0}}});
      ReprocessRequest pedido;
      pedido.loja = kLoja;
      pedido.inicio = kDia;
      pedido.fim = kDia;
      pedido.tipo = c.tipo;
      pedido.pdvs = {2};
      // With deletaMapa set, the unchecked maps of register 2 are deleted in every kind.
      pedido.deletaMapa = true;
      QStringList memo;
      // The first callback collects the log lines into memo for the failure message. The second
      // answers true to every prompt it receives.
      const ReprocessOutcome saida = executaReprocesso(
          ctx(), pedido, {[&](const QString& l) { memo << l; }, [](const QString&) { return true; }},
          automatico);
      EXPECT_FALSE(saida.recusado) << saida.motivo.toStdString();
      // Any error count other than zero prints the collected log lines.
      EXPECT_EQ(saida.erros, 0) << memo.join(L("|")).toStdString();
      EXPECT_TRUE(ReceivedInOrder(*db->erp, c.erp));
      EXPECT_TRUE(ReceivedInOrder(*db->pos, c.pos));
      expectEveryReadAnswered();
    }
  }
}

// The kinds that repair instead of reversing run the repairs over the chosen store's movement
// already read (LV 1), one day at a time.
TEST_F(ReprocessingLiterals, PeriodRepairKindsPerKind) {
  // The same top-up selection as in the top-up test, here expected with LV 1.
  const QString registros =
      L("select zan_m04.M00ZA as loja , zan_m04.M00AC as PDV , Zan_M04.M00AD as NroCupom FROM ZAN_M04 where "
        "ZAN_M04.M00AF =:pData and zan_m04.M04AE = :pTipoMov and zan_m04.LV =:pLV");
  const QString aberturas = L(
      "SELECT ZAN_M00.M00AD AS NUM_CUPOM , ZAN_M00.M00AC AS PDV , ZAN_M00.M00ZA AS LOJA , ZAN_M00.M00AF AS "
      "DATA_CUPOM , ZAN_M04.M04AE AS FUNCAO , ZAN_M04.M04AJ AS QTD_DOC FROM ZAN_M04 INNER JOIN ZAN_M00 ON ( "
      "ZAN_M04.M00AF = ZAN_M00.M00AF AND ZAN_M04.M00ZA = ZAN_M00.M00ZA AND ZAN_M04.M00AC = ZAN_M00.M00AC "
      "AND ZAN_M04.M00_CRO = ZAN_M00.M00_CRO AND ZAN_M04.M00AD = ZAN_M00.M00AD AND ZAN_M04.M00_TRN = "
      "ZAN_M00.M00_TRN) WHERE ZAN_M04.M04AE IN(154,155) AND ZAN_M00.M00AF =:pDate AND ZAN_M00.LV =:pLV");
  // The register grouping that starts the coupons-without-items repair on the ERP.
  const QString registradores = L(
      "select a.cod_loja , a.dta_seq , a.num_pdv from tab_seq_cupom a where a.dta_seq =:pData and a.cod_loja "
      "=:pLOJA group by a.cod_loja , a.dta_seq , a.num_pdv");
  const QDateTime meiaNoite(kDia, QTime(0, 0));
  // naPos picks the session that must receive texto. valores are its bound parameters in order:
  // for the top-up, the midnight date, function 39 from the lookup answer, and LV 1.
  const struct {
    const char* label;
    TipoReprocesso tipo;
    bool naPos;
    QString texto;
    QVariantList valores;
  } cases[] = {
      {"Recarga", TipoReprocesso::Recarga, true, registros, {meiaNoite, 39, 1}},
      {"Abertura", TipoReprocesso::Abertura, true, aberturas, {meiaNoite, 1}},
      {"Cupons que Não Subiram", TipoReprocesso::CuponsNaoSubiram, false, registradores, {kDia, kLoja}},
  };
  for (const sql::DbKind kind : {kSqlServer, kOracle}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(sql::dbKindName(kind)) + ", " + c.label);
      use(kind);
      // The movement-type lookup answers function 39, which the top-up selection then binds.
      db->erp->answers.prepend({L("FROM TAB_TIPO_MOV WHERE COD_TIPO ="), {L("COD_TIPO_PDV")}, {{39}}});
      db->erp->answers.prepend(
          {L("from tab_seq_cupom a where"), {L("cod_loja"), L("dta_seq"), L("num_pdv")}, {}});
      // Both POS selections return no rows, so each repair stops after its first read.
      db->pos->answers = {
          {L("FROM ZAN_M04 INNER JOIN ZAN_M00"),
           {L("NUM_CUPOM"), L("PDV"), L("LOJA"), L("DATA_CUPOM"), L("FUNCAO"), L("QTD_DOC")},
           {}},
          {L("FROM ZAN_M04 where"), {L("loja"), L("PDV"), L("NroCupom")}, {}},
      };
      // Only store, one day and kind are set: no register list and no map deletion.
      ReprocessRequest pedido;
      pedido.loja = kLoja;
      pedido.inicio = kDia;
      pedido.fim = kDia;
      pedido.tipo = c.tipo;
      QStringList memo;
      const ReprocessOutcome saida = executaReprocesso(
          ctx(), pedido, {[&](const QString& l) { memo << l; }, [](const QString&) { return true; }},
          automatico);
      EXPECT_FALSE(saida.recusado) << saida.motivo.toStdString();
      EXPECT_EQ(saida.erros, 0) << memo.join(L("|")).toStdString();
      // Top-up and opening read the POS; the coupons-without-items repair starts on the ERP.
      const test::Session& sessao = c.naPos ? *db->pos : *db->erp;
      EXPECT_TRUE(ReceivedInOrder(sessao, {c.texto}));
      EXPECT_EQ(sessao.paramsOf(positional(c.texto)), c.valores);
      expectEveryReadAnswered();
    }
  }
}

}  // namespace
}  // namespace pulso::posting
