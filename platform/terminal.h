// The thin tty backend: shows the cell buffer on the controlling terminal and reads its
// keys. Everything about what to send lives in ScreenRenderer and KeyDecoder; this only
// owns the file descriptor, the terminal modes and the signals.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "platform/video.h"

namespace platform {

// What the environment says about the terminal.
struct TerminalEnv {
  std::string term;       // TERM
  std::string colorterm;  // COLORTERM
  bool noColor = false;   // NO_COLOR set and not empty
  std::string codeset;    // the locale's character set, nl_langinfo(CODESET)

  // Reads the variables and the locale (LC_CTYPE from the environment; the process's
  // own locale is left as it was).
  static TerminalEnv FromProcess();
};

// The renderer's options for that environment and a terminal of cols x rows.
RenderOptions OptionsFor(const TerminalEnv& env, int cols, int rows);

class Terminal : public Display, public KeyInput {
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
  // The same on a terminal the caller owns and keeps open (a pty in tests).
  bool Open(int fd);
  bool Open(int fd, const TerminalEnv& env);

  bool IsOpen() const { return open_; }
  // The display counts as monochrome (NO_COLOR): the program's MONOCROMO.
  bool Monochrome() const { return renderer_.Options().colour == ColourMode::kNone; }
  const RenderOptions& Options() const { return renderer_.Options(); }

  // Brings the terminal up to date in one write. Nothing is written once the terminal
  // has hung up.
  void Update(Screen& screen) override;
  // A decoded keystroke; nothing when a signal asks the program to stop, or when the
  // terminal is gone (then g_pendingStop is kHangup).
  std::optional<Keystroke> WaitKey() override;
  // Looks at the bytes already read only: asking costs no system call.
  bool KeyReady() override;

  // Undoes what Open did, in reverse order: shows `screen` a last time, resets colours
  // and cursor, restores the signals and the terminal modes, closes what it opened.
  // Idempotent; the one without a screen uses the screen last shown.
  void Restore(Screen& screen);
  void Restore();

  // For a fault-signal handler: async-signal-safe, writes a precomputed reset and puts
  // the terminal modes back. A later Restore() still does the full job.
  void RestoreFromSignal() noexcept;
  // The same for whichever Terminal is open, if any.
  static void RestoreActiveFromSignal() noexcept;

  void SetWriter(Writer writer) { writer_ = std::move(writer); }

 private:
  friend struct TerminalSignals;

  bool OpenFd(int fd, bool owned, const TerminalEnv& env);
  void InstallSignals();
  void RestoreSignals();
  bool ReadSize(int& cols, int& rows) const;  // false: the terminal did not say
  void TakeSignals();  // a resize or a resume since the last look
  void Send(const std::string& bytes);
  void SendWithStart(std::string bytes);  // with the start, if it is still to go
  void Redraw();
  bool HungUp() const;
  void MarkHungUp();
  void Feed(const char* data, size_t size);
  // What a read of the terminal gave (`n` bytes, or -1 and `err`).
  void TakeInput(const char* buf, ssize_t n, int err);
  bool ReadNow();
  void RestoreWith(Screen* screen);

  // Called from the SIGTSTP/SIGCONT handlers: only async-signal-safe work.
  void SuspendFromSignal() noexcept;
  void ResumeFromSignal() noexcept;

  static constexpr int kStallMs = 2000;  // an ending program's patience with a stuck terminal
  int fd_ = -1;
  int wakeFd_ = -1;  // an eventfd the signal handlers wake a wait with
  int blockingFlags_ = 0;   // the descriptor's flags as the waits leave them
  bool plainRead_ = false;  // waits without a timeout just read
  std::chrono::steady_clock::time_point lastInput_{};  // when the last bytes came
  bool owned_ = false;
  bool ending_ = false;  // Restore is under way
  bool open_ = false;
  volatile std::sig_atomic_t hungUp_ = 0;  // read by the signal-safe paths
  volatile std::sig_atomic_t rawActive_ = 0;
  termios saved_{};
  termios raw_{};
  char reset_[64] = {};
  size_t resetLen_ = 0;

  ScreenRenderer renderer_;
  KeyDecoder decoder_;
  std::optional<Keystroke> ahead_;  // decoded by KeyReady, given by the next WaitKey
  std::string start_;  // Start()'s bytes until the first update takes them along
  Screen last_;  // what the terminal shows, for a redraw while waiting for a key
  bool haveLast_ = false;
  Writer writer_;

  // Input from a terminal whose character set is not UTF-8 is turned into UTF-8.
  void* iconv_ = nullptr;  // iconv_t, or null: bytes pass unchanged
  std::string pendingIn_;

  static constexpr int kSignals = 6;
  struct sigaction savedActions_[kSignals] = {};
  bool installed_[kSignals] = {};
};

}  // namespace platform
