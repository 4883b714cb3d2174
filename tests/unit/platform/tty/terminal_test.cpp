// SPDX-License-Identifier: MIT
// The tty backend on a pseudo-terminal: modes, writes, waits, signals and suspend.
#include "platform/tty/terminal.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Waits up to 3 s for the child's status to satisfy `done`.
template <typename Done>
bool WaitChild(pid_t child, int options, Done done, int* status = nullptr) {
  int st = 0;
  for (int i = 0; i < 300; ++i) {
    if (waitpid(child, &st, options | WNOHANG) == child && done(st)) {
      if (status) *status = st;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits for the child to end; one that does not is killed.
bool Exits(pid_t child, int& status) {
  if (WaitChild(child, 0, [](int st) { return WIFEXITED(st); }, &status)) return true;
  kill(child, SIGKILL);
  return false;
}

using namespace std::chrono_literals;

// Cuts a wait that would hang short with SIGINT, so a fault fails instead of hanging.
class Watchdog {
 public:
  Watchdog()
      : waiter_(pthread_self()), thread_([this] {
          std::unique_lock<std::mutex> lock(m_);
          if (!cv_.wait_for(lock, 3s, [this] { return done_; })) pthread_kill(waiter_, SIGINT);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

 private:
  pthread_t waiter_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

class TerminalPty : public testing::Test {
 protected:
  void SetUp() override {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    g_pendingStop = kNoStop;
    env_.term = "xterm-256color";
    env_.codeset = "UTF-8";
  }
  void TearDown() override {
    term_.Restore();
    if (master_ >= 0) close(master_);
    close(slave_);
    g_pendingStop = kNoStop;
  }

  // Everything the terminal received so far.
  std::string Drain() {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 30) > 0) {
      char buf[8192];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CountWrites() {
    term_.SetWriter([this](int fd, const void* p, size_t n) {
      ++writes_;
      return write(fd, p, n);
    });
  }
  static bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
  }
  termios Now() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  TerminalEnv env_;
  Terminal term_;
  int writes_ = 0;
};

TEST_F(TerminalPty, RawModeIsSetAndRestoredExactly) {
  struct sigaction intBefore {};
  sigaction(SIGINT, nullptr, &intBefore);
  ASSERT_TRUE(term_.Open(slave_, env_));

  termios raw = Now();
  EXPECT_FALSE(raw.c_lflag & ECHO);
  EXPECT_FALSE(raw.c_lflag & ICANON);
  EXPECT_TRUE(raw.c_lflag & ISIG) << "Ctrl-C stays SIGINT";
  EXPECT_FALSE(raw.c_iflag & IXON);
  EXPECT_FALSE(raw.c_iflag & ICRNL);
  EXPECT_FALSE(raw.c_oflag & OPOST);
  struct sigaction intDuring {};
  sigaction(SIGINT, nullptr, &intDuring);
  EXPECT_NE(intDuring.sa_handler, intBefore.sa_handler);
  EXPECT_FALSE(intDuring.sa_flags & SA_RESTART);

  Screen s;
  term_.Restore(s);
  EXPECT_TRUE(SameModes(Now(), before_));
  struct sigaction intAfter {};
  sigaction(SIGINT, nullptr, &intAfter);
  EXPECT_EQ(intAfter.sa_handler, intBefore.sa_handler);

  Drain();
  CountWrites();
  term_.Restore(s);  // a second time does nothing
  EXPECT_EQ(writes_, 0);
  EXPECT_FALSE(term_.IsOpen());
}

TEST_F(TerminalPty, SendsStartUpdatesAndFinishAsTheRendererMakesThem) {
  ASSERT_TRUE(term_.Open(slave_, env_));
  ScreenRenderer reference(OptionsFor(env_, 80, 25));
  Screen s;
  s.Put(3, 3, 0xDB, 0x1F);
  s.cursorCol = 4;
  s.cursorRow = 3;
  // A writer that delivers a little at a time and is interrupted once: every byte
  // still arrives, in order.
  bool interrupted = false;
  term_.SetWriter([&](int fd, const void* p, size_t n) -> ssize_t {
    if (!interrupted) {
      interrupted = true;
      errno = EINTR;
      return -1;
    }
    return write(fd, p, std::min<size_t>(n, 100));
  });
  term_.Update(s);
  Screen finalScreen = s;
  term_.Restore(s);
  std::string expected = reference.Start();
  expected += reference.Update(s);
  expected += reference.Update(finalScreen);
  expected += reference.Finish(finalScreen);
  EXPECT_EQ(Drain(), expected);  // LFs arrive as LFs: no output post-processing
}

TEST_F(TerminalPty, EachUpdateIsOneWrite) {
  CountWrites();
  ASSERT_TRUE(term_.Open(slave_, env_));
  EXPECT_EQ(writes_, 0) << "the start goes out with the first update";
  Screen s;
  for (int c = 0; c < kScreenCols; ++c) s.Put(c, 0, 0xB2, 0x4E);
  term_.Update(s);  // the first update draws the whole screen
  EXPECT_EQ(writes_, 1);
  term_.Update(s);
  EXPECT_EQ(writes_, 1) << "nothing changed, nothing sent";
  s.Put(10, 10, 'a', 0x07);
  s.bells = 2;
  term_.Update(s);
  EXPECT_EQ(writes_, 2);
  EXPECT_EQ(s.bells, 0u);
}

TEST_F(TerminalPty, EraseCharacterIsBackspace) {
  termios t = before_;
  t.c_cc[VERASE] = 0x08;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
  ASSERT_TRUE(term_.Open(slave_, env_));
  Watchdog watchdog;
  Type("\x08\x7f");
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>(0x0008));
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>(0x007F));
}

TEST_F(TerminalPty, LoneEscapeBecomesEscAfterTheTimeout) {
  ASSERT_TRUE(term_.Open(slave_, env_));
  Watchdog watchdog;
  Type("\x1b");
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>(27));
  Type("\x1b[A");
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>(0x4800));
}

// An LF right behind a CR is the same Enter, also when it comes in a read of its own; a
// later one is Ctrl+J, another Enter. Nothing waits for it: the CR is taken at once.
TEST_F(TerminalPty, LineFeedJoinsTheReturnJustBeforeIt) {
  ASSERT_TRUE(term_.Open(slave_, env_));
  Watchdog watchdog;
  Type("\r");
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>(13));
  Type("\na");
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>('a'));
  Type("\r");
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>(13));
  std::this_thread::sleep_for(60ms);
  Type("\n");
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>(13));
}

TEST_F(TerminalPty, InputInTheLocaleCharsetIsDecoded) {
  env_.codeset = "ISO-8859-1";
  ASSERT_TRUE(term_.Open(slave_, env_));
  EXPECT_EQ(term_.Options().glyphs, GlyphMode::kAscii);
  Watchdog watchdog;
  Type("\xf1x");  // ñ in Latin-1
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>(0xA4));
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>('x'));
}

TEST_F(TerminalPty, SignalCutsTheWaitShort) {
  struct Case {
    int sig;  // 0: already pending before the wait
    PendingStop stop;
  };
  const Case cases[] = {
      {SIGINT, kBreak}, {SIGTERM, kTerminate}, {SIGHUP, kHangup}, {0, kBreak}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "signal " << k.sig);
    g_pendingStop = k.sig ? kNoStop : k.stop;
    ASSERT_TRUE(term_.Open(slave_, env_));
    pthread_t waiter = pthread_self();
    std::thread sender([&] {
      std::this_thread::sleep_for(50ms);
      if (k.sig) pthread_kill(waiter, k.sig);
    });
    EXPECT_EQ(term_.WaitKey(), std::nullopt);
    sender.join();
    EXPECT_EQ(g_pendingStop, k.stop);
    if (k.stop == kHangup) {
      // No more updates; the terminal may still be there (kill -HUP), so the end tries
      // the full reset in its one bounded write.
      Drain();
      CountWrites();
      Screen s;
      s.Put(0, 0, 'x', 0x07);
      term_.Update(s);
      EXPECT_EQ(writes_, 0);
      term_.Restore(s);
      EXPECT_EQ(writes_, 1);
      const std::string sent = Drain();
      EXPECT_NE(sent.find('x'), std::string::npos);
      EXPECT_NE(sent.find("\x1b[0m"), std::string::npos);  // colours reset, cursor shown
      EXPECT_EQ(sent.substr(sent.size() - 6), "\x1b[?25h");
      term_.SetWriter(nullptr);
    }
    term_.Restore();
    EXPECT_TRUE(SameModes(Now(), before_));
    g_pendingStop = kNoStop;
    Drain();
  }
}

TEST_F(TerminalPty, ClosedTerminalIsAHangup) {
  ASSERT_TRUE(term_.Open(slave_, env_));
  close(master_);
  master_ = -1;
  EXPECT_EQ(term_.WaitKey(), std::nullopt);
  EXPECT_EQ(g_pendingStop, kHangup);
  CountWrites();  // a terminal that is gone gets not one byte more
  term_.Restore();
  EXPECT_EQ(writes_, 0);
}

TEST_F(TerminalPty, ResizeRedrawsEverything) {
  ASSERT_TRUE(term_.Open(slave_, env_));
  Screen s;
  term_.Update(s);
  Drain();
  winsize ws{};
  ws.ws_col = 100;
  ws.ws_row = 30;
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  raise(SIGWINCH);
  term_.Update(s);
  EXPECT_NE(Drain().find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(term_.Options().cols, 100);
  EXPECT_EQ(term_.Options().rows, 30);

  // While waiting for a key the screen is redrawn at once.
  ws.ws_col = 90;
  Watchdog watchdog;
  pthread_t waiter = pthread_self();
  std::string seen;
  std::thread user([&] {
    std::this_thread::sleep_for(30ms);
    ioctl(master_, TIOCSWINSZ, &ws);
    pthread_kill(waiter, SIGWINCH);
    seen = Drain();
    Type("k");
  });
  EXPECT_EQ(term_.WaitKey(), std::optional<Keystroke>('k'));
  user.join();
  EXPECT_NE(seen.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(term_.Options().cols, 90);
}

// Before anything is drawn there is nothing to clear: the start scrolls for the new size.
TEST_F(TerminalPty, ResizeBeforeTheFirstScreen) {
  ASSERT_TRUE(term_.Open(slave_, env_));
  winsize ws{};
  ws.ws_col = 100;
  ws.ws_row = 30;
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  raise(SIGWINCH);
  Screen s;
  term_.Update(s);
  std::string got = Drain();
  std::string start = ScreenRenderer(OptionsFor(env_, 100, 30)).Start();
  EXPECT_EQ(got.substr(0, start.size()), start);
  EXPECT_EQ(got.find("\x1b[2J"), std::string::npos);
}

TEST_F(TerminalPty, EmergencyRestoreFromASignalHandler) {
  ASSERT_TRUE(term_.Open(slave_, env_));
  Drain();
  Terminal::RestoreActiveFromSignal();
  EXPECT_TRUE(SameModes(Now(), before_));
  EXPECT_EQ(Drain(), ScreenRenderer(OptionsFor(env_, 80, 25)).ResetSequence());
  term_.Restore();  // the orderly restore still puts the signals back
  struct sigaction act {};
  sigaction(SIGINT, nullptr, &act);
  EXPECT_EQ(act.sa_handler, SIG_DFL);
}

TEST_F(TerminalPty, OnlyATerminalAndOnlyOne) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  EXPECT_FALSE(term_.Open(pipeFds[0], env_));
  EXPECT_FALSE(term_.IsOpen());
  close(pipeFds[0]);
  close(pipeFds[1]);

  ASSERT_TRUE(term_.Open(slave_, env_));
  Terminal second;
  EXPECT_FALSE(second.Open(slave_, env_));
}

// Ctrl-Z: the shell gets its terminal modes back while the program is stopped, and the
// program takes the terminal again and redraws when it goes on.
TEST_F(TerminalPty, SuspendGivesTheTerminalBack) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a process group of its own that can be stopped
    Terminal t;
    if (!t.Open(slave_, env_)) _exit(2);
    Screen s;
    s.Put(0, 0, 'Z', 0x1F);
    BiosSetCursorShape(s, kCursorColour);
    t.Update(s);
    if (write(ready[1], "r", 1) != 1) _exit(3);
    for (;;) {
      std::optional<Keystroke> k = t.WaitKey();
      if ((k && *k == 'q') || (!k && g_pendingStop != kNoStop)) break;
    }
    t.Restore(s);
    _exit(0);
  }
  close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  Drain();

  kill(child, SIGTSTP);
  bool stopped = WaitChild(child, WUNTRACED, [](int st) { return WIFSTOPPED(st); });
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(SameModes(Now(), before_));
  std::string atStop = Drain();
  EXPECT_NE(atStop.find("\x1b[?25h"), std::string::npos) << "cursor shown for the shell";

  kill(child, SIGCONT);
  std::string redraw;
  for (int i = 0; i < 200 && redraw.find("\x1b[2J") == std::string::npos; ++i)
    redraw += Drain();
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redraw.find("\x1b[3 q"), std::string::npos) << "the cursor style comes back";
  EXPECT_FALSE(Now().c_lflag & ICANON) << "raw again";

  Type("q");
  int status = 0;
  ASSERT_TRUE(Exits(child, status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameModes(Now(), before_));
}

// Makes eventfd fail as it does with no descriptor left (EMFILE), in this process.
bool RefuseEventfd() {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_eventfd2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EMFILE & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog prog{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

// With no descriptor for the signal wake-up the wait still sees keys and signals.
TEST_F(TerminalPty, WaitWithoutAWakeDescriptor) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!RefuseEventfd()) _exit(5);
    Terminal t;
    if (!t.Open(slave_, env_)) _exit(2);
    std::optional<Keystroke> k = t.WaitKey();
    if (k != std::optional<Keystroke>('a')) _exit(3);
    k = t.WaitKey();
    _exit(k ? 4 : 10 + g_pendingStop);
  }
  Type("a");
  std::this_thread::sleep_for(100ms);
  kill(child, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300 && waitpid(child, &status, WNOHANG) != child; ++i)
    std::this_thread::sleep_for(10ms);
  if (!WIFEXITED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10 + kTerminate);
}

// A Ctrl-Z half way through a write waits for the rest of it: the shell's reset never
// lands inside an escape sequence.
TEST_F(TerminalPty, SuspendWaitsForTheWriteUnderWay) {
  Screen s;
  for (int c = 0; c < kScreenCols; ++c) s.Put(c, 2, 0xDB, 0x1E);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    Terminal t;
    if (!t.Open(slave_, env_)) _exit(2);
    bool raised = false;
    t.SetWriter([&](int fd, const void* p, size_t n) -> ssize_t {
      if (!raised) {
        raised = true;
        raise(SIGTSTP);
        return write(fd, p, n / 2);
      }
      return write(fd, p, n);
    });
    Screen mine = s;
    t.Update(mine);
    for (;;) {
      std::optional<Keystroke> k = t.WaitKey();
      if ((k && *k == 'q') || (!k && g_pendingStop != kNoStop)) break;
    }
    t.Restore(mine);
    _exit(0);
  }
  bool stopped = WaitChild(child, WUNTRACED, [](int st) { return WIFSTOPPED(st); });
  EXPECT_TRUE(stopped);
  ScreenRenderer reference(OptionsFor(env_, 80, 25));
  std::string update = reference.Start();
  update += reference.Update(s);
  std::string got = Drain();
  EXPECT_EQ(got, update + reference.ResetSequence());
  EXPECT_TRUE(SameModes(Now(), before_));

  kill(child, SIGCONT);
  Type("q");
  int status = 0;
  ASSERT_TRUE(Exits(child, status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform
