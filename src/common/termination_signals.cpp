/*
 * Routes SIGTERM and SIGINT through a socket pair. The handler writes the signal number as one
 * byte, and a QSocketNotifier on the read end emits terminationRequested on the owner's thread.
 * boundClosingAfterSignal adds a second pipe, read by a detached thread that waits out the bound
 * after the first signal and then ends the process with _exit.
 */
#include "common/termination_signals.h"

#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace pulso::common {

namespace {
int g_pipe[2] = {-1, -1};
// Wakes the closing deadline's thread; -1 while no bound is set.
int g_deadline[2] = {-1, -1};

void onSignal(int signalNumber) {
  const char byte = static_cast<char>(signalNumber);
  // Only write is called inside the handler, since it is async-signal-safe. Its result is ignored
  // because a failure cannot be handled there.
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  if (g_deadline[1] >= 0) {
    [[maybe_unused]] const ssize_t armed = ::write(g_deadline[1], &byte, 1);
  }
}
}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  // The socket pair is made once per process. If it fails, the constructor returns with no
  // notifier and no handlers installed.
  if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}

void TerminationSignals::readSignal() {
  char byte = 0;
  if (::read(g_pipe[0], &byte, 1) == 1) Q_EMIT terminationRequested(static_cast<int>(byte));
}

void boundClosingAfterSignal(int seconds, std::function<void(int signalNumber, int seconds)> expired,
                             int exitCode) {
  if (seconds <= 0 || g_deadline[0] >= 0) return;
  if (::pipe(g_deadline) != 0) {
    g_deadline[0] = g_deadline[1] = -1;
    return;
  }
  // Lives until the process ends; it only ever wakes for a termination signal.
  std::thread([seconds, expired = std::move(expired), exitCode] {
    char byte = 0;
    ssize_t got = 0;
    do {
      got = ::read(g_deadline[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    if (expired) expired(static_cast<int>(byte), seconds);
    ::_exit(exitCode);
  }).detach();
}

}  // namespace pulso::common
