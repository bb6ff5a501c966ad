// The financial posting of a sale coupon as the pass calls it: every tender line classified by
// the entity of its tender key, sent to the analytic or the daily receivable and to the
// treasury; a key without entity; the tender kind by the POS database's key column; a coupon
// posted twice.
#include "posting/finance/financial_dispatch.h"

#include <gtest/gtest.h>

#include "db/erp_data_module.h"
#include "db/finance_fixture.h"
#include "db/pos_data_module.h"
#include "pass/pos_query_set.h"

namespace pulso::test {
namespace {

// Sale date that the occurrence of an unbound key is expected to carry in DTA_CUPOM.
const QDate kVenda(2024, 3, 14);

class FinancialDispatch : public FinanceFixture {
 protected:
  static constexpr int kCupom = 4711;

  void SetUp() override {
    FinanceFixture::SetUp();
    // A fatal ASSERT in the base SetUp only returns from that function, so the check keeps the
    // operator and customer from being inserted on a broken fixture.
    if (HasFatalFailure()) return;
    operador(31);
    cliente(500, QStringLiteral("MARIA"), QStringLiteral("52998224725"), QStringLiteral("S"), 77);
  }

  // The steps run in order: the coupon, its tender lines, then positioning the query on the
  // coupon, and only then the dispatch. Posting stops if positioning failed fatally.
  void posta(int numero, const QList<PagamentoPdv>& pagamentos) {
    cupom(numero);
    for (const PagamentoPdv& p : pagamentos) pagamento(numero, p);
    posicionaCupom(numero);
    if (HasFatalFailure()) return;
    processaFinanceiro();
  }

  // Rows are ordered by NUM_REGISTRO so that comparisons by index stay stable.
  QList<QVariantMap> fluxoDo(int numero) {
    return mapas(
        naErp(QStringLiteral("SELECT * FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = ? ORDER BY NUM_REGISTRO"),
              {numero}));
  }
  int tesourariaDa(int entidade) {
    return naErp(QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_ENTIDADE = ?"), {entidade})
        .rows.value(0)
        .value(0)
        .toInt();
  }
  int linhasDe(const QString& tabela) {
    // The table name is spliced into the SQL with arg(), so callers pass only the fixed table
    // names used below.
    return naErp(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)).rows.value(0).value(0).toInt();
  }
};

TEST_F(FinancialDispatch, CouponWithoutTenderLinesPostsNothing) {
  posta(kCupom, {});
  EXPECT_EQ(linhasDe(QStringLiteral("TAB_FLUXO")), 0);
  EXPECT_EQ(linhasDe(QStringLiteral("TAB_CAIXA_MOV_TEMP")), 0);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// A key the store has no entity for is reported and goes no further.
TEST_F(FinancialDispatch, TenderKeyWithoutEntityIsReported) {
  // Only key 01 has an entity, so tender 7 finds none. Nothing reaches the receivable or the
  // treasury, and exactly one occurrence is written.
  entidade({.codigo = 10, .tipo = 0, .tecla = QStringLiteral("01")});
  posta(kCupom, {{.finalizadora = 7, .valor = 12.0}});

  EXPECT_EQ(linhasDe(QStringLiteral("TAB_FLUXO")), 0);
  EXPECT_EQ(linhasDe(QStringLiteral("TAB_CAIXA_MOV_TEMP")), 0);
  // The title keeps its leading space and two trailing spaces, and DES_TEXTO repeats it exactly.
  const QString titulo = QStringLiteral(" TECLA PDV 07 NAO VINCULADA A NENHUMA ENTIDADE  ");
  const auto avisos = ocorrencias(titulo);
  ASSERT_EQ(avisos.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(ocorrencias().size(), 1) << resumoOcorrencias().toStdString();
  const QVariantMap& a = avisos[0];
  EXPECT_EQ(a.value(QStringLiteral("DES_TEXTO")).toString(), titulo);
  EXPECT_EQ(a.value(QStringLiteral("DES_EXCECAO")).toString(), QString());
  // NUM_TIPO is 1 for this notice, whereas the failures in FailuresAreRecorded use 2.
  EXPECT_EQ(a.value(QStringLiteral("NUM_TIPO")).toInt(), 1);
  EXPECT_EQ(a.value(QStringLiteral("COD_LOJA")).toInt(), kStore);
  EXPECT_EQ(a.value(QStringLiteral("NUM_PDV")).toInt(), kPdv);
  EXPECT_EQ(a.value(QStringLiteral("NUM_CUPOM_FISCAL")).toInt(), kCupom);
  EXPECT_EQ(a.value(QStringLiteral("DTA_CUPOM")).toDate(), kVenda);
  // After the failed line, fin holds the key that was read but zero or empty entity fields.
  EXPECT_EQ(fin.tenderKey, QStringLiteral("07"));
  EXPECT_EQ(fin.tenderKind, 0);
  EXPECT_EQ(fin.entityCode, 0);
  EXPECT_EQ(fin.entityName, QString());
  EXPECT_EQ(fin.syntheticFlag, QString());
}

// The key is the POS code with at least two digits.
TEST_F(FinancialDispatch, TenderKeyIsTheCodeWithAtLeastTwoDigits) {
  // Code 5 becomes key "05" by zero padding, while code 123 keeps all three digits rather than
  // being cut to two.
  entidade({.codigo = 91, .tipo = 9, .tecla = QStringLiteral("05")});
  entidade({.codigo = 92, .tipo = 9, .tecla = QStringLiteral("123")});
  posta(kCupom, {{.finalizadora = 5, .cliente = QStringLiteral("500")}});
  EXPECT_EQ(fin.tenderKey, QStringLiteral("05"));
  posta(kCupom + 1, {{.finalizadora = 123, .cliente = QStringLiteral("500")}});
  EXPECT_EQ(fin.tenderKey, QStringLiteral("123"));

  ASSERT_EQ(fluxoDo(kCupom).size(), 1);
  EXPECT_EQ(fluxoDo(kCupom)[0].value(QStringLiteral("COD_ENTIDADE")).toInt(), 91);
  ASSERT_EQ(fluxoDo(kCupom + 1).size(), 1);
  EXPECT_EQ(fluxoDo(kCupom + 1)[0].value(QStringLiteral("COD_ENTIDADE")).toInt(), 92);
}

// Cash and the treasury-only kinds make no receivable but still reach the treasury.
TEST_F(FinancialDispatch, CashAndTreasuryOnlyKindsGoToTheTreasuryOnly) {
  entidade({.codigo = 10, .descricao = QStringLiteral("DINHEIRO"), .tipo = 0, .tecla = QStringLiteral("01")});
  entidade({.codigo = 15, .descricao = QStringLiteral("VALE"), .tipo = 5, .tecla = QStringLiteral("02")});
  entidade({.codigo = 17, .descricao = QStringLiteral("TROCA"), .tipo = 7, .tecla = QStringLiteral("03")});
  // Kinds 0, 5 and 7 write no TAB_FLUXO row, but each entity gets at least one treasury row.
  posta(kCupom, {{.seq = 1, .finalizadora = 1, .valor = 10.0, .cliente = QStringLiteral("500")},
                 {.seq = 2, .finalizadora = 2, .valor = 20.0, .cliente = QStringLiteral("500")},
                 {.seq = 3, .finalizadora = 3, .valor = 30.0, .cliente = QStringLiteral("500")}});

  EXPECT_EQ(linhasDe(QStringLiteral("TAB_FLUXO")), 0);
  EXPECT_GE(tesourariaDa(10), 1);
  EXPECT_GE(tesourariaDa(15), 1);
  EXPECT_GE(tesourariaDa(17), 1);
  // fin reflects the last line processed, seq 3 on entity 17 (TROCA).
  EXPECT_EQ(fin.tenderKind, 7);
  EXPECT_EQ(fin.entityCode, 17);
  EXPECT_EQ(fin.entityName, QStringLiteral("TROCA"));
  EXPECT_EQ(fin.treasurySource, 1);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// FLG_SINTETICO 'S' posts the daily receivable against the store; anything else one receivable
// per tender against the buyer.
TEST_F(FinancialDispatch, SyntheticFlagChoosesTheReceivable) {
  const struct {
    const char* flag;
    int tipoParceiro;
    int parceiro;
  } casos[] = {{"S", 3, kStore}, {"N", 0, 500}, {"", 0, 500}, {"s", 0, 500}};
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.flag);
    // Each case gets its own entity, coupon and key, so rows from earlier cases cannot match. For
    // n = 0 that is entity 60, coupon 4711 and key "20".
    const int codigo = 60 + n;
    const int numero = kCupom + n;
    const QString tecla = QString::number(20 + n);
    ++n;
    entidade({.codigo = codigo, .tipo = 9, .tecla = tecla, .sintetico = QString::fromLatin1(c.flag)});
    posta(numero, {{.finalizadora = tecla.toInt(), .valor = 10.0, .cliente = QStringLiteral("500")}});
    EXPECT_EQ(fin.syntheticFlag, QString::fromLatin1(c.flag));
    const auto linhas = fluxoDo(numero);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0].value(QStringLiteral("TIPO_PARCEIRO")).toInt(), c.tipoParceiro);
    EXPECT_EQ(linhas[0].value(QStringLiteral("COD_PARCEIRO")).toInt(), c.parceiro);
    EXPECT_EQ(linhas[0].value(QStringLiteral("COD_ENTIDADE")).toInt(), codigo);
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// The kind is read through the key column of the POS database's kind; the synthetic entity of
// the treasury always through DES_TECLA.
TEST_F(FinancialDispatch, KeyColumnFollowsThePosDatabaseKind) {
  // One entity is bound under two key columns: "01" in the default column and "11" in the Oracle
  // column.
  entidade({.codigo = 10,
            .tipo = 2,
            .tecla = QStringLiteral("01"),
            .sintetico = QStringLiteral("S"),
            .teclaOracle = QStringLiteral("11")});
  cupom(kCupom);
  pagamento(kCupom, {.finalizadora = 1});
  posicionaCupom(kCupom);
  // The POS database kind is saved here and restored below, so the calls after the switch back see
  // the original kind again.
  const sql::DbKind kindOriginal = service->pos.posDbKind;
  EXPECT_EQ(posting::RetornaTipoFin(ctx(), QStringLiteral("01"), kStore), 2);
  EXPECT_EQ(posting::RetornaTipoFin(ctx(), QStringLiteral("11"), kStore), 0);
  // The same key for another store finds no entity, so the lookup returns 0.
  EXPECT_EQ(posting::RetornaTipoFin(ctx(), QStringLiteral("01"), kStore + 1), 0);
  EXPECT_EQ(posting::RetonaFinSintetica(ctx(), QStringLiteral("01")), 10);
  service->pos.posDbKind = sql::DbKind::Oracle;
  EXPECT_EQ(posting::RetornaTipoFin(ctx(), QStringLiteral("11"), kStore), 2);
  EXPECT_EQ(posting::RetornaTipoFin(ctx(), QStringLiteral("01"), kStore), 0);
  // The synthetic lookup still answers "01" with entity 10 under Oracle and ignores "11". This
  // shows it reads DES_TECLA whatever the POS kind.
  EXPECT_EQ(posting::RetonaFinSintetica(ctx(), QStringLiteral("01")), 10);
  EXPECT_EQ(posting::RetonaFinSintetica(ctx(), QStringLiteral("11")), 0);
  service->pos.posDbKind = kindOriginal;
  // Once the flag is no longer 'S', the synthetic lookup finds nothing.
  naErp(QStringLiteral("UPDATE TAB_ENTIDADE_LOJA SET FLG_SINTETICO = 'N'"));
  EXPECT_EQ(posting::RetonaFinSintetica(ctx(), QStringLiteral("01")), 0);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

// The lookups answer 0 on failure, after recording it; a failure of the dispatch itself ends
// the coupon's tender lines.
TEST_F(FinancialDispatch, FailuresAreRecorded) {
  entidade({.codigo = 91, .tipo = 9, .tecla = QStringLiteral("09")});
  cupom(kCupom);
  pagamento(kCupom, {.seq = 1, .finalizadora = 9, .cliente = QStringLiteral("500")});
  pagamento(kCupom, {.seq = 2, .finalizadora = 9, .cliente = QStringLiteral("500")});
  posicionaCupom(kCupom);
  // Longer than any tender key column.
  const QString chave(40, QLatin1Char('9'));
  EXPECT_EQ(posting::RetornaTipoFin(ctx(), chave, kStore), 0);
  EXPECT_EQ(posting::RetonaFinSintetica(ctx(), chave), 0);
  // Emptying QryEntidade's SQL makes the dispatch itself fail on the first tender line. The second
  // line then adds no further occurrence, so three occurrences are expected in all.
  consultas().QryEntidade.clearSql();
  processaFinanceiro();

  EXPECT_EQ(linhasDe(QStringLiteral("TAB_FLUXO")), 0);
  const struct {
    const char* titulo;
    const char* texto;
  } esperado[] = {{"RetornaTipoFin", "Erro na function RetornaTipoFin"},
                  {"RetonaFinSintetica", "Erro na function RetonaFinSintetica"},
                  {"processaFinanceiro", "Erro na procedure processaFinanceiro"}};
  const auto todas = ocorrencias();
  ASSERT_EQ(todas.size(), 3) << resumoOcorrencias().toStdString();
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(esperado[n].titulo);
    EXPECT_EQ(todas[n].value(QStringLiteral("DES_TITULO")).toString(),
              QString::fromLatin1(esperado[n].titulo));
    EXPECT_EQ(todas[n].value(QStringLiteral("DES_TEXTO")).toString(), QString::fromLatin1(esperado[n].texto));
    EXPECT_TRUE(todas[n].value(QStringLiteral("DES_EXCECAO")).toString().startsWith(QLatin1String("Erro: ")));
    // All three failures carry store 0, unlike the unbound-key notice, which carries the coupon's
    // store, PDV and date.
    EXPECT_EQ(todas[n].value(QStringLiteral("COD_LOJA")).toInt(), 0);
    EXPECT_EQ(todas[n].value(QStringLiteral("NUM_TIPO")).toInt(), 2);
  }
}

// The ERP refuses what it already has, so a coupon posted again writes no receivable twice.
TEST_F(FinancialDispatch, PostingACouponTwiceWritesNothingTwice) {
  // Four tenders of kinds 1 (three instalments), 2 (a cheque with a CMC7 line and bank 237), 3 and
  // 9 yield six flow rows on the first run.
  entidade({.codigo = 10, .tipo = 1, .tecla = QStringLiteral("03"), .numCondicao = 30, .codCondicao = 2});
  entidade({.codigo = 20, .tipo = 2, .tecla = QStringLiteral("04")});
  entidade({.codigo = 30, .tipo = 3, .tecla = QStringLiteral("05")});
  entidade({.codigo = 90, .tipo = 9, .tecla = QStringLiteral("09")});
  banco(237);
  const QString cliente = QStringLiteral("500");
  posta(kCupom, {{.seq = 1, .finalizadora = 3, .valor = 100.0, .parcelas = 3},
                 {.seq = 2,
                  .finalizadora = 4,
                  .valor = 50.0,
                  .cliente = cliente,
                  .cmc7 = QStringLiteral("<23700010<0180012345>675000123456:")},
                 {.seq = 3, .finalizadora = 5, .valor = 20.0, .cliente = cliente},
                 {.seq = 4, .finalizadora = 9, .valor = 5.0, .cliente = cliente}});
  const auto primeira = fluxo();
  ASSERT_EQ(primeira.size(), 6);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();

  // The dispatch runs again on the same positioned coupon. Every row must come back identical,
  // with no occurrence, so the ERP's refusal of existing rows is not recorded.
  processaFinanceiro();
  const auto segunda = fluxo();
  ASSERT_EQ(segunda.size(), primeira.size());
  for (int n = 0; n < primeira.size(); ++n) EXPECT_EQ(segunda[n], primeira[n]) << n;
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

}  // namespace
}  // namespace pulso::test
