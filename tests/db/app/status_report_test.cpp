/*
 * Checks the status report a pass produces. passou counts each store's unread coupons in ZAN_M00
 * and writes them, with the held coupons, the version and the last pass, into a JSON file in the
 * fixture directory. It also adds a late-coupon warning to TAB_OCORRENCIA_ONLINE, but not again on
 * a later pass the same day. Each test seeds POS rows through unread(), sets the delay limit,
 * calls passou and reads the file back with written(). statusTable turns that JSON text into the
 * operator's table and refuses text that does not parse.
 */
#include "app/status_report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "db/service_fixture.h"
#include "pass/held_coupons.h"

namespace pulso {
namespace {

// Both databases are connected first, since a pass reads coupons from the POS and writes its
// warnings to the ERP.
class StatusReportTest : public test::ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    ASSERT_TRUE(service->erp.ConectaBD(0)) << service->erp.vErro.toStdString();
    ASSERT_TRUE(service->pos.ConectaBD()) << service->pos.vErroFrente.toStdString();
  }
  // lv 0 leaves the coupon unread; a row with lv 1 is left out of the counts, as coupon 9 shows.
  void unread(int store, int coupon, const QDateTime& when, int lv = 0) {
    pos->execute(
        QStringLiteral("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, LV) VALUES (?, 1, ?, ?, ?)"),
        {store, coupon, when, lv});
  }
  // If the file is missing or not JSON, the object is empty and the field checks after it fail.
  QJsonObject written() {
    QFile file(QDir(dir()).filePath(QLatin1String(app::StatusReport::kFileName)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
  }
  int warnings() {
    return erpRows(QStringLiteral(
        "SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE CAST(DES_TITULO AS VARCHAR(100)) "
        "= 'Cupons não lidos em atraso'"))[0][0]
        .toInt();
  }
};

// Store 3 has coupons 10 (3 h old) and 11 (10 min) unread and coupon 9 read, so naoLidos is 2 and
// the oldest is about 10800 s. Store 5 has one coupon 2 minutes old. With a 60-minute limit only
// store 3 is late.
TEST_F(StatusReportTest, WritesTheUnreadCouponsOfEachStoreAndWarnsOncePerDay) {
  const QDateTime now = QDateTime::currentDateTime();
  unread(3, 10, now.addSecs(-3 * 3600));
  unread(3, 11, now.addSecs(-600));
  unread(3, 9, now.addSecs(-9 * 3600), 1);  // read: not counted
  unread(5, 20, now.addSecs(-120));
  service->status.limiteAtrasoMinutos = 60;
  const QDateTime started = now.addSecs(-2);
  // The start time and the duration in ms go into ultimaPassagem as inicio and duracaoMs.
  service->status.passou(*service, started, 1234);

  const QJsonObject doc = written();
  EXPECT_EQ(doc.value(QStringLiteral("versao")).toString(), QStringLiteral("3.1.20.5"));
  EXPECT_EQ(doc.value(QStringLiteral("reconexoesHoje")).toInt(), 0);
  const QJsonObject pass = doc.value(QStringLiteral("ultimaPassagem")).toObject();
  EXPECT_EQ(pass.value(QStringLiteral("duracaoMs")).toInt(), 1234);
  EXPECT_EQ(pass.value(QStringLiteral("inicio")).toString(), started.toString(Qt::ISODate));
  const QJsonArray stores = doc.value(QStringLiteral("lojas")).toArray();
  // Stores come in ascending order, 3 then 5.
  ASSERT_EQ(stores.size(), 2);
  const QJsonObject first = stores.at(0).toObject();
  EXPECT_EQ(first.value(QStringLiteral("loja")).toInt(), 3);
  EXPECT_EQ(first.value(QStringLiteral("naoLidos")).toInt(), 2);
  // 60 s of slack covers the time between inserting the rows and the pass.
  EXPECT_NEAR(first.value(QStringLiteral("idadeMaisAntigoSegundos")).toDouble(), 3 * 3600, 60);
  EXPECT_EQ(stores.at(1).toObject().value(QStringLiteral("naoLidos")).toInt(), 1);

  // Store 3 is past the threshold, store 5 is not; a second pass the same day adds nothing.
  EXPECT_EQ(warnings(), 1);
  // A second pass on the same day adds no second warning, although store 3 is still late.
  service->status.passou(*service, now, 10);
  EXPECT_EQ(warnings(), 1);

  const QString table = app::statusTable(QJsonDocument(written()).toJson());
  EXPECT_TRUE(table.contains(QStringLiteral("Reconexões hoje: 0"))) << table.toStdString();
  // The table lines the store up with its count, and shows about 10800 s as 3h00m.
  EXPECT_TRUE(table.contains(QStringLiteral("     3           2"))) << table.toStdString();
  EXPECT_TRUE(table.contains(QStringLiteral("3h00m"))) << table.toStdString();
}

TEST_F(StatusReportTest, NoThresholdNoWarningAndAnEmptyPosSaysSo) {
  unread(3, 10, QDateTime::currentDateTime().addDays(-2));
  // A limit of 0 turns the warning off, so even a two-day-old coupon records none.
  service->status.limiteAtrasoMinutos = 0;
  service->status.passou(*service, QDateTime::currentDateTime(), 1);
  EXPECT_EQ(warnings(), 0);
  // With every coupon read, the store list is empty and the table says so instead of printing no
  // rows.
  pos->execute(QStringLiteral("UPDATE ZAN_M00 SET LV = 1"), {});
  service->status.passou(*service, QDateTime::currentDateTime(), 1);
  EXPECT_TRUE(written().value(QStringLiteral("lojas")).toArray().isEmpty());
  EXPECT_TRUE(app::statusTable(QJsonDocument(written()).toJson())
                  .contains(QStringLiteral("(nenhum cupom não lido)")));
  // Text that is not JSON gets an explanation instead of a table.
  EXPECT_TRUE(app::statusTable("{x").startsWith(QStringLiteral("not a status file")));
}

// Held coupons: each store's count and its oldest coupons go into the file beside the unread
// figures; a released coupon or one that posted leaves them; readers of the fields the file
// had before find them unchanged.
TEST_F(StatusReportTest, ListsTheHeldCouponsOfEachStoreAndDropsReleasedAndPostedOnes) {
  const QDateTime now = QDateTime::currentDateTime();
  // A fixed old date makes coupon 777 the oldest unread of store 3, which the 60-minute limit then
  // marks late.
  const QDateTime day(QDate(2024, 3, 12), QTime(9, 0));
  unread(3, 10, now.addSecs(-600));
  unread(3, 777, day);
  pass::CuponsRetidos& retidos = service->saleRoad.retidos;
  // Holding the same coupon twice keeps one entry: the attempts become 2 and the reason is the
  // latest one. The key is store, POS, coupon, date.
  retidos.retem({3, 2, 777, day},
                QStringLiteral("ProcessaItens: Erro: Quantidade '' do item 1 não é válida"));
  retidos.retem({3, 2, 777, day}, QStringLiteral("ProcessaItens: Erro: de novo"));
  // Store 8 has nothing unread left but still a held coupon, and one that was released.
  retidos.retem({8, 1, 5, day}, QStringLiteral("Erro: um"));
  retidos.retem({8, 1, 6, day}, QStringLiteral("Erro: dois"));
  // liberaTodos returns how many it released, here 5 and 6; holding 5 again makes it the store's
  // only held coupon.
  ASSERT_EQ(retidos.liberaTodos(8), 2);
  retidos.retem({8, 1, 5, day}, QStringLiteral("Erro: um"));

  app::RelatorioStatus publicado;
  // The hook receives the report passou built, and the file is checked to equal its toJson.
  service->status.publica = [&](const app::RelatorioStatus& r) { publicado = r; };
  service->status.limiteAtrasoMinutos = 60;
  service->status.passou(*service, now, 5);

  const QJsonObject doc = written();
  EXPECT_EQ(doc, publicado.toJson());
  // The fields readers had before keep their names and kinds.
  for (const char* key : {"versao", "gerado"}) EXPECT_TRUE(doc.value(QLatin1String(key)).isString()) << key;
  EXPECT_TRUE(doc.value(QStringLiteral("ultimaPassagem")).isObject());
  EXPECT_TRUE(doc.value(QStringLiteral("reconexoesHoje")).isDouble());
  const QJsonArray stores = doc.value(QStringLiteral("lojas")).toArray();
  ASSERT_EQ(stores.size(), 2);
  const QJsonObject three = stores.at(0).toObject();
  // Store 8 is listed with no unread coupons only because it still holds one.
  const QJsonObject eight = stores.at(1).toObject();
  EXPECT_EQ(three.value(QStringLiteral("loja")).toInt(), 3);
  EXPECT_EQ(three.value(QStringLiteral("naoLidos")).toInt(), 2);
  EXPECT_EQ(three.value(QStringLiteral("maisAntigoNaoLido")).toString(), day.toString(Qt::ISODate));
  EXPECT_TRUE(three.value(QStringLiteral("idadeMaisAntigoSegundos")).isDouble());
  EXPECT_TRUE(three.value(QStringLiteral("emAtraso")).toBool());
  EXPECT_EQ(three.value(QStringLiteral("retidos")).toInt(), 1);
  const QJsonArray heldThree = three.value(QStringLiteral("cuponsRetidos")).toArray();
  ASSERT_EQ(heldThree.size(), 1);
  const QJsonObject held = heldThree.at(0).toObject();
  EXPECT_EQ(held.value(QStringLiteral("pdv")).toInt(), 2);
  EXPECT_EQ(held.value(QStringLiteral("cupom")).toInt(), 777);
  EXPECT_EQ(held.value(QStringLiteral("dataCupom")).toString(), day.toString(Qt::ISODate));
  EXPECT_EQ(held.value(QStringLiteral("tentativas")).toInt(), 2);
  EXPECT_EQ(held.value(QStringLiteral("motivo")).toString(), QStringLiteral("ProcessaItens: Erro: de novo"));
  EXPECT_EQ(eight.value(QStringLiteral("loja")).toInt(), 8);
  EXPECT_EQ(eight.value(QStringLiteral("naoLidos")).toInt(), 0);
  EXPECT_FALSE(eight.value(QStringLiteral("emAtraso")).toBool());
  EXPECT_EQ(eight.value(QStringLiteral("retidos")).toInt(), 1);  // the released one is not held
  EXPECT_EQ(eight.value(QStringLiteral("cuponsRetidos"))
                .toArray()
                .at(0)
                .toObject()
                .value(QStringLiteral("cupom"))
                .toInt(),
            5);

  const QString table = app::statusTable(QJsonDocument(doc).toJson());
  EXPECT_TRUE(table.contains(QStringLiteral("Retidos"))) << table.toStdString();
  EXPECT_TRUE(table.contains(QStringLiteral("em atraso"))) << table.toStdString();
  EXPECT_TRUE(table.contains(QStringLiteral("Cupons retidos:"))) << table.toStdString();
  // A held coupon's line gives store, POS, coupon, ISO date, attempts and the last reason.
  EXPECT_TRUE(table.contains(QStringLiteral(
      "  loja 3, pdv 2, cupom 777, 2024-03-12T09:00:00, 2 tentativa(s): ProcessaItens: Erro: de novo")))
      << table.toStdString();

  // The held coupon of store 3 posts, the one of store 8 is released: both leave the status.
  retidos.retira({3, 2, 777, day});
  retidos.liberaTodos(8);
  service->status.passou(*service, now, 5);
  const QJsonArray after = written().value(QStringLiteral("lojas")).toArray();
  ASSERT_EQ(after.size(), 1);
  EXPECT_EQ(after.at(0).toObject().value(QStringLiteral("retidos")).toInt(), 0);
  EXPECT_TRUE(after.at(0).toObject().value(QStringLiteral("cuponsRetidos")).toArray().isEmpty());
  EXPECT_FALSE(
      app::statusTable(QJsonDocument(written()).toJson()).contains(QStringLiteral("Cupons retidos:")));
}

// A day of many failures: the file lists the oldest few held coupons of the store and keeps
// the count of all of them.
TEST_F(StatusReportTest, ListsAFewHeldCouponsAndCountsThemAll) {
  const QDateTime day(QDate(2024, 3, 12), QTime(9, 0));
  // Three more than the listing cap, so the file must cut the list and still count all of them.
  const int total = app::StatusReport::kRetidosListados + 3;
  for (int i = 0; i < total; ++i) {
    unread(3, 100 + i, day);
    // Every coupon has the same store, POS 1 and date, so they differ only by number.
    service->saleRoad.retidos.retem({3, 1, 100 + i, day}, QStringLiteral("Erro: %1").arg(i));
  }
  service->status.passou(*service, QDateTime::currentDateTime(), 5);
  const QJsonObject store = written().value(QStringLiteral("lojas")).toArray().at(0).toObject();
  EXPECT_EQ(store.value(QStringLiteral("retidos")).toInt(), total);
  const QJsonArray listed = store.value(QStringLiteral("cuponsRetidos")).toArray();
  ASSERT_EQ(listed.size(), app::StatusReport::kRetidosListados);
  // With equal dates, the first one listed is coupon 100, the first held.
  EXPECT_EQ(listed.at(0).toObject().value(QStringLiteral("cupom")).toInt(), 100);
  // The table names what the cap left out: total minus kRetidosListados, here 3.
  EXPECT_TRUE(app::statusTable(QJsonDocument(written()).toJson())
                  .contains(QStringLiteral("  loja 3: mais 3 cupom(ns) retido(s)")));
}

}  // namespace
}  // namespace pulso
