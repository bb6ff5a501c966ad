// A cancellation coupon takes a posted sale's money back out of the ERP, to the cent: a day
// whose sale was cancelled holds, in every money table, what a day without that sale holds.
// Each register kind (fiscal printer, SAT, NFC-e) runs the real pass over real databases.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QMap>
#include <algorithm>
#include <memory>

#include "app/service.h"
#include "common/dates.h"
#include "db/nconf.h"
#include "db/service_test_fixture.h"
#include "pass/held_coupons.h"
#include "support/recording_operator_ui.h"

namespace pulso::test {
namespace {

constexpr int kLoja = 1;
constexpr int kPdv = 1;
constexpr int kVenda = 1110;
constexpr int kCancelamento = 147;
constexpr int kDinheiro = 10;   // key 01
constexpr int kCartao = 11;     // key 03
constexpr int kCheque = 12;     // key 04
constexpr int kDebitoDia = 17;  // key 07, the day's sum

enum class Registro { Ecf, Sat, Nfce };

struct Pagamento {
  int finalizadora;
  double valor;
};
struct Venda {
  int cupom;
  QList<Pagamento> pagamentos;
};

// The sale that is cancelled opens the day's debit sum; the others join it.
const Venda kCancelada{101, {{3, 20.00}, {4, 30.00}, {1, 10.00}, {7, 5.55}}};
const Venda kOutras[] = {{103, {{7, 8.08}, {3, 11.11}}}, {104, {{1, 7.00}, {7, 1.01}}}};
constexpr int kCupomCancelamento = 102;

// One store's databases and a started service over them.
class Dia {
 public:
  explicit Dia(Registro registro) {
    dbs.addStore(kLoja, QStringLiteral("11222333000181"), QStringLiteral("LOJA UM"));
    dbs.erp(QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA) VALUES (?)"), {kLoja});
    dbs.erp(
        QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, DES_PDV, TIPO_PDV, COD_SAT) VALUES (?, ?, "
                       "'CAIXA', 0, ?)"),
        {kLoja, kPdv, registro == Registro::Sat ? QVariant(1) : QVariant()});
    dbs.pos(QStringLiteral(
                "INSERT INTO TAB_PDV (COD_LOJA, COD_PDV, NUMERO_NFCE, SERIE_NFCE) VALUES (?, ?, ?, ?)"),
            {kLoja, kPdv, registro == Registro::Nfce ? 2 : 0,
             registro == Registro::Nfce ? QVariant(1) : QVariant()});
    dbs.erp(
        QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, COD_TRIB_ZANTHUS, "
                       "TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) VALUES (1, '01', '01', 0, 18, 1)"));
    dbs.pos(QStringLiteral(
                "INSERT INTO TAB_TRIBUTACAO_PDV (COD_LOJA, COD_TRIBUTACAO_PDV, COD_INTEGRACAO, ALIQUOTA) "
                "VALUES (?, 1, 'T18', 18)"),
            {kLoja});
    dbs.erp(QStringLiteral("INSERT INTO TAB_OPERADOR (COD_OPERADOR, DES_OPERADOR) VALUES (31, 'OPERADOR')"));
    entidade(kDinheiro, 0, QStringLiteral("01"), QStringLiteral("N"));
    entidade(kCartao, 1, QStringLiteral("03"), QStringLiteral("N"));
    entidade(kCheque, 2, QStringLiteral("04"), QStringLiteral("N"));
    entidade(kDebitoDia, 1, QStringLiteral("07"), QStringLiteral("S"));
    dbs.erp(
        QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (50, 'JOAO', "
                       "'52998224725')"));
    dbs.erp(QStringLiteral("INSERT INTO TAB_LOJA_CLIENTE (COD_CLIENTE, COD_LOJA) VALUES (50, ?)"), {kLoja});
    const QString abertura = db::ScrambleText(
        common::formatShortDateTime(QDateTime(hoje.date(), QTime(6, 0))), service.saleRoad.ctx.dateKey);
    dbs.erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ? WHERE COD_LOJA = ?"), {abertura, kLoja});
    service.versaoExe = [] { return ServiceDatabases::exeVersion(); };
    started = service.start();
    service.saleRoad.pass.pausaEntreTentativas = std::chrono::milliseconds(0);
    service.online = true;
  }

  void entidade(int codigo, int tipo, const QString& tecla, const QString& sintetico) {
    dbs.erp(QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                           "COD_SUBCATEGORIA) VALUES (?, 'ENTIDADE', ?, 5, 6)"),
            {codigo, tipo});
    dbs.erp(QStringLiteral(
                "INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, FLG_SINTETICO, "
                "NUM_CONDICAO, COD_CONDICAO, COD_BANCO, DES_CC) VALUES (?, ?, ?, ?, 30, 2, 341, '1234-5')"),
            {codigo, kLoja, tecla, sintetico});
  }

  // The sale as the register leaves it: one item of its total, one tender line per payment.
  void registra(const Venda& v) const {
    cabecalho(v.cupom, kVenda);
    double total = 0.0;
    for (const Pagamento& p : v.pagamentos) total += p.valor;
    dbs.pos(QStringLiteral(
                "INSERT INTO ZAN_M03 (M00ZA, M00AC, M00AD, M00AF, M03CD, M03AS, M03AJ, M03AP, M03DQ, "
                "M03AO, M03AH, M03AY) VALUES (?, ?, ?, ?, 1, '090500', 1, ?, ?, 1, 7891000100103, 18)"),
            {kLoja, kPdv, v.cupom, hoje, total, total});
    int seq = 1;
    for (const Pagamento& p : v.pagamentos) {
      const bool cheque = p.finalizadora == 4;
      dbs.pos(QStringLiteral(
                  "INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02AE, M02AH, M02AR, M02AI, M02AK, "
                  "M02AL, M02AW, M02ZC, M02AM, M02BI, M02BJ, M02BL, M02BO) VALUES (?, ?, ?, ?, 1110, 31, "
                  "32, ?, ?, 0, 905, ?, ?, ?, ?, ?, ?)"),
              {kLoja, kPdv, v.cupom, hoje, p.finalizadora, p.valor, seq++,
               cheque ? QVariant(QStringLiteral("52998224725")) : QVariant(),
               cheque ? QVariant(qint64(52998224725)) : QVariant(), cheque ? 237 : 0,
               cheque ? QVariant(778899) : QVariant(),
               cheque ? QVariant(QStringLiteral("23700010018001234567")) : QVariant()});
    }
  }
  void cabecalho(int cupom, int funcao) const {
    dbs.pos(QStringLiteral("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV, DATA_CADASTRO) "
                           "VALUES (?, ?, ?, ?, ?, 0, ?)"),
            {kLoja, kPdv, cupom, hoje, funcao, hoje});
  }
  // The cancellation coupon; on SAT and NFC-e registers with its fiscal document, which names
  // the coupon it cancels (0: not named) and the cancelling document's key and number.
  void cancela(int cupom, int cancelado = 0) const {
    cabecalho(cupom, kCancelamento);
    dbs.pos(QStringLiteral("INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XR, M45XT, M45BO, M45ZZA03, "
                           "M45ZZA08, LV) VALUES (?, ?, ?, ?, 'CHAVE-CANCELAMENTO', 5502, ?, 0, 0, 1)"),
            {kLoja, kPdv, cupom, hoje, cancelado});
  }

  void passa() { service.runPass(); }

  int lv(int cupom) const {
    return dbs.pos(QStringLiteral("SELECT LV FROM ZAN_M00 WHERE M00AD = ?"), {cupom})
        .rows.value(0)
        .value(0, -1)
        .toInt();
  }
  int conta(const QString& sql, const QVariantList& params = {}) const {
    return dbs.erp(sql, params).rows.value(0).value(0).toInt();
  }
  QStringList ocorrencias(int tipo) const {
    QStringList lista;
    for (const QVariantList& r :
         dbs.erp(QStringLiteral("SELECT DES_TITULO, DES_TEXTO, DES_EXCECAO FROM TAB_OCORRENCIA_ONLINE WHERE "
                                "NUM_TIPO = ?"),
                 {tipo})
             .rows) {
      lista << r[0].toString() + u'|' + r[1].toString() + u'|' + r[2].toString();
    }
    return lista;
  }

  // The rows of every table that holds the day's money, each as one text, sorted. Left out:
  // the numbers the ERP gives its rows, and, of the day's sum, what it carries of the sale that
  // opened it (the sum is the day's, its amount is what counts). Items flagged cancelled are
  // no sale.
  using Tabelas = QMap<QString, QStringList>;
  Tabelas dinheiro() const {
    struct Tabela {
      const char* nome;
      const char* filtro;
      QStringList fora;
    };
    const Tabela tabelas[] = {
        {"TAB_FLUXO", "", {"NUM_REGISTRO"}},
        {"TAB_CAIXA_MOV_TEMP", "", {"COD_MOV"}},
        {"TAB_CUPOM_FINALIZADORA", "", {}},
        // Financial sequence 0 is the day's sum, under the sale that opened it.
        {"TAB_CUPOM_PDV", " WHERE NUM_SEQ_FIN <> 0", {}},
        {"TAB_FLUXO_SINTETICO_CUPOM", "", {}},
        {"TAB_PRODUTO_PDV", " WHERE COALESCE(FLG_CUPOM_CANCELADO, 'N') <> 'S'", {}},
    };
    const QStringList doDia{QStringLiteral("COD_LOJA"),      QStringLiteral("COD_ENTIDADE"),
                            QStringLiteral("TIPO_PARCEIRO"), QStringLiteral("COD_PARCEIRO"),
                            QStringLiteral("DTA_EMISSAO"),   QStringLiteral("VAL_PARCELA"),
                            QStringLiteral("VAL_TOTAL_NF"),  QStringLiteral("DTA_VENCIMENTO")};
    Tabelas out;
    for (const Tabela& t : tabelas) {
      const sql::ResultData r =
          dbs.erp(QStringLiteral("SELECT * FROM ") + QLatin1String(t.nome) + QLatin1String(t.filtro));
      const int entidade = int(r.columns.indexOf(QStringLiteral("COD_ENTIDADE")));
      const int parceiro = int(r.columns.indexOf(QStringLiteral("TIPO_PARCEIRO")));
      QStringList linhas;
      for (const QVariantList& row : r.rows) {
        const bool somaDoDia = QLatin1String(t.nome) == QLatin1String("TAB_FLUXO") &&
                               row.value(entidade).toInt() == kDebitoDia && row.value(parceiro).toInt() == 3;
        QStringList celulas;
        for (qsizetype i = 0; i < row.size(); ++i) {
          const QString& coluna = r.columns.at(i);
          if (t.fora.contains(coluna, Qt::CaseInsensitive)) continue;
          if (somaDoDia && !doDia.contains(coluna, Qt::CaseInsensitive)) continue;
          const QVariant& v = row.at(i);
          celulas << coluna + u'=' +
                         (v.isNull()                        ? QStringLiteral("null")
                          : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2)
                                                            : v.toString());
        }
        linhas << celulas.join(u' ');
      }
      linhas.sort();
      out.insert(QString::fromLatin1(t.nome), linhas);
    }
    return out;
  }

  const QDateTime hoje{QDate::currentDate(), QTime(0, 0)};
  ServiceDatabases dbs;
  RecordingOperatorUi ui;
  app::Service service{dbs.configDir(), ServiceDatabases::kKey, ui};
  bool started = false;
};

void mesmasTabelas(const Dia::Tabelas& agora, const Dia::Tabelas& esperado) {
  for (auto it = esperado.constBegin(); it != esperado.constEnd(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const QStringList& linhas = agora.value(it.key());
    for (const QString& l : it.value()) EXPECT_TRUE(linhas.contains(l)) << "missing: " << l.toStdString();
    for (const QString& l : linhas)
      EXPECT_TRUE(it.value().contains(l)) << "not expected: " << l.toStdString();
  }
}

class CouponCancellation : public ::testing::TestWithParam<Registro> {
 protected:
  void SetUp() override {
    dia = std::make_unique<Dia>(GetParam());
    ASSERT_TRUE(dia->started) << dia->ui.boxTexts().join(u'|').toStdString();
  }

  // The cancelled sale first (alone, it opens the day's sum), then the other sales.
  void postaDia() {
    dia->registra(kCancelada);
    dia->passa();
    for (const Venda& v : kOutras) dia->registra(v);
    dia->passa();
    ASSERT_EQ(dia->lv(kCancelada.cupom), 1);
    ASSERT_TRUE(dia->ocorrencias(2).isEmpty()) << dia->ocorrencias(2).join(u'\n').toStdString();
  }

  // What the other sales leave in a day of their own.
  static Dia::Tabelas diaSemACancelada() {
    Dia sem(GetParam());
    EXPECT_TRUE(sem.started);
    for (const Venda& v : kOutras) sem.registra(v);
    sem.passa();
    return sem.dinheiro();
  }

  int cancelados(int cupom) const {
    return dia->conta(
        QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO WHERE COD_LOJA = ? AND NUM_PDV = ? "
                       "AND NUM_SEQ = ?"),
        {kLoja, kPdv, cupom});
  }
  int itens(int cupom, const char* flag) const {
    return dia->conta(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = ? AND "
                                     "COALESCE(FLG_CUPOM_CANCELADO, 'N') = ?"),
                      {cupom, QString::fromLatin1(flag)});
  }

  std::unique_ptr<Dia> dia;
};

TEST_P(CouponCancellation, LeavesEveryMoneyTableAsADayWithoutTheSale) {
  postaDia();
  const Dia::Tabelas comAVenda = dia->dinheiro();
  ASSERT_EQ(dia->conta(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO WHERE NUM_CUPOM_FISCAL = ?"),
                       {kCancelada.cupom}),
            3)
      << "card, cheque and the day's sum";
  ASSERT_GT(dia->conta(QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE NUM_CUPOM_FISCAL = ?"),
                       {kCancelada.cupom}),
            0);

  dia->cancela(kCupomCancelamento);
  dia->passa();
  EXPECT_EQ(dia->lv(kCupomCancelamento), 1);
  EXPECT_TRUE(dia->ocorrencias(2).isEmpty()) << dia->ocorrencias(2).join(u'\n').toStdString();
  const Dia::Tabelas cancelado = dia->dinheiro();
  EXPECT_NE(cancelado, comAVenda);
  mesmasTabelas(cancelado, diaSemACancelada());

  EXPECT_EQ(cancelados(kCancelada.cupom), 1);
  if (GetParam() == Registro::Ecf) {
    EXPECT_EQ(itens(kCancelada.cupom, "S"), 1) << "a fiscal printer keeps the items, flagged";
    EXPECT_EQ(cancelados(kCupomCancelamento), 0);
  } else {
    EXPECT_EQ(itens(kCancelada.cupom, "S") + itens(kCancelada.cupom, "N"), 0);
    EXPECT_EQ(
        dia->conta(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ? AND FLG_CANCELADO = "
                                  "'S'"),
                   {kCancelada.cupom}),
        1);
    const auto proprio = dia->dbs.erp(
        QStringLiteral(
            "SELECT NUM_CHAVE_CFE, NUM_CFE, FLG_ESTORNO, TIPO_CUPOM FROM TAB_CUPOM_CANCELADO WHERE "
            "NUM_SEQ = ?"),
        {kCupomCancelamento});
    ASSERT_EQ(proprio.rows.size(), 1);
    EXPECT_EQ(proprio.rows[0][0].toString(), QStringLiteral("CHAVE-CANCELAMENTO"));
    EXPECT_EQ(proprio.rows[0][1].toInt(), 5502);
    EXPECT_EQ(proprio.rows[0][2].toString(), QStringLiteral("S"));
    EXPECT_EQ(proprio.rows[0][3].toInt(), 0);
  }

  // Read a second time: nothing more comes out, and the records are updated, not doubled.
  dia->dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 0 WHERE M00AD = ?"), {kCupomCancelamento});
  dia->passa();
  EXPECT_EQ(dia->lv(kCupomCancelamento), 1);
  mesmasTabelas(dia->dinheiro(), cancelado);
  EXPECT_EQ(cancelados(kCancelada.cupom), 1);
  EXPECT_TRUE(dia->ocorrencias(2).isEmpty()) << dia->ocorrencias(2).join(u'\n').toStdString();
}

// A cancellation that comes before its sale finds nothing of it, and takes nothing of the other
// sales: their receivables, the day's sum they share, their drawer entries.
TEST_P(CouponCancellation, BeforeItsSaleTakesNothingOfAnotherSale) {
  for (const Venda& v : kOutras) dia->registra(v);
  dia->passa();
  const Dia::Tabelas antes = dia->dinheiro();
  // Numbered just above the first of the others, and naming the coupon on SAT and NFC-e.
  dia->cancela(kCupomCancelamento, GetParam() == Registro::Ecf ? 0 : kCancelada.cupom);
  dia->passa();
  EXPECT_EQ(dia->lv(kCupomCancelamento), 1);
  mesmasTabelas(dia->dinheiro(), antes);
  EXPECT_EQ(cancelados(kCancelada.cupom), 1);
  EXPECT_TRUE(dia->ocorrencias(2).isEmpty()) << dia->ocorrencias(2).join(u'\n').toStdString();
}

// A cancellation that names its coupon cancels that one, not the one numbered below it.
TEST_P(CouponCancellation, ANamedCouponIsTheOneCancelled) {
  postaDia();
  dia->cancela(105, kCancelada.cupom);  // 104, just below, is a posted sale
  dia->passa();
  EXPECT_EQ(dia->lv(105), 1);
  EXPECT_EQ(cancelados(kCancelada.cupom), 1);
  EXPECT_EQ(cancelados(104), 0);
  mesmasTabelas(dia->dinheiro(), diaSemACancelada());
}

// A SAT or NFC-e cancellation that does not name its coupon cancels the one below it only when
// that one is registered: there, the one below may be another sale, or none.
TEST_P(CouponCancellation, UnnamedOnSatOrNfceCancelsOnlyARegisteredCoupon) {
  if (GetParam() == Registro::Ecf) GTEST_SKIP() << "a fiscal printer cancels its last coupon";
  for (const Venda& v : kOutras) dia->registra(v);
  dia->passa();
  const Dia::Tabelas antes = dia->dinheiro();
  dia->cancela(106);  // 105 was never posted
  dia->passa();
  EXPECT_EQ(dia->lv(106), 1);
  mesmasTabelas(dia->dinheiro(), antes);
  EXPECT_EQ(dia->conta(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO")), 0);
  ASSERT_EQ(dia->ocorrencias(1).size(), 1);
  EXPECT_TRUE(dia->ocorrencias(1)[0].startsWith(QStringLiteral("Cancelamento de cupom|")));

  dia->cancela(105);  // 104 is registered
  dia->passa();
  EXPECT_EQ(cancelados(104), 1);
  EXPECT_EQ(dia->conta(QStringLiteral(
                "SELECT COUNT(*) FROM TAB_FLUXO_SINTETICO_CUPOM WHERE NUM_CUPOM_FISCAL = 104")),
            0);
}

// On a checked treasury the ERP would not take the money back in again: it stays, with a
// warning; the sale is still recorded as cancelled.
TEST_P(CouponCancellation, OnACheckedTreasuryKeepsTheMoneyAndWarns) {
  postaDia();
  const Dia::Tabelas comAVenda = dia->dinheiro();
  dia->dbs.erp(
      QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) VALUES "
                     "(?, ?, ?, 1)"),
      {kLoja, kPdv, dia->hoje.date()});
  dia->cancela(kCupomCancelamento);
  dia->passa();
  EXPECT_EQ(dia->lv(kCupomCancelamento), 1);
  const Dia::Tabelas depois = dia->dinheiro();
  for (const char* tabela :
       {"TAB_FLUXO", "TAB_CAIXA_MOV_TEMP", "TAB_CUPOM_FINALIZADORA", "TAB_FLUXO_SINTETICO_CUPOM"}) {
    EXPECT_EQ(depois.value(QLatin1String(tabela)), comAVenda.value(QLatin1String(tabela))) << tabela;
  }
  EXPECT_EQ(cancelados(kCancelada.cupom), 1);
  const QStringList avisos = dia->ocorrencias(1);
  ASSERT_EQ(avisos.size(), 1) << avisos.join(u'\n').toStdString();
  EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Aviso: Tesouraria Já Conferida |")));
}

// A cancellation the ERP refuses leaves the sale's money whole and the cancellation coupon
// unread; once the ERP accepts it, the next pass cancels the sale.
TEST_P(CouponCancellation, AFailedCancellationLeavesTheCouponUnread) {
  postaDia();
  const Dia::Tabelas comAVenda = dia->dinheiro();
  dia->dbs.erp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_CANCELADO 'recusado'"));
  dia->dbs.erp(
      QStringLiteral("CREATE TRIGGER TRG_TESTE_CANCELADO FOR TAB_CUPOM_CANCELADO BEFORE INSERT AS BEGIN "
                     "EXCEPTION EXC_TESTE_CANCELADO; END"));
  dia->cancela(kCupomCancelamento);
  dia->passa();
  EXPECT_EQ(dia->lv(kCupomCancelamento), 0);
  EXPECT_EQ(cancelados(kCancelada.cupom), 0);
  const Dia::Tabelas depois = dia->dinheiro();
  for (const char* tabela :
       {"TAB_FLUXO", "TAB_CAIXA_MOV_TEMP", "TAB_CUPOM_FINALIZADORA", "TAB_FLUXO_SINTETICO_CUPOM"}) {
    EXPECT_EQ(depois.value(QLatin1String(tabela)), comAVenda.value(QLatin1String(tabela))) << tabela;
  }
  bool registrado = false;
  for (const QString& o : dia->ocorrencias(2))
    registrado |= o.startsWith(QStringLiteral("ERRO Cancela Cupom"));
  EXPECT_TRUE(registrado) << dia->ocorrencias(2).join(u'\n').toStdString();

  dia->dbs.erp(QStringLiteral("DROP TRIGGER TRG_TESTE_CANCELADO"));
  dia->service.saleRoad.retidos.liberaTodos();  // held after its tries until released
  dia->passa();
  EXPECT_EQ(dia->lv(kCupomCancelamento), 1);
  EXPECT_EQ(cancelados(kCancelada.cupom), 1);
  mesmasTabelas(dia->dinheiro(), diaSemACancelada());
}

// A cancellation read while its sale is not in the ERP waits for it, unread, when the sale is
// still to be read in the POS (held after failing, here): cancelled before, the sale would be
// posted later as valid. A sale the POS does not have, or one it marked read that was never
// posted, is not waited for. Whichever way, the day ends as if the sale had never existed.
TEST_P(CouponCancellation, WaitsForItsSaleOnlyWhileThePosStillHasItToRead) {
  enum class Alvo { Normal, Retida, ForaDoPdv, LidaSemRegistro };
  const struct {
    const char* nome;
    Alvo alvo;
  } casos[] = {
      {"sale and cancellation in the same pass", Alvo::Normal},
      {"sale held by an item without quantity", Alvo::Retida},
      {"sale not in the POS", Alvo::ForaDoPdv},
      {"sale read and never posted", Alvo::LidaSemRegistro},
  };
  const Dia::Tabelas semACancelada = diaSemACancelada();
  const QString aguardando = QStringLiteral(
      "Cancelamento de cupom|Cancelamento aguardando o cupom 101 no ERP; será lido novamente na próxima "
      "leitura.|Cancelamento não processado");
  const auto avisosAguardando = [&] { return int(dia->ocorrencias(1).count(aguardando)); };
  // SAT and NFC-e cancellations name their coupon; a fiscal printer's cancels the one below it.
  const int nomeado = GetParam() == Registro::Ecf ? 0 : kCancelada.cupom;

  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    dia = std::make_unique<Dia>(GetParam());
    ASSERT_TRUE(dia->started);
    if (caso.alvo != Alvo::ForaDoPdv) dia->registra(kCancelada);
    if (caso.alvo == Alvo::Retida)
      dia->dbs.pos(QStringLiteral("UPDATE ZAN_M03 SET M03AO = NULL WHERE M00AD = ?"), {kCancelada.cupom});
    if (caso.alvo == Alvo::LidaSemRegistro)
      dia->dbs.pos(QStringLiteral("UPDATE ZAN_M00 SET LV = 1 WHERE M00AD = ?"), {kCancelada.cupom});
    for (const Venda& v : kOutras) dia->registra(v);
    dia->cancela(kCupomCancelamento, nomeado);
    dia->passa();

    if (caso.alvo == Alvo::Retida) {
      EXPECT_EQ(dia->lv(kCancelada.cupom), 0);
      EXPECT_EQ(dia->lv(kCupomCancelamento), 0);
      EXPECT_EQ(cancelados(kCancelada.cupom), 0);
      EXPECT_EQ(avisosAguardando(), 1) << dia->ocorrencias(1).join(u'\n').toStdString();
      const QList<pass::CupomRetido> retidos = dia->service.saleRoad.retidos.lista();
      ASSERT_EQ(retidos.size(), 1) << "the sale is held, its cancellation only waits";
      EXPECT_EQ(retidos[0].cupom, kCancelada.cupom);
      // Another pass of the same run: still waiting, not warned again.
      dia->passa();
      EXPECT_EQ(dia->lv(kCupomCancelamento), 0);
      EXPECT_EQ(avisosAguardando(), 1);
      mesmasTabelas(dia->dinheiro(), semACancelada);
      // The sale corrected and released: posted, then cancelled.
      dia->dbs.pos(QStringLiteral("UPDATE ZAN_M03 SET M03AO = 1 WHERE M00AD = ?"), {kCancelada.cupom});
      dia->service.saleRoad.retidos.liberaTodos();
      dia->passa();
      EXPECT_EQ(dia->lv(kCancelada.cupom), 1);
      EXPECT_EQ(dia->conta(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"),
                           {kCancelada.cupom}),
                1);
    } else {
      EXPECT_EQ(avisosAguardando(), 0) << dia->ocorrencias(1).join(u'\n').toStdString();
      EXPECT_TRUE(dia->ocorrencias(2).isEmpty()) << dia->ocorrencias(2).join(u'\n').toStdString();
    }

    EXPECT_EQ(dia->lv(kCupomCancelamento), 1);
    EXPECT_EQ(cancelados(kCancelada.cupom), 1);
    mesmasTabelas(dia->dinheiro(), semACancelada);
    const bool postada = caso.alvo == Alvo::Normal || caso.alvo == Alvo::Retida;
    if (postada && GetParam() == Registro::Ecf) {
      EXPECT_EQ(itens(kCancelada.cupom, "S"), 1) << "a fiscal printer keeps the items, flagged";
    }
    EXPECT_EQ(itens(kCancelada.cupom, "N"), 0);
  }
}

// NFC-e documents in cancelled status, found after each pass: the sale is cancelled as a
// cancellation coupon would cancel it, the document read once; a document whose sale the pass
// has not read waits, unread; a checked treasury keeps the sale, with a warning.
class NfceCancellation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dia.started) << dia.ui.boxTexts().join(u'|').toStdString(); }
  void documentoCancelado(int cupom, const QDateTime& data) const {
    dia.dbs.pos(
        QStringLiteral("INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD, M45ZZA03, M45ZZA08, "
                       "LV) VALUES (?, ?, ?, ?, ?, ?, 9, 1, 0)"),
        {kLoja, kPdv, cupom, data, QStringLiteral("CHAVE-%1").arg(cupom), 7000 + cupom});
  }
  int lidoNfce(int cupom) const {
    return dia.dbs.pos(QStringLiteral("SELECT LV FROM ZAN_M45 WHERE M00AD = ?"), {cupom})
        .rows.value(0)
        .value(0, -1)
        .toInt();
  }
  Dia dia{Registro::Nfce};
};

TEST_F(NfceCancellation, CancelsPostedSalesOnceAndWaitsForTheOthers) {
  dia.registra(kCancelada);
  for (const Venda& v : kOutras) dia.registra(v);
  documentoCancelado(kCancelada.cupom, dia.hoje);
  documentoCancelado(150, dia.hoje);  // its sale has not reached the POS database yet
  dia.passa();

  EXPECT_EQ(lidoNfce(kCancelada.cupom), 1);
  EXPECT_EQ(lidoNfce(150), 0);
  const auto registro = dia.dbs.erp(
      QStringLiteral("SELECT NUM_SEQ, NUM_CHAVE_CFE, NUM_CFE FROM TAB_CUPOM_CANCELADO ORDER BY NUM_SEQ"));
  ASSERT_EQ(registro.rows.size(), 1);
  EXPECT_EQ(registro.rows[0][0].toInt(), kCancelada.cupom);
  EXPECT_EQ(registro.rows[0][1].toString(), QStringLiteral("CHAVE-101"));
  EXPECT_EQ(registro.rows[0][2].toInt(), 7101);
  EXPECT_TRUE(dia.ocorrencias(2).isEmpty()) << dia.ocorrencias(2).join(u'\n').toStdString();

  Dia sem(Registro::Nfce);
  for (const Venda& v : kOutras) sem.registra(v);
  sem.passa();
  mesmasTabelas(dia.dinheiro(), sem.dinheiro());

  dia.passa();  // read once: nothing more
  mesmasTabelas(dia.dinheiro(), sem.dinheiro());
  EXPECT_EQ(dia.conta(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO")), 1);
}

TEST_F(NfceCancellation, ACheckedTreasuryKeepsTheSaleAndWarns) {
  dia.registra(kCancelada);
  dia.passa();
  const Dia::Tabelas postado = dia.dinheiro();
  dia.dbs.erp(
      QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) VALUES "
                     "(?, ?, ?, 1)"),
      {kLoja, kPdv, dia.hoje.date()});
  documentoCancelado(kCancelada.cupom, dia.hoje);
  dia.passa();
  EXPECT_EQ(lidoNfce(kCancelada.cupom), 1);
  EXPECT_EQ(dia.dinheiro(), postado);
  EXPECT_EQ(dia.conta(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO")), 0);
  EXPECT_EQ(dia.ocorrencias(1),
            QStringList({"Aviso: Tesouraria Já Conferida |O NFCe não vai ser cancelado.|"}));
}

// The POS database holds the documents of every store; this copy cancels only those of the
// stores it serves, and leaves the others unread for the copy that serves them.
TEST_F(NfceCancellation, LeavesTheDocumentsOfAStoreItDoesNotServe) {
  constexpr int kOutraLoja = 2;
  dia.dbs.erp(QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, NUM_CGC, DES_LOJA) VALUES (?, ?, 'LOJA DOIS')"),
              {kOutraLoja, QStringLiteral("11222333000262")});
  // The other store's sale, already read by the copy that serves it.
  dia.dbs.pos(QStringLiteral("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV, DATA_CADASTRO) "
                             "VALUES (?, ?, ?, ?, 1110, 1, ?)"),
              {kOutraLoja, kPdv, kCancelada.cupom, dia.hoje, dia.hoje});
  dia.dbs.pos(
      QStringLiteral("INSERT INTO ZAN_M45 (M00ZA, M00AC, M00AD, M00AF, M45XB, M45XD, M45ZZA03, M45ZZA08, LV) "
                     "VALUES (?, ?, ?, ?, 'CHAVE-OUTRA', 9101, 9, 1, 0)"),
      {kOutraLoja, kPdv, kCancelada.cupom, dia.hoje});
  dia.registra(kCancelada);
  documentoCancelado(kCancelada.cupom, dia.hoje);
  dia.passa();

  const auto lidos = dia.dbs.pos(QStringLiteral("SELECT M00ZA, LV FROM ZAN_M45 ORDER BY M00ZA")).rows;
  ASSERT_EQ(lidos.size(), 2);
  EXPECT_EQ(lidos[0][1].toInt(), 1) << "the served store's document";
  EXPECT_EQ(lidos[1][1].toInt(), 0) << "the other store's document";
  const auto registro = dia.dbs.erp(QStringLiteral("SELECT COD_LOJA FROM TAB_CUPOM_CANCELADO")).rows;
  ASSERT_EQ(registro.size(), 1);
  EXPECT_EQ(registro[0][0].toInt(), kLoja);
  EXPECT_TRUE(dia.ocorrencias(2).isEmpty()) << dia.ocorrencias(2).join(u'\n').toStdString();
}

// A document whose cancellation the ERP always refuses stays unread with the sale's money
// whole, and is tried a bounded number of times while the service runs: one error per try,
// one warning when it is given up, then silence, pass after pass.
TEST_F(NfceCancellation, ADocumentThatAlwaysFailsIsTriedABoundedNumberOfTimes) {
  dia.registra(kCancelada);
  dia.passa();
  const Dia::Tabelas postado = dia.dinheiro();
  dia.dbs.erp(QStringLiteral("CREATE EXCEPTION EXC_TESTE_CANCELADO 'recusado'"));
  dia.dbs.erp(
      QStringLiteral("CREATE TRIGGER TRG_TESTE_CANCELADO FOR TAB_CUPOM_CANCELADO BEFORE INSERT AS BEGIN "
                     "EXCEPTION EXC_TESTE_CANCELADO; END"));
  documentoCancelado(kCancelada.cupom, dia.hoje);
  const int maximo = dia.service.saleRoad.pass.cancelaNFCe.maxTentativas;
  ASSERT_GT(maximo, 1);
  const auto erros = [this] {
    int n = 0;
    for (const QString& o : dia.ocorrencias(2))
      n += o.startsWith(QStringLiteral("ERRO Cancela Cupom")) ? 1 : 0;
    return n;
  };
  for (int passagem = 1; passagem <= maximo + 2; ++passagem) {
    SCOPED_TRACE(passagem);
    dia.passa();
    EXPECT_EQ(lidoNfce(kCancelada.cupom), 0);
    EXPECT_EQ(erros(), std::min(passagem, maximo));
    const QStringList avisos = dia.ocorrencias(1);
    EXPECT_EQ(avisos.size(), passagem < maximo ? 0 : 1) << avisos.join(u'\n').toStdString();
    if (!avisos.isEmpty()) {
      EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Cancela Cupom NFCe|")));
    }
  }
  mesmasTabelas(dia.dinheiro(), postado);
  EXPECT_EQ(dia.conta(QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO")), 0);
  EXPECT_EQ(dia.ocorrencias(2).size(), maximo) << dia.ocorrencias(2).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(PorRegistro, CouponCancellation,
                         ::testing::Values(Registro::Ecf, Registro::Sat, Registro::Nfce),
                         [](const ::testing::TestParamInfo<Registro>& i) {
                           return i.param == Registro::Ecf   ? "Ecf"
                                  : i.param == Registro::Sat ? "Sat"
                                                             : "Nfce";
                         });

}  // namespace
}  // namespace pulso::test
