// The reference ERP database: the refusals the service recognises by name, the rows it writes
// with its own column lists, and the effects of the ERP's procedures, view and triggers.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <memory>
#include <tuple>

#include "sql/backend.h"
#include "sql/db_error.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace {

using pulso::sql::Backend;
using pulso::sql::DbError;

// Every test opens a freshly created reference ERP database in its own temporary directory, so
// rows from one test never reach another.
class ReferenceErpSchema : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test before a database is created under an invalid path.
    ASSERT_TRUE(dir_.isValid());
    db_ = pulso::test::openEmbedded(pulso::test::TestDatabases::freshErp(dir_.path()));
  }

  pulso::sql::ResultData exec(const QString& sql, const QVariantList& params = {}) {
    // Any DbError propagates and fails the calling test, unlike refusal below.
    return db_->execute(sql, params);
  }

  QVariant scalar(const QString& sql, const QVariantList& params = {}) {
    // Returns the first column of the first row, or a null QVariant when there are no rows. So
    // toLongLong gives 0 and toString gives an empty text.
    const auto result = db_->execute(sql, params);
    if (result.rows.isEmpty()) return {};
    return result.rows.first().value(0);
  }

  qint64 count(const QString& tableAndCondition, const QVariantList& params = {}) {
    // The caller supplies everything after FROM. For example, count("TAB_FLUXO WHERE NUM_PDV = 3")
    // runs "SELECT COUNT(*) FROM TAB_FLUXO WHERE NUM_PDV = 3".
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tableAndCondition, params).toLongLong();
  }

  // The upper-cased error text of a refused statement; empty when it was accepted.
  QString refusal(const QString& sql, const QVariantList& params = {}) {
    // Only DbError is caught; any other exception still propagates. Upper-casing lets the expected
    // names be matched whatever case the engine reports them in.
    try {
      db_->execute(sql, params);
    } catch (const DbError& error) {
      return error.message().toUpper();
    }
    return {};
  }

  pulso::test::TempDir dir_;
  std::unique_ptr<Backend> db_;
};

// The procedure calls below pass this day as the month-day-year literal '3-5-2018' with the period
// '032018'.
const QDate kDay(2018, 3, 5);

// The service's treasury entry and an analytic receivable, as it writes them.
const QString kTreasuryInsert = QStringLiteral(
    "INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, HRA_MOV, COD_OPERADOR, COD_ENTIDADE, "
    "COD_TIPO, STATUS_MOV, VALOR_MOV, STATUS_ONLINE, NUM_SEQ, NUM_CUPOM_FISCAL, NUM_TIPO_TROCO) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'S', ?, ?, ?)");

QVariantList treasury(int store, int pdv, QDate day, int operatorCode, int type, double value, int seq,
                      int coupon) {
  // The values follow the twelve placeholders of kTreasuryInsert in order. The entity is fixed at
  // 3, the time at 14:32, the status at "S" and the change type at 0.
  return {store, pdv, day, QTime(14, 32), operatorCode, 3, type, QStringLiteral("S"), value, seq, coupon, 0};
}

const QString kReceivableInsert = QStringLiteral(
    "INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, COD_ENTIDADE, DTA_EMISSAO, "
    "DTA_ENTRADA, NUM_PEDIDO, NUM_DOCTO, NUM_PDV, NUM_CUPOM_FISCAL, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, "
    "FLG_LEITURA_VDA, NUM_SEQ_FIN, VAL_TESOURARIA) VALUES (?, 1, 0, 57, 3, ?, ?, ?, '', ?, ?, ?, ?, ?, 'S', "
    "?, ?)");

QVariantList receivable(int store, int pdv, QDate day, int coupon, double value, int parcel, int parcels,
                        int seqFin) {
  // The coupon fills both NUM_PEDIDO and NUM_CUPOM_FISCAL, the value fills both VAL_PARCELA and
  // VAL_TESOURARIA, and the day fills both emission and entry, for eleven placeholders. The
  // partner is fixed at 57 with entity 3.
  return {store, day, day, coupon, pdv, coupon, value, parcel, parcels, seqFin, value};
}

TEST_F(ReferenceErpSchema, RefusalsCarryTheNamesTheServiceLooksFor) {
  // Seeds operator 7, a barcode for product 17 and a company that forbids miscellaneous items. It
  // also adds store 9 without fiscal control, customer 57 linked to store 1, and coupon 10 of
  // register 2 with its cancellation and tender. Register 3 gets a treasury entry and a receivable
  // for coupon 11.
  exec("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (7, 'CAIXA 7')");
  exec("INSERT INTO TAB_CODIGO_BARRA (COD_EAN, COD_PRODUTO) VALUES ('7890000000017', '17')");
  exec("INSERT INTO TAB_PARAMETRO_EMPRESA (COD_PARCEIRO, FLG_INSERE_DIVERSOS) VALUES (0, 'N')");
  exec("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, FLG_CONTROLE_FISCAL) VALUES (9, 'N')");
  exec("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE) VALUES (57, 'CLIENTE')");
  exec("INSERT INTO TAB_LOJA_CLIENTE (COD_CLIENTE, COD_LOJA) VALUES (57, 1)");
  exec(
      "INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO, NUM_VERSAO_ONLINE) "
      "VALUES (1, ?, 2, 10, 'N', '3.1.20.5')",
      {kDay});
  exec(
      "INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_ESTORNO, NUM_CHAVE_CFE, "
      "NUM_CFE, TIPO_CUPOM) VALUES (1, ?, 2, 10, 'S', '', 0, 0)",
      {kDay});
  exec(
      "INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, NUM_SEQ_FIN, "
      "COD_FINALIZADORA, COD_TIPO, VAL_LIQUIDO) VALUES (1, ?, 10, 2, 1, 1, 1110, 50)",
      {kDay});
  exec(kTreasuryInsert, treasury(1, 3, kDay, 7, 1110, 50.0, 1, 11));
  exec(kReceivableInsert, receivable(1, 3, kDay, 11, 50.0, 1, 1, 1));
  // The day's synthetic receivable of register 2 exists before the treasury is checked.
  exec(kReceivableInsert, receivable(1, 2, kDay, 12, 20.0, 1, 1, 1));
  // Marks register 2 of store 1 as checked on kDay; register 3 stays unchecked. The refusals on
  // register 2 below rely on this row.
  exec("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) VALUES (1, 2, ?, 1)",
       {kDay});
  // A number the ERP assigned itself, reused to collide with the receivable primary key.
  const QVariant existingRecord = scalar("SELECT MIN(NUM_REGISTRO) FROM TAB_FLUXO");

  struct Case {
    const char* what;
    QString sql;
    QVariantList params;
    const char* name;
  };
  // Each refused message must contain its name. For example, repeating register 3's movement (type
  // 1110, seq 1, coupon 11) gives EXC_EXISTE_CUPOM. The same entry with operator 8, which is not
  // in TAB_OPERADOR, and seq 2 gives FK_TAB_CAIXA_MOV_TEMP_2, and with type 0 it gives
  // FK_TAB_CAIXA_MOV_TEMP_4.
  const Case cases[] = {
      {"treasury entry on a checked day", kTreasuryInsert, treasury(1, 2, kDay, 7, 1110, 5.0, 1, 20),
       "EXC_TES_CONFERIDA"},
      {"receivable on a checked day", kReceivableInsert, receivable(1, 2, kDay, 20, 5.0, 1, 1, 1),
       "EXC_TES_CONFERIDA"},
      {"summing into a receivable of a checked day",
       "UPDATE TAB_FLUXO SET VAL_PARCELA = VAL_PARCELA + ?, VAL_TOTAL_NF = VAL_TOTAL_NF + ? "
       "WHERE COD_LOJA = 1 AND NUM_PDV = 2 AND NUM_CUPOM_FISCAL = 12",
       {5.0, 5.0},
       "EXC_TES_CONFERIDA"},
      {"the same treasury movement again", kTreasuryInsert, treasury(1, 3, kDay, 7, 1110, 50.0, 1, 11),
       "EXC_EXISTE_CUPOM"},
      {"unknown operator", kTreasuryInsert, treasury(1, 3, kDay, 8, 1110, 5.0, 2, 11),
       "FK_TAB_CAIXA_MOV_TEMP_2"},
      {"unknown movement type", kTreasuryInsert, treasury(1, 3, kDay, 7, 0, 5.0, 2, 11),
       "FK_TAB_CAIXA_MOV_TEMP_4"},
      {"coupon registered twice",
       "INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO, NUM_VERSAO_ONLINE) "
       "VALUES (1, ?, 2, 10, 'S', '3.1.20.5')",
       {kDay},
       "PK_TAB_SEQ_CUPOM"},
      {"cancellation recorded twice",
       "INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_ESTORNO, NUM_CHAVE_CFE, "
       "NUM_CFE, TIPO_CUPOM) VALUES (1, ?, 2, 10, 'S', '', 0, 0)",
       {kDay},
       "PK_TAB_CUPOM_CANCELADO"},
      {"tender record written twice",
       "INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, NUM_SEQ_FIN, "
       "COD_FINALIZADORA, COD_TIPO, VAL_LIQUIDO) VALUES (1, ?, 10, 2, 1, 1, 1110, 50)",
       {kDay},
       "PK_TAB_CUPOM_FINALIZADORA"},
      {"receivable number taken",
       "INSERT INTO TAB_FLUXO (NUM_REGISTRO, COD_LOJA, TIPO_CONTA) VALUES (?, 1, 1)",
       {existingRecord},
       "PK_FLUXO"},
      {"the same sales receivable again", kReceivableInsert, receivable(1, 3, kDay, 11, 50.0, 1, 1, 1),
       "EXC_REGISTRO_EXISTENTE"},
      {"unknown product while the company forbids miscellaneous",
       "INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, COD_EAN) "
       "VALUES (1, ?, 3, 11, 1, '0000000000019')",
       {kDay},
       "EXC_PROD_DIVERSOS"},
      {"summary map of a store without fiscal control",
       "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV) VALUES (9, ?, 1)",
       {kDay},
       "EXC_NAO_TEM_CONTROLE_FISCAL"},
      {"customer code taken",
       "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE) VALUES (57, 'CADASTRO AUTOMATICO')",
       {},
       "EXISTENTE"},
      {"customer already linked to the store",
       "INSERT INTO TAB_LOJA_CLIENTE (COD_CLIENTE, COD_LOJA) VALUES (57, 1)",
       {},
       "EXISTENTE"},
  };
  for (const Case& c : cases) {
    const QString error = refusal(c.sql, c.params);
    // An accepted statement returns empty text, which fails this check and prints the expected
    // name.
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.name)))
        << c.what << ": expected " << c.name << ", got: " << error.toStdString();
  }

  // The same kinds of rows pass where nothing forbids them.
  const Case accepted[] = {
      {"treasury entry on an unchecked register", kTreasuryInsert, treasury(1, 3, kDay, 7, 1110, 5.0, 2, 11),
       ""},
      {"change movement of the same coupon", kTreasuryInsert, treasury(1, 3, kDay, 7, 99, 50.0, 1, 11), ""},
      {"the checked register on another day", kTreasuryInsert,
       treasury(1, 2, kDay.addDays(1), 7, 1110, 5.0, 1, 20), ""},
      {"next instalment of the receivable", kReceivableInsert, receivable(1, 3, kDay, 11, 50.0, 2, 2, 4), ""},
      {"known product",
       "INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, COD_EAN) "
       "VALUES (1, ?, 3, 11, 1, '7890000000017')",
       {kDay},
       ""},
      {"summary map of a store with fiscal control",
       "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV) VALUES (1, ?, 1)",
       {kDay},
       ""},
  };
  // These rows are really written and stay in the database. Type 99 passes where the same coupon
  // and seq with 1110 was refused. Instalment 2 of 2 with NUM_SEQ_FIN 4 passes where a repeat of
  // instalment 1 was refused.
  for (const Case& c : accepted) EXPECT_EQ(refusal(c.sql, c.params), QString()) << c.what;

  // Once the company allows miscellaneous items, the unknown barcode is accepted. Item 2 is a
  // different item of coupon 11 than the one accepted above.
  exec("UPDATE TAB_PARAMETRO_EMPRESA SET FLG_INSERE_DIVERSOS = 'S'");
  EXPECT_EQ(
      refusal("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, "
              "COD_EAN) VALUES (1, ?, 3, 11, 2, '0000000000019')",
              {kDay}),
      QString());
}

// Each insert names only the columns the service writes, so the ERP must fill in every other
// column itself. The checks below then read those filled-in values back the way the service's own
// queries do.
TEST_F(ReferenceErpSchema, RowsWithOnlyTheServiceColumnsAreCompleteAndFoundByItsDeletions) {
  exec("INSERT INTO TAB_OPERADOR (COD_OPERADOR) VALUES (7)");
  const QDateTime now(kDay, QTime(14, 32, 10));
  // 5000 characters, longer than the 4000 the log viewer reads.
  const QString longText = QString(5000, QLatin1Char('x'));
  struct Insert {
    const char* table;
    QString sql;
    QVariantList params;
  };
  // Each insert is labelled with its table so that a failure names it.
  const Insert inserts[] = {
      {"TAB_PRODUTO_PDV",
       "INSERT INTO TAB_PRODUTO_PDV (NUM_IDENT, COD_EAN, COD_LOJA, COD_VENDEDOR, DES_HORA, "
       "DES_SITUACAO_TRIB, "
       "DTA_MENSAL, DTA_SAIDA, FLG_ONLINE, NUM_CUPOM_FISCAL, NUM_PDV, QTD_TOTAL_PRODUTO, TIPO_IND, "
       "TIPO_IND_3_11, "
       "TIPO_SAIDA, VAL_BC_ICMS, VAL_ICMS, VAL_PRECO_VENDA, VAL_TOTAL_PRODUTO, VAL_VENDA_PDV, VAL_DESCONTO, "
       "TIM_HORA, VAL_ACRESCIMO, NUM_PEDIDO, COD_TRIBUTACAO, NUM_SEQ_ITEM) "
       "VALUES (10, '0000000789001', 1, 0, '1432', 'T', '032018', ?, 'S', 10, 2, 0.35, 0, 0, 0, 9, 18, "
       "25.714285, 9, 5, 1.5, ?, 0.5, 0, 0, 1)",
       {kDay, QTime(14, 32)}},
      {"TAB_SEQ_CUPOM",
       "INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_CANCELADO, NUM_VERSAO_ONLINE, "
       "NUM_CFE, "
       "NUM_SERIE_SAT, NUM_CHAVE_CFE, VAL_PIS_SAT, VAL_COFINS_SAT) VALUES (1, ?, 2, 10, 'N', '3.1.20.5', 33, "
       "'900004019', ?, 0.65, 3)",
       {kDay, QString(44, QLatin1Char('3'))}},
      {"TAB_FLUXO",
       "INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DES_PARCEIRO, NUM_CGC_CPF, "
       "NUM_CGC_CPF_TITULAR, DES_TITULAR, COD_ENTIDADE, DTA_EMISSAO, DTA_ENTRADA, NUM_PEDIDO, NUM_DOCTO, "
       "NUM_PDV, "
       "NUM_CUPOM_FISCAL, NUM_CONDICAO, COD_CONDICAO, COD_CATEGORIA, COD_SUBCATEGORIA, COD_BANCO_PGTO, "
       "DES_CC, "
       "DTA_VENCIMENTO, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, FLG_LEITURA_VDA, COD_SUPERVISOR, "
       "COD_BANDEIRA_TEF, "
       "COD_AUTORIZACAO_TEF, NUM_BIN_TEF, NUM_NSU_HOST_TEF, NUM_NSU_SITEF, COD_INSTITUICAO_TEF, "
       "COD_ESTABELECIMENTO_TEF, COD_TRANSACAO_TEF, COD_ADMINISTRADORA_TEF, HRA_MOV, COD_OPERADOR, "
       "VAL_TOTAL_NF, "
       "VAL_TAXA_ADM, COD_TIPO, VAL_TESOURARIA, NUM_SEQ_FIN, FLG_IMPORT) VALUES (1, 1, 3, 1, 'LOJA', '1', "
       "'', '', 3, "
       "?, ?, 10, '10/0', 2, 10, 30, 1, 1, 1, 1, '1-0', ?, 33.33, 1, 3, 'S', 0, '1', 'A1', 123456, '9', '8', "
       "'REDE', '77', '5', '2', ?, 7, 100, 2.6666, 1110, 33.33, 1, 'N')",
       {kDay, kDay, kDay.addDays(30), QTime(14, 32)}},
      {"TAB_CAIXA_MOV_TEMP", kTreasuryInsert, treasury(1, 2, kDay, 7, 1110, 50.1234, 1, 10)},
      {"TAB_CUPOM_FINALIZADORA",
       "INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, COD_OPERADOR, "
       "COD_CLIENTE, NUM_CPF_CNPJ, VAL_RECEBIDO, VAL_TROCO, COD_TIPO, HORA_MOV, NUM_SEQ_FIN, "
       "COD_FINALIZADORA, "
       "VAL_LIQUIDO, NUM_DOCTO, COD_BANCO, COD_BARRA, NUM_PARCELA, QTD_PARCELA, COD_SUPERVISOR, "
       "NUM_NSU_SITEF, "
       "NUM_BIN_TEF, DTA_VENCIMENTO_CHEQUE, COD_VENDEDOR, NUM_CPF_NFX) VALUES (1, ?, 10, 2, 7, 0, '0', 60, "
       "10, "
       "1110, ?, 1, 1, 50, '10', 0, '', 1, 1, 0, '', 0, NULL, 0, '')",
       {kDay, QTime(9, 30)}},
      {"TAB_MR",
       "INSERT INTO TAB_MR (NUM_CRO, COD_LOJA, DTA_LANCAMENTO, NUM_PDV, NUM_REDUCAO_Z, COD_MR, "
       "NUM_CUP_INICIAL, "
       "NUM_CUP_FINAL, VAL_GT_INICIAL, VAL_GT_FINAL, VAL_VENDA_BRUTA, VAL_DESCONTOS, VAL_CANCELAMTO, "
       "VAL_SUBSTITUICAO, VAL_ISENTO, VAL_NAO_TRIBUT, VAL_BC_ICMS_0, VAL_BC_ICMS_1, VAL_BC_ICMS_2, "
       "VAL_BC_ICMS_3, "
       "VAL_BC_ICMS_4, VAL_BC_ICMS_5, VAL_BC_ICMS_6, VAL_BC_ICMS_7, VAL_BC_ICMS_8, VAL_BC_ICMS_9, "
       "VAL_IMPOSTO) "
       "VALUES (0, 1, ?, 2, 0, 0, 1, 10, 0, 0, 100.1234, 1, 2, 3, 4, 5, 10.55, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
       "1.9)",
       {kDay}},
      {"TAB_CUPOM_CANCELADO",
       "INSERT INTO TAB_CUPOM_CANCELADO ( COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ, FLG_ESTORNO, NUM_CHAVE_CFE, "
       "NUM_CFE) VALUES (1, ?, 2, 9, 'S', '', 0)",
       {kDay}},
      {"TAB_OCORRENCIA_ONLINE",
       "INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, NUM_CUPOM_FISCAL, "
       "DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       {0, now, kDay, 0, 0, QStringLiteral("ProcessaItens"), QStringLiteral("Erro: falhou"),
        QStringLiteral("Erro na function ProcessaItens"),
        QStringLiteral("Ultimo ponto depuração: 1 - ProcessaItens - ") + longText, 2}},
      {"TAB_LOG_ONLINE",
       "INSERT INTO TAB_LOG_ONLINE (DTA_LOG, COD_LOJA, DES_USUARIO, DES_MAQUINA, DES_PATH_APLICACAO, NUM_IP, "
       "DES_LOG, NUM_TIPO_LOG, NUM_PDV, DTA_MR) VALUES (?, 1, 'Pulso', 'CAIXA01', 'C:\\Pulso\\', '10.0.0.1', "
       "'Abertura do PULSO.', 0, 0, ?)",
       {now, kDay}},
      {"TAB_INSTANCIA_ONLINE",
       "INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, HRA_ULT_VERIFICACAO, DTA_CADASTRO, "
       "DES_PATH_APLICACAO, NUM_IP, DES_USUARIO_SO, NUM_TIPO_FRENTE) VALUES (1, 'CAIXA01', ?, ?, "
       "'C:\\Pulso\\', "
       "'10.0.0.1', 'operador', 0)",
       {now, kDay}},
      {"TAB_LOG_VENDA",
       "INSERT INTO TAB_LOG_VENDA (COD_LOJA, DTA_VENDA, DES_OBSERVACAO) VALUES (1, ?, 'PROCESSADO ON-LINE')",
       {kDay}},
      {"TAB_AJUSTE_ESTOQUE",
       "INSERT INTO TAB_AJUSTE_ESTOQUE (COD_PRODUTO, COD_LOJA, COD_AJUSTE, QTD_AJUSTE, NUM_DOCUMENTO, "
       "MOTIVO, "
       "DTA_AJUSTE ) VALUES ('17', 1, 3, 2.5, '5', '', ?)",
       {kDay}},
      {"TAB_COMISSAO",
       "INSERT INTO TAB_COMISSAO (COD_LOJA, COD_VENDEDOR, NUM_PDV, NUM_DOCTO, VAL_PARCELA, TIPO_VENDA, "
       "FLG_FECHADA, "
       "DTA_MOVIMENTO, NUM_PARCELA, QTD_PARCELA, VAL_TOTAL) VALUES (1, 3, 2, 77, 33.33, 0, 'N', ?, 1, 3, "
       "100)",
       {kDay}},
      {"TAB_COMISSAO_VENDEDOR",
       "INSERT INTO TAB_COMISSAO_VENDEDOR (COD_VENDEDOR, COD_LOJA, VAL_COMISSAO, FLG_QUITADO, "
       "DTA_FECHAMENTO, "
       "FLG_CANCELADO, FLG_IMPRESSO) VALUES (3, 1, -12.5, 'N', ?, 'S', 'N')",
       {kDay}},
      {"TAB_CLIENTE",
       "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_EST_CIVIL, VAL_LIMITE_CREDITO, "
       "FLG_PROFISSAO, FLG_RESIDENCIA, FLG_SEXO, FLG_EMPRESA, COD_CIDADE, DES_SIGLA, COD_STATUS_PDV) VALUES "
       "(57, "
       "'CADASTRO AUTOMATICO', '01234567890', 4, 300, 6, 5, 0, 'N', 1, 'SP', 1)",
       {}},
      {"TAB_LOJA_CLIENTE", "INSERT INTO TAB_LOJA_CLIENTE (COD_CLIENTE, COD_LOJA) VALUES (57, 1)", {}},
  };
  for (const Insert& insert : inserts) {
    // EXPECT_NO_THROW lets the loop continue, so every failing table is reported, not only the
    // first.
    EXPECT_NO_THROW(exec(insert.sql, insert.params)) << insert.table;
  }
  // Takes COD_COMISSAO from the header the ERP numbered, instead of guessing its value.
  exec(
      "INSERT INTO TAB_COMISSAO_PRODUTO (COD_COMISSAO, COD_LOJA, COD_VENDEDOR, COD_PRODUTO, NUM_PDV, "
      "VAL_PRODUTO, VAL_COMISSAO, PER_COMISSAO, TIPO_COMISSAO) SELECT COD_COMISSAO, 1, 3, '', 2, 6, 0.15, "
      "2.5, 0 "
      "FROM TAB_COMISSAO");

  // Numbers the ERP assigns itself.
  EXPECT_GT(scalar("SELECT NUM_REGISTRO FROM TAB_FLUXO").toLongLong(), 0);
  // Neither statement above bound these keys, so a positive value means the ERP generated one.
  EXPECT_GT(scalar("SELECT COD_MOV FROM TAB_CAIXA_MOV_TEMP").toLongLong(), 0);
  EXPECT_GT(scalar("SELECT COD_COMISSAO FROM TAB_COMISSAO").toLongLong(), 0);
  // Values keep the precision the service binds.
  EXPECT_DOUBLE_EQ(scalar("SELECT VALOR_MOV FROM TAB_CAIXA_MOV_TEMP").toDouble(), 50.1234);
  // Four decimal places are bound here and must come back unrounded.
  EXPECT_DOUBLE_EQ(scalar("SELECT VAL_VENDA_BRUTA FROM TAB_MR").toDouble(), 100.1234);
  EXPECT_DOUBLE_EQ(scalar("SELECT QTD_TOTAL_PRODUTO FROM TAB_PRODUTO_PDV").toDouble(), 0.35);
  // Bound as a QTime and read back as exactly 14:32.
  EXPECT_EQ(scalar("SELECT HRA_MOV FROM TAB_CAIXA_MOV_TEMP").toTime(), QTime(14, 32));
  // The log viewer reads the occurrence texts as VARCHAR(4000).
  EXPECT_EQ(scalar("SELECT CAST(DES_SQL AS VARCHAR(4000)) FROM TAB_OCORRENCIA_ONLINE").toString().size(),
            4000);
  // The short title comes back unpadded, while the 5000-character DES_SQL above comes back cut to
  // 4000 by its cast.
  EXPECT_EQ(scalar("SELECT CAST(DES_TITULO AS VARCHAR(4000)) FROM TAB_OCORRENCIA_ONLINE").toString(),
            QStringLiteral("ProcessaItens"));

  // The service's own reads and deletions find these rows through the defaults.
  EXPECT_EQ(count("TAB_SEQ_CUPOM WHERE FLG_CANCELADO = 'N'"), 1);
  // FLG_CUPOM_CANCELADO was not written, so this match needs its default to be 'N'.
  EXPECT_EQ(count("TAB_PRODUTO_PDV WHERE TIPO_IND_3_11 = 0 AND FLG_CUPOM_CANCELADO = 'N'"), 1);
  // Lower-case SQL as the service sends it. The match needs flg_conferido to default to 'N' on the
  // map row inserted above.
  EXPECT_EQ(exec("delete from tab_mr where cod_loja = ? and dta_lancamento = ? and num_pdv = ? and "
                 "flg_conferido = 'N'",
                 {1, kDay, 2})
                .rowsAffected,
            1);
  // TIPO_CUPOM was left out of the cancellation insert and reads 0.
  EXPECT_EQ(scalar("SELECT TIPO_CUPOM FROM TAB_CUPOM_CANCELADO").toInt(), 0);
  // No statement here inserts into TAB_CUPOM_PDV, so this header for coupon 10, register 2, with
  // FLG_FINANCEIRO 'S', comes from the ERP's own reaction to the rows above.
  EXPECT_EQ(
      count("TAB_CUPOM_PDV WHERE COD_LOJA = 1 AND DTA_VENDA = ? AND NUM_PDV = 2 AND NUM_CUPOM_FISCAL = 10 "
            "AND NUM_SEQ_FIN = 1 AND FLG_FINANCEIRO = 'S'",
            {kDay}),
      1);
  // Every condition except the bound keys tests a column the insert left out: FLG_QUITADO,
  // NUM_BORDERO, FLG_CONFERIDO_TES, NUM_NF, FLG_ELETRONICO and COD_MOTIVO. TIPO_PARCEIRO 3 falls
  // inside (0,3). The parameters are coupon 10, register 2, kDay and store 1.
  const auto removed = exec(
      "DELETE FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = ? AND NUM_PDV = ? AND DTA_ENTRADA = ? AND COD_LOJA = ? "
      "AND FLG_LEITURA_VDA = 'S' AND FLG_QUITADO = 'N' AND TIPO_PARCEIRO IN (0,3) AND TIPO_CONTA = 1 AND "
      "NUM_BORDERO = 0 AND FLG_CONFERIDO_TES = 'N' AND NUM_NF = 0 AND FLG_ELETRONICO = 'N' AND COD_MOTIVO IS "
      "NULL",
      {10, 2, kDay, 1});
  EXPECT_EQ(removed.rowsAffected, 1);
}

TEST_F(ReferenceErpSchema, DaySynthesisReceivableSumsFromAnEmptyTotal) {
  // The daily receivable is inserted without VAL_TOTAL_NF and then summed into.
  exec(
      "INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, COD_ENTIDADE, DTA_EMISSAO, "
      "DTA_ENTRADA, NUM_PDV, NUM_CUPOM_FISCAL, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, FLG_LEITURA_VDA, "
      "VAL_TESOURARIA) VALUES (1, 1, 3, 1, 4, ?, ?, 2, 10, 10, 1, 1, 'S', 10)",
      {kDay, kDay});
  // Two passes of +5 each. VAL_PARCELA goes 10, 15, 20. VAL_TOTAL_NF reaches 10 only if it started
  // at 0; a NULL start would stay NULL after the additions.
  for (int i = 0; i < 2; ++i) {
    exec(
        "UPDATE TAB_FLUXO SET VAL_PARCELA = VAL_PARCELA + ?, VAL_TOTAL_NF = VAL_TOTAL_NF + ? WHERE COD_LOJA "
        "= ? "
        "AND TIPO_CONTA = 1 AND TIPO_PARCEIRO = 3 AND COD_PARCEIRO = ? AND DTA_EMISSAO = ? AND COD_ENTIDADE "
        "= ?",
        {5.0, 5.0, 1, 1, kDay, 4});
  }
  const auto row = exec("SELECT VAL_PARCELA, VAL_TOTAL_NF FROM TAB_FLUXO").rows.value(0);
  EXPECT_DOUBLE_EQ(row.value(0).toDouble(), 20.0);
  EXPECT_DOUBLE_EQ(row.value(1).toDouble(), 10.0);
}

// Adds four coupons, each with one 9.5 item, a coupon sequence row, a receivable, a treasury entry
// and a tender. Register 2 has coupons 10 and 11 on kDay and coupon 30 the day after; register 3
// has coupon 20 on kDay. Only kDay gets a sale log row.
class ReferenceErpDay : public ReferenceErpSchema {
 protected:
  void SetUp() override {
    ReferenceErpSchema::SetUp();
    exec("INSERT INTO TAB_OPERADOR (COD_OPERADOR) VALUES (7)");
    // Registers 2 and 3 of store 1 sold on the day; register 2 also the day after.
    for (const auto& [pdv, coupon, day] : {std::tuple{2, 10, kDay}, std::tuple{2, 11, kDay},
                                           std::tuple{3, 20, kDay}, std::tuple{2, 30, kDay.addDays(1)}}) {
      exec(
          "INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, "
          "COD_EAN, "
          "VAL_TOTAL_PRODUTO) VALUES (1, ?, ?, ?, 1, '1', 9.5)",
          {day, pdv, coupon});
      exec("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (1, ?, ?, ?)",
           {day, pdv, coupon});
      exec(kReceivableInsert, receivable(1, pdv, day, coupon, 9.5, 1, 1, 1));
      exec(kTreasuryInsert, treasury(1, pdv, day, 7, 1110, 9.5, 1, coupon));
      exec(
          "INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, NUM_SEQ_FIN, "
          "COD_FINALIZADORA, COD_TIPO, VAL_LIQUIDO) VALUES (1, ?, ?, ?, 1, 1, 1110, 9.5)",
          {day, coupon, pdv});
    }
    exec(
        "INSERT INTO TAB_LOG_VENDA (COD_LOJA, DTA_VENDA, DES_OBSERVACAO) VALUES (1, ?, 'PROCESSADO ON-LINE')",
        {kDay});
  }

  // The flag is pasted into the SQL text, not bound, so only fixed literals such as "S" or "N" are
  // passed.
  qint64 items(int pdv, QDate day, const char* flag = nullptr) {
    QString condition = QStringLiteral("TAB_PRODUTO_PDV WHERE NUM_PDV = ? AND DTA_SAIDA = ?");
    if (flag) condition += QStringLiteral(" AND FLG_CUPOM_CANCELADO = '%1'").arg(QLatin1String(flag));
    return count(condition, {pdv, day});
  }
};

TEST_F(ReferenceErpDay, DayReversalChainTakesTheServiceLiterals) {
  // The texts the service sends for 5 March 2018 on a Firebird ERP, register 2 first.
  exec("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL( 1,'3-5-2018','032018',2)");
  // Both of register 2's kDay items are now flagged as cancelled, while register 3 keeps its item
  // unflagged.
  EXPECT_EQ(items(2, kDay, "S"), 2);
  EXPECT_EQ(items(3, kDay, "N"), 1);
  exec("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TEMP( 1,'3-5-2018',2)");
  // The second step removes register 2's kDay items, whatever their flag.
  EXPECT_EQ(items(2, kDay), 0);
  EXPECT_EQ(items(3, kDay), 1);
  exec("EXECUTE PROCEDURE STP_LEITURA_VDA_CANCELA( 1,'3-5-2018',2)");
  EXPECT_EQ(count("TAB_SEQ_CUPOM WHERE DTA_SEQ = ? AND NUM_PDV = 2", {kDay}), 0);
  EXPECT_EQ(count("TAB_SEQ_CUPOM WHERE DTA_SEQ = ? AND NUM_PDV = 3", {kDay}), 1);
  // Reversing a single register leaves the store's sale log row in place. Only the whole-store
  // reversal below removes it.
  EXPECT_EQ(count("TAB_LOG_VENDA"), 1);

  // Register "0" is the whole store.
  exec("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL( 1,'3-5-2018','032018',0)");
  exec("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TEMP( 1,'3-5-2018',0)");
  exec("EXECUTE PROCEDURE STP_LEITURA_VDA_CANCELA( 1,'3-5-2018',0)");
  // With register 0, all of kDay's items and coupon rows go, register 3's included.
  EXPECT_EQ(count("TAB_PRODUTO_PDV WHERE DTA_SAIDA = ?", {kDay}), 0);
  EXPECT_EQ(count("TAB_SEQ_CUPOM WHERE DTA_SEQ = ?", {kDay}), 0);
  EXPECT_EQ(count("TAB_LOG_VENDA"), 0);
  // The next day is untouched.
  EXPECT_EQ(items(2, kDay.addDays(1), "N"), 1);
  EXPECT_EQ(count("TAB_SEQ_CUPOM WHERE DTA_SEQ = ?", {kDay.addDays(1)}), 1);
}

TEST_F(ReferenceErpDay, CouponReversalTakesOnlyThatCoupon) {
  // The extra last argument is the coupon. Only coupon 10 is flagged, and coupon 11 on the same
  // register and day is left alone.
  exec("EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( 1,'3-5-2018','032018',2,10)");
  EXPECT_EQ(count("TAB_PRODUTO_PDV WHERE FLG_CUPOM_CANCELADO = 'S'"), 1);
  EXPECT_EQ(count("TAB_PRODUTO_PDV WHERE FLG_CUPOM_CANCELADO = 'S' AND NUM_CUPOM_FISCAL = 10"), 1);
}

TEST_F(ReferenceErpDay, UnreadableLiteralsAreRefused) {
  // A slash format with a trailing character, an empty date and a two-digit year are refused as
  // well.
  const char* statements[] = {
      "EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL( 1,'3-5-2018','042018',0)",   // period of another month
      "EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL( 1,'13-5-2018','132018',0)",  // no month 13
      "EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TEMP( 1,'2-30-2018',0)",            // no 30 February
      "EXECUTE PROCEDURE STP_LEITURA_VDA_CANCELA( 1,'05/03/2018x',0)",
      "EXECUTE PROCEDURE STP_DELETA_FINANCEIRO( 1,'',0)",
      "EXECUTE PROCEDURE STP_LEITURA_VDA_CANC_TOTAL_COO( 1,'3-5-18','032018',2,10)",
  };
  for (const char* sql : statements) {
    EXPECT_TRUE(refusal(QString::fromLatin1(sql)).contains("EXC_PARAMETRO_INVALIDO")) << sql;
  }
  // Nothing was flagged or removed, so each refusal happens before any row changes. All four
  // seeded items remain.
  EXPECT_EQ(count("TAB_PRODUTO_PDV WHERE FLG_CUPOM_CANCELADO = 'S'"), 0);
  EXPECT_EQ(count("TAB_PRODUTO_PDV"), 4);
}

TEST_F(ReferenceErpDay, DeletingTheDaysFinancialSparesCheckedRegistersAndSettledCoupons) {
  // Register 3 is checked; coupon 11 of register 2 has a settled instalment of a two-instalment receivable.
  exec("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) VALUES (1, 3, ?, 1)",
       {kDay});
  // Adds instalment 2 of coupon 11, NUM_SEQ_FIN 4, and the update marks only that instalment as
  // settled.
  exec(kReceivableInsert, receivable(1, 2, kDay, 11, 4.0, 2, 2, 4));
  exec(
      "UPDATE TAB_FLUXO SET FLG_QUITADO = 'S', QTD_PARCELA = 2 WHERE NUM_CUPOM_FISCAL = 11 AND NUM_PARCELA = "
      "2");
  // Register 0 targets the whole store on kDay.
  exec("EXECUTE PROCEDURE STP_DELETA_FINANCEIRO( 1,'3-5-2018',0)");

  // Coupon 10 has no settled instalment, so its receivable goes. Coupon 11 keeps both instalments
  // because one is settled.
  EXPECT_EQ(count("TAB_FLUXO WHERE NUM_PDV = 2 AND DTA_ENTRADA = ? AND NUM_CUPOM_FISCAL = 10", {kDay}), 0);
  EXPECT_EQ(count("TAB_FLUXO WHERE NUM_PDV = 2 AND DTA_ENTRADA = ? AND NUM_CUPOM_FISCAL = 11", {kDay}), 2);
  // Both conditions take the register first and the day second. In the treasury table the register
  // is COD_CAIXA. Register 2 on kDay is emptied, while checked register 3 and the next day are
  // kept.
  for (const char* table : {"TAB_CAIXA_MOV_TEMP WHERE COD_CAIXA = ? AND DTA_MOV = ?",
                            "TAB_CUPOM_FINALIZADORA WHERE NUM_PDV = ? AND DTA_VENDA = ?"}) {
    EXPECT_EQ(count(QString::fromLatin1(table), {2, kDay}), 0) << table;
    EXPECT_EQ(count(QString::fromLatin1(table), {3, kDay}), 1) << table;
    EXPECT_EQ(count(QString::fromLatin1(table), {2, kDay.addDays(1)}), 1) << table;
  }
  // The coupon headers go with the last receivable of their coupon: coupon 11 keeps both.
  const QString headers =
      QStringLiteral("TAB_CUPOM_PDV WHERE NUM_PDV = ? AND DTA_VENDA = ? AND NUM_CUPOM_FISCAL = ?");
  EXPECT_EQ(count(headers, {2, kDay, 10}), 0);
  EXPECT_EQ(count(headers, {2, kDay, 11}), 2);
  EXPECT_EQ(count(headers, {3, kDay, 20}), 1);
  EXPECT_EQ(count(headers, {2, kDay.addDays(1), 30}), 1);
  // Register 3's only receivable survives because the register is checked.
  EXPECT_EQ(count("TAB_FLUXO WHERE NUM_PDV = 3"), 1);
}

TEST_F(ReferenceErpDay, CriticalReportProceduresCompareMapAndItems) {
  // The map total for register 2 is 25.5 - 1 - 2 = 22.5.
  exec(
      "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, VAL_VENDA_BRUTA, VAL_DESCONTOS, "
      "VAL_CANCELAMTO) "
      "VALUES (1, ?, 2, 25.5, 1, 2)",
      {kDay});
  // Cancelling coupon 11 leaves 9.5 of uncancelled items on register 2.
  exec("UPDATE TAB_PRODUTO_PDV SET FLG_CUPOM_CANCELADO = 'S' WHERE NUM_CUPOM_FISCAL = 11");

  const auto rows =
      exec("SELECT OUT_DES_DIFERENCA, OUT_PDV, OUT_TOTAL_MR, OUT_TOTAL_ITENS FROM STP_RESUMO_VENDAS(?, ?)",
           {1, kDay})
          .rows;
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].value(1).toInt(), 2);
  // Rows come ordered by register. Register 2 differs by 22.5 - 9.5 = 13, written with a comma
  // decimal as "13,00". Register 3 has no map, so 0 - 9.5 gives "-9,50".
  EXPECT_DOUBLE_EQ(rows[0].value(2).toDouble(), 22.5);
  EXPECT_DOUBLE_EQ(rows[0].value(3).toDouble(), 9.5);
  EXPECT_EQ(rows[0].value(0).toString(), QStringLiteral("13,00"));
  EXPECT_EQ(rows[1].value(1).toInt(), 3);
  EXPECT_EQ(rows[1].value(0).toString(), QStringLiteral("-9,50"));
  // The first argument is the store, and store 2 has no rows at all.
  EXPECT_TRUE(exec("SELECT OUT_PDV FROM STP_RESUMO_VENDAS(?, ?)", {2, kDay}).rows.isEmpty());

  exec("DELETE FROM TMP_STP_REL_CONF_CAIXA");
  // Running the report twice still leaves one row per register, so a second run does not duplicate
  // its rows.
  exec("EXECUTE PROCEDURE STP_REL_TES_VDA(?, ?)", {1, kDay});
  exec("EXECUTE PROCEDURE STP_REL_TES_VDA(?, ?)", {1, kDay});
  const auto report = exec(
                          "SELECT NUM_PDV, VAL_TOTAL_ITENS, VAL_TOTAL_FINALIZADORA, VAL_TOTAL_TESOURARIA, "
                          "VAL_TOTAL_MR, VAL_DIFERENCA FROM TMP_STP_REL_CONF_CAIXA ORDER BY NUM_PDV")
                          .rows;
  ASSERT_EQ(report.size(), 2);
  EXPECT_EQ(report[0].value(0).toInt(), 2);
  EXPECT_DOUBLE_EQ(report[0].value(1).toDouble(), 9.5);
  // The tenders and treasury still count both of register 2's coupons at 9.5 each, giving 19,
  // although coupon 11's item is cancelled. The difference is the map's 22.5 minus the items' 9.5.
  EXPECT_DOUBLE_EQ(report[0].value(2).toDouble(), 19.0);
  EXPECT_DOUBLE_EQ(report[0].value(3).toDouble(), 19.0);
  EXPECT_DOUBLE_EQ(report[0].value(4).toDouble(), 22.5);
  EXPECT_DOUBLE_EQ(report[0].value(5).toDouble(), 13.0);
}

TEST_F(ReferenceErpSchema, CouponCancellationAndCommissionProcedures) {
  exec(
      "INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_SAIDA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM) "
      "VALUES (1, ?, 2, 10, 1)",
      {kDay});
  exec("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (1, ?, 2, 10)", {kDay});
  // The arguments are store, day, coupon and register. Both the item and the coupon sequence row
  // come out flagged 'S'.
  exec("EXECUTE PROCEDURE STP_CANCELA_CUPOM(?, ?, ?, ?)", {1, kDay, 10, 2});
  EXPECT_EQ(scalar("SELECT FLG_CUPOM_CANCELADO FROM TAB_PRODUTO_PDV").toString(), QStringLiteral("S"));
  EXPECT_EQ(scalar("SELECT FLG_CANCELADO FROM TAB_SEQ_CUPOM").toString(), QStringLiteral("S"));

  // Two instalment headers of one document; the items name the header read back first.
  for (int parcel = 1; parcel <= 2; ++parcel) {
    exec(
        "INSERT INTO TAB_COMISSAO (COD_LOJA, COD_VENDEDOR, NUM_PDV, NUM_DOCTO, VAL_PARCELA, TIPO_VENDA, "
        "FLG_FECHADA, DTA_MOVIMENTO, NUM_PARCELA, QTD_PARCELA, VAL_TOTAL) VALUES (1, 3, 2, 77, 50, 0, 'N', "
        "?, ?, 2, "
        "100)",
        {kDay, parcel});
  }
  // The lower number of the two instalment headers, which receives both items.
  const QVariant header = scalar("SELECT MIN(COD_COMISSAO) FROM TAB_COMISSAO");
  for (double commission : {2.5, 0.125}) {
    exec(
        "INSERT INTO TAB_COMISSAO_PRODUTO (COD_COMISSAO, COD_LOJA, COD_VENDEDOR, COD_PRODUTO, NUM_PDV, "
        "VAL_PRODUTO, VAL_COMISSAO, PER_COMISSAO, TIPO_COMISSAO) VALUES (?, 1, 3, '', 2, 10, ?, 2.5, 0)",
        {header, commission});
  }
  // The arguments are store, seller, header, document and register. The header's commission
  // becomes the sum of its items, 2.5 + 0.125 = 2.625.
  exec("EXECUTE PROCEDURE STP_ATUALIZA_COMISSAO(?, ?, ?, ?, ?)", {1, 3, header, 77, 2});
  EXPECT_DOUBLE_EQ(
      scalar("SELECT VAL_COMISSAO FROM TAB_COMISSAO WHERE COD_COMISSAO = ?", {header}).toDouble(), 2.625);
  // What the cancellation path sums over the document.
  EXPECT_DOUBLE_EQ(
      scalar("SELECT SUM(VAL_COMISSAO) FROM TAB_COMISSAO WHERE COD_LOJA = 1 AND COD_VENDEDOR = 3 "
             "AND NUM_PDV = 2 AND NUM_DOCTO = 77 AND DTA_MOVIMENTO = ?",
             {kDay})
          .toDouble(),
      2.625);
}

TEST_F(ReferenceErpSchema, SeedsViewAndCounterRow) {
  // Each of these movement types must be seeded exactly once.
  for (int type : {1110, 90, 95, 99, 500, 501, 502, 503, 504, 505}) {
    EXPECT_EQ(count("TAB_TIPO_MOV WHERE COD_TIPO = ?", {type}), 1) << type;
  }
  EXPECT_EQ(scalar("SELECT COD_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO_PDV = ?", {1110}).toInt(), 1110);
  EXPECT_EQ(scalar("SELECT STATUS_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO = 1110").toString(),
            QStringLiteral("S"));

  EXPECT_EQ(count("TAB_PROXIMO_CODIGO WHERE CAMPO = 'CLI_CPREF_LNEGRA' "), 1);
  exec("UPDATE TAB_PROXIMO_CODIGO SET PROXIMO_VALOR = PROXIMO_VALOR+1 WHERE CAMPO = 'CLI_CPREF_LNEGRA' ");
  // This select has no WHERE, so it reads whichever row comes first. Expecting 2 after adding 1
  // relies on that row being this counter, starting at 1.
  EXPECT_EQ(scalar("SELECT PROXIMO_VALOR FROM TAB_PROXIMO_CODIGO").toInt(), 2);

  exec(
      "INSERT INTO TAB_CLIENTE_CONDICAO (COD_CLIENTE, COD_ENTIDADE, NUM_CONDICAO, COD_CONDICAO) VALUES (57, "
      "4, 30, 1)");
  exec(
      "INSERT INTO TAB_CLIENTE_CONDICAO (COD_CLIENTE, COD_ENTIDADE, NUM_CONDICAO, COD_CONDICAO) VALUES (58, "
      "4, 15, 2)");
  // Only customer 57's row comes back, and the view exposes exactly four columns in this order.
  const auto view = exec("SELECT * FROM VW_CONDICAO_CLIENTE WHERE COD_CLIENTE = ?", {57});
  ASSERT_EQ(view.rows.size(), 1);
  EXPECT_EQ(view.columns, (QStringList{"COD_CLIENTE", "COD_ENTIDADE", "NUM_CONDICAO", "COD_CONDICAO"}));
  const QVariantList& row = view.rows[0];
  EXPECT_EQ(row.value(0).toInt(), 57);
  EXPECT_EQ(row.value(1).toInt(), 4);
  EXPECT_EQ(row.value(2).toInt(), 30);
  EXPECT_EQ(row.value(3).toInt(), 1);
}

}  // namespace
