#include "app/status_report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "db/service_fixture.h"

namespace pulso {
namespace {

class StatusReportTest : public test::ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    ASSERT_TRUE(service->erp.ConectaBD(0)) << service->erp.vErro.toStdString();
    ASSERT_TRUE(service->pos.ConectaBD()) << service->pos.vErroFrente.toStdString();
  }
  void unread(int store, int coupon, const QDateTime& when, int lv = 0) {
    pos->execute(
        QStringLiteral("INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, LV) VALUES (?, 1, ?, ?, ?)"),
        {store, coupon, when, lv});
  }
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

TEST_F(StatusReportTest, WritesTheUnreadCouponsOfEachStoreAndWarnsOncePerDay) {
  const QDateTime now = QDateTime::currentDateTime();
  unread(3, 10, now.addSecs(-3 * 3600));
  unread(3, 11, now.addSecs(-600));
  unread(3, 9, now.addSecs(-9 * 3600), 1);  // read: not counted
  unread(5, 20, now.addSecs(-120));
  service->status.limiteAtrasoMinutos = 60;
  const QDateTime started = now.addSecs(-2);
  service->status.passou(*service, started, 1234);

  const QJsonObject doc = written();
  EXPECT_EQ(doc.value(QStringLiteral("versao")).toString(), QStringLiteral("3.1.20.5"));
  EXPECT_EQ(doc.value(QStringLiteral("reconexoesHoje")).toInt(), 0);
  const QJsonObject pass = doc.value(QStringLiteral("ultimaPassagem")).toObject();
  EXPECT_EQ(pass.value(QStringLiteral("duracaoMs")).toInt(), 1234);
  EXPECT_EQ(pass.value(QStringLiteral("inicio")).toString(), started.toString(Qt::ISODate));
  const QJsonArray stores = doc.value(QStringLiteral("lojas")).toArray();
  ASSERT_EQ(stores.size(), 2);
  const QJsonObject first = stores.at(0).toObject();
  EXPECT_EQ(first.value(QStringLiteral("loja")).toInt(), 3);
  EXPECT_EQ(first.value(QStringLiteral("naoLidos")).toInt(), 2);
  EXPECT_NEAR(first.value(QStringLiteral("idadeMaisAntigoSegundos")).toDouble(), 3 * 3600, 60);
  EXPECT_EQ(stores.at(1).toObject().value(QStringLiteral("naoLidos")).toInt(), 1);

  // Store 3 is past the threshold, store 5 is not; a second pass the same day adds nothing.
  EXPECT_EQ(warnings(), 1);
  service->status.passou(*service, now, 10);
  EXPECT_EQ(warnings(), 1);

  const QString table = app::statusTable(QJsonDocument(written()).toJson());
  EXPECT_TRUE(table.contains(QStringLiteral("Reconexões hoje: 0"))) << table.toStdString();
  EXPECT_TRUE(table.contains(QStringLiteral("     3           2"))) << table.toStdString();
  EXPECT_TRUE(table.contains(QStringLiteral("3h00m"))) << table.toStdString();
}

TEST_F(StatusReportTest, NoThresholdNoWarningAndAnEmptyPosSaysSo) {
  unread(3, 10, QDateTime::currentDateTime().addDays(-2));
  service->status.limiteAtrasoMinutos = 0;
  service->status.passou(*service, QDateTime::currentDateTime(), 1);
  EXPECT_EQ(warnings(), 0);
  pos->execute(QStringLiteral("UPDATE ZAN_M00 SET LV = 1"), {});
  service->status.passou(*service, QDateTime::currentDateTime(), 1);
  EXPECT_TRUE(written().value(QStringLiteral("lojas")).toArray().isEmpty());
  EXPECT_TRUE(app::statusTable(QJsonDocument(written()).toJson())
                  .contains(QStringLiteral("(nenhum cupom não lido)")));
  EXPECT_TRUE(app::statusTable("{x").startsWith(QStringLiteral("not a status file")));
}

}  // namespace
}  // namespace pulso
