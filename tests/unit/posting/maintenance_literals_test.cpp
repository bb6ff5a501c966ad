// The statements of the maintenance kinds as a SQL Server or an Oracle database receives them:
// each kind runs against recording sessions of that kind, and every statement text the
// operator's system quotes must arrive word for word (or as the mends noted here make it).
#include <gtest/gtest.h>

#include "common/dates.h"
#include "pass/pass_context.h"
#include "posting/maintenance/maintenance.h"
#include "posting/nfce/nfce_keys.h"
#include "recording_databases.h"

namespace pulso::posting {
namespace {

using test::positional;
using test::ReceivedInOrder;
using test::RecordingDatabases;

// The two kinds every case runs against; use() gives the ERP and the POS sessions the same kind.
constexpr sql::DbKind kSqlServer = sql::DbKind::SqlServer;
constexpr sql::DbKind kOracle = sql::DbKind::Oracle;

// The chosen day of every run. The marking statements must bind the day after it at 00:00,
// 2018-03-06 00:00.
const QDate kDia(2018, 3, 5);
// The store code bound as CodLoja, pLoja, pCod_Loja and pLOJA in the expected parameters.
constexpr int kLoja = 7;
// A 44-character document key returned by the scripted reads; SatDocumentsPerKind expects its nine
// characters from offset 22 bound as the SAT serial.
const QString kChave = QStringLiteral("35180312345678000190650010000000881000000881");

// Converts UTF-8 text so that literals with accents, such as "Manutenção", compare equal to what
// the routine writes.
QString L(const char* text) { return QString::fromUtf8(text); }

// Each case calls use() to build fresh sessions, so statements, calls and answers from one case
// never carry over into the next.
class MaintenanceLiterals : public ::testing::Test {
 protected:
  // ChaveNFCe is built before Manutencao, which takes it by reference. hoje is replaced so the run
  // sees a fixed current day 30 days after the chosen one, 2018-04-04, rather than the clock.
  void use(sql::DbKind kind) {
    db = std::make_unique<RecordingDatabases>(kind, kind);
    chaves = std::make_unique<ChaveNFCe>(db->ctx());
    manutencao = std::make_unique<Manutencao>(db->ctx(), *chaves);
    manutencao->hoje = [] { return kDia.addDays(30); };
  }
  // Runs one kind for the chosen day and store. The confirmation callback answers yes to every
  // question, so no run stops at a prompt.
  ResultadoManutencao executa(TipoManutencao tipo) {
    return manutencao->btnExeManClick({.tipo = tipo, .dia = kDia, .loja = kLoja},
                                      [](const QString&, const QString&) { return true; });
  }
  // A scripted session records each select that no answer matched and throws for it. This fails
  // the case and lists those texts.
  void expectEveryReadAnswered() {
    EXPECT_TRUE(db->erp->unanswered.isEmpty()) << db->erp->unanswered.join(L("\n")).toStdString();
    EXPECT_TRUE(db->pos->unanswered.isEmpty()) << db->pos->unanswered.join(L("\n")).toStdString();
  }
  // The run's entry in the operational log.
  bool registrado(const QString& tipo) const {
    // Matches the log insert by its text prefix and by its bound values. The description value
    // must hold the short-format chosen day followed by the kind's caption, so an entry for
    // another day or kind does not count.
    for (const test::Session::Statement& s : db->erp->statements) {
      if (s.sql.startsWith(L("INSERT INTO TAB_LOG_ONLINE")) && s.params.contains(L("Manutenção")) &&
          s.params.contains(L("Data Informada: ") + common::formatShortDate(kDia) +
                            L(" | Tipo de Manutenção: ") + tipo))
        return true;
    }
    // Reached when no log insert matched, as the ChaveDivergenteNfce case requires.
    return false;
  }

  // Members are destroyed in reverse order: manutencao first, then chaves, then db, so nothing
  // outlives the context or the key helper it refers to.
  std::unique_ptr<RecordingDatabases> db;
  std::unique_ptr<ChaveNFCe> chaves;
  std::unique_ptr<Manutencao> manutencao;
};

// The marking statements compare with "<" the day after the chosen one at 00:00 where the
// quoted ones compare with "<=" the chosen day at 00:00: rows written during the chosen day
// carry its time and were left out.
TEST_F(MaintenanceLiterals, MarkingKindsPerKind) {
  // The expected texts are kept in named form and turned into the positional form the session
  // records before they are compared.
  const QString mr = L("UPDATE ZAN_M05 SET LV = 1 WHERE M00AF < :DataProc AND M00ZA = :CodLoja");
  const QString cp = L("UPDATE ZAN_M00 SET LV = 1 WHERE M00AF < :DataProc AND M00ZA = :CodLoja");
  const QString fin =
      L("UPDATE tab_troca_item_dev SET LV = 1 WHERE DATA_CADASTRO< :DataProc AND COD_LOJA= :CodLoja");
  // Each kind with the exact POS statements it must send, in order; Total sends all three marking
  // statements.
  const struct {
    TipoManutencao tipo;
    QStringList pos;
  } cases[] = {
      {TipoManutencao::MapaResumo, {mr}},
      {TipoManutencao::Produtos, {cp}},
      {TipoManutencao::Financeiro, {fin}},
      {TipoManutencao::Total, {mr, cp, fin}},
  };
  // Every kind runs once per database kind, eight runs in all, and each run starts from a fresh
  // use().
  for (const sql::DbKind kind : {kSqlServer, kOracle}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(sql::dbKindName(kind)) + ", " + NomeTipoManutencao(c.tipo).toStdString());
      use(kind);
      const ResultadoManutencao r = executa(c.tipo);
      EXPECT_TRUE(r.executada);
      EXPECT_EQ(r.falhas, 0);
      // An exact list comparison, so a marking kind sends no other POS statement, not even a read,
      // and keeps this order.
      EXPECT_EQ(db->pos->texts(), [&] {
        QStringList t;
        for (const QString& s : c.pos) t << positional(s);
        return t;
      }());
      for (const QString& s : c.pos) {
        // The two values follow the order of the named parameters. For kDia 2018-03-05 they are
        // 2018-03-06 00:00 and 7.
        EXPECT_EQ(db->pos->paramsOf(positional(s)),
                  (QVariantList{QDateTime(kDia.addDays(1), QTime(0, 0)), kLoja}));
      }
      // Every marking kind, Total included, writes one log entry with its own caption.
      EXPECT_TRUE(registrado(NomeTipoManutencao(c.tipo)));
      expectEveryReadAnswered();
    }
  }
}

// A cancelled NFC-e document whose cancellation record lacks its number and key: the record is
// replaced. SQL Server refuses an alias after "delete from <table>": it gets "delete s from".
TEST_F(MaintenanceLiterals, CancelledDocumentsPerKind) {
  // Shared tail of both deletes; only the words before the table name differ by kind.
  const QString condicao =
      L("tab_cupom_cancelado s where s.cod_loja =:pLoja and s.dta_seq =:pData and s.num_pdv =:pPdv and "
        "s.num_seq =:pCoo");
  const struct {
    sql::DbKind kind;
    QString apaga;
  } cases[] = {
      {kSqlServer, L("delete s from ") + condicao},
      {kOracle, L("delete from ") + condicao},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sql::dbKindName(c.kind));
    use(c.kind);
    const QDateTime momento(kDia, QTime(10, 15));
    // One cancelled document. Its number comes as the string "88" and its date carries 10:15;
    // Oracle sessions report the column names in capitals.
    db->pos->answers = {{L("from zan_m45 where M45ZZA03 = 9"),
                         {L("LOJA"), L("PDV"), L("CUPOM"), L("DTA_CUPOM"), L("NUM_NOTA"), L("NUM_CHAVE")},
                         {{kLoja, 2, 1234, momento, L("88"), kChave}}}};
    // A count of 0 means no cancellation record already holds this number and key, so the routine
    // deletes the record and inserts a new one.
    db->erp->answers = {{L("as QUANT from tab_cupom_cancelado"), {L("QUANT")}, {{0}}}};
    const ResultadoManutencao r = executa(TipoManutencao::CancelamentoSatNfce);
    // lidos counts the one document read from zan_m45.
    EXPECT_EQ(r.lidos, 1);
    EXPECT_EQ(r.falhas, 0);

    EXPECT_TRUE(ReceivedInOrder(
        *db->pos,
        {L("select zan_m45.m00za as LOJA , zan_m45.m00ac as PDV , zan_m45.m00ad as CUPOM , zan_m45.m00af as "
           "DTA_CUPOM , Zan_M45.M45XD as NUM_NOTA , Zan_M45.M45XB as NUM_CHAVE from zan_m45 where M45ZZA03 = "
           "9 "
           "and M45ZZA08 = 1 and M00AF >=:pData")}));
    const QString conta =
        L("select Coalesce(count(*),0) as QUANT from tab_cupom_cancelado s where s.cod_loja =:pLoja and "
          "s.dta_seq =:pData and s.num_pdv =:pPdv and s.num_seq =:pCoo and s.num_cfe =:pNumCfe and "
          "s.num_chave_cfe =:pChave");
    const QString insere = L(
        "INSERT INTO TAB_CUPOM_CANCELADO ( COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_ESTORNO, NUM_CHAVE_CFE, "
        "NUM_CFE, TIPO_CUPOM) VALUES ( :COD_LOJA, :DTA_SEQ, :NUM_PDV, :NUM_SEQ, 'S' , :NUM_CHAVE_CFE, "
        ":NUM_CFE, 0)");
    // The count comes before the delete, and the delete comes before the insert; other statements
    // may come in between.
    EXPECT_TRUE(ReceivedInOrder(*db->erp, {conta, c.apaga, insere}));
    // The string "88" arrives as the integer 88, and pData is the document's day: 2018-03-05 10:15
    // is bound as 2018-03-05.
    EXPECT_EQ(db->erp->paramsOf(positional(conta)), (QVariantList{kLoja, kDia, 2, 1234, 88, kChave}));
    // The delete is keyed on store, day, POS and coupon only, so it removes the record whatever
    // number or key it held.
    EXPECT_EQ(db->erp->paramsOf(positional(c.apaga)), (QVariantList{kLoja, kDia, 2, 1234}));
    // The delete and the insert in one transaction.
    const QStringList chamadas = db->erp->calls;
    // The last begin is taken, so a transaction opened earlier in the run does not hide the one
    // around the delete and the insert.
    const qsizetype inicio = chamadas.lastIndexOf(L("begin"));
    // Stops this case when no transaction was opened at all, before mid() reads from -1.
    ASSERT_GE(inicio, 0);
    // Exactly two executes between begin and commit: a third statement inside, or a rollback,
    // fails the case.
    EXPECT_EQ(chamadas.mid(inicio, 4), (QStringList{L("begin"), L("execute"), L("execute"), L("commit")}));
    EXPECT_TRUE(registrado(L("Cancelamento SAT/NFCe")));
    expectEveryReadAnswered();
  }
}

// The SAT/NFC-e rewrite of a registered coupon.
TEST_F(MaintenanceLiterals, SatDocumentsPerKind) {
  for (const sql::DbKind kind : {kSqlServer, kOracle}) {
    SCOPED_TRACE(sql::dbKindName(kind));
    use(kind);
    // A version row, a zero count, and one coupon whose PIS and COFINS come as strings and whose
    // SAT serial is empty.
    db->pos->answers = {
        {L("from   tab_controle_versao"), {L("NUM_VERSAO_ATUAL")}, {{L("11.13.90")}}},
        {L("as QUANT"), {L("QUANT")}, {{0}}},
        {L("as CodLoja , zAN_M00.M00AD as NroCupom"),
         {L("CodLoja"), L("NroCupom"), L("Pdv"), L("DataProc"), L("VAL_PIS"), L("VAL_COFINS"), L("CHAVE_NFE"),
          L("numnota"), L("SERIESAT")},
         {{kLoja, 1234, 2, QDateTime(kDia, QTime(0, 0)), L("1.25"), L("5.80"), kChave, 88, L("")}}},
    };
    // The coupon already has its sequence row, with the key read as '0' through coalesce.
    db->erp->answers = {
        {L("from   tab_seq_cupom where"), {L("NUM_SEQ"), L("NUM_CHAVE_CFE")}, {{1234, L("0")}}}};
    const ResultadoManutencao r = executa(TipoManutencao::SatNfce);
    EXPECT_EQ(r.lidos, 1);
    EXPECT_EQ(r.falhas, 0);

    const QString atualiza =
        L("update tab_seq_cupom set NUM_CFE =:PNUM_CFE , NUM_SERIE_SAT =:PNUM_SERIE_SAT , NUM_CHAVE_CFE "
          "=:PNUM_CHAVE_CFE , VAL_PIS_SAT =:PVAL_PIS_SAT , VAL_COFINS_SAT =:PVAL_COFINS_SAT where cod_loja "
          "=:pCod_Loja and dta_Seq =:pDta_Seq and num_pdv =:pNum_pdv and num_seq =:pNum_seq");
    EXPECT_TRUE(ReceivedInOrder(*db->erp, {L("select NUM_SEQ , coalesce(num_chave_cfe,'0') as NUM_CHAVE_CFE "
                                             "from   tab_seq_cupom where  cod_loja "
                                             "= :pCod_Loja and    dta_Seq  = :pDta_Seq and    num_pdv  = "
                                             ":pNum_pdv and    num_seq  = :pNum_seq"),
                                           atualiza}));
    // The number 88 comes first. The serial is taken from kChave.mid(22, 9), not the empty
    // SERIESAT, and the strings "1.25" and "5.80" arrive as doubles, followed by the four key
    // values.
    EXPECT_EQ(db->erp->paramsOf(positional(atualiza)),
              (QVariantList{88, kChave.mid(22, 9), kChave, 1.25, 5.80, kLoja, kDia, 2, 1234}));
    EXPECT_TRUE(registrado(L("SAT/NFCe")));
    expectEveryReadAnswered();
  }
}

// "Chave Divergente Zanthus (NFCe)" starts the key reconciliation from the chosen day. The
// divergent documents' text is SQL Server's on that POS; Oracle has no GETDATE() and its
// CAST(... AS DATE) keeps the time, so it reads TRUNC(...) against SYSDATE. Both also join the
// coupon header on its day, and the documents without a note header are read from the chosen
// day on (PDATAINI) and get only their key and number.
TEST_F(MaintenanceLiterals, DivergentKeysFromTheChosenDayPerKind) {
  // The lines shared by both kinds' divergent-documents text; each kind appends its own date
  // window after the last "and".
  const QStringList comeco{L("select tab_nota_header.id_nfe as chave"),
                           L(", Zan_M45.M00AD as cupom"),
                           L(", tab_nota_header.numpdv as PDV"),
                           L(", tab_nota_header.codloja"),
                           L(", zan_m00.m00af as dta_proc"),
                           L(", tab_nota_header.numnota"),
                           L("from tab_nota_header"),
                           L(", Zan_M45"),
                           L(", Zan_M00"),
                           L("where"),
                           L("Zan_M45.M00ZA =:pLOJA"),
                           L("and"),
                           L("Zan_M45.M00AC =:pPDV"),
                           L("and"),
                           L("Zan_M45.M00ZA  = tab_nota_header.codloja"),
                           L("and"),
                           L("Zan_M45.M00AC = tab_nota_header.numpdv"),
                           L("and"),
                           L("Zan_M45.M45XD  =tab_nota_header.numnota"),
                           L("and"),
                           L("Zan_M45.M00ZA  = Zan_M00.M00ZA"),
                           L("and"),
                           L("Zan_M45.M00AC  = Zan_M00.M00AC"),
                           L("and"),
                           L("Zan_M45.M00AD = zan_m00.M00AD"),
                           L("and"),
                           L("Zan_M45.M00AF = zan_m00.M00AF"),
                           L("and"),
                           L("Zan_M45.M45XB  <> tab_nota_header.id_nfe"),
                           L("and")};
  // Oracle reads '' as NULL: a key that is not empty is asked with TRIM(...) IS NOT NULL.
  const auto semCabecalho = [](const QString& chaveNaoVazia) {
    // The text is sent with "\r\n" before the PDATAINI bound, and it must arrive in that form.
    return L("select Zan_M45.M45XB  as CHAVE , Zan_M45.M45XD  as NOTA , Zan_M45.M00AD  AS CUPOM , "
             "Zan_M45.M00AF  "
             "as DATA from   Zan_M45 where  Zan_M45.M00ZA=:pLOJA and    Zan_M45.M00AC=:pPDV and    ") +
           chaveNaoVazia +
           L(" and    Zan_M45.M45XD NOT IN(select tab_nota_header.numnota from tab_nota_header where "
             "tab_nota_header.codloja =:pLOJA and tab_nota_header.numpdv  =:pPDV)\r\nand    Zan_M45.M00AF >= "
             ":PDATAINI");
  };
  // Per kind: the NFC-e register list, the divergent-documents date window and the text for
  // documents without a note header.
  const struct {
    sql::DbKind kind;
    QStringList pdvs;
    QString janela;
    QString semCabecalho;
  } cases[] = {
      {kSqlServer,
       {L("select  cod_loja "), L("    ,    cod_pdv "), L("from   tab_pdv"), L("where   numero_nfce > 1"),
        L("and    coalesce(serie_nfce,0) > 0")},
       L("CAST(tab_nota_header.dataemissao AS DATE) BETWEEN CAST(:PDATAM as date) AND CAST(GETDATE() as "
         "date) "),
       semCabecalho(L("Zan_M45.M45XB <> ''"))},
      {kOracle,
       {L("select  cod_loja "), L("    ,    cod_pdv "), L("from   tab_pdv"), L("where   numero_nfce > 1"),
        L("and    NVL(serie_nfce,0) > 0")},
       L("TRUNC(tab_nota_header.dataemissao) BETWEEN TRUNC(:PDATAM) AND TRUNC(SYSDATE) "),
       semCabecalho(L("TRIM(Zan_M45.M45XB) IS NOT NULL"))},
  };
  // The key rewrite of a divergent document, which sets the key, the number and the serial.
  const QString novaChave =
      L("update tab_seq_cupom set     NUM_CHAVE_CFE =:PNUM_CHAVE_CFE ,  NUM_CFE       =:PNUM_CFE ,  "
        "NUM_SERIE_SAT "
        "=:PNUM_SERIE_SAT where  cod_loja =:pCod_Loja and    dta_Seq  =:pDta_Seq and    num_pdv  =:pNum_pdv "
        "and "
        "   num_seq  =:pNum_seq");
  // The rewrite of a document without a note header, which sets only its number and key.
  const QString semNota =
      L("update tab_seq_cupom set     NUM_CFE         =:PNUM_CFE , NUM_CHAVE_CFE    =:PNUM_CHAVE_CFE where  "
        "cod_loja =:pCod_Loja and    dta_Seq  =:pDta_Seq and    num_pdv  =:pNum_pdv and    num_seq  "
        "=:pNum_seq");
  for (const auto& c : cases) {
    SCOPED_TRACE(sql::dbKindName(c.kind));
    use(c.kind);
    // The chosen day at 00:00, used as the date of both scripted documents and expected for
    // PDATAINI.
    const QDateTime meiaNoite(kDia, QTime(0, 0));
    // One NFC-e register (store 7, POS 2), one divergent document with number 88, and one document
    // without a header with number 89.
    db->pos->answers = {
        {L("as QUANT"), {L("QUANT")}, {{0}}},
        {L("from   tab_pdv"), {L("cod_loja"), L("cod_pdv")}, {{kLoja, 2}}},
        {L("select tab_nota_header.id_nfe as chave"),
         {L("chave"), L("cupom"), L("PDV"), L("codloja"), L("dta_proc"), L("numnota")},
         {{kChave, 1234, 2, kLoja, meiaNoite, 88}}},
        {L("as CHAVE , Zan_M45.M45XD"),
         {L("CHAVE"), L("NOTA"), L("CUPOM"), L("DATA")},
         {{kChave, 89, 1235, meiaNoite}}},
    };
    // The store's ERP row, its code looked up by CGC, and an existing sequence row for coupon
    // 1234.
    db->erp->answers = {
        test::lojaDoErp(kLoja),
        {L("SELECT COD_LOJA FROM TAB_LOJA WHERE NUM_CGC"), {L("COD_LOJA")}, {{kLoja}}},
        {L("from   tab_seq_cupom where"), {L("NUM_SEQ"), L("NUM_CHAVE_CFE")}, {{1234, L("0")}}},
    };
    // Fills the POS store list with store 7 and its formatted CGC; moving over this list triggers
    // the lojaDoErp read.
    db->ctx().pos.CliVerifCGC().assign({L("COD_LOJA"), L("NUM_CGC")}, {{kLoja, L("12.345.678/0001-90")}});
    const ResultadoManutencao r = executa(TipoManutencao::ChaveDivergenteNfce);
    EXPECT_TRUE(r.executada);
    EXPECT_EQ(r.falhas, 0);

    // The full text is joined with "\r\n", with the kind's window as its last line.
    const QString divergentes = (comeco + QStringList{c.janela}).join(L("\r\n"));
    EXPECT_TRUE(ReceivedInOrder(*db->pos, {c.pdvs.join(L("\r\n")), divergentes, c.semCabecalho}));
    // PDATAM is bound as the chosen day itself, 2018-03-05, after the store 7 and POS 2 of the
    // register.
    EXPECT_EQ(db->pos->paramsOf(positional(divergentes)), (QVariantList{kLoja, 2, kDia}));
    // Each named occurrence becomes its own '?', so pLOJA and pPDV are bound twice (7, 2, 7, 2),
    // then PDATAINI as 2018-03-05 00:00.
    EXPECT_EQ(db->pos->paramsOf(positional(c.semCabecalho)), (QVariantList{kLoja, 2, kLoja, 2, meiaNoite}));
    // The divergent document's rewrite comes before the rewrite of the document without a header.
    EXPECT_TRUE(ReceivedInOrder(*db->erp, {novaChave, semNota}));
    // No log entry for this kind.
    for (const QString& t : db->erp->texts()) EXPECT_FALSE(t.startsWith(L("INSERT INTO TAB_LOG_ONLINE")));
    // Also catches any read the routine sent that the script did not answer.
    expectEveryReadAnswered();
  }
}

}  // namespace
}  // namespace pulso::posting
