// SPDX-License-Identifier: MIT
// The retrying opens and reads: a signal that asks the program to stop ends them, any
// other signal is retried.
#include "platform/files/fdio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "tests/support/child_support.h"
#include "platform/process/stop.h"
#include "tests/support/test_machine.h"

namespace platform {
namespace {

using testing_support::InChildWithin;

void Stop(int) { SetStopAtLeast(kTerminate); }
void Nothing(int) {}

// The handler for SIGALRM, as the terminal's: no SA_RESTART, so a blocked call returns.
void OnAlarm(void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigaction(SIGALRM, &sa, nullptr);
  itimerval t{};
  t.it_value.tv_usec = 100000;
  setitimer(ITIMER_REAL, &t, nullptr);
}

TEST(FdIo, ABlockedOpenOrReadEndsWhenAStopComes) {
  testing_support::Sandbox dir;
  ASSERT_EQ(mkfifo("FIFO", 0600), 0);
  const int status = InChildWithin([] {
    OnAlarm(Stop);
    if (OpenRetry("FIFO", O_RDONLY) != -1 || errno != EINTR) return 1;  // waits for a writer
    g_pendingStop = kNoStop;
    int fds[2];
    if (pipe(fds) != 0) return 2;
    OnAlarm(Stop);
    char c;
    if (ReadSome(fds[0], &c, 1) != -1 || errno != EINTR) return 3;  // waits for a byte
    return 0;
  });
  EXPECT_EQ(status, 0) << (status == -1 ? "a stop did not end the wait" : "step " + std::to_string(status));
}

TEST(FdIo, AnyOtherSignalIsRetried) {
  const int status = InChildWithin([] {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    sigset_t alarm, old;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, &old);  // the signal is for the reading thread only
    std::thread late([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      (void)!write(fds[1], "k", 1);
    });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    OnAlarm(Nothing);
    char c = 0;
    const ssize_t n = ReadSome(fds[0], &c, 1);
    late.join();
    return n == 1 && c == 'k' ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace platform
