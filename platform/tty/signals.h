// SPDX-License-Identifier: MIT
// The signals a program on a terminal answers, as one object: the handlers, their flags,
// the descriptor that wakes a wait, and the actions they replaced.
#pragma once

#include <signal.h>

#include <atomic>
#include <csignal>

namespace platform {

// SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP and SIGCONT.
sigset_t TerminalSignalSet();

// Keeps those signals blocked while it lives.
class SignalsBlocked {
 public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  // The mask from before, for a wait that lets the signals in (ppoll).
  const sigset_t& Before() const { return before_; }
  void Lift();   // lets them in until Again
  void Again();

 private:
  sigset_t before_;
};

// What a stop and the resume after it do to the terminal. Both are called from a signal
// handler, so they may do only async-signal-safe work.
class SuspendHooks {
 public:
  // Before the process stops: the shell gets a sane terminal.
  virtual void BeforeStop() noexcept = 0;
  // After it goes on, also after a stop we did not see (SIGSTOP): true when the terminal
  // was taken back and must be drawn again from scratch.
  virtual bool AfterStop() noexcept = 0;

 protected:
  ~SuspendHooks() = default;
};

// SIGINT, SIGTERM and SIGHUP become pending stops (SIGHUP also marks the terminal gone),
// SIGWINCH asks for a new size, SIGTSTP suspends, SIGCONT takes the terminal back. Every
// handler then wakes the wait for a key.
class TerminalSignals {
 public:
  TerminalSignals() = default;
  ~TerminalSignals() { Uninstall(); }
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Puts the handlers in place, the flags cleared. False when another set is in place:
  // the dispositions belong to the whole process.
  bool Install(SuspendHooks& hooks);
  // Puts back each action it replaced where its own handler is still the one installed.
  // A signal that came while ours were blocked becomes a pending stop instead of meeting
  // the old action. Idempotent.
  void Uninstall();
  bool Installed() const { return hooks_ != nullptr; }

  // Readable once a handler has run; -1 when there is none (no descriptor left), and
  // then a wait must block the signals except inside ppoll.
  int WakeFd() const { return wakeFd_.load(); }
  void ClearWake();

  bool HungUp() const { return hangup_ != 0; }
  bool RedrawDue() const { return resize_ != 0 || reset_ != 0; }
  struct Redraw {
    bool resize = false;  // the terminal's size may have changed
    bool reset = false;   // it was given away: nothing on it can be trusted
  };
  // What came since the last look; the flags are cleared.
  Redraw TakeRedraw();

  // A write to the terminal is under way: a Ctrl-Z waits until EndWrite, so the shell's
  // reset never lands inside an escape sequence.
  void BeginWrite() { inWrite_ = 1; }
  void EndWrite();

 private:
  struct Handlers;
  static constexpr int kCount = 6;

  void Wake() noexcept;

  SuspendHooks* hooks_ = nullptr;
  std::atomic<int> wakeFd_{-1};
  volatile std::sig_atomic_t resize_ = 0;
  volatile std::sig_atomic_t reset_ = 0;
  volatile std::sig_atomic_t hangup_ = 0;
  volatile std::sig_atomic_t inWrite_ = 0;
  std::atomic<int> suspendPending_{0};  // exchanged, so a suspend is never done twice
  struct sigaction saved_[kCount] = {};
  bool replaced_[kCount] = {};
};

}  // namespace platform
