// SPDX-License-Identifier: MIT
// The tty itself: shows the cell buffer on the controlling terminal and reads its keys.
// What to send is the renderer's business and what the bytes mean the key decoder's;
// this owns the descriptor, the terminal modes and the waits.
//
// Errors in the tty room: setting up gives false when it cannot be done (no terminal,
// one already open), and the caller words it. Once open nothing fails aloud: a terminal
// that hung up gets no more bytes and makes the stop kHangup pending, which the program
// acts upon at its next console write or key wait. An unknown terminal gets only what
// every ANSI terminal has. The renderer is pure and cannot fail.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "platform/tty/charset.h"
#include "platform/process/display.h"
#include "platform/keys/keyboard.h"
#include "platform/tty/render.h"
#include "platform/tty/signals.h"
#include "platform/process/stop.h"
#include "platform/tty/terminal_env.h"
#include "platform/screen/video.h"

namespace platform {

class Terminal : public Display, public KeyInput, private SuspendHooks {
 public:
  // Where the bytes go: write(2) unless a test puts a counting seam in between.
  using Writer = std::function<ssize_t(int fd, const void* data, size_t size)>;

  Terminal();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes over the controlling terminal (/dev/tty). False when there is none, or when
  // another Terminal is open (there is one set of terminal modes and signals).
  bool Open();
  // The same with the environment the caller has already read (terminfo is read once).
  bool Open(const TerminalEnv& env);
  // The same on a terminal the caller owns and keeps open (a pty in tests).
  bool Open(int fd);
  bool Open(int fd, const TerminalEnv& env);

  bool IsOpen() const { return open_; }
  // The display counts as monochrome (NO_COLOR): the program's MONOCROMO.
  bool Monochrome() const { return Options().colour == ColourMode::kNone; }
  const RenderOptions& Options() const;  // the defaults until the terminal is open

  // Brings the terminal up to date in one write. Nothing is written once the terminal
  // has hung up.
  void Update(Screen& screen) override;
  // A decoded keystroke; nothing when a signal asks the program to stop, or when the
  // terminal is gone (then g_pendingStop is kHangup).
  std::optional<Keystroke> WaitKey() override;
  // Looks at the bytes already read only: asking costs no system call.
  bool KeyReady() override;

  // Undoes what Open did, in reverse order: shows `screen` a last time, resets colours
  // and cursor, restores the terminal modes and the signals, closes what it opened.
  // Also after a SIGHUP, while the terminal takes the bytes. Idempotent; the one without
  // a screen uses the screen last shown.
  void Restore(Screen& screen);
  void Restore();

  // For a fault-signal handler: async-signal-safe, writes a precomputed reset and puts
  // the terminal modes back. A later Restore() still does the full job.
  void RestoreFromSignal() noexcept;
  // The same for whichever Terminal is open, if any.
  static void RestoreActiveFromSignal() noexcept;

  void SetWriter(Writer writer) { writer_ = std::move(writer); }

 private:
  bool OpenFd(int fd, bool owned, const TerminalEnv& env);
  void RestoreWith(Screen* screen);
  bool ReadSize(int& cols, int& rows) const;  // false: the terminal did not say
  void TakeSignals();  // a resize or a resume since the last look
  void Send(const std::string& bytes);
  void SendWithStart(std::string bytes);  // with the start, if it is still to go
  void Redraw();
  // A SIGHUP came, or the terminal is gone: the program is to end, and updates stop.
  bool HungUp() const noexcept;
  // The terminal itself said it is gone (an error, the end of its input): nothing more
  // is written to it, not even the reset.
  bool Gone() const noexcept { return hungUp_ != 0; }
  void MarkHungUp();
  // One wait for the terminal's bytes, a signal or the end of the Esc timeout; `mask`
  // is the signal mask inside it, when the signals are blocked outside it.
  void Await(const sigset_t* mask);
  // What a read of the terminal gave (`n` bytes, or -1 and `err`).
  void TakeInput(const char* buf, ssize_t n, int err);
  // Writes the reset and puts the shell's modes back; async-signal-safe.
  void GiveBack() noexcept;

  void BeforeStop() noexcept override;
  bool AfterStop() noexcept override;

  static constexpr int kStallMs = 2000;  // an ending program's patience with a stuck terminal
  int fd_ = -1;
  bool owned_ = false;
  bool ending_ = false;  // Restore is under way
  bool open_ = false;
  volatile std::sig_atomic_t hungUp_ = 0;  // read by the signal-safe paths
  volatile std::sig_atomic_t rawActive_ = 0;
  termios saved_{};
  termios raw_{};
  char reset_[64] = {};
  size_t resetLen_ = 0;

  std::optional<ScreenRenderer> renderer_;  // made when the terminal is opened
  KeyDecoder decoder_;
  InputCharset charset_;
  std::optional<Keystroke> ahead_;  // decoded by KeyReady, given by the next WaitKey
  std::chrono::steady_clock::time_point lastInput_{};  // when the last bytes came
  std::string start_;  // Start()'s bytes until the first update takes them along
  Screen last_;  // what the terminal shows, for a redraw while waiting for a key
  bool haveLast_ = false;
  Writer writer_;
  TerminalSignals signals_;
};

}  // namespace platform
