#include "platform/terminal.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// One terminal owns the modes and the signals at a time.
std::atomic<Terminal*> s_active{nullptr};
volatile std::sig_atomic_t s_resize = 0;  // SIGWINCH came
volatile std::sig_atomic_t s_reset = 0;   // resumed after a stop: redraw from scratch
volatile std::sig_atomic_t s_hangup = 0;  // SIGHUP came: never write again

constexpr int kSignalList[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};

sigset_t OurSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignalList) sigaddset(&set, sig);
  return set;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IsUtf8(const std::string& codeset) {
  std::string c = Lower(codeset);
  return c == "utf-8" || c == "utf8";
}

// Character sets whose bytes the decoder can take as they are: ASCII passes unchanged
// and anything above it is most likely the terminal speaking UTF-8 anyway.
bool PassesUnchanged(const std::string& codeset) {
  std::string c = Lower(codeset);
  return c.empty() || IsUtf8(c) || c == "ansi_x3.4-1968" || c == "ascii" ||
         c == "us-ascii" || c == "posix";
}

// The locale's name says UTF-8 even when that locale is not installed.
bool NamesUtf8(const char* name) {
  if (!name) return false;
  std::string n = Lower(name);
  return n.find("utf-8") != std::string::npos || n.find("utf8") != std::string::npos;
}

void SetAtLeast(int stop) {
  if (g_pendingStop < stop) g_pendingStop = stop;
}

}  // namespace

// The handlers, befriended so they reach the active terminal's signal-safe parts.
struct TerminalSignals {
  static void Stop(int sig) {
    if (sig == SIGHUP) s_hangup = 1;
    SetAtLeast(sig == SIGINT ? kBreak : sig == SIGTERM ? kTerminate : kHangup);
  }
  static void Winch(int) { s_resize = 1; }
  // Ctrl-Z: give the shell a sane terminal, stop for real, take the terminal back.
  static void Tstp(int) {
    int saved = errno;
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
  }
  // Also after a stop we did not see (SIGSTOP): the shell may have changed the modes.
  static void Cont(int) {
    int saved = errno;
    if (Terminal* t = s_active.load()) t->ResumeFromSignal();
    errno = saved;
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
  std::string colorterm = Lower(env.colorterm);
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
  ReadSize(cols, rows);
  renderer_ = ScreenRenderer(OptionsFor(env, cols, rows));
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

  std::string reset = renderer_.ResetSequence();
  resetLen_ = std::min(reset.size(), sizeof reset_);
  std::memcpy(reset_, reset.data(), resetLen_);

  s_active = this;
  InstallSignals();
  sigprocmask(SIG_SETMASK, &old, nullptr);
  open_ = true;
  Send(renderer_.Start());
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
    std::string out;
    if (screen) out = renderer_.Update(*screen);
    out += renderer_.Finish(screen ? *screen : Screen{});
    Send(out);
  }
  s_active = nullptr;
  RestoreSignals();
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

void Terminal::ReadSize(int& cols, int& rows) const {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  } else {  // a terminal that does not say: assume the PC's screen
    cols = kScreenCols;
    rows = kScreenRows;
  }
}

bool Terminal::HungUp() const { return hungUp_ || s_hangup || g_pendingStop == kHangup; }

void Terminal::MarkHungUp() {
  hungUp_ = 1;
  SetAtLeast(kHangup);
}

void Terminal::TakeSignals() {
  bool reset = s_reset != 0, resize = s_resize != 0;
  if (!reset && !resize) return;
  s_reset = 0;  // cleared before the size is read: a later signal is not lost
  s_resize = 0;
  if (reset) renderer_.Forget();
  int cols = 0, rows = 0;
  ReadSize(cols, rows);
  renderer_.Resize(cols, rows);
}

void Terminal::Send(const std::string& bytes) {
  if (bytes.empty() || HungUp()) return;
  // Ctrl-Z's handler writes too; it waits until these bytes are out.
  sigset_t tstp, old;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_BLOCK, &tstp, &old);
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
  sigprocmask(SIG_SETMASK, &old, nullptr);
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
  Send(out);
}

// While the program waits for a key its screen does not change; a resize or a resume
// shows the screen again at once instead of at the next key.
void Terminal::Redraw() {
  TakeSignals();
  if (haveLast_ && !HungUp()) Send(renderer_.Update(last_));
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

std::optional<Keystroke> Terminal::WaitKey() {
  if (!open_) {  // nothing will ever come
    SetAtLeast(kHangup);
    return std::nullopt;
  }
  // Our signals are blocked except inside ppoll, so one arriving just before the wait
  // still cuts it short.
  sigset_t ours = OurSignals(), old;
  sigprocmask(SIG_BLOCK, &ours, &old);
  std::optional<Keystroke> key;
  for (;;) {
    if ((key = decoder_.Next())) break;
    if (HungUp()) {
      SetAtLeast(kHangup);
      break;
    }
    if (g_pendingStop != kNoStop) break;
    if (s_resize || s_reset) {
      // Drawing may block on a slow terminal: a stop must still be able to cut it short.
      sigprocmask(SIG_SETMASK, &old, nullptr);
      Redraw();
      sigprocmask(SIG_BLOCK, &ours, nullptr);
      continue;
    }

    pollfd pfd{fd_, POLLIN, 0};
    timespec escTimeout{0, 25'000'000};
    int r = ppoll(&pfd, 1, decoder_.Waiting() ? &escTimeout : nullptr, &old);
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      MarkHungUp();
      continue;
    }
    if (r == 0) {
      decoder_.Expire();
      continue;
    }
    if (pfd.revents & POLLIN) {
      char buf[4096];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0)
        Feed(buf, static_cast<size_t>(n));
      else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        MarkHungUp();  // end of file or an error: the terminal is gone
    } else if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      MarkHungUp();
    }
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return key;
}

}  // namespace platform
