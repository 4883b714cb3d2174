// SPDX-License-Identifier: MIT
#include "tests/support/pty/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "platform/text/utf8.h"
#include "tests/support/spawn.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// ANSI colour n is PC colour kAnsiToPc[n]: red and blue, brown and cyan swap.
constexpr int kAnsiToPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Indexed by PC colour, as 0xRRGGBB. Entry 6 is brown, 0xAA5500, with half the green a regular
// dark yellow would have.
constexpr std::uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Brings the three ways libvterm can state a colour down to a PC colour 0 to 15. The default flags
// are tested first, so a default colour becomes `dflt` whatever index or RGB value it carries.
// Palette entries above 15 and RGB values outside the VGA table give -1, which makes Cell::Attr()
// give -1 too.
int PcColour(const VTermColor& c, int dflt) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return dflt;
  if (VTERM_COLOR_IS_INDEXED(&c)) return AnsiToPc(c.indexed.idx);
  return RgbToPc(c.rgb.red, c.rgb.green, c.rgb.blue);
}

// errno is read here, so it must still hold the error of the call that failed.
[[noreturn]] void Throw(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Keeps the test's own pty ends out of programs it executes. The standard descriptors that
// login_tty duplicates from the slave do not inherit the flag, so the child keeps its terminal.
void SetCloexec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// The prefix of a scratch directory's name, after the test that makes it.
std::string TempPrefix(std::string_view tag) {
  // Parameterized tests have a '/' in their names, which would otherwise split the path: "A/B.c/0"
  // becomes "borvante-e2e-A_B.c_0".
  std::string name(tag);
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-') ch = '_';
  return "borvante-e2e-" + name;
}

// GoogleTest has no current test while a suite is being set up, for instance, so a session made
// there gets a fixed tag.
std::string CurrentTestTag() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return "session";
  return std::string(info->test_suite_name()) + "." + info->name();
}

// Turns cells into UTF-8. A cell never written holds 0 and becomes a space, so text after a gap
// keeps its place; a cell with combining marks adds all its code points. A wide character fills
// two cells but is added once, so the text can have fewer characters than `cols`.
std::string CellsToText(int cols, const VTermScreenCell* cells) {
  std::string out;
  for (int i = 0; i < cols; ++i) {
    const auto& c = cells[i];
    if (c.chars[0] == 0xFFFFFFFFu) continue;  // right half of a wide character
    if (c.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && c.chars[k]; ++k) out += ToUtf8(c.chars[k]);
  }
  return out;
}

// Cells never written and spaces the program wrote look alike by now, so both go. Other blanks,
// such as a no-break space, stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct FlagName {
  tcflag_t bit;
  const char* name;
};

constexpr FlagName kIflags[] = {{IGNBRK, "IGNBRK"},   {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"},
                                {PARMRK, "PARMRK"},   {INPCK, "INPCK"},   {ISTRIP, "ISTRIP"},
                                {INLCR, "INLCR"},     {IGNCR, "IGNCR"},   {ICRNL, "ICRNL"},
                                {IXON, "IXON"},       {IXANY, "IXANY"},   {IXOFF, "IXOFF"},
                                {IMAXBEL, "IMAXBEL"}, {IUTF8, "IUTF8"}};
constexpr FlagName kOflags[] = {{OPOST, "OPOST"}, {ONLCR, "ONLCR"},   {OCRNL, "OCRNL"},
                                {ONOCR, "ONOCR"}, {ONLRET, "ONLRET"}, {OFILL, "OFILL"},
                                {OFDEL, "OFDEL"}};
constexpr FlagName kCflags[] = {{CSTOPB, "CSTOPB"},  {CREAD, "CREAD"}, {PARENB, "PARENB"},
                                {PARODD, "PARODD"},  {HUPCL, "HUPCL"}, {CLOCAL, "CLOCAL"},
                                {CRTSCTS, "CRTSCTS"}};
constexpr FlagName kLflags[] = {{ISIG, "ISIG"},       {ICANON, "ICANON"}, {ECHO, "ECHO"},
                                {ECHOE, "ECHOE"},     {ECHOK, "ECHOK"},   {ECHONL, "ECHONL"},
                                {NOFLSH, "NOFLSH"},   {TOSTOP, "TOSTOP"}, {ECHOCTL, "ECHOCTL"},
                                {ECHOPRT, "ECHOPRT"}, {ECHOKE, "ECHOKE"}, {FLUSHO, "FLUSHO"},
                                {PENDIN, "PENDIN"},   {IEXTEN, "IEXTEN"}, {EXTPROC, "EXTPROC"}};

// `index` is the place in termios::c_cc.
struct CcName {
  int index;
  const char* name;
};
constexpr CcName kCcs[] = {
    {VINTR, "VINTR"},       {VQUIT, "VQUIT"},     {VERASE, "VERASE"}, {VKILL, "VKILL"},
    {VEOF, "VEOF"},         {VTIME, "VTIME"},     {VMIN, "VMIN"},     {VSTART, "VSTART"},
    {VSTOP, "VSTOP"},       {VSUSP, "VSUSP"},     {VEOL, "VEOL"},     {VREPRINT, "VREPRINT"},
    {VDISCARD, "VDISCARD"}, {VWERASE, "VWERASE"}, {VLNEXT, "VLNEXT"}, {VEOL2, "VEOL2"}};

// Adds one line to `out` for each named flag that changed. `extra_mask` is for a field of several
// bits, which makes sense only as a whole: going from CS8 to CS7 reads "c_cflag field 0x30 was
// 0x30, now 0x20" on Linux. Whatever is neither named nor in the mask is compared in one lump at
// the end, so a change in a bit missing from the tables is still reported.
void DiffFlags(const char* word, tcflag_t before, tcflag_t now, const FlagName* names,
               std::size_t n, tcflag_t extra_mask, std::vector<std::string>& out) {
  tcflag_t named = extra_mask;
  for (std::size_t i = 0; i < n; ++i) {
    named |= names[i].bit;
    if ((before & names[i].bit) != (now & names[i].bit))
      out.push_back(std::string(names[i].name) +
                    (before & names[i].bit ? " was on, now off" : " was off, now on"));
  }
  if ((before & extra_mask) != (now & extra_mask) && extra_mask) {
    std::ostringstream s;
    s << word << " field 0x" << std::hex << extra_mask << " was 0x" << (before & extra_mask)
      << ", now 0x" << (now & extra_mask);
    out.push_back(s.str());
  }
  if ((before & ~named) != (now & ~named)) {
    std::ostringstream s;
    s << word << " other bits were 0x" << std::hex << (before & ~named) << ", now 0x"
      << (now & ~named);
    out.push_back(s.str());
  }
}

// cc_t is a character type: without the cast the stream would print the control character itself
// instead of its number.
std::string CcText(cc_t c) {
  std::ostringstream s;
  s << "0x" << std::hex << static_cast<int>(c);
  return s.str();
}

// Success when nothing was found, else the title and one line for each thing found.
testing::AssertionResult Verdict(const char* title, const std::vector<std::string>& found) {
  if (found.empty()) return testing::AssertionSuccess();
  auto r = testing::AssertionFailure() << title;
  for (const auto& f : found) r << "\n  " << f;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Free helpers

int AnsiToPc(int ansi) { return ansi >= 0 && ansi < 16 ? kAnsiToPc[ansi] : -1; }

// Only an exact match counts: (0xAA, 0x55, 0x00) is 6, while a shade one step off gives -1 rather
// than the nearest colour.
int RgbToPc(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint32_t rgb = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
  for (int i = 0; i < 16; ++i)
    if (kVga[i] == rgb) return i;
  return -1;
}

std::string ToUtf8(char32_t c) { return platform::EncodeUtf8(c); }

std::string Escape(std::string_view bytes) {
  std::string out;
  // Read as unsigned, bytes from 0x80 up are not below 0x20 and so are not taken for control
  // characters.
  for (unsigned char c : bytes) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);  // UTF-8 passes through readable
        }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// ScratchFiles

ScratchFiles::ScratchFiles() : dir_(TempPrefix(CurrentTestTag())) {}

std::string ScratchFiles::operator/(std::string_view name) const {
  return path() + "/" + std::string(name);
}
void ScratchFiles::Write(std::string_view name, std::string_view bytes) const {
  WriteFile(*this / name, bytes);
}
std::optional<std::string> ScratchFiles::Read(std::string_view name) const {
  return ReadFile(*this / name);
}
// symlink_status does not follow links, so a link whose target is gone still exists. An error
// counts as absent.
bool ScratchFiles::Exists(std::string_view name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(*this / name, ec));
}
void ScratchFiles::MakeDir(std::string_view name) const { fs::create_directories(*this / name); }
std::vector<std::string> ScratchFiles::List() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path())) names.push_back(e.path().filename());
  // Directory iteration has no defined order; sorting lets a test compare the list with a fixed
  // one.
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------------------
// Small types

void PrintTo(const Pos& p, std::ostream* os) {
  *os << "(col " << p.col << ", row " << p.row << ")";
}

// Packs the cell into a PC text attribute: foreground in bits 0 to 3, background in bits 4 to 6,
// and bit 7 for blink or a bright background. White on blue (15 on 1) is 0x1F, and 0x9F when it
// blinks. Reverse video is ignored here; ShownAttr() takes it into account.
int Cell::Attr() const {
  if (fg < 0 || bg < 0) return -1;
  return fg | (bg & 7) << 4 | ((blink || bg >= 8) ? 0x80 : 0);
}

// Reverse video is resolved before packing: 7 on 0 reversed is 0x70. A bright foreground becomes a
// bright background that way and so sets bit 7.
int Cell::ShownAttr() const {
  if (!reverse) return Attr();
  Cell swapped = *this;
  swapped.fg = bg;
  swapped.bg = fg;
  swapped.reverse = false;
  return swapped.Attr();
}

bool Cell::LooksLike(int pc_attr) const {
  const int shown = ShownAttr();
  if (shown < 0) return false;
  const int fg_shown = reverse ? bg : fg;
  const int bg_shown = reverse ? fg : bg;
  // A blank shows no foreground, so only the background is compared. Blink is not looked at, and a
  // bright background (8 and up) never matches the three bits taken from `pc_attr`.
  if (ch == U' ' || ch == U'\u00A0') return bg_shown == ((pc_attr >> 4) & 7);
  // A full block covers its background, so only the foreground and the blink bit count.
  if (ch == U'\u2588') return fg_shown == (pc_attr & 15) && blink == ((pc_attr & 0x80) != 0);
  return shown == pc_attr;
}

// An omitted parameter is stored as -1 by CsiSequences(), so Has(0) does not find it.
bool Csi::Has(int param) const {
  return std::find(params.begin(), params.end(), param) != params.end();
}

std::string ExitStatus::ToString() const {
  switch (kind) {
    case Kind::Running:
      return "still running";
    case Kind::Exited:
      return "exited with code " + std::to_string(code);
    case Kind::Signaled: {
      // Null for a number without a name; then the number stands alone. Signal 9 reads "killed by
      // signal 9 (SIGKILL)".
      const char* name = ::sigabbrev_np(code);
      return "killed by signal " + std::to_string(code) +
             (name ? std::string(" (SIG") + name + ")" : "");
    }
  }
  return "?";
}
void PrintTo(const ExitStatus& s, std::ostream* os) { *os << s.ToString(); }

// ---------------------------------------------------------------------------
// libvterm callbacks

struct SessionCallbacks {
  // Keeps the latest value of each mode the tests ask about, so that it can still be read after
  // the program has ended. Returning 1 tells libvterm that the property was handled.
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* s = static_cast<TermSession*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        s->cursor_visible_ = val->boolean != 0;
        break;
      case VTERM_PROP_CURSORBLINK:
        s->cursor_blink_ = val->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        s->cursor_shape_ = val->number;
        break;
      case VTERM_PROP_ALTSCREEN:
        s->alt_screen_ = val->boolean != 0;
        break;
      default:
        break;
    }
    return 1;
  }
  // Called as a line scrolls off the top. Only its text is kept, without colours or trailing
  // spaces, and the oldest line comes first.
  static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
    static_cast<TermSession*>(user)->scrollback_.push_back(TrimRight(CellsToText(cols, cells)));
    return 1;
  }
  // Takes the terminal's answers to queries, such as a cursor position report. libvterm calls it
  // from inside vterm_input_write, so the bytes are only collected here; FlushReplies() sends them
  // later. With `answer_queries` off they are dropped and the program sees a terminal that never
  // answers.
  static void Output(const char* s, std::size_t len, void* user) {
    auto* self = static_cast<TermSession*>(user);
    if (self->opts_.answer_queries) self->replies_.append(s, len);
  }
};

// ---------------------------------------------------------------------------
// TermSession: start and end

TermSession::TermSession(Options opts) : opts_(std::move(opts)) {
  if (opts_.cols < 1 || opts_.rows < 1)
    throw std::invalid_argument("terminal size must be positive");
  home_dir_.emplace(TempPrefix(CurrentTestTag() + "-home"));
  home_ = home_dir_->path();
  // The destructor does not run for an object whose constructor throws, so a Start() that fails
  // halfway must be undone here.
  try {
    Start();
  } catch (...) {
    Release();
    throw;
  }
}

void TermSession::Start() {
  const std::string cwd = opts_.cwd.empty() ? home_ : opts_.cwd;

  // Environment and arguments are built before fork: the child only execs.
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"HOME", home_}, {"LANG", "C.UTF-8"},
      // Fonts installed on this machine (a BORVANTE package) must not be found.
      {"XDG_DATA_DIRS", home_ + "/.xdg-data-dirs"}};
  if (!opts_.term.empty()) env["TERM"] = opts_.term;
  // A sanitized build's settings reach the program under test.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env[name] = v;
  // Removal comes before the test's own settings: a name in both `unset_env` and `env` ends up
  // set.
  for (const auto& name : opts_.unset_env) env.erase(name);
  for (const auto& [k, v] : opts_.env) env[k] = v;
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<std::string> arg_strings{opts_.program};
  arg_strings.insert(arg_strings.end(), opts_.args.begin(), opts_.args.end());

  // The size is given as the pty opens, so the program finds it right at its first query and gets
  // no resize signal at the start.
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(opts_.cols);
  ws.ws_row = static_cast<unsigned short>(opts_.rows);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) Throw("openpty");
  SetCloexec(master_);
  SetCloexec(slave_);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Done before the modes are saved in `termios_before_`: what the test sets up counts as the
  // state the program must restore.
  if (opts_.termios_setup) {
    termios t{};
    ::tcgetattr(slave_, &t);
    opts_.termios_setup(t);
    if (::tcsetattr(slave_, TCSANOW, &t) != 0) Throw("tcsetattr");
  }
  ::tcgetattr(slave_, &termios_before_);

  vt_ = vterm_new(opts_.rows, opts_.cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &SessionCallbacks::Output, this);
  state_ = vterm_obtain_state(vt_);
  vterm_state_set_bold_highbright(state_, 0);  // bold is not a colour
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer, not a copy, so the table has to outlive every session. The session
  // itself arrives through the `user` argument.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &SessionCallbacks::SetTermProp;
    c.sb_pushline = &SessionCallbacks::PushLine;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // A program that switches to the alternate screen loses its last screen, as in xterm.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // Stands for what was on the screen before the program started. It goes straight to the emulator
  // and not into `raw_`, so the raw output checks see only the program's bytes. Answers it
  // provoked are dropped, or the program would read replies to questions it never asked.
  if (!opts_.initial_output.empty()) {
    vterm_input_write(vt_, opts_.initial_output.data(), opts_.initial_output.size());
    replies_.clear();
  }

  // Tells a failed start from a successful one. Both ends close on exec, so after a successful
  // exec the read below meets the end of the pipe and returns 0; a failure arrives as two ints,
  // the step and its errno.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) Throw("pipe2");
  testing_support::SpawnSpec spec;
  spec.argv = std::move(arg_strings);
  spec.env = std::move(env_strings);
  spec.cwd = cwd;
  // A child holding the master would keep its own terminal from ever being hung up, and the read
  // end of the report is the parent's alone.
  spec.closeInChild = {report[0], master_};
  spec.failFd = report[1];
  // Runs in the child before the exec. login_tty starts a new session with the slave as
  // controlling terminal and as descriptors 0, 1 and 2; the new session is also what lets
  // Release() kill by process group.
  spec.inChild = [this] {
    if (::login_tty(slave_) != 0) return false;
    // Blocked and ignored signals survive exec. Without this reset the program would inherit
    // whatever the test runner had blocked or ignored.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    return true;
  };
  pid_ = testing_support::Spawn(spec);
  if (pid_ < 0) {
    ::close(report[0]);
    ::close(report[1]);
    Throw("fork");
  }
  ::close(report[1]);
  // The parent's copy of the write end has to be closed by now, or this read would never meet the
  // end of the pipe.
  int err[2] = {0, 0};
  ssize_t n;
  do n = ::read(report[0], err, sizeof err);
  while (n < 0 && errno == EINTR);
  ::close(report[0]);
  // The child never became the program. It is reaped here and marked so, because the constructor
  // then calls Release(), which must not signal a pid that is already free.
  if (n > 0) {
    ::waitpid(pid_, nullptr, 0);
    reaped_ = true;
    errno = err[1];
    const std::string what = err[0] == testing_support::kSpawnDirectory ? "chdir " + cwd
                             : err[0] == testing_support::kSpawnExec    ? "execve " + opts_.program
                                                                        : std::string("login_tty");
    throw std::runtime_error(what + ": " + std::strerror(err[1]));
  }
}

TermSession::~TermSession() { Release(); }

// Runs from the destructor and from a failed constructor, so it copes with a session set up only
// in part: descriptors still -1, no emulator, no child. Each resource is marked as gone after it
// is freed.
void TermSession::Release() {
  if (!reaped_ && pid_ > 0) {
    // The child leads its own session: its process group holds whatever it started.
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // From here on the pid may belong to another process, so nothing may signal it any more.
  reaped_ = true;
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
  if (vt_) vterm_free(vt_);
  vt_ = nullptr;
  // The home directory goes last, once the program that uses it has been waited for.
  home_dir_.reset();
}

// ---------------------------------------------------------------------------
// Output

void TermSession::Feed(const char* bytes, std::size_t len) {
  // Every byte is kept as it came, besides being interpreted: CsiSequences() and the restore
  // checks need the sequences themselves, which the screen no longer shows.
  raw_.append(bytes, len);
  vterm_input_write(vt_, bytes, len);
  FlushReplies();
}

// The master does not block. What a full pty refuses stays in `replies_`, and a partial write
// removes only the part that was taken, so replies keep their order and none is sent twice.
void TermSession::FlushReplies() {
  while (!replies_.empty()) {
    const ssize_t n = ::write(master_, replies_.data(), replies_.size());
    if (n <= 0) return;  // full: sent with the next pump
    replies_.erase(0, static_cast<std::size_t>(n));
  }
}

// Waits up to `wait` for output, then reads all there is and returns the number of bytes. It comes
// back as soon as something arrives, so a long `wait` is a limit and not a pause. Most methods
// that wait go through here, which keeps the program from blocking on a full pty.
std::size_t TermSession::Pump(Ms wait) {
  pollfd p{master_, POLLIN, 0};
  int r;
  do r = ::poll(&p, 1, static_cast<int>(wait.count()));
  while (r < 0 && errno == EINTR);
  // Read even if poll saw nothing: a read flushes what the pty still has in
  // flight, which matters right after the child ended.
  std::size_t total = 0;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      Feed(buf, static_cast<std::size_t>(n));
      total += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN, or EIO once nothing holds the slave
  }
  FlushReplies();
  return total;
}

// Notices the end of the program without blocking. The status can be collected only once, so it is
// stored, and later calls just return true. The last output is drained before the caller learns of
// the end, so the screen is then up to date.
bool TermSession::Reap() {
  if (reaped_) return true;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    reaped_ = true;
    wait_status_ = status;
    Drain();
  }
  return reaped_;
}

void TermSession::Drain() {
  // The slave is still open here, so there is no EOF to wait for: read until
  // a short quiet spell. Anything the program wrote is in the pty by now; the
  // limit only stops a leftover child that never stops writing.
  const auto limit = Clock::now() + Ms{2000};
  // The pump without a wait takes what is ready; only when it finds nothing does the 20 ms one
  // decide whether the output has gone quiet.
  while ((Pump(Ms{0}) > 0 || Pump(Ms{20}) > 0) && Clock::now() < limit) {
  }
}

// Not a plain query: the call that finds the program ended also reaps it and reads its last
// output.
bool TermSession::Running() { return !Reap(); }

// Keeps reading while it waits, since a program stuck on writing its output would never exit. The
// 5 ms slices bound how late the end is noticed. On timeout the status is a default ExitStatus and
// the program goes on running.
ExitStatus TermSession::WaitExit(Ms timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Reap()) {
    const auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
    if (left <= Ms{0}) return {};
    Pump(std::min(left, Ms{5}));
  }
  if (WIFEXITED(wait_status_)) return ExitStatus::Exited(WEXITSTATUS(wait_status_));
  if (WIFSIGNALED(wait_status_)) return ExitStatus::Signaled(WTERMSIG(wait_status_));
  return {};
}

testing::AssertionResult TermSession::ExitsWith(ExitStatus expected, Ms timeout) {
  const ExitStatus got = WaitExit(timeout);
  if (got == expected) return testing::AssertionSuccess();
  return Fail("expected the program to have " + expected.ToString() + ", but it " +
              (got.kind == ExitStatus::Kind::Running
                   ? "was still running after " + std::to_string(timeout.count()) + " ms"
                   : got.ToString()));
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of zero. Failures carry a dump of the screen, with `what` completing the sentence, as in "timed
// out after 500 ms waiting for ...".
testing::AssertionResult TermSession::WaitFor(const std::function<bool(const TermSession&)>& pred,
                                              Ms timeout, std::string_view what) {
  const auto deadline = Clock::now() + timeout;
  Pump(Ms{0});
  for (;;) {
    if (pred(*this)) return testing::AssertionSuccess();
    // Reap() has just read the program's last output, which may be the very thing awaited, so the
    // condition gets one more look before this counts as a failure.
    if (Reap()) {
      if (pred(*this)) return testing::AssertionSuccess();
      const ExitStatus st = WIFEXITED(wait_status_) ? ExitStatus::Exited(WEXITSTATUS(wait_status_))
                                                    : ExitStatus::Signaled(WTERMSIG(wait_status_));
      return Fail("the program ended (" + st.ToString() + ") before " + std::string(what));
    }
    const auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
    if (left <= Ms{0})
      return Fail("timed out after " + std::to_string(timeout.count()) + " ms waiting for " +
                  std::string(what));
    // Short slices so that the end of the program is noticed soon.
    Pump(std::min(left, Ms{10}));
  }
}

// A row outside the screen throws at once instead of waiting for the timeout. The untrimmed row is
// searched, so `text` may end in spaces.
testing::AssertionResult TermSession::WaitForText(int row, std::string_view text, Ms timeout) {
  CheckPos(1, row);
  const std::string want(text);
  return WaitFor(
      [row, want](const TermSession& s) {
        return row <= s.Rows() && s.RowFull(row).find(want) != std::string::npos;
      },
      timeout, "\"" + Escape(text) + "\" on row " + std::to_string(row));
}

testing::AssertionResult TermSession::WaitForText(std::string_view text, Ms timeout) {
  // A copy, so that the condition does not depend on the caller's view.
  const std::string want(text);
  return WaitFor([want](const TermSession& s) { return s.Find(want).has_value(); }, timeout,
                 "\"" + Escape(text) + "\" on the screen");
}

testing::AssertionResult TermSession::Fail(std::string_view what) const {
  return testing::AssertionFailure() << what << "\n" << Dump();
}

// ---------------------------------------------------------------------------
// Input

void TermSession::Send(std::string_view bytes) {
  // The time limit is for standing still, not for the whole transfer: each write that gets through
  // renews it, so a long paste to a slow reader is fine.
  auto stuck_at = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    pollfd p{master_, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 100) < 0 && errno != EINTR) Throw("poll");
    // Read while writing, or a program blocked on its own output never reads.
    if (p.revents & POLLIN) Pump(Ms{0});
    if (p.revents & POLLOUT) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        stuck_at = Clock::now() + kDefaultTimeout;
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        Throw("write to pty");
      }
    }
    if (bytes.empty() || Reap()) return;  // nobody left to read the rest
    if (Clock::now() > stuck_at)
      throw std::runtime_error("the program has not read its input for " +
                               std::to_string(kDefaultTimeout.count()) + " ms, " +
                               std::to_string(bytes.size()) + " bytes left to send\n" + Dump());
  }
}

// Sends byte by byte, so an escape sequence or a UTF-8 character arrives in pieces. Pump() returns
// at the first output, so the pause between two bytes is at most about `gap` and can be shorter.
void TermSession::Send(std::string_view bytes, Ms gap) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) Pump(gap);
    Send(bytes.substr(i, 1));
  }
}

// Each key goes out whole, so its escape sequence is not split on purpose. The gap lies between
// keys, not before the first or after the last.
void TermSession::SendKeys(std::initializer_list<std::string_view> keys, Ms gap) {
  bool first = true;
  for (auto k : keys) {
    if (!first) {
      // Keep reading for the whole gap, not only until the first output.
      const auto until = Clock::now() + gap;
      do Pump(std::max(Ms{0}, std::chrono::duration_cast<Ms>(until - Clock::now())));
      while (Clock::now() < until);
    }
    first = false;
    Send(k);
  }
}

void TermSession::Resize(int cols, int rows) {
  if (cols < 1 || rows < 1) throw std::invalid_argument("terminal size must be positive");
  Pump(Ms{0});  // what was written for the old size lands on the old size
  // The emulator changes first: the ioctl makes the kernel send SIGWINCH, and the redraw that
  // follows must find the new size.
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (::ioctl(master_, TIOCSWINSZ, &ws) != 0) Throw("TIOCSWINSZ");
}

void TermSession::Signal(int sig) {
  // Reaches the program alone, not its process group. After the reap it does nothing, since the
  // pid may have been reused.
  if (!reaped_) ::kill(pid_, sig);
}

// ---------------------------------------------------------------------------
// Screen

int TermSession::Cols() const {
  int rows, cols;
  // Asked of the emulator and not of `opts_`, which keeps the size from the start and misses a
  // Resize().
  vterm_get_size(vt_, &rows, &cols);
  return cols;
}

int TermSession::Rows() const {
  int rows, cols;
  vterm_get_size(vt_, &rows, &cols);
  return rows;
}

// Tests count columns and rows from 1, as terminal sequences do; libvterm counts from 0. The
// methods that take a position check it here before converting it.
void TermSession::CheckPos(int col, int row) const {
  if (col < 1 || col > Cols() || row < 1 || row > Rows())
    throw std::out_of_range("cell (" + std::to_string(col) + ", " + std::to_string(row) +
                            ") is outside the " + std::to_string(Cols()) + "x" +
                            std::to_string(Rows()) + " screen");
}

Cell TermSession::CellAtZero(int col0, int row0) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row0, col0}, &c);
  Cell out;
  // An empty cell and the right half of a wide character both read as a single space.
  if (c.chars[0] != 0 && c.chars[0] != 0xFFFFFFFFu) {
    out.ch = static_cast<char32_t>(c.chars[0]);
    out.text.clear();
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && c.chars[k]; ++k) out.text += ToUtf8(c.chars[k]);
  } else {
    out.text = " ";
  }
  out.width = c.width;
  // The default colours count as 7 on 0, so a plain cell has the attribute 0x07. These two flags
  // keep the difference from a program that set those colours itself.
  out.default_fg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
  out.default_bg = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
  out.fg = PcColour(c.fg, 7);
  out.bg = PcColour(c.bg, 0);
  out.bold = c.attrs.bold;
  out.underline = c.attrs.underline != 0;
  out.italic = c.attrs.italic;
  out.blink = c.attrs.blink;
  out.reverse = c.attrs.reverse;
  return out;
}

Cell TermSession::CellAt(int col, int row) const {
  CheckPos(col, row);
  return CellAtZero(col - 1, row - 1);
}

std::string TermSession::RowFull(int row) const {
  CheckPos(1, row);
  std::string out;
  for (int c = 0; c < Cols(); ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
    out += CellsToText(1, &cell);
  }
  return out;
}

std::string TermSession::Row(int row) const { return TrimRight(RowFull(row)); }

// `len` counts columns and is cut at the right edge: from column 79 with a length of 5, an
// 80-column screen gives columns 79 and 80.
std::string TermSession::Text(int col, int row, int len) const {
  CheckPos(col, row);
  std::string out;
  for (int c = col - 1; c < std::min(Cols(), col - 1 + len); ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
    out += CellsToText(1, &cell);
  }
  return out;
}

std::vector<std::string> TermSession::Lines() const {
  std::vector<std::string> out;
  for (int r = 1; r <= Rows(); ++r) out.push_back(Row(r));
  return out;
}

std::optional<Pos> TermSession::Find(std::string_view text) const {
  for (int r = 1; r <= Rows(); ++r) {
    // Search cell by cell so the column is a cell column, not a byte offset.
    const std::string line = RowFull(r);
    const auto at = line.find(text);
    if (at == std::string::npos) continue;
    // Bytes of the form 10xxxxxx continue a character and are not counted. In "é=x" the x is at
    // byte 3, after two characters, so it gets column 3.
    int col = 1;
    for (std::size_t i = 0; i < at; ++i)
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
    return Pos{col, r};
  }
  return std::nullopt;
}

Pos TermSession::Cursor() const {
  VTermPos p{};
  vterm_state_get_cursorpos(state_, &p);
  return Pos{p.col + 1, p.row + 1};
}

std::string TermSession::Dump() const {
  std::ostringstream s;
  const Pos cur = Cursor();
  s << "screen " << Cols() << "x" << Rows() << ", cursor at col " << cur.col << " row " << cur.row
    << (cursor_visible_ ? " (visible)" : " (hidden)") << ":\n";
  // A ruler of two rows above the screen: column 20 has a 2 over a 0, and the tens are left blank
  // in between.
  std::string tens, ones;
  for (int c = 1; c <= Cols(); ++c) {
    tens += c % 10 == 0 ? static_cast<char>('0' + (c / 10) % 10) : ' ';
    ones += static_cast<char>('0' + c % 10);
  }
  s << "    |" << TrimRight(tens) << "\n    |" << ones << "\n";
  for (int r = 1; r <= Rows(); ++r) {
    char num[16];
    std::snprintf(num, sizeof num, "%3d |", r);
    s << num << Row(r) << "\n";
  }
  // The end of the output usually explains a failure; the whole of it could bury the message.
  constexpr std::size_t kTail = 400;
  const std::string_view raw(raw_);
  s << "last output bytes (" << raw.size() << " in all): \""
    << Escape(raw.size() > kTail ? raw.substr(raw.size() - kTail) : raw) << "\"\n";
  return s.str();
}

std::string TermSession::AttrDump() const {
  std::ostringstream s;
  auto code = [](const Cell& c) {
    char buf[16];
    const int a = c.Attr();
    if (a < 0)
      std::snprintf(buf, sizeof buf, "??");
    else
      std::snprintf(buf, sizeof buf, "%02X", a);
    return std::string(buf) + (c.reverse ? "r" : "");
  };
  for (int r = 0; r < Rows(); ++r) {
    char num[16];
    std::snprintf(num, sizeof num, "%3d |", r + 1);
    s << num;
    int start = 0;
    std::string run = code(CellAtZero(0, r));
    // Goes one past the last column, where the empty string differs from any code and so closes
    // the last run. `start` counts from 0 and `c` is the first column beyond the run: 10 and 20
    // print as "11-20".
    for (int c = 1; c <= Cols(); ++c) {
      const std::string here = c < Cols() ? code(CellAtZero(c, r)) : std::string();
      if (here == run) continue;
      s << (start ? ", " : " ") << start + 1 << "-" << c << " " << run;
      start = c;
      run = here;
    }
    s << "\n";
  }
  return s.str();
}

// ---------------------------------------------------------------------------
// Raw output

std::vector<Csi> TermSession::CsiSequences() const {
  std::vector<Csi> out;
  const std::size_t n = raw_.size();
  // Scans for ESC [ and splits what follows by the byte ranges of a control sequence: "\x1b[?25l"
  // gives leader "?", parameter 25 and final 'l'. `offset` is the position of the ESC in the raw
  // output.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (raw_[i] != '\x1b' || raw_[i + 1] != '[') continue;
    Csi c;
    c.offset = i;
    std::size_t j = i + 2;
    // strchr also finds the terminating zero of its string, so a zero byte in the output has to be
    // ruled out separately.
    if (j < n && std::strchr("?><=", raw_[j]) && raw_[j] != 0) c.leader = raw_[j++];
    std::string params;
    while (j < n && raw_[j] >= 0x30 && raw_[j] <= 0x3F) params += raw_[j++];
    while (j < n && raw_[j] >= 0x20 && raw_[j] <= 0x2F) c.intermediates += raw_[j++];
    // `i` has not moved, so the search goes on right after this ESC and still finds a sequence
    // that begins inside the broken one.
    if (j >= n || raw_[j] < 0x40 || raw_[j] > 0x7E) continue;  // cut short or malformed
    c.final = raw_[j];
    if (!params.empty()) {
      std::size_t start = 0;
      for (;;) {
        const std::size_t semi = params.find_first_of(";:", start);
        const std::string p =
            params.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        // An omitted number becomes -1 to stay distinct from a written 0: "\x1b[;5H" gives -1 and
        // 5. A sequence with no parameters at all leaves the list empty.
        c.params.push_back(p.empty() ? -1 : std::atoi(p.c_str()));
        if (semi == std::string::npos) break;
        start = semi + 1;
      }
    }
    out.push_back(std::move(c));
    i = j;
  }
  return out;
}

// Decodes the raw bytes strictly, since the emulator would hide bad ones behind a replacement
// character. `len` stays 0 for bytes that cannot begin a character: continuation bytes, 0xC0, 0xC1
// and from 0xF5 up. A character cut off by the end of the output fails as well.
testing::AssertionResult TermSession::RawIsUtf8() const {
  const auto* b = reinterpret_cast<const unsigned char*>(raw_.data());
  const std::size_t n = raw_.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = b[i];
    std::size_t len = 0;
    std::uint32_t cp = 0, min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07, min = 0x10000;
    }
    bool ok = len != 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      ok = (b[i + k] & 0xC0) == 0x80;
      cp = cp << 6 | (b[i + k] & 0x3F);
    }
    // `min` rejects forms longer than needed: E0 80 80 decodes to 0, below the 0x800 that three
    // bytes start at. Surrogates are refused too, as in ED A0 80, which is 0xD800.
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      // Up to 20 bytes before the bad one go into the message, to show where in the output it
      // lies.
      const std::size_t from = i > 20 ? i - 20 : 0;
      return testing::AssertionFailure()
             << "byte " << hex << " at offset " << i << " is not UTF-8, after \""
             << Escape(raw_.substr(from, i - from)) << "\"";
    }
    i += len;
  }
  return testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Terminal state after the end

termios TermSession::TermiosNow() const {
  // Read through the slave, which the session keeps open; that is why the modes can still be asked
  // for after the program has ended.
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

// Compares with the modes saved before the start and lists every difference in one message. The
// character size is the one field passed as a mask, since its bits mean nothing singly.
testing::AssertionResult TermSession::TermiosRestored() const {
  const termios b = termios_before_, a = TermiosNow();
  std::vector<std::string> diffs;
  DiffFlags("c_iflag", b.c_iflag, a.c_iflag, kIflags, std::size(kIflags), 0, diffs);
  DiffFlags("c_oflag", b.c_oflag, a.c_oflag, kOflags, std::size(kOflags), 0, diffs);
  DiffFlags("c_cflag", b.c_cflag, a.c_cflag, kCflags, std::size(kCflags), CSIZE, diffs);
  DiffFlags("c_lflag", b.c_lflag, a.c_lflag, kLflags, std::size(kLflags), 0, diffs);
  for (const auto& cc : kCcs)
    if (b.c_cc[cc.index] != a.c_cc[cc.index])
      diffs.push_back(std::string(cc.name) + " was " + CcText(b.c_cc[cc.index]) + ", now " +
                      CcText(a.c_cc[cc.index]));
  if (::cfgetospeed(&b) != ::cfgetospeed(&a) || ::cfgetispeed(&b) != ::cfgetispeed(&a))
    diffs.push_back("the line speed changed");
  return Verdict("terminal modes not restored:", diffs);
}

testing::AssertionResult TermSession::CursorRestored() const {
  std::vector<std::string> problems;
  if (!cursor_visible_) problems.push_back("the cursor is hidden");
  const Csi* dectcem = nullptr;
  const Csi* decscusr = nullptr;
  const Csi* linux_cursor = nullptr;
  // The pointers above point into this list, so it has to stay alive and unchanged until the
  // messages are built.
  const auto seqs = CsiSequences();
  for (const auto& c : seqs) {
    // One sequence can switch several modes, as "\x1b[?25;1000h" does, so 25 is looked for among
    // all its parameters. The last match in the output overrides the earlier ones.
    if (c.leader == "?" && (c.final == 'h' || c.final == 'l') && c.Has(25)) dectcem = &c;
    if (c.leader.empty() && c.intermediates == " " && c.final == 'q') decscusr = &c;
    if (c.leader == "?" && c.intermediates.empty() && c.final == 'c') linux_cursor = &c;
  }
  if (dectcem && dectcem->final == 'l')
    problems.push_back("the last cursor-visibility sequence (offset " +
                       std::to_string(dectcem->offset) + ") hides it");
  // No parameter, an omitted one (-1) and 0 all ask for the terminal's default cursor.
  auto is_default = [](const Csi& c) { return c.params.empty() || c.params[0] <= 0; };
  if (decscusr && !is_default(*decscusr))
    problems.push_back("cursor style " + std::to_string(decscusr->params[0]) +
                       " left set (last DECSCUSR at offset " + std::to_string(decscusr->offset) +
                       ")");
  if (linux_cursor && !is_default(*linux_cursor))
    problems.push_back("console cursor " + std::to_string(linux_cursor->params[0]) +
                       " left set (last CSI ? n c at offset " +
                       std::to_string(linux_cursor->offset) + ")");
  return Verdict("cursor not restored:", problems);
}

// Looks at the pen, the attributes the next character would get, and not at cells: coloured text
// may stay on the screen as long as whatever the shell prints next is plain.
testing::AssertionResult TermSession::ColoursReset() const {
  std::vector<std::string> problems;
  VTermValue v{};
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &v);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&v.color)) problems.push_back("foreground colour left set");
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &v);
  if (!VTERM_COLOR_IS_DEFAULT_BG(&v.color)) problems.push_back("background colour left set");
  const std::pair<VTermAttr, const char*> flags[] = {
      {VTERM_ATTR_BOLD, "bold"},       {VTERM_ATTR_UNDERLINE, "underline"},
      {VTERM_ATTR_ITALIC, "italic"},   {VTERM_ATTR_BLINK, "blink"},
      {VTERM_ATTR_REVERSE, "reverse"}, {VTERM_ATTR_STRIKE, "strike-through"}};
  for (const auto& [attr, name] : flags) {
    vterm_state_get_penattr(state_, attr, &v);
    // VTermValue is a union whose int members overlap, so one test serves the on/off attributes
    // and the underline's number.
    if (v.number != 0) problems.push_back(std::string(name) + " left on");
  }
  return Verdict("colours not reset:", problems);
}

testing::AssertionResult TermSession::KeypadRestored() const {
  std::vector<std::string> problems;
  // The last word on each mode in the output: the set form must not be it.
  auto last = [&](std::string_view set, std::string_view reset) {
    const size_t s = raw_.rfind(set), r = raw_.rfind(reset);
    // True when the set form comes after every reset form. A mode the program never touched has
    // neither and passes.
    return s != std::string::npos && (r == std::string::npos || r < s);
  };
  if (last("\x1b[?1h", "\x1b[?1l")) problems.push_back("application cursor keys left on");
  if (last("\x1b=", "\x1b>")) problems.push_back("application keypad left on");
  return Verdict("keypad not restored:", problems);
}

// Only meaningful after the end, as a running program may hold the terminal in any mode; Reap()
// also makes sure its last bytes were interpreted. All the checks run, so one failure names
// everything left behind.
testing::AssertionResult TermSession::TerminalSane() {
  if (!Reap()) return testing::AssertionFailure() << "the program is still running";
  std::string problems;
  for (const auto& check : {TermiosRestored(), CursorRestored(), ColoursReset(), KeypadRestored()})
    if (!check) problems += std::string("\n") + check.message();
  if (alt_screen_) problems += "\nleft in the alternate screen";
  if (problems.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "terminal not restored:" << problems;
}

testing::AssertionResult TermSession::EndsSane(ExitStatus expected, Ms timeout) {
  // The order matters: waiting for the exit reaps the program and reads its farewell output, which
  // the second check judges. Both results are kept, so a wrong exit status does not hide a
  // terminal left in disorder.
  const testing::AssertionResult ended = ExitsWith(expected, timeout);
  const testing::AssertionResult sane = TerminalSane();
  if (ended && sane) return testing::AssertionSuccess();
  testing::AssertionResult failed = testing::AssertionFailure();
  if (!ended) failed << ended.message();
  if (!ended && !sane) failed << "\n";
  if (!sane) failed << sane.message();
  return failed;
}

}  // namespace e2e
