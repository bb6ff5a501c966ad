// The drain's progress lines: what they say, and that however often the pass reports, at most
// one line a second is written (the closing line always).
#include "app/drain_progress.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace pulso::app {
namespace {

TEST(DrainProgress, OneLineASecondWithCountRateAndTimeLeft) {
  qint64 agora = 0;
  QStringList linhas;
  DrainProgress progresso(
      1000, [&](const QString& l) { linhas << l; }, [&] { return agora; });

  // The first batch: the pass reports every coupon, 10 ms apart.
  for (int i = 1; i <= 100; ++i) {
    agora += 10;
    progresso.passProgress(i);
  }
  progresso.passEnded(100);
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_EQ(linhas[0], QStringLiteral("Drenagem: 100 cupons lidos de 1000 não lidos no início; 100 cupons/s; "
                                      "tempo restante estimado 9 s"));

  // The second batch: 50 of its coupons were waiting, so the pass moved 50 on.
  for (int i = 1; i <= 100; ++i) {
    agora += 10;
    progresso.passProgress(i);
  }
  progresso.passEnded(50);
  EXPECT_EQ(progresso.read(), 150);
  ASSERT_EQ(linhas.size(), 2);

  agora = 125000;
  progresso.finished();
  EXPECT_EQ(linhas.last(),
            QStringLiteral("Drenagem concluída: 150 cupons lidos em 2 passagens, 2 min 05 s (1 cupons/s); "
                           "não lidos no início: 1000"));
}

TEST(DrainProgress, WithoutTheUnreadCountThereIsNoTimeLeft) {
  qint64 agora = 0;
  QStringList linhas;
  DrainProgress progresso(
      -1, [&](const QString& l) { linhas << l; }, [&] { return agora; });
  agora = 2000;
  progresso.passEnded(40);
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_EQ(linhas[0], QStringLiteral("Drenagem: 40 cupons lidos; 20 cupons/s"));
}

TEST(DrainProgress, DurationTexts) {
  const std::pair<qint64, const char*> cases[] = {
      {0, "0 s"}, {59, "59 s"}, {60, "1 min 00 s"}, {187, "3 min 07 s"}, {3720, "1 h 02 min"}, {-5, "0 s"}};
  for (const auto& [segundos, texto] : cases) EXPECT_EQ(duracaoTexto(segundos), QString::fromUtf8(texto));
}

}  // namespace
}  // namespace pulso::app
