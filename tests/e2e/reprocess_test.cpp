// Reprocessing the demo's day from the command line: pulso-admin makes the day, one headless
// pass posts it, `pulso-admin reprocess` undoes a part of it (the whole day, some registers,
// single coupons; with or without the money and the maps) and marks it unread, and the next
// pass posts it again. Every ERP table must then hold exactly what the first posting left, to
// the cent and daily sums included; only the logs, the row numbers the ERP hands out and the
// moments rows were written may differ.
#include <gtest/gtest.h>

#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>

#include "sql/backend.h"
#include "sql/firebird_backend.h"
#include "support/process_runner.h"
#include "support/test_databases.h"

namespace pulso {
namespace {

std::unique_ptr<sql::Backend> openDb(const QString& file) { return test::openEmbedded(file); }

// Logs, the registry and what a pass writes about itself: they grow with every run.
const QStringList kTabelasDeRegistro{QStringLiteral("TAB_OCORRENCIA_ONLINE"),
                                     QStringLiteral("TAB_LOG_ONLINE"),
                                     QStringLiteral("TAB_INSTANCIA_ONLINE")};
// Row numbers the ERP hands out from generators, and the moments a row was written.
const QStringList kColunasDoMomento{QStringLiteral("NUM_REGISTRO"), QStringLiteral("COD_MOV"),
                                    QStringLiteral("COD_COMISSAO"), QStringLiteral("DTA_ALTERACAO"),
                                    QStringLiteral("DTA_INCLUSAO"), QStringLiteral("DTA_CADASTRO"),
                                    QStringLiteral("DTA_LOG"),      QStringLiteral("DTA_GRAVACAO")};

using Retrato = QMap<QString, QStringList>;  // table -> its rows as text, sorted

Retrato retrato(sql::Backend& db) {
  Retrato r;
  const auto tabelas = db.execute(
      QStringLiteral(
          "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
          "AND RDB$VIEW_BLR IS NULL ORDER BY 1"),
      {});
  for (const QVariantList& t : tabelas.rows) {
    const QString tabela = t[0].toString();
    if (kTabelasDeRegistro.contains(tabela)) continue;
    const auto colunas = db.execute(
        QStringLiteral(
            "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? ORDER BY "
            "RDB$FIELD_POSITION"),
        {tabela});
    QStringList nomes;
    for (const QVariantList& c : colunas.rows) {
      if (!kColunasDoMomento.contains(c[0].toString())) nomes << c[0].toString();
    }
    if (nomes.isEmpty()) continue;
    QStringList linhas;
    for (const QVariantList& row :
         db.execute(QStringLiteral("SELECT %1 FROM %2").arg(nomes.join(QStringLiteral(", ")), tabela), {})
             .rows) {
      QStringList campos;
      for (qsizetype i = 0; i < row.size(); ++i) {
        campos << nomes[i] + QLatin1Char('=') +
                      (row[i].isNull() ? QStringLiteral("null") : row[i].toString());
      }
      QString linha = campos.join(QLatin1Char('|'));
      // The cheque holder of a customer the first pass registered itself: that pass wrote the
      // receivable before the new customer could be read back, a later posting finds him.
      // Which is a matter of customer registration, not of reprocessing.
      if (tabela == QLatin1String("TAB_FLUXO") &&
          linha.contains(QLatin1String("|DES_PARCEIRO=CADASTRO AUTOMATICO|"))) {
        static const QRegularExpression titular(QStringLiteral("\\|(NUM_CGC_CPF_TITULAR|DES_TITULAR)=[^|]*"));
        linha.replace(titular, QStringLiteral("|\\1=?"));
      }
      linhas << linha;
    }
    std::sort(linhas.begin(), linhas.end());
    r.insert(tabela, linhas);
  }
  return r;
}

// The tables that differ, each with the rows only one side has.
QString diferencas(const Retrato& esperado, const Retrato& obtido) {
  QString texto;
  for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
    const QStringList outro = obtido.value(it.key());
    if (outro == it.value()) continue;
    texto += it.key() + QStringLiteral(":\n");
    for (const QString& l : it.value()) {
      if (!outro.contains(l)) texto += QStringLiteral("  - ") + l + QLatin1Char('\n');
    }
    for (const QString& l : outro) {
      if (!it.value().contains(l)) texto += QStringLiteral("  + ") + l + QLatin1Char('\n');
    }
  }
  return texto;
}

class Reprocess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    demo = tmp.path() + QStringLiteral("/demo");
    const test::ProcessRun made =
        test::runBinary(QStringLiteral("pulso-admin"), {QStringLiteral("demo"), demo});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const test::ProcessRun once = runOnce();
    ASSERT_EQ(once.exitCode, 0) << once.output.toStdString();
    primeiro = retratoErp();
    ASSERT_FALSE(primeiro.value(QStringLiteral("TAB_PRODUTO_PDV")).isEmpty());
    ASSERT_EQ(naoLidos(), 0);
  }

  test::ProcessRun runOnce() {
    return test::runBinary(
        QStringLiteral("nrt_pulso"),
        {QStringLiteral("--config-dir"), demo, QStringLiteral("--headless"), QStringLiteral("--once")});
  }
  test::ProcessRun reprocess(const QStringList& args) {
    return test::runBinary(QStringLiteral("pulso-admin"),
                           QStringList{QStringLiteral("reprocess"), demo, QStringLiteral("--store"),
                                       QStringLiteral("1"), QStringLiteral("--from"), hoje()} +
                               args);
  }
  static QString hoje() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

  Retrato retratoErp() {
    auto erp = openDb(demo + QStringLiteral("/erp.fdb"));
    return retrato(*erp);
  }
  int contaErp(const QString& sql) {
    auto erp = openDb(demo + QStringLiteral("/erp.fdb"));
    return erp->execute(sql, {}).rows[0][0].toInt();
  }
  int naoLidos() {
    auto pos = openDb(demo + QStringLiteral("/pos.fdb"));
    return pos->execute(QStringLiteral("SELECT COUNT(*) FROM ZAN_M00 WHERE LV = 0"), {}).rows[0][0].toInt();
  }
  // The demo day's coupon headers, of every register or of the ones given.
  int cuponsDoDia(const QList<int>& pdvs = {}) {
    auto pos = openDb(demo + QStringLiteral("/pos.fdb"));
    int total = 0;
    for (const QVariantList& r :
         pos->execute(QStringLiteral("SELECT M00AC, COUNT(*) FROM ZAN_M00 WHERE M00ZA = 1 GROUP BY M00AC"),
                      {})
             .rows) {
      if (pdvs.isEmpty() || pdvs.contains(r[0].toInt())) total += r[1].toInt();
    }
    return total;
  }

  // Reprocess, check what the reversal left, post again: the ERP equals the first posting.
  void idaEVolta(const QStringList& args, int naoLidosEsperados) {
    const test::ProcessRun run = reprocess(args);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(naoLidos(), naoLidosEsperados) << run.output.toStdString();
    const test::ProcessRun once = runOnce();
    ASSERT_EQ(once.exitCode, 0) << once.output.toStdString();
    EXPECT_EQ(naoLidos(), 0);
    const QString d = diferencas(primeiro, retratoErp());
    EXPECT_TRUE(d.isEmpty()) << d.toStdString();
  }

  QTemporaryDir tmp;
  QString demo;
  Retrato primeiro;
};

TEST_F(Reprocess, TheWholeDayWithItsMoneyAndMapsComesBackExactly) {
  idaEVolta({QStringLiteral("--kind"), QStringLiteral("total"), QStringLiteral("--delete-finance"),
             QStringLiteral("--delete-map"), QStringLiteral("--yes")},
            cuponsDoDia());
}

TEST_F(Reprocess, TheWholeDayKeepingItsMoneyComesBackExactly) {
  idaEVolta({QStringLiteral("--kind"), QStringLiteral("total"), QStringLiteral("--yes")}, cuponsDoDia());
}

TEST_F(Reprocess, SomeRegistersComeBackExactlyAndTheOthersAreNotTouched) {
  idaEVolta(
      {QStringLiteral("--kind"), QStringLiteral("ecf"), QStringLiteral("--registers"), QStringLiteral("1,3"),
       QStringLiteral("--delete-finance"), QStringLiteral("--delete-map"), QStringLiteral("--yes")},
      cuponsDoDia({1, 3}));
}

TEST_F(Reprocess, SingleCouponsComeBackExactlyWithOrWithoutTheirMoney) {
  // A debit sale inside the day's sum, a credit card in three instalments, a cash sale, and a
  // sale whose NFC-e was cancelled afterwards (it must come back cancelled).
  const QStringList cupons{QStringLiteral("--coupon"), QStringLiteral("1:104:") + hoje(),
                           QStringLiteral("--coupon"), QStringLiteral("1:105:") + hoje(),
                           QStringLiteral("--coupon"), QStringLiteral("3:301:") + hoje(),
                           QStringLiteral("--coupon"), QStringLiteral("3:303:") + hoje()};
  idaEVolta(
      QStringList{QStringLiteral("--kind"), QStringLiteral("cupom"), QStringLiteral("--delete-finance")} +
          cupons,
      4);
  idaEVolta(QStringList{QStringLiteral("--kind"), QStringLiteral("cupom")} + cupons, 4);
}

TEST_F(Reprocess, ACouponComesBackWithTheCancellationsAndExchangesThatChangedIt) {
  // Register 2: 208 paid by card, exchanged for cash by 209; 210 paid by cheque, 20.00 of it
  // moved to a card by 211; 213 cancelled by the cancellation coupon 214. Register 3: 303's
  // NFC-e was cancelled (no coupon of its own). Whichever of them is picked, the sale and the
  // coupons that changed it are posted again in their first order, and come back changed.
  struct Caso {
    const char* rotulo;
    QString cupom;
    int naoLidos;
    QStringList linhas;  // what the run's log says, besides each coupon's own line
  };
  const QString dia = QStringLiteral("Data: ") + hoje();
  const Caso casos[] = {
      {"sale cancelled by a cancellation coupon",
       QStringLiteral("2:213"),
       2,
       {dia + QStringLiteral(" PDV: 2 Cupom: 214 (cancelamento do cupom 213) Concluído."),
        dia + QStringLiteral(" PDV: 2 Cupom: 213 Concluído.")}},
      {"card sale exchanged for cash",
       QStringLiteral("2:208"),
       2,
       {dia + QStringLiteral(" PDV: 2 Cupom: 209 (troca de finalizadora do cupom 208) Concluído."),
        dia + QStringLiteral(" PDV: 2 Cupom: 208 Concluído.")}},
      {"cheque sale partly exchanged for a card",
       QStringLiteral("2:210"),
       2,
       {dia + QStringLiteral(" PDV: 2 Cupom: 211 (troca de finalizadora do cupom 210) Concluído.")}},
      {"sale cancelled through its NFC-e",
       QStringLiteral("3:303"),
       1,
       {dia + QStringLiteral(" PDV: 3 Cupom: 303 Concluído.")}},
      {"the cancellation coupon picked alone brings its sale",
       QStringLiteral("2:214"),
       2,
       {dia + QStringLiteral(" PDV: 2 Cupom: 214 (cancelamento do cupom 213) Concluído."),
        dia + QStringLiteral(" PDV: 2 Cupom: 213 Concluído.")}},
      {"the exchange coupon picked alone brings its sale",
       QStringLiteral("2:209"),
       2,
       {dia + QStringLiteral(" PDV: 2 Cupom: 209 (troca de finalizadora do cupom 208) Concluído."),
        dia + QStringLiteral(" PDV: 2 Cupom: 208 Concluído.")}},
  };
  for (const Caso& caso : casos) {
    for (const bool financeiro : {true, false}) {
      SCOPED_TRACE(std::string(caso.rotulo) + (financeiro ? ", with its money" : ", keeping its money"));
      QStringList args{QStringLiteral("--kind"), QStringLiteral("cupom"), QStringLiteral("--coupon"),
                       caso.cupom + QLatin1Char(':') + hoje()};
      if (financeiro) args << QStringLiteral("--delete-finance");
      const test::ProcessRun run = reprocess(args);
      ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
      for (const QString& l : caso.linhas) {
        EXPECT_TRUE(run.output.contains(l)) << l.toStdString() << "\n" << run.output.toStdString();
      }
      EXPECT_EQ(naoLidos(), caso.naoLidos) << run.output.toStdString();
      const test::ProcessRun once = runOnce();
      ASSERT_EQ(once.exitCode, 0) << once.output.toStdString();
      EXPECT_EQ(naoLidos(), 0);
      const QString d = diferencas(primeiro, retratoErp());
      ASSERT_TRUE(d.isEmpty()) << d.toStdString();
    }
  }
}

TEST_F(Reprocess, WithoutYesADestructiveRunAsksAndChangesNothing) {
  const test::ProcessRun run = reprocess({QStringLiteral("--kind"), QStringLiteral("total")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.output.contains(QStringLiteral("Confirma cancelamento da Leitura de Vendas?")))
      << run.output.toStdString();
  EXPECT_EQ(naoLidos(), 0);
  const QString d = diferencas(primeiro, retratoErp());
  EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

TEST_F(Reprocess, ARunIsRecordedInTheOperationalLog) {
  const test::ProcessRun run =
      reprocess({QStringLiteral("--kind"), QStringLiteral("mapa"), QStringLiteral("--delete-map")});
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  {
    auto erp = openDb(demo + QStringLiteral("/erp.fdb"));
    const auto log = erp->execute(QStringLiteral("SELECT DES_LOG, DES_USUARIO, NUM_TIPO_LOG, COD_LOJA FROM "
                                                 "TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 4"),
                                  {});
    ASSERT_EQ(log.rows.size(), 1);
    EXPECT_EQ(log.rows[0][0].toString(),
              QStringLiteral("Período: ") + hoje() + QStringLiteral(" a ") + hoje() +
                  QStringLiteral(" | Tipo de Reprocessamento: Mapa Resumo | Deleta Mapa: "
                                 "Sim | Deleta Financeiro: Não"));
    EXPECT_EQ(log.rows[0][1].toString(), QStringLiteral("Reprocessamento"));
    EXPECT_EQ(log.rows[0][3].toInt(), 1);
  }
  // The maps were deleted and their sources marked unread; the next pass writes them again.
  EXPECT_EQ(contaErp(QStringLiteral("SELECT COUNT(*) FROM TAB_MR")), 0);
  ASSERT_EQ(runOnce().exitCode, 0);
  const QString d = diferencas(primeiro, retratoErp());
  EXPECT_TRUE(d.isEmpty()) << d.toStdString();
}

TEST_F(Reprocess, ALiveServiceInstanceOfTheStoreRefusesTheRun) {
  {
    auto erp = openDb(demo + QStringLiteral("/erp.fdb"));
    erp->execute(
        QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, DES_MAQUINA, HRA_ULT_VERIFICACAO, "
                       "NUM_IP, DES_USUARIO_SO, NUM_TIPO_FRENTE) VALUES (1, 'CAIXA-SERVIDOR', "
                       "CURRENT_TIMESTAMP, '10.0.0.9', 'pulso', 0)"),
        {});
  }
  const test::ProcessRun run =
      reprocess({QStringLiteral("--kind"), QStringLiteral("total"), QStringLiteral("--yes")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.output.contains(QStringLiteral("CAIXA-SERVIDOR"))) << run.output.toStdString();
  EXPECT_EQ(naoLidos(), 0);
}

}  // namespace
}  // namespace pulso
