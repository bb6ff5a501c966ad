#pragma once

#include <functional>

// Sales fixture plus what financial posting reads: entities bound to tender keys, the
// coupon's POS tender lines (ZAN_M02), customers and the cash customer, banks, operators, a
// checked treasury, an ERP that refuses a coupon's receivables, and the receivables as maps.
// The cursor of the service's sale road stands on the coupon posted.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "common/text.h"
#include "db/sales_fixture.h"
#include "pass/financial_posting_context.h"
#include "pass/pos_query_set.h"
#include "posting/finance/financial_dispatch.h"

namespace pulso::test {

// A financial entity and its binding to one tender key of the fixture's store.
struct EntidadePdv {
  int codigo = 10;
  QString descricao = QStringLiteral("ENTIDADE");
  int tipo = 0;                          // TAB_ENTIDADE.NUM_TIPO
  QString tecla = QStringLiteral("01");  // DES_TECLA (SQL Server and Firebird POS)
  QString sintetico = QStringLiteral("N");
  int numCondicao = 0;
  int codCondicao = 1;  // 1: due on the sale date
  int diaBase = 0;
  QVariant banco{};  // COD_BANCO of the store binding
  QString cc{};
  double taxa = 0.0;  // PER_TAXA
  int categoria = 0;
  int subcategoria = 0;
  QVariant teclaOracle{};  // DES_TECLA_2
};

// One POS tender line (ZAN_M02) as the register writes it. Null QVariants stay null.
struct PagamentoPdv {
  int seq = 1;                 // M02ZC
  int finalizadora = 1;        // M02AI
  double valor = 10.0;         // M02AK, received
  double troco = 0.0;          // M02AL, change
  int funcao = 1110;           // M02AE
  QVariant cliente{};          // M02AM, the buyer typed at the register
  int hora = 905;              // M02AW, HHMM
  int parcelas = 0;            // M02BBA
  int operador = 31;           // M02AH
  int supervisor = 32;         // M02AR
  QVariant cmc7{};             // M02BO
  int banco = 0;               // M02BJ
  QVariant cheque{};           // M02BL (number)
  QVariant cpfCheque{};        // M02BI (number)
  QVariant dataDeposito{};     // M02AS
  QVariant bancoTef{};         // M02AP (also read as NUM_DOC)
  QVariant chequeTef{};        // M02AU
  QVariant bandeira{};         // M02AZB
  QVariant autorizacao{};      // M02BA
  QVariant bin{};              // M02BBC
  QVariant nsuSitef{};         // M02BN
  QVariant nsuHost{};          // M02BM
  QVariant rede{};             // M02BP
  QVariant estabelecimento{};  // M02BR
  QVariant transacao{};        // M02BX
  QVariant administradora{};   // M02CE
};

class FinanceFixture : public SalesFixture {
 protected:
  void SetUp() override {
    SalesFixture::SetUp();
    if (HasFatalFailure()) return;
    service->erp.AbreCliLoja();
  }

  void entidade(const EntidadePdv& e) {
    naErp(QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                         "COD_SUBCATEGORIA) VALUES (?, ?, ?, ?, ?)"),
          {e.codigo, e.descricao, e.tipo, e.categoria, e.subcategoria});
    naErp(QStringLiteral(
              "INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, DES_TECLA_2, "
              "FLG_SINTETICO, NUM_CONDICAO, COD_CONDICAO, NUM_DIA_BASE, COD_BANCO, DES_CC, PER_TAXA) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {e.codigo, kStore, e.tecla, e.teclaOracle, e.sintetico, e.numCondicao, e.codCondicao, e.diaBase,
           e.banco, e.cc, e.taxa});
  }

  // A sale coupon of another day than the fixture's.
  void cupomEm(int numero, const QDate& data, int pdv = kPdv) {
    noPos(QStringLiteral("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV, DATA_CADASTRO) "
                         "VALUES (?, ?, ?, ?, 1110, 0, ?)"),
          {kStore, pdv, numero, QDateTime(data, QTime(0, 0)), QDateTime(data, horaCadastro())});
  }

  void pagamento(int numeroCupom, const PagamentoPdv& p, int pdv = kPdv, const QDate& data = dia()) {
    const QVariantList valores{kStore,         pdv,
                               numeroCupom,    QDateTime(data, QTime(0, 0)),
                               p.seq,          p.finalizadora,
                               p.valor,        p.troco,
                               p.funcao,       p.cliente,
                               p.hora,         p.parcelas,
                               p.operador,     p.supervisor,
                               p.cmc7,         p.banco,
                               p.cheque,       p.cpfCheque,
                               p.dataDeposito, p.bancoTef,
                               p.chequeTef,    p.bandeira,
                               p.autorizacao,  p.bin,
                               p.nsuSitef,     p.nsuHost,
                               p.rede,         p.estabelecimento,
                               p.transacao,    p.administradora};
    noPos(QStringLiteral(
              "INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02ZC, M02AI, M02AK, M02AL, M02AE, M02AM, "
              "M02AW, M02BBA, M02AH, M02AR, M02BO, M02BJ, M02BL, M02BI, M02AS, M02AP, M02AU, M02AZB, "
              "M02BA, M02BBC, M02BN, M02BM, M02BP, M02BR, M02BX, M02CE) VALUES (%1)")
              .arg(QStringList(valores.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
          valores);
  }

  void cliente(int codigo, const QString& nome, const QString& cgc,
               const QString& enviaCodigo = QStringLiteral("N"), int convenio = 0) {
    naErp(QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO, "
                         "COD_CONVENIO) VALUES (?, ?, ?, ?, ?)"),
          {codigo, nome, cgc, enviaCodigo, convenio});
  }

  // Customer 900 stands for sales without an identified buyer, and the service knows it.
  void clienteAVista() {
    naErp(QStringLiteral("INSERT INTO TAB_PARAMETRO_EMPRESA (COD_PARCEIRO) VALUES (900)"));
    cliente(900, QStringLiteral("CONSUMIDOR A VISTA"), QStringLiteral("00000000191"));
    service->erp.AbreCliCliAvista(service->erp.RetornaCliAVista());
  }

  void banco(int codigo) {
    naErp(QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO, DES_BANCO) VALUES (?, 'BANCO')"), {codigo});
  }

  void tesourariaConferida(const QDate& data, int pdv = kPdv) {
    naErp(QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                         "VALUES (?, ?, ?, 1)"),
          {kStore, pdv, data});
  }

  // The ERP refuses every receivable of coupon `numero` with `mensagem`.
  void recusaFluxo(int numero, const QString& mensagem) {
    if (!recusaCriada_) {
      naErp(QStringLiteral("CREATE TABLE TESTE_RECUSA (NUM_CUPOM INTEGER, MENSAGEM VARCHAR(200))"));
      naErp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_RECUSA 'recusa'"));
      naErp(QStringLiteral(
          "CREATE TRIGGER TRG_TESTE_RECUSA FOR TAB_FLUXO ACTIVE BEFORE INSERT POSITION 5 AS "
          "DECLARE VARIABLE M VARCHAR(200); "
          "BEGIN "
          "  M = NULL; "
          "  SELECT MENSAGEM FROM TESTE_RECUSA WHERE NUM_CUPOM = NEW.NUM_CUPOM_FISCAL INTO :M; "
          "  IF (M IS NOT NULL) THEN EXCEPTION EXC_TESTE_RECUSA M; "
          "END"));
      recusaCriada_ = true;
    }
    naErp(QStringLiteral("INSERT INTO TESTE_RECUSA VALUES (?, ?)"), {numero, mensagem});
  }
  // A register operator the ERP knows (treasury entries name theirs).
  void operador(int codigo) {
    naErp(QStringLiteral("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (?, 'OPERADOR')"),
          {codigo});
  }

  // Opens the unread coupons as a pass does and stands on `numero`, its tender lines in
  // CliSelFinc.
  void posicionaCupom(int numero) {
    abreCupons();
    ASSERT_TRUE(vaiParaCupom(numero)) << numero;
  }

  // The financial posting of the coupon the cursor stands on, as the pass calls it.
  void processaFinanceiro() { posting::ProcessaFinanceiro(ctx(), fin); }

  // Each tender line of the coupon the cursor stands on, with its key, kind and entity set in
  // the posting context as the financial dispatch sets them, handed to `posta`.
  void paraCadaLinha(const std::function<void()>& posta) {
    pass::PosQuerySet& q = consultas();
    sql::RecordSet& linhas = q.CliSelFinc();
    for (linhas.first(); !linhas.eof(); linhas.next()) {
      fin.tenderKey = common::ZerosInteiro(linhas.field(QStringLiteral("COD_FINALIZADORA")).asInteger(), 2);
      fin.tenderKind = posting::RetornaTipoFin(ctx(), fin.tenderKey, kStore);
      q.QryEntidade.close();
      q.QryEntidade.setParam(QStringLiteral("DES_TECLA"), fin.tenderKey);
      q.QryEntidade.setParam(QStringLiteral("COD_LOJA"), kStore);
      q.QryEntidade.open();
      fin.entityCode = q.QryEntidade.field(QStringLiteral("COD_ENTIDADE")).asInteger();
      posta();
    }
  }

  // Receivables in the order they were written.
  QList<QVariantMap> fluxo() {
    return mapas(naErp(QStringLiteral("SELECT * FROM TAB_FLUXO ORDER BY NUM_REGISTRO")));
  }

  pass::FinancialPostingContext fin;
  bool recusaCriada_ = false;
};

}  // namespace pulso::test
