#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace pulso::test {

// A fresh folder per test, removed afterwards. Its name carries the test's name, which helps
// when a failing test is kept for inspection (PULSO_KEEP_TEST_DIRS=1).
class TempDir {
 public:
  TempDir()
      : dir_(QDir::tempPath() + QStringLiteral("/pulso-") + currentTestName() + QStringLiteral("-XXXXXX")) {
    if (qEnvironmentVariableIsSet("PULSO_KEEP_TEST_DIRS")) dir_.setAutoRemove(false);
  }

  bool isValid() const { return dir_.isValid(); }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

 private:
  static QString currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return QStringLiteral("test");
    QString name = QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name());
    name.replace(u'/', u'_');
    return name;
  }

  QTemporaryDir dir_;
};

}  // namespace pulso::test
