// SPDX-License-Identifier: MIT
// The terminal's signal handlers and what they leave for the program to act upon.
#include "platform/tty/signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "platform/process/stop.h"

namespace platform {

namespace {

// The stop signals first, then those of the terminal alone.
constexpr auto kSignalList = [] {
  std::array<int, std::size(kStopSignals) + 3> list{};
  size_t n = 0;
  for (int sig : kStopSignals) list[n++] = sig;
  for (int sig : {SIGWINCH, SIGTSTP, SIGCONT}) list[n++] = sig;
  return list;
}();

// The set whose handlers are in place; the handlers reach it through this.
std::atomic<TerminalSignals*> s_installed{nullptr};
static_assert(std::atomic<TerminalSignals*>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "signal handlers need lock-free atomics");

}  // namespace

sigset_t TerminalSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignalList) sigaddset(&set, sig);
  return set;
}

SignalsBlocked::SignalsBlocked() {
  sigset_t ours = TerminalSignalSet();
  sigprocmask(SIG_BLOCK, &ours, &before_);
}

SignalsBlocked::~SignalsBlocked() { Lift(); }

void SignalsBlocked::Lift() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

void SignalsBlocked::Again() {
  sigset_t ours = TerminalSignalSet();
  sigprocmask(SIG_BLOCK, &ours, nullptr);
}

// The handlers, befriended so that they reach the installed set's flags.
struct TerminalSignals::Handlers {
  // SIGINT, SIGTERM, SIGHUP: the program is to end at its next look.
  static void Stop(int sig) {
    SetStopAtLeast(StopFor(sig));
    if (TerminalSignals* s = s_installed.load()) {
      if (sig == SIGHUP) s->hangup_ = 1;
      s->Wake();
    }
  }
  static void Winch(int) {
    if (TerminalSignals* s = s_installed.load()) {
      s->resize_ = 1;
      s->Wake();
    }
  }
  // Ctrl-Z: give the shell a sane terminal, stop for real, take the terminal back.
  static void Tstp(int) {
    TerminalSignals* s = s_installed.load();
    if (!s) return;
    if (s->inWrite_) {  // EndWrite suspends when the bytes are out
      s->suspendPending_.store(1);
      return;
    }
    s->suspendPending_.store(0);  // this is that suspend
    int saved = errno;
    s->hooks_->BeforeStop();
    struct sigaction dfl {}, mine {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    raise(SIGTSTP);  // pending while this handler runs
    sigset_t tstp, old;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, &old);  // the process stops here until SIGCONT
    sigprocmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    if (s->hooks_->AfterStop()) s->reset_ = 1;
    errno = saved;
    s->Wake();
  }
  // Also after a stop we did not see (SIGSTOP): the shell may have changed the modes.
  static void Cont(int) {
    TerminalSignals* s = s_installed.load();
    if (!s) return;
    int saved = errno;
    if (s->hooks_->AfterStop()) s->reset_ = 1;
    errno = saved;
    s->Wake();
  }
  // The handler installed for `sig`.
  static void (*For(int sig))(int) {
    switch (sig) {
      case SIGWINCH: return Winch;
      case SIGTSTP: return Tstp;
      case SIGCONT: return Cont;
      default: return Stop;
    }
  }
};

bool TerminalSignals::Install(SuspendHooks& hooks) {
  static_assert(kSignalList.size() == kCount);
  if (hooks_) return false;
  SignalsBlocked blocked;  // no handler runs before the set is complete
  TerminalSignals* none = nullptr;
  if (!s_installed.compare_exchange_strong(none, this)) return false;
  hooks_ = &hooks;
  resize_ = 0;
  reset_ = 0;
  hangup_ = 0;
  inWrite_ = 0;
  suspendPending_ = 0;
  // Without it (no descriptor left) the waits fall back to blocking the signals.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  for (int i = 0; i < kCount; ++i) {
    int sig = kSignalList[i];
    struct sigaction sa {};
    sa.sa_handler = Handlers::For(sig);
    sa.sa_mask = TerminalSignalSet();
    sa.sa_flags = 0;  // no SA_RESTART: a blocked wait must return
    replaced_[i] = sigaction(sig, &sa, &saved_[i]) == 0;
    // A stop signal the program was started with ignored (nohup, a background job) stays
    // ignored: put back at once (the signals are blocked, so none came in between).
    if (replaced_[i] && saved_[i].sa_handler == SIG_IGN && sig != SIGWINCH && sig != SIGCONT) {
      sigaction(sig, &saved_[i], nullptr);
      replaced_[i] = false;
    }
  }
  return true;
}

void TerminalSignals::Uninstall() {
  if (!hooks_) return;
  SignalsBlocked blocked;
  for (int i = kCount - 1; i >= 0; --i) {
    if (!replaced_[i]) continue;
    replaced_[i] = false;
    // Someone who put a handler of their own in place since keeps it.
    struct sigaction current {};
    if (sigaction(kSignalList[i], nullptr, &current) == 0 &&
        current.sa_handler == Handlers::For(kSignalList[i]))
      sigaction(kSignalList[i], &saved_[i], nullptr);
  }
  s_installed = nullptr;
  hooks_ = nullptr;
  if (int fd = wakeFd_.exchange(-1); fd >= 0) ::close(fd);

  // What came while ours were blocked would now meet the old dispositions and could end
  // the program before its files are closed: the stops among them stay pending stops.
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  for (int sig : kSignalList) {
    if (!sigismember(&pending, sig)) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    timespec now{0, 0};
    if (sigtimedwait(&one, nullptr, &now) == sig && StopFor(sig) != kNoStop)
      SetStopAtLeast(StopFor(sig));
  }
}

void TerminalSignals::ClearWake() {
  uint64_t count;
  ssize_t n = ::read(wakeFd_.load(), &count, sizeof count);
  (void)n;
}

TerminalSignals::Redraw TerminalSignals::TakeRedraw() {
  Redraw r{resize_ != 0, reset_ != 0};
  resize_ = 0;  // cleared before the caller reads the size: a later signal is not lost
  reset_ = 0;
  return r;
}

void TerminalSignals::EndWrite() {
  inWrite_ = 0;
  if (suspendPending_.exchange(0)) raise(SIGTSTP);  // the handler suspends at once now
}

// From a handler, after its flag is set: the waiter sees the flag when it wakes.
void TerminalSignals::Wake() noexcept {
  int saved = errno;
  if (int fd = wakeFd_.load(); fd >= 0) {
    uint64_t one = 1;
    ssize_t n = ::write(fd, &one, sizeof one);  // a full counter already wakes it
    (void)n;
  }
  errno = saved;
}

}  // namespace platform
