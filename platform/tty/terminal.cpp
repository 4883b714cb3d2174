// SPDX-License-Identifier: MIT
// The tty: modes, the one write per update, and the wait for a key (ppoll, then read).
#include "platform/tty/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// One terminal owns the modes and the signals at a time.
std::atomic<Terminal*> s_active{nullptr};

// How long the rest of a key's sequence may take to come.
constexpr std::chrono::milliseconds kEscTimeout{25};

// Raw input, signals kept: Ctrl-C stays SIGINT and Ctrl-Z suspends. Ctrl-\ becomes a
// key: its SIGQUIT would dump core and leave the terminal raw. Output is not
// post-processed, so LF is a plain line feed for the renderer's moves.
termios RawModes(const termios& cooked) {
  termios raw = cooked;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP |
                                        INPCK | PARMRK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  return raw;
}

}  // namespace

// ---- open and restore ---------------------------------------------------------------

Terminal::Terminal() = default;

Terminal::~Terminal() { Restore(); }

bool Terminal::Open() { return Open(TerminalEnv::FromProcess()); }

const RenderOptions& Terminal::Options() const {
  static const RenderOptions kDefaults;
  return renderer_ ? renderer_->Options() : kDefaults;
}

bool Terminal::Open(const TerminalEnv& env) {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!OpenFd(fd, true, env)) {
    ::close(fd);
    return false;
  }
  return true;
}

bool Terminal::Open(int fd) { return OpenFd(fd, false, TerminalEnv::FromProcess()); }

bool Terminal::Open(int fd, const TerminalEnv& env) { return OpenFd(fd, false, env); }

bool Terminal::OpenFd(int fd, bool owned, const TerminalEnv& env) {
  if (open_ || s_active.load() != nullptr) return false;
  termios modes;
  if (tcgetattr(fd, &modes) != 0) return false;  // not a terminal
  fd_ = fd;
  owned_ = owned;
  ending_ = false;
  saved_ = modes;
  raw_ = RawModes(saved_);

  int cols = 0, rows = 0;
  const bool reported = ReadSize(cols, rows);
  RenderOptions options = OptionsFor(env, cols, rows);
  options.sizeReported = reported;
  renderer_.emplace(options);  // in place: a renderer is some 34 KiB, a copy as much again
  haveLast_ = false;
  uint8_t erase = saved_.c_cc[VERASE];
  decoder_ = KeyDecoder(erase == _POSIX_VDISABLE ? uint8_t{0x7F} : erase);
  charset_ = InputCharset(env.codeset);
  std::string reset = renderer_->ResetSequence();
  resetLen_ = std::min(reset.size(), sizeof reset_);
  std::memcpy(reset_, reset.data(), resetLen_);

  // A Ctrl-C between raw mode and our handlers would kill the program with the terminal
  // left raw: it waits until the handlers are in place.
  SignalsBlocked blocked;
  if (tcsetattr(fd_, TCSANOW, &raw_) != 0) {
    charset_ = InputCharset();
    fd_ = -1;
    return false;
  }
  rawActive_ = 1;
  hungUp_ = 0;
  if (!signals_.Install(*this)) {  // someone else's handlers are in place
    tcsetattr(fd_, TCSANOW, &saved_);
    rawActive_ = 0;
    charset_ = InputCharset();
    fd_ = -1;
    return false;
  }
  s_active = this;
  open_ = true;
  // Sent with the first update: the first screen comes in one write.
  start_ = renderer_->Start();
  return true;
}

void Terminal::Restore(Screen& screen) { RestoreWith(&screen); }

void Terminal::Restore() { RestoreWith(haveLast_ ? &last_ : nullptr); }

void Terminal::RestoreWith(Screen* screen) {
  if (!open_) return;
  {
    // No handler may run half way; what arrives meanwhile Uninstall takes over.
    SignalsBlocked blocked;
    ending_ = true;
    // After a SIGHUP the terminal may still be there (an administrator's kill -HUP): the
    // full reset is tried through the bounded write, which finds out if it is gone.
    if (!Gone()) {
      TakeSignals();
      std::string out = std::move(start_);
      if (screen) out += renderer_->Update(*screen);
      out += renderer_->Finish(screen ? *screen : Screen{});
      Send(out);
    }
    start_.clear();
    s_active = nullptr;
    tcsetattr(fd_, TCSANOW, &saved_);
    rawActive_ = 0;
    signals_.Uninstall();  // last, so that no signal waits long for its old action
  }
  charset_ = InputCharset();
  if (owned_) ::close(fd_);
  fd_ = -1;
  owned_ = false;
  open_ = false;
}

// The reset goes out without blocking, with kStallMs of patience for a terminal that
// takes no output: a signal handler must not hang on it.
void Terminal::GiveBack() noexcept {
  if (!Gone()) {
    const int flags = fcntl(fd_, F_GETFL);
    if (flags != -1) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    size_t done = 0;
    while (done < resetLen_) {
      const ssize_t n = ::write(fd_, reset_ + done, resetLen_ - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      pollfd pfd{fd_, POLLOUT, 0};
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || poll(&pfd, 1, kStallMs) <= 0) break;
    }
    if (flags != -1) fcntl(fd_, F_SETFL, flags);
  }
  tcsetattr(fd_, TCSANOW, &saved_);
}

void Terminal::RestoreFromSignal() noexcept {
  if (!rawActive_) return;
  rawActive_ = 0;
  GiveBack();
}

void Terminal::RestoreActiveFromSignal() noexcept {
  if (Terminal* t = s_active.load()) t->RestoreFromSignal();
}

void Terminal::BeforeStop() noexcept {
  if (rawActive_) GiveBack();
}

bool Terminal::AfterStop() noexcept {
  if (!rawActive_) return false;
  tcsetattr(fd_, TCSANOW, &raw_);
  return true;
}

// ---- output -------------------------------------------------------------------------

bool Terminal::ReadSize(int& cols, int& rows) const {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
  }
  // A terminal that does not say: assume the PC's screen.
  cols = kScreenCols;
  rows = kScreenRows;
  return false;
}

bool Terminal::HungUp() const noexcept {
  return Gone() || signals_.HungUp() || g_pendingStop == kHangup;
}

void Terminal::MarkHungUp() {
  hungUp_ = 1;
  SetStopAtLeast(kHangup);
}

void Terminal::TakeSignals() {
  if (!signals_.RedrawDue()) return;
  const TerminalSignals::Redraw due = signals_.TakeRedraw();
  if (due.reset) renderer_->Forget();
  int cols = 0, rows = 0;
  const bool reported = ReadSize(cols, rows);
  renderer_->Resize(cols, rows, reported);
  // Nothing drawn yet: the start goes out for the new size and needs no clearing.
  if (!start_.empty()) start_ = renderer_->Start();
}

void Terminal::Send(const std::string& bytes) {
  if (bytes.empty() || Gone() || (HungUp() && !ending_)) return;
  signals_.BeginWrite();
  // Once the program is ending, a terminal that takes no output must not hold it up:
  // the writes turn non-blocking and give up after kStallMs without progress.
  int savedFlags = -1;
  auto bound = [&] {
    if (savedFlags != -1 || (g_pendingStop == kNoStop && !ending_)) return;
    savedFlags = fcntl(fd_, F_GETFL);
    if (savedFlags != -1) fcntl(fd_, F_SETFL, savedFlags | O_NONBLOCK);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    bound();
    const char* p = bytes.data() + done;
    size_t left = bytes.size() - done;
    ssize_t n = writer_ ? writer_(fd_, p, left) : ::write(fd_, p, left);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (Gone() || (HungUp() && !ending_)) break;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd_, POLLOUT, 0};
      const int r = poll(&pfd, 1, savedFlags != -1 ? kStallMs : -1);
      if ((r < 0 && errno != EINTR) || (r == 0 && savedFlags != -1)) {
        MarkHungUp();  // gone, or stalled while the program ends: nothing more is sent
        break;
      }
    } else {  // EIO and the like: the terminal is gone
      MarkHungUp();
      break;
    }
  }
  if (savedFlags != -1) fcntl(fd_, F_SETFL, savedFlags);
  signals_.EndWrite();
}

void Terminal::Update(Screen& screen) {
  if (!open_ || HungUp()) {
    screen.bells = 0;
    return;
  }
  TakeSignals();
  std::string out = renderer_->Update(screen);
  last_ = screen;
  haveLast_ = true;
  SendWithStart(std::move(out));
}

void Terminal::SendWithStart(std::string bytes) {
  if (!start_.empty()) {
    bytes.insert(0, start_);
    start_.clear();
    start_.shrink_to_fit();
  }
  Send(bytes);
}

// While the program waits for a key its screen does not change; a resize or a resume
// shows the screen again at once instead of at the next key.
void Terminal::Redraw() {
  TakeSignals();
  if (haveLast_ && !HungUp()) SendWithStart(renderer_->Update(last_));
}

// ---- input --------------------------------------------------------------------------

bool Terminal::KeyReady() {
  if (!ahead_) ahead_ = decoder_.Next();
  return ahead_.has_value();
}

std::optional<Keystroke> Terminal::WaitKey() {
  if (!open_) {  // nothing will ever come
    SetStopAtLeast(kHangup);
    return std::nullopt;
  }
  // A handler sets its flag and then wakes the wake descriptor, so a signal that comes
  // after the flags are looked at still cuts the wait short. Without that descriptor our
  // signals are blocked except inside ppoll, to the same end.
  std::optional<SignalsBlocked> blocked;
  if (signals_.WakeFd() < 0) blocked.emplace();
  for (;;) {
    if (ahead_) return std::exchange(ahead_, std::nullopt);
    if (std::optional<Keystroke> key = decoder_.Next()) return key;
    if (HungUp()) {
      SetStopAtLeast(kHangup);
      return std::nullopt;
    }
    if (g_pendingStop != kNoStop) return std::nullopt;
    if (signals_.RedrawDue()) {
      // Drawing may block on a slow terminal: a stop must still be able to cut it short.
      if (blocked) blocked->Lift();
      Redraw();
      if (blocked) blocked->Again();
      continue;
    }
    Await(blocked ? &blocked->Before() : nullptr);
  }
}

void Terminal::Await(const sigset_t* mask) {
  // A CR alone needs no timeout: whether an LF joins it is settled when the LF comes.
  const bool timed = decoder_.Waiting() && !decoder_.OnlyAfterCr();
  const timespec escTimeout{0, std::chrono::nanoseconds(kEscTimeout).count()};
  pollfd pfd[2] = {{fd_, POLLIN, 0}, {signals_.WakeFd(), POLLIN, 0}};  // -1 is left out
  const int r = ppoll(pfd, 2, timed ? &escTimeout : nullptr, mask);
  if (r < 0) {
    if (errno != EINTR && errno != EAGAIN) MarkHungUp();
    return;
  }
  if (r == 0) {
    decoder_.Expire();
    return;
  }
  if (pfd[1].revents & POLLIN) signals_.ClearWake();  // a signal came: its flag is set
  if (pfd[0].revents & POLLIN) {
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    TakeInput(buf, n, errno);
  } else if (pfd[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    MarkHungUp();
  }
}

void Terminal::TakeInput(const char* buf, ssize_t n, int err) {
  if (n > 0) {
    const auto now = std::chrono::steady_clock::now();
    // An LF joins the Enter of the CR before it only if it came within the timeout.
    if (decoder_.OnlyAfterCr() && now - lastInput_ > kEscTimeout) decoder_.Expire();
    lastInput_ = now;
    decoder_.Feed(charset_.Convert(std::string_view(buf, static_cast<size_t>(n))));
  } else if (n == 0 || (err != EINTR && err != EAGAIN)) {
    MarkHungUp();  // end of file or an error: the terminal is gone
  }
}

}  // namespace platform
