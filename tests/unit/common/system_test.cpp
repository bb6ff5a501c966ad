/*
 * Exercises the process and machine helpers against the running system. It compares the
 * executable's name and folder with Qt's own values, host and user names with QSysInfo and the id
 * command, and the local IPv4 address with the interface list. It also checks ProcessoAtivo by
 * name and SingleInstanceLock. The lock fixture gives each run unique lock names, forks children
 * to try a lock from another process, and removes in TearDown every lock file passed to remember.
 * RuntimeDirGuard sets XDG_RUNTIME_DIR for one test and restores its old value or its absence.
 */
#include "common/system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "support/recording_operator_ui.h"

namespace pulso::common {
namespace {

TEST(SystemTest, ExecutableLocation) {
  EXPECT_EQ(executableFileName(), QStringLiteral("unit_tests"));
  // Paths are compared after canonicalFilePath so symlinks or relative parts in either value do
  // not cause a false mismatch.
  EXPECT_EQ(QFileInfo(executableDir()).canonicalFilePath(),
            QFileInfo(QStringLiteral(PULSO_BIN_DIR)).canonicalFilePath());
  EXPECT_EQ(QFileInfo(executablePath()).canonicalFilePath(),
            QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
  EXPECT_FALSE(executableDir().endsWith(QLatin1Char('/')));
  // configDir is the executable folder plus exactly one slash, since executableDir carries none.
  EXPECT_EQ(configDir(), executableDir() + QLatin1Char('/'));
}

TEST(SystemTest, MachineAndUserNames) {
  EXPECT_FALSE(NomeComputador().isEmpty());
  EXPECT_EQ(NomeComputador(), QSysInfo::machineHostName());

  QProcess id;
  // id -un prints the current user name followed by a newline, hence the trimmed output.
  id.start(QStringLiteral("id"), {QStringLiteral("-un")});
  ASSERT_TRUE(id.waitForFinished(10000));
  EXPECT_EQ(UsuarioSO(), QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());
}

TEST(SystemTest, IPLocalIsAnAddressOfThisMachine) {
  const QString ip = IPLocal();
  static const QRegularExpression quad(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
  const auto match = quad.match(ip);
  ASSERT_TRUE(match.hasMatch()) << ip.toStdString();
  // The pattern alone would accept parts like 999, so each part is also checked to be at most 255.
  for (int i = 1; i <= 4; ++i) EXPECT_LE(match.captured(i).toInt(), 255);

  bool hasOtherAddress = false;
  bool isOwn = ip == QStringLiteral("127.0.0.1");
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
    // Any non-loopback IPv4 address means the machine has a real network address, which IPLocal
    // must then prefer over a 127.x one.
    if (!address.isLoopback()) hasOtherAddress = true;
    if (address.toString() == ip) isOwn = true;
  }
  EXPECT_TRUE(isOwn) << ip.toStdString();
  // Debian maps the host name to 127.0.1.1; a machine with a network address must report it.
  if (hasOtherAddress) {
    EXPECT_FALSE(ip.startsWith(QStringLiteral("127."))) << ip.toStdString();
  }
}

TEST(SystemTest, LiberaMemoriaLetsWindowMessagesRun) {
  test::RecordingOperatorUi ui;
  int calls = 0;
  ui.onProcessEvents = [&calls] { ++calls; };
  LiberaMemoria(&ui);
  // With a window given, LiberaMemoria is expected to process pending events exactly once.
  EXPECT_EQ(calls, 1);
  // The call without an interface checks only that it completes.
  LiberaMemoria();  // without a window
}

TEST(SystemTest, ProcessoAtivo) {
  struct Case {
    QString name;
    bool running;
  } own[] = {
      {QStringLiteral("unit_tests"), true},
      {QStringLiteral("UNIT_TESTS"), true},
      {QStringLiteral("Unit_Tests"), true},
      {QStringLiteral("unit_test"), false},
      {QStringLiteral("pulso-no-such-program"), false},
      {QString(), false},
  };
  // The lookup ignores letter case and needs the whole name: "unit_test", one letter short, is not
  // found, and neither is an empty name.
  for (const auto& c : own) EXPECT_EQ(ProcessoAtivo(c.name), c.running) << c.name.toStdString();

  // A name longer than the kernel's 15-character process name.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The pid in the name keeps parallel runs apart.
  const QString name = QStringLiteral("Pulso_Long_Program_Name_%1").arg(::getpid());
  const QString copy = dir.filePath(name);
  // A copy of sleep under the long name gives a running process whose executable name is longer
  // than 15 characters.
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner);
  // Before the copy is started no process has that name.
  EXPECT_FALSE(ProcessoAtivo(name));
  QProcess program;
  program.start(copy, {QStringLiteral("30")});
  ASSERT_TRUE(program.waitForStarted(10000));
  EXPECT_TRUE(ProcessoAtivo(name));
  EXPECT_TRUE(ProcessoAtivo(name.toLower()));
  // The first 15 characters alone must not match, so the full name has to be read rather than the
  // kernel's cut one.
  EXPECT_FALSE(ProcessoAtivo(name.left(15)));
  program.kill();
  program.waitForFinished(10000);
  // After the kill is waited for, the process must no longer be found.
  EXPECT_FALSE(ProcessoAtivo(name));
}

class SingleInstanceLockTest : public ::testing::Test {
 protected:
  // Unique per test run, so parallel runs of the suite never meet.
  QString lockName(const char* suffix) const {
    return QStringLiteral("unit-%1-%2").arg(::getpid()).arg(QLatin1String(suffix));
  }

  // Runs `body` in a forked child and returns its exit status (-1 when it did not exit).
  static int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // _exit skips atexit handlers and static destructors, so the child leaves without running test
    // teardown. Its status carries the low 8 bits of body's result.
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal, as in the SIGKILL case, has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void TearDown() override {
    // Only paths handed to remember are removed, so each test registers its locks before acquiring
    // them.
    for (const QString& path : created_) QFile::remove(path);
  }
  void remember(const SingleInstanceLock& lock) { created_.append(lock.lockFilePath()); }

 private:
  QStringList created_;
};

TEST_F(SingleInstanceLockTest, SecondHolderInTheSameProcessIsRefused) {
  const QString name = lockName("same");
  auto first = std::make_unique<SingleInstanceLock>(name);
  remember(*first);
  ASSERT_TRUE(first->acquire());
  EXPECT_TRUE(first->isHeld());
  EXPECT_TRUE(first->error().isEmpty()) << first->error().toStdString();
  // A second acquire on the same held lock returns true instead of refusing itself.
  EXPECT_TRUE(first->acquire());  // asking again keeps it

  SingleInstanceLock second(name);
  // A second object with the same name is refused even inside one process.
  EXPECT_FALSE(second.acquire());
  EXPECT_FALSE(second.isHeld());

  SingleInstanceLock other(lockName("other"));
  remember(other);
  EXPECT_TRUE(other.acquire());

  first.reset();
  // Destroying the first holder frees the name for the waiting object.
  EXPECT_TRUE(second.acquire());
  second.release();
  SingleInstanceLock third(name);
  // release frees the lock as destruction does.
  EXPECT_TRUE(third.acquire());
}

TEST_F(SingleInstanceLockTest, AnotherProcessIsRefusedWhileTheHolderLives) {
  const QString name = lockName("fork");
  SingleInstanceLock lock(name);
  remember(lock);
  ASSERT_TRUE(lock.acquire());
  // The child returns 1 only if it gets the lock, so 0 shows another process is refused while the
  // parent holds it.
  EXPECT_EQ(inChild([&] { return SingleInstanceLock(name).acquire() ? 1 : 0; }), 0);
  lock.release();
  EXPECT_EQ(inChild([&] { return SingleInstanceLock(name).acquire() ? 1 : 0; }), 1);
}

TEST_F(SingleInstanceLockTest, TheLockEndsWithItsProcess) {
  const QString name = lockName("ends");
  SingleInstanceLock probe(name);
  remember(probe);
  struct Case {
    const char* how;
    std::function<int()> child;
  } cases[] = {
      {"exit", [&] { return SingleInstanceLock(name).acquire() ? 0 : 1; }},
      {"killed",
       [&] {
         // SIGKILL ends the child before any destructor runs, so only the end of the process can
         // free the lock; return 2 is never reached.
         SingleInstanceLock held(name);
         if (!held.acquire()) return 1;
         ::raise(SIGKILL);
         return 2;
       }},
  };
  for (const auto& c : cases) {
    // The child's status is not checked; the probe acquiring afterwards is the test.
    inChild(c.child);
    EXPECT_TRUE(probe.acquire()) << c.how;
    // The probe lets go so the next case's child can take the lock.
    probe.release();
  }
}

TEST_F(SingleInstanceLockTest, StartedProgramsDoNotInheritTheLock) {
  const QString name = lockName("child");
  auto lock = std::make_unique<SingleInstanceLock>(name);
  remember(*lock);
  ASSERT_TRUE(lock->acquire());
  QProcess program;
  program.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(program.waitForStarted(10000));
  // The lock is dropped while the started sleep still runs, so the next acquire succeeds only if
  // the sleep process did not receive the lock.
  lock.reset();
  SingleInstanceLock next(name);
  EXPECT_TRUE(next.acquire());
  program.kill();
  program.waitForFinished(10000);
}

// Sets XDG_RUNTIME_DIR for one test and puts the previous value back.
class RuntimeDirGuard {
 public:
  RuntimeDirGuard()
      : had_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), saved_(qgetenv("XDG_RUNTIME_DIR")) {}
  ~RuntimeDirGuard() {
    if (had_) {
      qputenv("XDG_RUNTIME_DIR", saved_);
    } else {
      qunsetenv("XDG_RUNTIME_DIR");
    }
  }
  // encodeName converts the path to the local 8-bit file name encoding used for environment
  // values.
  void set(const QString& dir) { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir)); }
  void unset() { qunsetenv("XDG_RUNTIME_DIR"); }

 private:
  bool had_;
  QByteArray saved_;
};

TEST_F(SingleInstanceLockTest, LockFileLocation) {
  RuntimeDirGuard env;
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());

  env.set(runtime.path());
  SingleInstanceLock inRuntime(QStringLiteral("nrt_pulso"));
  // The lock file is named "pulso-" plus the lock name plus ".lock", inside the runtime folder.
  EXPECT_EQ(inRuntime.lockFilePath(), runtime.filePath(QStringLiteral("pulso-nrt_pulso.lock")));
  EXPECT_TRUE(inRuntime.acquire());
  EXPECT_TRUE(QFileInfo::exists(inRuntime.lockFilePath()));

  env.set(runtime.filePath(QStringLiteral("missing")));
  // A runtime folder that does not exist falls back to /tmp.
  EXPECT_EQ(SingleInstanceLock(QStringLiteral("nrt_pulso")).lockFilePath(),
            QStringLiteral("/tmp/pulso-nrt_pulso.lock"));
  env.unset();
  // With the variable unset /tmp is used too, and a slash in the name becomes an underscore so the
  // name stays one file.
  EXPECT_EQ(SingleInstanceLock(QStringLiteral("a/b")).lockFilePath(), QStringLiteral("/tmp/pulso-a_b.lock"));
}

TEST_F(SingleInstanceLockTest, APlantedLinkIsNotFollowed) {
  RuntimeDirGuard env;
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  env.set(runtime.path());
  const QString target = runtime.filePath(QStringLiteral("target"));
  // A symlink named like the lock file points at a target that does not exist yet.
  ASSERT_TRUE(QFile::link(target, runtime.filePath(QStringLiteral("pulso-planted.lock"))));
  SingleInstanceLock planted(QStringLiteral("planted"));
  EXPECT_TRUE(planted.acquire());  // the check cannot be made; the service still starts
  EXPECT_FALSE(planted.isHeld());
  EXPECT_FALSE(planted.error().isEmpty());
  // The target still not existing shows the open did not create a file through the link.
  EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace
}  // namespace pulso::common
