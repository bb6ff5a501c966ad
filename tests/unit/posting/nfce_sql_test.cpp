// The NFC-e key reconciliation's statements, checked text for text: the NFC-e registers and the
// divergent documents in their SQL Server and Oracle forms, and the fixed texts.
#include "posting/nfce/nfce_sql.h"

#include <gtest/gtest.h>

#include "../pass/pos_sql_fragments.h"

namespace pulso::posting {
namespace {

using pass::test::HasInOrder;
using pass::test::joined;
using pass::test::Lacks;

// Builds a line list from Latin-1 literals, in the line-list form the text functions under test
// return.
QStringList lines(std::initializer_list<const char*> texts) {
  QStringList l;
  for (const char* t : texts) l << QString::fromLatin1(t);
  return l;
}

// The SQL Server and Oracle register lists share four lines and differ only in the null-replacing
// function on the last line: coalesce or NVL.
TEST(NfceSql, NfceRegisters) {
  const QStringList comum =
      lines({"select  cod_loja ", "    ,    cod_pdv ", "from   tab_pdv", "where   numero_nfce > 1"});
  // Compared as joined texts, so a line split differently but with the same content still matches.
  EXPECT_EQ(joined(TextoQryTodosNFCe(sql::DbKind::SqlServer)),
            joined(comum + lines({"and    coalesce(serie_nfce,0) > 0"})));
  EXPECT_EQ(joined(TextoQryTodosNFCe(sql::DbKind::Oracle)),
            joined(comum + lines({"and    NVL(serie_nfce,0) > 0"})));
}

// The quoted text, with the coupon joined on its day as well (the line after the coupon
// number), then the date window of each kind and mode.
const QStringList kDivergentes = lines({"select tab_nota_header.id_nfe as chave",
                                        ", Zan_M45.M00AD as cupom",
                                        ", tab_nota_header.numpdv as PDV",
                                        ", tab_nota_header.codloja",
                                        ", zan_m00.m00af as dta_proc",
                                        ", tab_nota_header.numnota",
                                        "from tab_nota_header",
                                        ", Zan_M45",
                                        ", Zan_M00",
                                        "where",
                                        "Zan_M45.M00ZA =:pLOJA",
                                        "and",
                                        "Zan_M45.M00AC =:pPDV",
                                        "and",
                                        "Zan_M45.M00ZA  = tab_nota_header.codloja",
                                        "and",
                                        "Zan_M45.M00AC = tab_nota_header.numpdv",
                                        "and",
                                        "Zan_M45.M45XD  =tab_nota_header.numnota",
                                        "and",
                                        "Zan_M45.M00ZA  = Zan_M00.M00ZA",
                                        "and",
                                        "Zan_M45.M00AC  = Zan_M00.M00AC",
                                        "and",
                                        "Zan_M45.M00AD = zan_m00.M00AD",
                                        "and",
                                        "Zan_M45.M00AF = zan_m00.M00AF",
                                        "and",
                                        "Zan_M45.M45XB  <> tab_nota_header.id_nfe",
                                        "and"});

// Each kind has two windows: maintenance mode starts at the chosen day (:PDATAM), and the
// automatic mode starts ten days before today. Both end today.
TEST(NfceSql, DivergentDocumentsByKindAndMode) {
  struct Caso {
    const char* nome;
    sql::DbKind kind;
    // Selects the maintenance window over the automatic one.
    bool manutencao;
    // The last line of the text, appended after kDivergentes.
    const char* janela;
  };
  const Caso casos[] = {
      {"SQL Server, maintenance", sql::DbKind::SqlServer, true,
       "CAST(tab_nota_header.dataemissao AS DATE) BETWEEN CAST(:PDATAM as date) AND CAST(GETDATE() as "
       "date) "},
      {"SQL Server, automatic", sql::DbKind::SqlServer, false,
       "CAST(tab_nota_header.dataemissao AS DATE) BETWEEN CAST((GETDATE() - 10) as date) AND CAST(GETDATE() "
       "as "
       "date) "},
      // Oracle has no GETDATE(), and its CAST(... AS DATE) keeps the time of day.
      {"Oracle, maintenance", sql::DbKind::Oracle, true,
       "TRUNC(tab_nota_header.dataemissao) BETWEEN TRUNC(:PDATAM) AND TRUNC(SYSDATE) "},
      {"Oracle, automatic", sql::DbKind::Oracle, false,
       "TRUNC(tab_nota_header.dataemissao) BETWEEN TRUNC(SYSDATE - 10) AND TRUNC(SYSDATE) "},
  };
  // SCOPED_TRACE names the kind and mode in any failure inside the loop.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The whole text must match; the window line comes last, after the trailing "and".
    EXPECT_EQ(joined(TextoQrChaveDivergNFCE(c.kind, c.manutencao)), joined(kDivergentes + lines({c.janela})));
  }
  // Firebird is checked only for the absence of GETDATE in both modes, not for its full text.
  EXPECT_TRUE(Lacks(TextoQrChaveDivergNFCE(sql::DbKind::Firebird, true), QStringLiteral("GETDATE")));
  EXPECT_TRUE(Lacks(TextoQrChaveDivergNFCE(sql::DbKind::Firebird, false), QStringLiteral("GETDATE")));
}

// Texts with no date window; only the document-key read varies by kind.
TEST(NfceSql, FixedTexts) {
  struct Caso {
    const char* nome;
    QStringList linhas;
    const char* texto;
  };
  const Caso casos[] = {
      // Bounded by the first day of the run (our line after the quoted text).
      {"qrChaveM45", TextoQrChaveM45(sql::DbKind::SqlServer),
       "select Zan_M45.M45XB  as CHAVE , Zan_M45.M45XD  as NOTA , Zan_M45.M00AD  AS CUPOM , Zan_M45.M00AF  "
       "as DATA "
       "from   Zan_M45 where  Zan_M45.M00ZA=:pLOJA and    Zan_M45.M00AC=:pPDV and    Zan_M45.M45XB <> '' and "
       "   "
       "Zan_M45.M45XD NOT IN(select tab_nota_header.numnota from tab_nota_header where "
       "tab_nota_header.codloja "
       "=:pLOJA and tab_nota_header.numpdv  =:pPDV)\nand    Zan_M45.M00AF >= :PDATAINI"},
      {"qrChaveM45, Firebird", TextoQrChaveM45(sql::DbKind::Firebird),
       "select Zan_M45.M45XB  as CHAVE , Zan_M45.M45XD  as NOTA , Zan_M45.M00AD  AS CUPOM , Zan_M45.M00AF  "
       "as DATA from   Zan_M45 where  Zan_M45.M00ZA=:pLOJA and    Zan_M45.M00AC=:pPDV and    Zan_M45.M45XB "
       "<> "
       "'' and    Zan_M45.M45XD NOT IN(select tab_nota_header.numnota from tab_nota_header where "
       "tab_nota_header.codloja =:pLOJA and tab_nota_header.numpdv  =:pPDV)\nand    Zan_M45.M00AF >= "
       ":PDATAINI"},
      // Oracle reads '' as NULL: "<> ''" would hold for no row.
      {"qrChaveM45, Oracle", TextoQrChaveM45(sql::DbKind::Oracle),
       "select Zan_M45.M45XB  as CHAVE , Zan_M45.M45XD  as NOTA , Zan_M45.M00AD  AS CUPOM , Zan_M45.M00AF  "
       "as DATA from   Zan_M45 where  Zan_M45.M00ZA=:pLOJA and    Zan_M45.M00AC=:pPDV and    "
       "TRIM(Zan_M45.M45XB) IS NOT NULL and    Zan_M45.M45XD NOT IN(select tab_nota_header.numnota from "
       "tab_nota_header where tab_nota_header.codloja =:pLOJA and tab_nota_header.numpdv  =:pPDV)\nand    "
       "Zan_M45.M00AF >= :PDATAINI"},
      {"QryVerificaSEQ_CUPOM", TextoQryVerificaSEQ_CUPOM(),
       "select NUM_SEQ , coalesce(num_chave_cfe,'0') as NUM_CHAVE_CFE from   tab_seq_cupom where  cod_loja = "
       ":pCod_Loja and    dta_Seq  = :pDta_Seq and    num_pdv  = :pNum_pdv and    num_seq  = :pNum_seq"},
      {"qrUpdateChave", TextoQrUpdateChave(),
       "update tab_seq_cupom set     NUM_CHAVE_CFE =:PNUM_CHAVE_CFE ,  NUM_CFE       =:PNUM_CFE ,  "
       "NUM_SERIE_SAT "
       "=:PNUM_SERIE_SAT where  cod_loja =:pCod_Loja and    dta_Seq  =:pDta_Seq and    num_pdv  =:pNum_pdv "
       "and    "
       "num_seq  =:pNum_seq"},
      // Only the key and the number: the row's serial and PIS/COFINS stay.
      {"QryUpdateTab_seq_Cupom", TextoQryUpdateTab_seq_Cupom(),
       "update tab_seq_cupom set     NUM_CFE         =:PNUM_CFE , NUM_CHAVE_CFE    =:PNUM_CHAVE_CFE where  "
       "cod_loja "
       "=:pCod_Loja and    dta_Seq  =:pDta_Seq and    num_pdv  =:pNum_pdv and    num_seq  =:pNum_seq"},
  };
  // Each text is compared as one joined string with the literal as written, embedded newline
  // included.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(joined(c.linhas), QString::fromLatin1(c.texto));
  }
}

}  // namespace
}  // namespace pulso::posting
