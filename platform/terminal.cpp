#include "platform/terminal.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/ascii.h"

namespace platform {

namespace {

// One terminal owns the modes and the signals at a time.
std::atomic<Terminal*> s_active{nullptr};
volatile std::sig_atomic_t s_resize = 0;  // SIGWINCH came
volatile std::sig_atomic_t s_reset = 0;   // resumed after a stop: redraw from scratch
volatile std::sig_atomic_t s_hangup = 0;  // SIGHUP came: never write again
// Send is writing: Ctrl-Z's handler must not put its reset in the middle of a sequence,
// so it leaves the suspend to Send, which does it once the bytes are out.
volatile std::sig_atomic_t s_inWrite = 0;
std::atomic<int> s_suspendPending{0};
// The handlers write to it so that a wait for a key wakes up, however close to the wait
// the signal came; -1 when there is none.
std::atomic<int> s_wakeFd{-1};
// A wait that reads the terminal straight away: the descriptor and its flags while that
// read is about to start or under way (-1 otherwise). A signal then makes the descriptor
// non-blocking, so the read cannot sleep through it, and says so for the waiter to undo.
std::atomic<int> s_readFd{-1};
std::atomic<int> s_readFlags{0};
volatile std::sig_atomic_t s_madeNonblocking = 0;
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free atomics");

// How long the rest of a key's sequence may take to come.
constexpr std::chrono::milliseconds kEscTimeout{25};

constexpr int kSignalList[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};

sigset_t OurSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignalList) sigaddset(&set, sig);
  return set;
}

bool IsUtf8(const std::string& codeset) {
  std::string c = LowCase(codeset);
  return c == "utf-8" || c == "utf8";
}

// Character sets whose bytes the decoder can take as they are: ASCII passes unchanged
// and anything above it is most likely the terminal speaking UTF-8 anyway.
bool PassesUnchanged(const std::string& codeset) {
  std::string c = LowCase(codeset);
  return c.empty() || IsUtf8(c) || c == "ansi_x3.4-1968" || c == "ascii" ||
         c == "us-ascii" || c == "posix";
}

// The locale's name says UTF-8 even when that locale is not installed.
bool NamesUtf8(const char* name) {
  if (!name) return false;
  std::string n = LowCase(name);
  return n.find("utf-8") != std::string::npos || n.find("utf8") != std::string::npos;
}

// From a handler, after its flag is set: the waiter sees the flag when it wakes.
void Wake() {
  int saved = errno;
  if (int rfd = s_readFd.load(); rfd >= 0) {
    ::fcntl(rfd, F_SETFL, s_readFlags.load() | O_NONBLOCK);
    s_madeNonblocking = 1;
  }
  if (int fd = s_wakeFd.load(); fd >= 0) {
    uint64_t one = 1;
    ssize_t n = ::write(fd, &one, sizeof one);  // a full counter already wakes it
    (void)n;
  }
  errno = saved;
}

}  // namespace

// The handlers, befriended so they reach the active terminal's signal-safe parts.
struct TerminalSignals {
  static void Stop(int sig) {
    if (sig == SIGHUP) s_hangup = 1;
    SetStopAtLeast(sig == SIGINT ? kBreak : sig == SIGTERM ? kTerminate : kHangup);
    Wake();
  }
  static void Winch(int) {
    s_resize = 1;
    Wake();
  }
  // Ctrl-Z: give the shell a sane terminal, stop for real, take the terminal back.
  static void Tstp(int) {
    if (s_inWrite) {  // Send suspends when its bytes are out
      s_suspendPending.store(1);
      return;
    }
    s_suspendPending.store(0);  // this is that suspend
    int saved = errno;
    // The shell gets the descriptor as it was; Wake makes it non-blocking again after.
    if (int rfd = s_readFd.load(); rfd >= 0 && s_madeNonblocking) {
      ::fcntl(rfd, F_SETFL, s_readFlags.load());
      s_madeNonblocking = 0;
    }
    Terminal* t = s_active.load();
    if (t) t->SuspendFromSignal();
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
    if (t) t->ResumeFromSignal();
    errno = saved;
    Wake();
  }
  // Also after a stop we did not see (SIGSTOP): the shell may have changed the modes.
  static void Cont(int) {
    int saved = errno;
    if (Terminal* t = s_active.load()) t->ResumeFromSignal();
    errno = saved;
    Wake();
  }
  static void (*For(int sig))(int) {
    switch (sig) {
      case SIGWINCH: return Winch;
      case SIGTSTP: return Tstp;
      case SIGCONT: return Cont;
      default: return Stop;
    }
  }
};

// ---- environment --------------------------------------------------------------------

TerminalEnv TerminalEnv::FromProcess() {
  auto get = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  TerminalEnv env;
  env.term = get("TERM");
  env.colorterm = get("COLORTERM");
  env.noColor = !get("NO_COLOR").empty();

  // The locale that LC_CTYPE takes from the environment.
  const char* name = std::getenv("LC_ALL");
  if (!name || !*name) name = std::getenv("LC_CTYPE");
  if (!name || !*name) name = std::getenv("LANG");
  // A name that says UTF-8 is UTF-8 whether or not the locale is installed (the terminal
  // goes by it too), so the locale need not be loaded for it.
  if (NamesUtf8(name)) {
    env.codeset = "UTF-8";
    return env;
  }
  // Only the character set is wanted; the process keeps the locale it had, so nothing
  // else (case mapping of CP437 bytes, number formats) changes under the program.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string previous = current ? current : "C";
  if (std::setlocale(LC_CTYPE, "")) {
    env.codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, previous.c_str());
  } else {
    env.codeset = nl_langinfo(CODESET);
  }
  return env;
}

RenderOptions OptionsFor(const TerminalEnv& env, int cols, int rows) {
  RenderOptions o;
  std::string colorterm = LowCase(env.colorterm);
  if (env.noColor)
    o.colour = ColourMode::kNone;
  else if (colorterm == "truecolor" || colorterm == "24bit")
    o.colour = ColourMode::kTrueColour;
  else
    o.colour = ColourMode::kAnsi16;
  o.glyphs = IsUtf8(env.codeset) ? GlyphMode::kUtf8 : GlyphMode::kAscii;
  bool console = env.term == "linux" || env.term.rfind("linux-", 0) == 0;
  o.cursor = console ? CursorDialect::kLinux : CursorDialect::kDecscusr;
  o.cols = cols;
  o.rows = rows;
  return o;
}

// ---- open and restore ---------------------------------------------------------------

Terminal::Terminal() = default;

Terminal::~Terminal() { Restore(); }

bool Terminal::Open() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!OpenFd(fd, true, TerminalEnv::FromProcess())) {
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
  saved_ = modes;

  int cols = 0, rows = 0;
  const bool reported = ReadSize(cols, rows);
  RenderOptions options = OptionsFor(env, cols, rows);
  options.sizeReported = reported;
  renderer_ = ScreenRenderer(options);
  haveLast_ = false;
  pendingIn_.clear();
  uint8_t erase = saved_.c_cc[VERASE];
  decoder_ = KeyDecoder(erase == _POSIX_VDISABLE ? uint8_t{0x7F} : erase);
  if (!PassesUnchanged(env.codeset)) {
    iconv_t cd = iconv_open("UTF-8", env.codeset.c_str());
    iconv_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
  }

  // Raw input, signals kept: Ctrl-C stays SIGINT and Ctrl-Z suspends. Ctrl-\ becomes a
  // key: its SIGQUIT would dump core and leave the terminal raw. Output is not
  // post-processed, so LF is a plain line feed for the renderer's moves.
  raw_ = saved_;
  raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP |
                                         INPCK | PARMRK);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw_.c_lflag |= ISIG;
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  raw_.c_cc[VQUIT] = _POSIX_VDISABLE;
  // A Ctrl-C between raw mode and our handlers would kill the program with the terminal
  // left raw: it waits until the handlers are in place.
  sigset_t ours = OurSignals(), old;
  sigprocmask(SIG_BLOCK, &ours, &old);
  if (tcsetattr(fd_, TCSANOW, &raw_) != 0) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
    iconv_ = nullptr;
    fd_ = -1;
    return false;
  }
  rawActive_ = 1;
  hungUp_ = 0;
  s_hangup = 0;
  s_resize = 0;
  s_reset = 0;
  s_inWrite = 0;
  s_suspendPending = 0;

  std::string reset = renderer_.ResetSequence();
  resetLen_ = std::min(reset.size(), sizeof reset_);
  std::memcpy(reset_, reset.data(), resetLen_);

  // A descriptor someone made non-blocking is waited on with a poll before each read.
  blockingFlags_ = fcntl(fd_, F_GETFL);
  plainRead_ = blockingFlags_ != -1 && (blockingFlags_ & O_NONBLOCK) == 0;
  // Without it (no descriptor left) the waits fall back to masking the signals.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  s_wakeFd = wakeFd_;
  s_active = this;
  InstallSignals();
  sigprocmask(SIG_SETMASK, &old, nullptr);
  open_ = true;
  // Sent with the first update: the first screen comes in one write.
  start_ = renderer_.Start();
  return true;
}

void Terminal::InstallSignals() {
  for (int i = 0; i < kSignals; ++i) {
    int sig = kSignalList[i];
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A stop signal the program was started with ignored (nohup, a background job)
    // stays ignored.
    if (old.sa_handler == SIG_IGN && sig != SIGWINCH && sig != SIGCONT) {
      installed_[i] = false;
      continue;
    }
    struct sigaction sa {};
    sa.sa_handler = TerminalSignals::For(sig);
    sa.sa_mask = OurSignals();
    sa.sa_flags = 0;  // no SA_RESTART: a blocked wait must return
    installed_[i] = sigaction(sig, &sa, &savedActions_[i]) == 0;
  }
}

void Terminal::RestoreSignals() {
  for (int i = kSignals - 1; i >= 0; --i) {
    if (installed_[i]) sigaction(kSignalList[i], &savedActions_[i], nullptr);
    installed_[i] = false;
  }
}

void Terminal::Restore(Screen& screen) { RestoreWith(&screen); }

void Terminal::Restore() { RestoreWith(haveLast_ ? &last_ : nullptr); }

void Terminal::RestoreWith(Screen* screen) {
  if (!open_) return;
  // No handler may run half way; what arrives meanwhile is taken over below.
  sigset_t ours = OurSignals(), old;
  sigprocmask(SIG_BLOCK, &ours, &old);

  ending_ = true;
  if (!HungUp()) {
    TakeSignals();
    std::string out = std::move(start_);
    if (screen) out += renderer_.Update(*screen);
    out += renderer_.Finish(screen ? *screen : Screen{});
    Send(out);
  }
  start_.clear();
  s_active = nullptr;
  RestoreSignals();
  s_wakeFd = -1;
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
  tcsetattr(fd_, TCSANOW, &saved_);
  rawActive_ = 0;

  // Signals that came during the restore would now meet their old dispositions and
  // could kill the program before its files are closed; they become pending stops.
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  for (int sig : kSignalList) {
    if (!sigismember(&pending, sig)) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    timespec now{0, 0};
    if (sigtimedwait(&one, nullptr, &now) == sig &&
        (sig == SIGINT || sig == SIGTERM || sig == SIGHUP))
      TerminalSignals::Stop(sig);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);

  if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
  iconv_ = nullptr;
  if (owned_) ::close(fd_);
  fd_ = -1;
  owned_ = false;
  open_ = false;
}

void Terminal::RestoreFromSignal() noexcept {
  if (!rawActive_) return;
  rawActive_ = 0;
  if (!hungUp_ && !s_hangup && g_pendingStop != kHangup) {
    ssize_t n = ::write(fd_, reset_, resetLen_);
    (void)n;
  }
  tcsetattr(fd_, TCSANOW, &saved_);
}

void Terminal::RestoreActiveFromSignal() noexcept {
  if (Terminal* t = s_active.load()) t->RestoreFromSignal();
}

void Terminal::SuspendFromSignal() noexcept {
  if (!rawActive_) return;
  if (!hungUp_ && !s_hangup) {
    ssize_t n = ::write(fd_, reset_, resetLen_);
    (void)n;
  }
  tcsetattr(fd_, TCSANOW, &saved_);
}

void Terminal::ResumeFromSignal() noexcept {
  if (!rawActive_) return;
  tcsetattr(fd_, TCSANOW, &raw_);
  s_reset = 1;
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

bool Terminal::HungUp() const { return hungUp_ || s_hangup || g_pendingStop == kHangup; }

void Terminal::MarkHungUp() {
  hungUp_ = 1;
  SetStopAtLeast(kHangup);
}

void Terminal::TakeSignals() {
  bool reset = s_reset != 0, resize = s_resize != 0;
  if (!reset && !resize) return;
  s_reset = 0;  // cleared before the size is read: a later signal is not lost
  s_resize = 0;
  if (reset) renderer_.Forget();
  int cols = 0, rows = 0;
  const bool reported = ReadSize(cols, rows);
  renderer_.Resize(cols, rows, reported);
  // Nothing drawn yet: the start goes out for the new size and needs no clearing.
  if (!start_.empty()) start_ = renderer_.Start();
}

void Terminal::Send(const std::string& bytes) {
  if (bytes.empty() || HungUp()) return;
  // Ctrl-Z's handler writes too; it leaves the suspend to the end of these bytes.
  s_inWrite = 1;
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
      if (HungUp()) break;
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
  s_inWrite = 0;
  if (s_suspendPending.exchange(0)) raise(SIGTSTP);  // the handler suspends at once now
}

void Terminal::Update(Screen& screen) {
  if (!open_ || HungUp()) {
    screen.bells = 0;
    return;
  }
  TakeSignals();
  std::string out = renderer_.Update(screen);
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
  if (haveLast_ && !HungUp()) SendWithStart(renderer_.Update(last_));
}

// ---- input --------------------------------------------------------------------------

void Terminal::Feed(const char* data, size_t size) {
  if (!iconv_) {
    decoder_.Feed(std::string_view(data, size));
    return;
  }
  pendingIn_.append(data, size);
  std::string out;
  char* in = pendingIn_.data();
  size_t inLeft = pendingIn_.size();
  while (inLeft > 0) {
    char buf[512];
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(static_cast<iconv_t>(iconv_), &in, &inLeft, &o, &oLeft);
    out.append(buf, static_cast<size_t>(o - buf));
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EILSEQ) {  // no character: the byte is dropped
      ++in;
      --inLeft;
      continue;
    }
    break;  // EINVAL: the rest of a character is still to come
  }
  pendingIn_.erase(0, pendingIn_.size() - inLeft);
  if (pendingIn_.size() > 16) pendingIn_.clear();
  decoder_.Feed(out);
}

void Terminal::TakeInput(const char* buf, ssize_t n, int err) {
  if (n > 0) {
    const auto now = std::chrono::steady_clock::now();
    // An LF joins the Enter of the CR before it only if it came within the timeout.
    if (decoder_.OnlyAfterCr() && now - lastInput_ > kEscTimeout) decoder_.Expire();
    lastInput_ = now;
    Feed(buf, static_cast<size_t>(n));
  } else if (n == 0 || (err != EINTR && err != EAGAIN)) {
    MarkHungUp();  // end of file or an error: the terminal is gone
  }
}

// Most waits need no timeout: a plain read sleeps until the keys come, one system call
// instead of a poll and a read. False when a signal's flag is already up: the loop
// handles it without reading.
bool Terminal::ReadNow() {
  s_readFlags = blockingFlags_;
  s_readFd = fd_;
  // Looked at once the descriptor is published: a signal from here on cannot be slept through.
  const bool clear = g_pendingStop == kNoStop && !s_resize && !s_reset && !HungUp();
  char buf[4096];
  ssize_t n = -1;
  int err = 0;
  if (clear) {
    n = ::read(fd_, buf, sizeof buf);
    err = errno;
  }
  s_readFd = -1;
  if (s_madeNonblocking) {
    s_madeNonblocking = 0;
    ::fcntl(fd_, F_SETFL, blockingFlags_);
  }
  if (clear) TakeInput(buf, n, err);
  return clear;
}

bool Terminal::KeyReady() {
  if (!ahead_) ahead_ = decoder_.Next();
  return ahead_.has_value();
}

std::optional<Keystroke> Terminal::WaitKey() {
  if (!open_) {  // nothing will ever come
    SetStopAtLeast(kHangup);
    return std::nullopt;
  }
  // A signal sets its flag and then wakes the wake descriptor, so one that comes after
  // the flags are looked at still cuts the poll short. Without that descriptor our
  // signals are blocked except inside ppoll, to the same end.
  const bool masked = wakeFd_ < 0;
  sigset_t ours, old;
  if (masked) {
    ours = OurSignals();
    sigprocmask(SIG_BLOCK, &ours, &old);
  }
  std::optional<Keystroke> key;
  for (;;) {
    if ((key = ahead_ ? std::exchange(ahead_, std::nullopt) : decoder_.Next())) break;
    if (HungUp()) {
      SetStopAtLeast(kHangup);
      break;
    }
    if (g_pendingStop != kNoStop) break;
    if (s_resize || s_reset) {
      // Drawing may block on a slow terminal: a stop must still be able to cut it short.
      if (masked) sigprocmask(SIG_SETMASK, &old, nullptr);
      Redraw();
      if (masked) sigprocmask(SIG_BLOCK, &ours, nullptr);
      continue;
    }

    // A CR alone needs no timeout: whether an LF joins it is settled when the LF comes.
    const bool timed = decoder_.Waiting() && !decoder_.OnlyAfterCr();
    if (!masked && !timed && plainRead_ && ReadNow()) continue;
    pollfd pfd[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    timespec escTimeout{0, std::chrono::nanoseconds(kEscTimeout).count()};
    int r = ppoll(pfd, masked ? 1 : 2, timed ? &escTimeout : nullptr, masked ? &old : nullptr);
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      MarkHungUp();
      continue;
    }
    if (r == 0) {
      decoder_.Expire();
      continue;
    }
    if (!masked && (pfd[1].revents & POLLIN)) {  // a signal came: its flag is set
      uint64_t count;
      ssize_t n = ::read(wakeFd_, &count, sizeof count);
      (void)n;
    }
    if (pfd[0].revents & POLLIN) {
      char buf[4096];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      TakeInput(buf, n, errno);
    } else if (pfd[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      MarkHungUp();
    }
  }
  if (masked) sigprocmask(SIG_SETMASK, &old, nullptr);
  return key;
}

}  // namespace platform
