// SPDX-License-Identifier: MIT
// The signal set: flags, the wake descriptor, and putting the old actions back.
#include "platform/tty/signals.h"

#include <poll.h>

#include <gtest/gtest.h>

#include "platform/process/stop.h"

namespace platform {
namespace {

struct Hooks : SuspendHooks {
  bool takeBack = true;
  int stops = 0, resumes = 0;
  void BeforeStop() noexcept override { ++stops; }
  bool AfterStop() noexcept override {
    ++resumes;
    return takeBack;
  }
};

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

class Signals : public testing::Test {
 protected:
  void SetUp() override { g_pendingStop = kNoStop; }
  void TearDown() override {
    signals_.Uninstall();
    g_pendingStop = kNoStop;
  }
  Hooks hooks_;
  TerminalSignals signals_;
};

TEST_F(Signals, EachHandlerSetsItsFlagAndWakesTheWait) {
  struct Case {
    int sig;
    bool takeBack;  // what the resume hook answers
    PendingStop stop;
    bool hungUp;
    bool redraw;
  };
  const Case cases[] = {
      {SIGINT, true, kBreak, false, false},       {SIGTERM, true, kTerminate, false, false},
      {SIGHUP, true, kHangup, true, false},       {SIGWINCH, true, kNoStop, false, true},
      {SIGCONT, true, kNoStop, false, true},      {SIGCONT, false, kNoStop, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "signal " << k.sig << " take back " << k.takeBack);
    hooks_.takeBack = k.takeBack;
    ASSERT_TRUE(signals_.Install(hooks_));
    ASSERT_GE(signals_.WakeFd(), 0);
    EXPECT_FALSE(Readable(signals_.WakeFd()));
    raise(k.sig);
    EXPECT_EQ(g_pendingStop, k.stop);
    EXPECT_EQ(signals_.HungUp(), k.hungUp);
    EXPECT_EQ(signals_.RedrawDue(), k.redraw);
    EXPECT_TRUE(Readable(signals_.WakeFd()));
    signals_.ClearWake();
    EXPECT_FALSE(Readable(signals_.WakeFd()));
    const TerminalSignals::Redraw due = signals_.TakeRedraw();
    EXPECT_EQ(due.resize, k.sig == SIGWINCH);
    EXPECT_EQ(due.reset, k.sig == SIGCONT && k.takeBack);
    EXPECT_FALSE(signals_.RedrawDue());
    signals_.Uninstall();
    g_pendingStop = kNoStop;
  }
}

TEST_F(Signals, OneSetAtATime) {
  ASSERT_TRUE(signals_.Install(hooks_));
  TerminalSignals second;
  EXPECT_FALSE(second.Install(hooks_));
  EXPECT_FALSE(signals_.Install(hooks_));
  signals_.Uninstall();
  EXPECT_TRUE(second.Install(hooks_));
  second.Uninstall();
}

void Theirs(int) {}
void Before(int) {}

// What a run started with ignored stays ignored; what someone else put in place while
// the handlers were installed stays theirs; the rest gets its old action back.
TEST_F(Signals, PutsBackOnlyWhatIsStillItsOwn) {
  auto set = [](int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  };
  auto current = [](int sig) {
    struct sigaction sa {};
    sigaction(sig, nullptr, &sa);
    return sa.sa_handler;
  };
  set(SIGHUP, SIG_IGN);
  set(SIGWINCH, SIG_IGN);
  set(SIGTERM, Before);
  ASSERT_TRUE(signals_.Install(hooks_));
  EXPECT_EQ(current(SIGHUP), SIG_IGN) << "nohup stays nohup";
  EXPECT_NE(current(SIGWINCH), SIG_IGN) << "a resize is always seen";
  EXPECT_NE(current(SIGTERM), Before);
  set(SIGINT, Theirs);
  signals_.Uninstall();
  EXPECT_EQ(current(SIGINT), Theirs);
  EXPECT_EQ(current(SIGHUP), SIG_IGN);
  EXPECT_EQ(current(SIGWINCH), SIG_IGN);
  EXPECT_EQ(current(SIGTERM), Before);
  for (int sig : {SIGINT, SIGHUP, SIGWINCH, SIGTERM}) set(sig, SIG_DFL);
}

// A signal that comes while the handlers are being taken away must not meet its old
// action (SIGTERM's would end this process): it stays a pending stop.
TEST_F(Signals, WhatCameWhileBlockedBecomesAPendingStop) {
  ASSERT_TRUE(signals_.Install(hooks_));
  {
    SignalsBlocked blocked;
    raise(SIGWINCH);
    raise(SIGTERM);
    EXPECT_EQ(g_pendingStop, kNoStop);
    signals_.Uninstall();
  }
  EXPECT_EQ(g_pendingStop, kTerminate);
  EXPECT_EQ(hooks_.stops + hooks_.resumes, 0);
}

// The stop signals are one list: the terminal's handlers cover each, and only those
// make a stop pending.
TEST(StopSignals, OneListForEverySet) {
  const sigset_t stops = StopSignalSet(), terminal = TerminalSignalSet();
  for (int sig = 1; sig < NSIG; ++sig) {
    SCOPED_TRACE(testing::Message() << "signal " << sig);
    const bool stop = sigismember(&stops, sig) == 1;
    EXPECT_EQ(StopFor(sig) != kNoStop, stop);
    if (stop) {
      EXPECT_EQ(sigismember(&terminal, sig), 1);
    }
  }
  EXPECT_EQ(sigismember(&stops, SIGWINCH), 0);
}

}  // namespace
}  // namespace platform
