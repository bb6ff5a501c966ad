// The step trace: the debug line names the coupon the cursor stands on, the same lines go to
// logDepuracao.txt in the working directory, and step-by-step holds the announcing thread.
#include "log/debug_trace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "common/dates.h"
#include "db/pass_fixture.h"
#include "support/recording_operator_ui.h"
#include "support/temp_dir.h"

namespace pulso {
namespace {

// Runs the test inside a folder of its own, as if the service had been started there.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const QString& path) : previous_(QDir::currentPath()) { QDir::setCurrent(path); }
  ~WorkingDirectory() { QDir::setCurrent(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  QString previous_;
};

// "<date-time> || Data: ..." -> the part after the time stamp, once the stamp is known to be a
// date-time in the machine's short format.
QString withoutStamp(const QString& line) {
  const qsizetype at = line.indexOf(QStringLiteral(" || "));
  if (at < 0 || !common::parseShortDateTime(line.left(at))) return QStringLiteral("<no time stamp> ") + line;
  return line.mid(at);
}

class DebugTraceLine : public test::PassFixture {};

TEST_F(DebugTraceLine, NamesTheCurrentCouponInTheOutputAndInTheFile) {
  const QDateTime dataProc(QDate::currentDate().addDays(-1), QTime(9, 15));
  cupom(4321, dataProc);
  cupom(4322, dataProc.addSecs(60));
  const QString data = common::formatShortDate(dataProc.date());
  const QString semCupom = QStringLiteral(" || Data: - PDV: - Cupom: - Mensagem: ");

  test::TempDir dir;
  WorkingDirectory cwd(dir.path());
  {
    QFile earlier(QStringLiteral("logDepuracao.txt"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Text));
    earlier.write("linha anterior\n");
  }
  auto fileLines = [] {
    QFile file(QStringLiteral("logDepuracao.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  };

  struct Case {
    const char* name;
    std::function<void()> position;  // where the coupon cursor is
    bool debugMode;
    QString expected;  // the line without its time stamp; empty: no line
  };
  auto& cursor = service.saleRoad.cursor;
  const Case cases[] = {
      {"no coupon record set yet", [] {}, true, semCupom + QStringLiteral("1-Antes")},
      {"on the first coupon", [&] { cursor.abre(0); }, true,
       QStringLiteral(" || Data: ") + data + QStringLiteral(" PDV: 1 Cupom: 4321 Mensagem: 2-Primeiro")},
      {"on the next coupon", [&] { cursor.next(); }, true,
       QStringLiteral(" || Data: ") + data + QStringLiteral(" PDV: 1 Cupom: 4322 Mensagem: 3-Segundo")},
      {"debug mode off", [] {}, false, QString()},
      // Past the end the record set still reads its last coupon.
      {"past the last coupon",
       [&] {
         cursor.next();
         EXPECT_TRUE(cursor.eof());
       },
       true, QStringLiteral(" || Data: ") + data + QStringLiteral(" PDV: 1 Cupom: 4322 Mensagem: 5-Fim")},
      {"record set closed", [&] { cursor.fecha(); }, true, semCupom + QStringLiteral("6-Fechado")},
  };
  QStringList written = {QStringLiteral("linha anterior")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.debug.debugMode = false;  // moving the cursor announces steps of its own
    c.position();
    const QString label =
        c.expected.isEmpty() ? QStringLiteral("4-Desligado") : c.expected.section(QLatin1Char(' '), -1);
    service.debug.debugMode = c.debugMode;
    service.debug.debugToFile = c.debugMode;
    ui.debugLines.clear();
    service.debug.ModoDepuracao(label);
    EXPECT_EQ(service.debug.ultModoDepuracao(), label);
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(ui.debugLines.isEmpty()) << ui.debugLines.join(QLatin1Char('\n')).toStdString();
    } else {
      ASSERT_EQ(ui.debugLines.size(), 1);
      EXPECT_EQ(withoutStamp(ui.debugLines[0]), c.expected);
      written << c.expected;
    }
    QStringList inFile = fileLines();
    for (qsizetype i = 1; i < inFile.size(); ++i) inFile[i] = withoutStamp(inFile[i]);
    EXPECT_EQ(inFile, written);
  }
}

// Step-by-step: the announcing thread waits at each step until "Avançar" (a press before the
// step does not count for it) or until step-by-step is unticked; "Avançar" is enabled only
// while a step waits.
TEST(DebugTraceStepByStep, HoldsEachStepUntilAvancarOrUntilUnticked) {
  test::RecordingOperatorUi ui;
  log::DebugTrace trace(ui);
  std::mutex mutex;
  std::condition_variable changed;
  QList<bool> advance;  // what the "Avançar" button was told, in order
  trace.setAdvanceEnabledHook([&](bool enabled) {
    std::lock_guard lock(mutex);
    advance.append(enabled);
    changed.notify_all();
  });
  auto waitFor = [&](const QList<bool>& expected) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return advance == expected; });
  };
  trace.debugMode = true;
  trace.stepByStep = true;
  trace.avancarDepuracao = true;  // pressed before any step: no step passes on it
  std::atomic<int> passed{0};
  std::thread worker([&] {
    trace.ModoDepuracao(QStringLiteral("1-Primeiro"));
    passed = 1;
    trace.ModoDepuracao(QStringLiteral("2-Segundo"));
    passed = 2;
    trace.ModoDepuracao(QStringLiteral("3-Terceiro"));
    passed = 3;
  });

  EXPECT_TRUE(waitFor({true}));
  EXPECT_EQ(passed, 0);
  trace.avancarDepuracao = true;
  EXPECT_TRUE(waitFor({true, false, true}));
  EXPECT_EQ(passed, 1);
  trace.stepByStep = false;  // unticking releases the waiting step and the ones after it
  worker.join();
  EXPECT_EQ(passed, 3);
  std::lock_guard lock(mutex);
  EXPECT_EQ(advance, (QList<bool>{true, false, true, false}));
  EXPECT_EQ(ui.debugLines.size(), 3);
}

}  // namespace
}  // namespace pulso
