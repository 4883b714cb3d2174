// SPDX-License-Identifier: MIT
// The pty bench: runs the real program on a pseudo-terminal with a scripted session and
// reports, from what the terminal received, the bytes and write calls of each update
// beside a reference encoding checked on libvterm, the time to the first screen, the CPU
// of a run that only opens the box and ends, CPU per pass (also with a 255-row font) and
// peak memory; figlet runs in the same run, and each target is printed with PASS or FAIL.
//
// Write calls are counted on the program's side by the LD_PRELOAD shim (bench/shim.cpp),
// and cross-checked with strace when it is there; bytes are read on the master side.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/encoder.h"
#include "bench/shim.h"
#include "bench/vt_screen.h"
#include "tests/support/pty/harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Ms;

// Texts of the box's size, as a Spanish user types them (the box holds nine characters).
const std::vector<std::string> kTexts = {"Hola", "BORVANTE", "A\xC3\xB1o 1994", "\xC2\xBFQu\xC3\xA9 tal?"};

struct Args {
  std::string bin = BORVANTE_BIN;
  std::string shim = BORVANTE_SHIM;
  std::string figlet = "/usr/bin/figlet";
  std::string timeBin = "/usr/bin/time";
  std::string strace = "/usr/bin/strace";
  // The program as a default build links it (statically), on which the start-up and memory
  // figures are judged; the shim's runs need `bin` linked dynamically. Empty: `bin` for all.
  std::string builtBin;
  int passes = 2000;
  int runs = 15;
  bool strict = false;  // a failed target is a failed run
  bool startOnly = false;  // only the start-up figures, for quick comparisons while tuning
  bool trafficOnly = false;  // only the terminal traffic, e.g. to compare TERMs
  std::string term = "xterm-256color";  // the terminfo entry the traffic runs under
};

double MsOf(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double TvMs(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double CpuMs(const rusage& r) { return TvMs(r.ru_utime) + TvMs(r.ru_stime); }

rusage Children() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  return r;
}

std::vector<std::string> Utf8Chars(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// A pseudo-terminal of 80 x 25.
void OpenPty(int& master, int& slave) {
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
}

// A file of the bench's own in /tmp, gone with the object.
class TempFile {
 public:
  explicit TempFile(const char* tag) {
    std::string tmpl = std::string("/tmp/borvante-bench-") + tag + "-XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) throw std::runtime_error("mkstemp " + tmpl);
    close(fd);
    path_ = tmpl;
  }
  ~TempFile() { unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What GNU time -f %M wrote: the peak resident set in KiB.
long PeakKb(const std::string& path) {
  std::string s = ReadAll(path);
  std::smatch m;
  std::regex last("(\\d+)\\s*$");
  if (!std::regex_search(s, m, last)) throw std::runtime_error("no %M in " + path + ": " + s);
  return std::stol(m[1]);
}

bench::Frame SnapFrame(const e2e::TermSession& s) {
  bench::Frame f(s.Cols(), s.Rows());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      e2e::Cell cell = s.CellAt(c + 1, r + 1);
      bench::Look& l = f.At(r, c);
      l.glyph = cell.text;
      l.fg = cell.default_fg ? -1 : cell.fg;
      l.bg = cell.default_bg ? -1 : cell.bg;
      l.blink = cell.blink;
      l.reverse = cell.reverse;
    }
  e2e::Pos p = s.Cursor();
  f.cursorRow = p.row - 1;
  f.cursorCol = p.col - 1;
  f.cursorVisible = s.CursorVisible();
  return f;
}

// ---- the shim's counters ------------------------------------------------------------

class SharedCounters {
 public:
  SharedCounters() : file_("shm") {
    int fd = open(file_.Path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 4096) != 0) throw std::runtime_error("cannot size " + file_.Path());
    void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) throw std::runtime_error("mmap");
    c_ = new (p) bench::ShimCounters();
  }
  ~SharedCounters() { munmap(c_, 4096); }
  SharedCounters(const SharedCounters&) = delete;
  SharedCounters& operator=(const SharedCounters&) = delete;
  const std::string& Path() const { return file_.Path(); }
  bench::ShimCounters* operator->() { return c_; }

 private:
  TempFile file_;
  bench::ShimCounters* c_ = nullptr;
};

// The terminal's pen after the SGR sequences it received, in PC colours.
class PenTracker {
 public:
  // Takes the SGR sequences that arrived since the last call.
  void Follow(const e2e::TermSession& s) {
    for (const e2e::Csi& c : s.CsiSequences()) {
      if (c.offset < seen_) continue;
      if (c.final == 'm' && c.leader.empty() && c.intermediates.empty()) Apply(c.params);
    }
    seen_ = s.Raw().size();
  }
  std::optional<bench::Pen> Pen() const { return pen_; }

 private:
  void Apply(std::vector<int> p) {
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
      int v = p[i] < 0 ? 0 : p[i];
      if (v == 0) {
        pen_ = bench::Pen{};
        continue;
      }
      if (v == 38 || v == 48) {  // extended colours: the bench's terminal gets none of them
        pen_.reset();
        i = p.size();
        continue;
      }
      if (!pen_) continue;
      if (v == 5) pen_->blink = true;
      else if (v == 25) pen_->blink = false;
      else if (v == 7) pen_->reverse = true;
      else if (v == 27) pen_->reverse = false;
      else if (v >= 30 && v <= 37) pen_->fg = e2e::AnsiToPc(v - 30);
      else if (v >= 90 && v <= 97) pen_->fg = e2e::AnsiToPc(v - 90 + 8);
      else if (v == 39) pen_->fg = -1;
      else if (v >= 40 && v <= 47) pen_->bg = e2e::AnsiToPc(v - 40);
      else if (v >= 100 && v <= 107) pen_->bg = e2e::AnsiToPc(v - 100 + 8);
      else if (v == 49) pen_->bg = -1;
    }
  }
  size_t seen_ = 0;
  std::optional<bench::Pen> pen_ = bench::Pen{};  // a fresh terminal draws with the defaults
};

// What an update's bytes were spent on.
struct Spend {
  size_t glyphs = 0, moves = 0, colours = 0, erases = 0, repeats = 0, cursor = 0, other = 0;
};

Spend Classify(std::string_view b) {
  Spend s;
  for (size_t i = 0; i < b.size();) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b && i + 1 < b.size() && b[i + 1] == '[') {
      size_t j = i + 2;
      bool priv = j < b.size() && b[j] == '?';
      while (j < b.size() && static_cast<unsigned char>(b[j]) >= 0x20 && static_cast<unsigned char>(b[j]) <= 0x3F) ++j;
      char final = j < b.size() ? b[j] : 0;
      size_t n = std::min(j + 1, b.size()) - i;
      std::string_view body = b.substr(i, n);
      if (final == 'm') s.colours += n;
      else if (priv && body.find("25") != std::string_view::npos) s.cursor += n;
      else if (final == 'q') s.cursor += n;  // cursor style
      else if (final && std::strchr("ABCDGHdf", final)) s.moves += n;
      else if (final && std::strchr("JKX", final)) s.erases += n;
      else if (final == 'b') s.repeats += n;
      else s.other += n;
      i += n;
    } else if (c == 0x1b) {
      size_t n = std::min<size_t>(2, b.size() - i);
      (i + 1 < b.size() && std::strchr("MDE", b[i + 1]) ? s.moves : s.other) += n;
      i += n;
    } else if (c == '\r' || c == '\n' || c == '\b') {
      ++s.moves;
      ++i;
    } else if (c < 0x20) {
      ++s.other;
      ++i;
    } else {
      ++s.glyphs;
      ++i;
    }
  }
  return s;
}

// One update as the terminal got it.
struct Step {
  Spend spend;
  uint64_t bytes = 0, writes = 0;
  double cpuUs = 0;  // the program's CPU from one wait for input to the next
  bench::Encoding ref;  // the reference encoding of the same change
  double Ratio() const {
    return ref.Total() ? static_cast<double>(bytes) / static_cast<double>(ref.Total()) : 0;
  }
};

// A session the shim reports on: each key is sent when the program waits for input and
// counts as done when it waits again and the terminal holds every byte it wrote.
class Driven {
 public:
  Driven(e2e::TermSession& s, SharedCounters& c, bool refs) : s_(s), c_(c), refs_(refs) {}

  // The first screen, from a terminal that shows nothing yet.
  Step First() {
    Settle(0);
    bench::Frame blank(s_.Cols(), s_.Rows());
    blank.pen = bench::Pen{};
    return Measure(0, 0, 0, blank, false);
  }

  Step Key(std::string_view key) {
    uint64_t bytes = s_.Raw().size(), writes = c_->ttyWrites.load(), waits = c_->inputWaits.load();
    uint64_t cpu = c_->cpuNs.load();
    std::optional<bench::Frame> before;
    if (refs_) before = Snap();
    s_.Send(key);
    Settle(waits);
    return Measure(bytes, writes, cpu, before, false);
  }

  // The key that ends the program: its last update and the end, until it has exited.
  Step End(std::string_view key) {
    uint64_t bytes = s_.Raw().size(), writes = c_->ttyWrites.load();
    std::optional<bench::Frame> before;
    if (refs_) before = Snap();
    s_.Send(key);
    e2e::ExitStatus st = s_.WaitExit(Ms{30000});
    if (!(st == e2e::ExitStatus::Exited(0))) throw std::runtime_error("the program ended with " + st.ToString());
    return Measure(bytes, writes, c_->cpuNs.load(), before, true);
  }

 private:
  void Settle(uint64_t waitsBefore) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      s_.Pump(Ms{0});
      if (c_->inputWaits.load() > waitsBefore && s_.Raw().size() == c_->ttyBytes.load()) return;
      if (!s_.Running()) throw std::runtime_error("the program ended in the middle of the script\n" + s_.Dump());
      if (Clock::now() > deadline)
        throw std::runtime_error("no idle program after 10 s: the terminal got " + std::to_string(s_.Raw().size()) +
                                 " bytes, the program wrote " + std::to_string(c_->ttyBytes.load()) + "\n" +
                                 s_.Dump());
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }

  bench::Frame Snap() {
    bench::Frame f = SnapFrame(s_);
    pens_.Follow(s_);
    f.pen = pens_.Pen();
    return f;
  }

  // The reference bytes for the change the terminal just went through, checked: a fresh
  // libvterm that got everything before this step, then them, shows what the program's
  // bytes made it show.
  bench::Encoding Reference(uint64_t from, const bench::Frame& before, const bench::Frame& after, bool end) {
    bench::Encoding ref = bench::Encode(before, after, end);
    bench::VtScreen check(s_.Cols(), s_.Rows());
    check.Feed(std::string_view(s_.Raw()).substr(0, from));
    check.Feed(ref.bytes);
    if (auto wrong = bench::FirstSeenDifference(check.Snap(), after))
      throw std::runtime_error("the reference encoding does not give the program's screen: " + *wrong + "\n" +
                               e2e::Escape(ref.bytes));
    return ref;
  }

  Step Measure(uint64_t bytes, uint64_t writes, uint64_t cpuNs, const std::optional<bench::Frame>& before, bool end) {
    Step st;
    st.bytes = s_.Raw().size() - bytes;
    st.spend = Classify(std::string_view(s_.Raw()).substr(bytes));
    st.writes = c_->ttyWrites.load() - writes;
    st.cpuUs = static_cast<double>(c_->cpuNs.load() - cpuNs) / 1000.0;
    if (before) st.ref = Reference(bytes, *before, Snap(), end);
    return st;
  }

  e2e::TermSession& s_;
  SharedCounters& c_;
  bool refs_;
  PenTracker pens_;
};

// ---- terminal traffic ---------------------------------------------------------------

struct TextTraffic {
  std::string text;
  std::vector<Step> typed;
  Step banner, back;
};

struct Traffic {
  Step first, end;
  std::vector<TextTraffic> texts;
  uint64_t shimWrites = 0, shimBytes = 0, masterBytes = 0;
  long straceWrites = -1, straceBytes = -1;  // -1: not run under strace
};

// Terminal writes in an strace log (-y shows the file behind each descriptor).
void CountStrace(const std::string& log, long& writes, long& bytes) {
  std::ifstream in(log);
  std::regex line(R"(^(\d+\s+)?(write|writev)\(\d+<(/dev/(tty|pts/)[^>]*)>.*\)\s+=\s+(\d+))");
  writes = bytes = 0;
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, line)) {
      ++writes;
      bytes += std::stol(m[5]);
    }
  }
}

Traffic RunTraffic(const Args& a, bool shadow, bool underStrace) {
  SharedCounters counters;
  e2e::TermSession::Options o;
  TempFile log("strace");
  if (underStrace) {
    o.program = a.strace;
    o.args = {"-f", "-qq", "-s", "0", "-y", "-e", "trace=write,writev", "-e", "signal=none", "-o", log.Path(),
              "-E", "LD_PRELOAD=" + a.shim, "--", a.bin};
  } else {
    o.program = a.bin;
    o.env["LD_PRELOAD"] = a.shim;
  }
  if (shadow) o.args.push_back("/s");
  o.term = a.term;
  o.env[bench::kShimFileVar] = counters.Path();

  Traffic t;
  {
    e2e::TermSession s(o);
    Driven d(s, counters, true);
    t.first = d.First();
    if (!s.Find("TEXTO")) throw std::runtime_error("no text box on the first screen\n" + s.Dump());
    for (const std::string& text : kTexts) {
      TextTraffic tt;
      tt.text = text;
      for (const std::string& ch : Utf8Chars(text)) tt.typed.push_back(d.Key(ch));
      tt.banner = d.Key("\r");
      if (!s.Find("Pulse una tecla")) throw std::runtime_error("no banner screen\n" + s.Dump());
      tt.back = d.Key(" ");
      t.texts.push_back(tt);
    }
    t.end = d.End("\r");  // an empty text ends the run
    t.shimWrites = counters->ttyWrites.load();
    t.shimBytes = counters->ttyBytes.load();
    t.masterBytes = s.Raw().size();
  }
  if (underStrace) CountStrace(log.Path(), t.straceWrites, t.straceBytes);
  return t;
}

// ---- start-up, memory, CPU ----------------------------------------------------------

// Starts a program without copying this process (posix_spawn, a vfork underneath): the
// child's CPU is then its own, not also the undoing of a copy of the bench at its exec.
pid_t Spawn(char* const* argv, char* const* envp, const posix_spawn_file_actions_t& actions,
            const posix_spawnattr_t* attrs) {
  pid_t pid = -1;
  const int err = posix_spawn(&pid, argv[0], &actions, attrs, argv, envp);
  if (err != 0) throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(err));
  return pid;
}

bool FirstScreenShown(const e2e::TermSession& s) { return s.CursorVisible() && s.Find("TEXTO").has_value(); }

// A run that only opens the box and ends: its time from before the fork to the last byte
// of the first complete screen, read raw on the master side as a terminal gets it (the
// update that shows the box ends by showing the cursor), and its CPU from start to exit.
struct StartRun {
  double firstScreenMs = 0, cpuMs = 0;
};

// The same light pty runner as figlet's, so neither run pays for an emulator. The pty
// becomes the program's controlling terminal, as a login shell's would be.
StartRun StartAndEnd(const std::string& program, const std::string& dir) {
  int master = -1, slave = -1;
  OpenPty(master, slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  std::vector<std::string> envs = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir, "LANG=C.UTF-8",
                                   "TERM=xterm-256color"};
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string bin = program;
  char* argv[] = {bin.data(), nullptr};

  char slaveName[64];
  if (ttyname_r(slave, slaveName, sizeof slaveName) != 0) throw std::runtime_error("ttyname");
  // In a session of its own, the terminal it opens first becomes its controlling one.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, slave);
  posix_spawn_file_actions_addopen(&actions, 0, slaveName, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSID);

  auto t0 = Clock::now();
  pid_t pid = Spawn(argv, envp.data(), actions, &attrs);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attrs);
  std::string got;
  auto complete = [&] {
    size_t box = got.find("TEXTO");
    return box != std::string::npos && got.find("\x1b[?25h", box) != std::string::npos;
  };
  char buf[65536];
  while (!complete()) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) throw std::runtime_error("no first screen: " + e2e::Escape(got));
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    else if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("no first screen: " + e2e::Escape(got));
  }
  StartRun run;
  run.firstScreenMs = MsOf(Clock::now() - t0);
  if (write(master, "\r", 1) != 1) throw std::runtime_error("write to the pty");
  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t w = wait4(pid, &status, WNOHANG, &usage);
    if (w == pid) break;
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 10);
    while (read(master, buf, sizeof buf) > 0) {
    }
  }
  close(slave);
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the start-up run failed");
  run.cpuMs = CpuMs(usage);
  return run;
}

// A directory of its own in /tmp with `files` empty files, gone with the object.
class TempDir {
 public:
  explicit TempDir(const char* tag, int files = 0) {
    std::string tmpl = std::string("/tmp/borvante-bench-") + tag + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
    path_ = tmpl;
    for (int i = 0; i < files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/file%05d.txt", i);
      int fd = open((path_ + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("cannot fill " + path_);
      close(fd);
    }
  }
  ~TempDir() {
    const std::string clean = "rm -rf '" + path_ + "'";
    if (std::system(clean.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Peak resident memory of a whole short run through GNU time: the biggest pass there is
// (shadow, nine characters), no shim loaded.
long BorvantePeakKb(const Args& a, const std::string& bin) {
  TempFile out("time");
  e2e::TermSession::Options o;
  o.program = a.timeBin;
  o.args = {"-f", "%M", "-o", out.Path(), bin, "/s"};
  {
    e2e::TermSession s(o);
    const std::string& text = kTexts.back();
    if (!s.WaitFor(FirstScreenShown)) throw std::runtime_error("no first screen\n" + s.Dump());
    s.Send(text);
    if (!s.WaitForText(text)) throw std::runtime_error("text not in the box\n" + s.Dump());
    s.Send("\r");
    if (!s.WaitForText("Pulse una tecla")) throw std::runtime_error("no banner\n" + s.Dump());
    s.Send(" ");
    if (!s.WaitFor([](const e2e::TermSession& t) { return !t.Find("Pulse una tecla") && FirstScreenShown(t); }))
      throw std::runtime_error("no box after the banner\n" + s.Dump());
    s.Send("\r");
    s.WaitExit();
  }
  return PeakKb(out.Path());
}

// A number from /proc/PID/status ("VmHWM", "voluntary_ctxt_switches" ...); -1 if absent.
long StatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string l; std::getline(in, l);)
    if (l.rfind(field + ":", 0) == 0) return std::stol(l.substr(field.size() + 1));
  return -1;
}

struct CpuRun {
  double cpuMs = 0, userMs = 0, sysMs = 0;  // the whole run, from wait
  double typingUs = 0, bannerUs = 0, backUs = 0;  // per pass, from the shim's clock
  long hwmKb = -1;  // peak resident set just before the last key
  long sleeps = -1, preempted = -1;  // voluntary and involuntary context switches by then
  double wallMs = 0;
};

enum class PassForm {
  kTyped,     // key by key, each key waiting for the program, as a person types
  kScripted,  // the text and Enter at once, as a script or a paste gives them; the key
              // to go on once the banner is shown
};

// `passes` passes in the given form; the CPU is the program's own (its rusage, from wait).
// With `split` the shim reads the CPU clock at every wait for the parts of a pass; that
// read is a system call of its own, so the whole figure comes from a run without it.
CpuRun RunPasses(const Args& a, int passes, PassForm form, bool split, std::vector<std::string> args = {}) {
  SharedCounters counters;
  counters->noClock.store(split ? 0 : 1);
  e2e::TermSession::Options o;
  o.program = a.bin;
  o.args = std::move(args);
  o.env["LD_PRELOAD"] = a.shim;
  o.env[bench::kShimFileVar] = counters.Path();
  rusage before = Children();
  auto t0 = Clock::now();
  CpuRun r;
  {
    e2e::TermSession s(o);
    Driven d(s, counters, false);
    d.First();
    for (int p = 0; p < passes; ++p) {
      const std::string& text = kTexts[p % kTexts.size()];
      if (form == PassForm::kScripted) {
        r.bannerUs += d.Key(text + "\r").cpuUs;
      } else {
        for (const std::string& ch : Utf8Chars(text)) r.typingUs += d.Key(ch).cpuUs;
        r.bannerUs += d.Key("\r").cpuUs;
      }
      r.backUs += d.Key(" ").cpuUs;
    }
    r.hwmKb = StatusField(s.Pid(), "VmHWM");
    r.sleeps = StatusField(s.Pid(), "voluntary_ctxt_switches");
    r.preempted = StatusField(s.Pid(), "nonvoluntary_ctxt_switches");
    s.Send("\r");
    e2e::ExitStatus st = s.WaitExit(Ms{30000});
    if (!(st == e2e::ExitStatus::Exited(0))) throw std::runtime_error("the program ended with " + st.ToString());
  }
  r.wallMs = MsOf(Clock::now() - t0);
  rusage after = Children();
  r.userMs = TvMs(after.ru_utime) - TvMs(before.ru_utime);
  r.sysMs = TvMs(after.ru_stime) - TvMs(before.ru_stime);
  r.cpuMs = r.userMs + r.sysMs;
  if (passes > 0) {
    r.typingUs /= passes;
    r.bannerUs /= passes;
    r.backUs /= passes;
  }
  return r;
}

// The kernel's cost of one round trip with a terminal, whatever program makes it: a child
// on a pty of its own writes 13 bytes (a typed character's update), waits for input and
// reads one byte, answered at the bench's own pace. Its CPU per round trip, from its rusage.
double RoundTripFloorUs(int trips) {
  int master = -1, slave = -1;
  OpenPty(master, slave);
  int result[2];
  if (pipe(result) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(master);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    char out[13];
    std::memset(out, 'x', sizeof out);
    char in[64];
    rusage r0{}, r1{};
    getrusage(RUSAGE_SELF, &r0);
    for (int i = 0; i < trips; ++i) {
      if (write(slave, out, sizeof out) != static_cast<ssize_t>(sizeof out)) _exit(1);
      if (read(slave, in, sizeof in) <= 0) _exit(1);  // the cheapest wait: a plain read
    }
    getrusage(RUSAGE_SELF, &r1);
    double us = (CpuMs(r1) - CpuMs(r0)) * 1000.0 / trips;
    _exit(write(result[1], &us, sizeof us) == static_cast<ssize_t>(sizeof us) ? 0 : 1);
  }
  close(slave);
  close(result[1]);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  char buf[256];
  for (int i = 0; i < trips; ++i) {
    for (ssize_t got = 0; got < 13;) {  // as the bench's sessions wait: looking every 20 us
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got += n;
      else std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    if (write(master, "a", 1) != 1) throw std::runtime_error("write to the pty");
  }
  double us = -1;
  ssize_t n = read(result[0], &us, sizeof us);
  int status = 0;
  waitpid(pid, &status, 0);
  close(result[0]);
  close(master);
  if (n != static_cast<ssize_t>(sizeof us) || status != 0) throw std::runtime_error("the round-trip child failed");
  return us;
}

// ---- figlet -------------------------------------------------------------------------

struct Spawned {
  double wallMs = 0, cpuMs = 0;
  int status = 0;
};

// Runs a program with its output on a pseudo-terminal that is read as it writes, as a
// terminal would, and times its whole run.
class PtyRunner {
 public:
  PtyRunner() {
    OpenPty(master_, slave_);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);  // the child gets it as 1 and 2 only
  }
  ~PtyRunner() {
    close(master_);
    close(slave_);
  }
  PtyRunner(const PtyRunner&) = delete;
  PtyRunner& operator=(const PtyRunner&) = delete;

  Spawned Run(const std::vector<std::string>& argv, const std::string& input = "/dev/null",
              const std::string& cwd = "") {
    std::vector<char*> args;
    for (const auto& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::runtime_error("cannot open " + input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, slave_, 1);
    posix_spawn_file_actions_adddup2(&actions, slave_, 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    auto t0 = Clock::now();
    pid_t pid = Spawn(args.data(), environ, actions, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    close(in);
    // The pid's descriptor turns readable when it ends: no polling interval in the time.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      throw std::runtime_error("pidfd_open (Linux 5.3 or later needed)");
    }
    for (bool done = false; !done;) {
      pollfd p[2] = {{master_, POLLIN, 0}, {pidfd, POLLIN, 0}};
      if (poll(p, 2, -1) < 0 && errno != EINTR) throw std::runtime_error("poll");
      Drain();
      done = (p[1].revents & POLLIN) != 0;
    }
    close(pidfd);
    Spawned r;
    rusage ru{};
    wait4(pid, &r.status, 0, &ru);
    r.wallMs = MsOf(Clock::now() - t0);
    r.cpuMs = CpuMs(ru);
    Drain();
    return r;
  }

 private:
  void Drain() {
    char buf[65536];
    for (;;) {
      if (read(master_, buf, sizeof buf) <= 0) break;
    }
  }
  int master_ = -1, slave_ = -1;
};

std::vector<std::string> FigletArgs(const Args& a, const std::string& text) {
  return {a.figlet, "-C", "utf8", text};
}

double FigletWholeRunMs(const Args& a, PtyRunner& pty, const std::string& text) {
  Spawned r = pty.Run(FigletArgs(a, text));
  if (r.status != 0) throw std::runtime_error("figlet failed on " + text);
  return r.wallMs;
}

// Its peak memory through GNU time, as ours: a child forked from this big process would
// count the pages it copied before its exec.
long FigletPeakKb(const Args& a, PtyRunner& pty, const std::string& text) {
  TempFile out("time");
  std::vector<std::string> args = {a.timeBin, "-f", "%M", "-o", out.Path()};
  for (const auto& s : FigletArgs(a, text)) args.push_back(s);
  long peak = 0;
  for (int i = 0; i < 3; ++i) {
    pty.Run(args);
    peak = std::max(peak, PeakKb(out.Path()));
  }
  return peak;
}

// figlet renders one line of input after the other: its CPU per line over `lines` lines.
double FigletCpuPerLineUs(const Args& a, PtyRunner& pty, int lines) {
  TempFile input("lines");
  std::string all;
  for (int i = 0; i < lines; ++i) all += kTexts[i % kTexts.size()] + "\n";
  std::ofstream(input.Path(), std::ios::binary) << all;
  std::vector<double> cpus;
  for (int i = 0; i < 3; ++i) cpus.push_back(pty.Run({a.figlet, "-C", "utf8"}, input.Path()).cpuMs);
  return Median(cpus) * 1000.0 / lines;
}

// The bytes figlet writes for one line of input, from a run with the line on a pipe.
size_t FigletOutputBytes(const Args& a, const std::string& text) {
  TempFile input("line");
  std::ofstream(input.Path(), std::ios::binary) << text << "\n";
  const std::string cmd = a.figlet + " -C utf8 < '" + input.Path() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run figlet");
  size_t n = 0;
  char buf[4096];
  for (size_t r; (r = fread(buf, 1, sizeof buf, p)) > 0;) n += r;
  if (pclose(p) != 0) throw std::runtime_error("figlet failed on " + text);
  return n;
}

// Whether the process sleeps in a read of its standard input (/proc/PID/syscall).
bool ReadingStdin(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string nr, fd;
  in >> nr >> fd;
  return nr == std::to_string(SYS_read) && fd == "0x0";
}

// figlet as a terminal user runs it: each line typed whole once the banner before it is
// shown, read from its terminal (canonical mode, without echo and output processing, so
// the terminal gets exactly the bytes it writes) and paced as the program's scripted
// passes are: the next line goes when all of the banner has come and figlet waits in its
// read again. Its CPU per line over the whole run; `expect` holds the bytes of each text's
// banner.
double FigletOnTerminalPerLineUs(const Args& a, int lines, const std::vector<size_t>& expect) {
  e2e::TermSession::Options o;
  o.program = a.figlet;
  o.args = {"-C", "utf8"};
  o.termios_setup = [](termios& t) {
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  };
  rusage before = Children();
  {
    e2e::TermSession s(o);
    auto settle = [&](size_t bytes) {
      auto deadline = Clock::now() + std::chrono::seconds(10);
      for (;;) {
        s.Pump(Ms{0});
        if (s.Raw().size() >= bytes && ReadingStdin(s.Pid())) return;
        if (!s.Running() || Clock::now() > deadline) throw std::runtime_error("figlet did not settle\n" + s.Dump());
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
    };
    settle(0);
    for (int i = 0; i < lines; ++i) {
      const size_t t = static_cast<size_t>(i) % kTexts.size();
      const size_t bytes = s.Raw().size() + expect[t];
      s.Send(kTexts[t] + "\n");
      settle(bytes);
    }
    s.Send("\x04");  // the end of its input
    e2e::ExitStatus st = s.WaitExit(Ms{30000});
    if (!(st == e2e::ExitStatus::Exited(0))) throw std::runtime_error("figlet ended with " + st.ToString());
  }
  rusage after = Children();
  return (CpuMs(after) - CpuMs(before)) * 1000.0 / lines;
}

// ---- fonts --------------------------------------------------------------------------

// The default font in the data directory beside the program's bin directory.
std::string NormalFontOf(const std::string& bin) {
  const std::string dir = bin.substr(0, bin.rfind('/'));
  return dir.substr(0, dir.rfind('/')) + "/share/borvante/NORMAL.FNT";
}

// The font at `from` with each glyph stretched to `rows` rows: the same banners, taller.
void WriteTallFont(const std::string& from, const std::string& to, int rows) {
  const std::string font = ReadAll(from);
  if (font.size() < 16 + 256) throw std::runtime_error("no font at " + from);
  const size_t height = (font.size() - 16) / 256;
  std::string tall = font.substr(0, 16);
  for (size_t c = 0; c < 256; ++c)
    for (int r = 0; r < rows; ++r) tall += font[16 + c * height + static_cast<size_t>(r) * height / static_cast<size_t>(rows)];
  std::ofstream(to, std::ios::binary) << tall;
}

// ---- the report ---------------------------------------------------------------------

int g_failures = 0;

void Target(bool ok, const std::string& what) {
  std::printf("  %s  %s\n", ok ? "PASS" : "FAIL", what.c_str());
  if (!ok) ++g_failures;
}

std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

struct TrafficSummary {
  uint64_t firstKeyMaxBytes = 0, typedMaxBytes = 0, typedMaxWrites = 0, bannerMaxWrites = 0, backMaxBytes = 0;
  double bannerWorstRatio = 0;
};

std::string Range(uint64_t lo, uint64_t hi) {
  return lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
}

// How the last banner's bytes were spent, beside its reference's.
void PrintSpend(const Step& st) {
  const Spend& sp = st.spend;
  const Spend ref = Classify(st.ref.bytes);
  std::printf("    last banner, %zu changed cells: sent %zu glyph + %zu move + %zu colour + %zu erase + %zu repeat + %zu cursor"
              " + %zu other bytes;\n"
              "                 reference %zu glyph + %zu move + %zu colour + %zu erase + %zu repeat + %zu cursor bytes\n",
              st.ref.cells, sp.glyphs, sp.moves, sp.colours, sp.erases, sp.repeats, sp.cursor, sp.other, ref.glyphs,
              ref.moves, ref.colours, ref.erases, ref.repeats, ref.cursor);
}

void PrintTraffic(const char* mode, const Traffic& t, TrafficSummary& sum) {
  std::printf("\n  %s mode (each figure: bytes sent / the reference's)\n", mode);
  std::printf("    %-11s | first key  other keys  writes | banner  ratio  writes | back to box  writes\n", "text");
  for (const TextTraffic& tt : t.texts) {
    uint64_t lo = UINT64_MAX, hi = 0, rlo = UINT64_MAX, rhi = 0, wmax = 0;
    for (size_t k = 1; k < tt.typed.size(); ++k) {
      const Step& st = tt.typed[k];
      lo = std::min(lo, st.bytes);
      hi = std::max(hi, st.bytes);
      rlo = std::min<uint64_t>(rlo, st.ref.Total());
      rhi = std::max<uint64_t>(rhi, st.ref.Total());
    }
    for (const Step& st : tt.typed) wmax = std::max(wmax, st.writes);
    const Step& first = tt.typed.front();
    sum.firstKeyMaxBytes = std::max(sum.firstKeyMaxBytes, first.bytes);
    sum.typedMaxBytes = std::max(sum.typedMaxBytes, hi);
    sum.typedMaxWrites = std::max(sum.typedMaxWrites, wmax);
    sum.bannerMaxWrites = std::max(sum.bannerMaxWrites, tt.banner.writes);
    sum.bannerWorstRatio = std::max(sum.bannerWorstRatio, tt.banner.Ratio());
    sum.backMaxBytes = std::max(sum.backMaxBytes, tt.back.bytes);
    // Pad by characters, not bytes, for the accented texts.
    std::string name = tt.text;
    size_t width = Utf8Chars(name).size();
    name += std::string(width < 11 ? 11 - width : 0, ' ');
    const std::string firstKey = std::to_string(first.bytes) + "/" + std::to_string(first.ref.Total());
    const std::string others = Range(lo, hi) + "/" + Range(rlo, rhi);
    const std::string banner = std::to_string(tt.banner.bytes) + "/" + std::to_string(tt.banner.ref.Total());
    const std::string back = std::to_string(tt.back.bytes) + "/" + std::to_string(tt.back.ref.Total());
    std::printf("    %s | %9s  %10s  %6llu | %9s  %5.3f  %6llu | %11s  %6llu\n", name.c_str(), firstKey.c_str(),
                others.c_str(), static_cast<unsigned long long>(wmax), banner.c_str(), tt.banner.Ratio(),
                static_cast<unsigned long long>(tt.banner.writes), back.c_str(),
                static_cast<unsigned long long>(tt.back.writes));
  }
  PrintSpend(t.texts.back().banner);
}

bool ParseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(k + " needs a value");
      return argv[++i];
    };
    if (k == "--bin") a.bin = value();
    else if (k == "--shim") a.shim = value();
    else if (k == "--figlet") a.figlet = value();
    else if (k == "--time") a.timeBin = value();
    else if (k == "--strace") a.strace = value();
    else if (k == "--built-bin") a.builtBin = value();
    else if (k == "--passes") a.passes = std::stoi(value());
    else if (k == "--runs") a.runs = std::stoi(value());
    else if (k == "--strict") a.strict = true;
    else if (k == "--start-only") a.startOnly = true;
    else if (k == "--traffic-only") a.trafficOnly = true;
    else if (k == "--term") a.term = value();
    else {
      std::fprintf(stderr,
                   "usage: %s [--bin PROGRAM] [--built-bin PROGRAM] [--shim SO] [--figlet PATH] [--time PATH] [--strace PATH|''] "
                   "[--passes N] [--runs N] [--strict] [--start-only] [--traffic-only] [--term NAME]\n",
                   argv[0]);
      return false;
    }
  }
  if (a.passes < 1 || a.runs < 1) throw std::invalid_argument("--passes and --runs must be positive");
  if (!a.builtBin.empty()) {  // the runs start in directories of their own
    char* full = realpath(a.builtBin.c_str(), nullptr);
    if (!full) throw std::invalid_argument("no program at " + a.builtBin);
    a.builtBin = full;
    std::free(full);
  }
  return true;
}

bool Executable(const std::string& p) { return !p.empty() && access(p.c_str(), X_OK) == 0; }

int Main(int argc, char** argv) {
  Args a;
  if (!ParseArgs(argc, argv, a)) return 2;
  for (const std::string* p : {&a.bin, &a.figlet, &a.timeBin})
    if (!Executable(*p)) throw std::runtime_error(*p + " is not an executable");
  if (access(a.shim.c_str(), R_OK) != 0) throw std::runtime_error(a.shim + " is missing");
  bool strace = Executable(a.strace);
  if (strace) {  // where tracing is not allowed (a container without ptrace) it is left out
    PtyRunner probe;
    strace = probe.Run({a.strace, "-f", "-qq", "-o", "/dev/null", "--", "/bin/true"}).status == 0;
  }

  Traffic plain, shadow;
  TrafficSummary sum;
  if (!a.startOnly) {
    std::printf("Terminal traffic: 80x25 pseudo-terminal, TERM=%s, LANG=C.UTF-8.\n", a.term.c_str());
    std::printf("Write calls counted in the program by the LD_PRELOAD shim; bytes read on the master side.\n");
    plain = RunTraffic(a, false, strace);
    shadow = RunTraffic(a, true, false);
    std::printf("\n  first screen: %llu bytes in %llu writes (the start-up scroll and the first update); "
                "the update's reference %zu\n",
                static_cast<unsigned long long>(plain.first.bytes), static_cast<unsigned long long>(plain.first.writes),
                plain.first.ref.Total());
    std::printf("  end (the last update and the end): %llu bytes in %llu writes; reference %zu\n",
                static_cast<unsigned long long>(plain.end.bytes), static_cast<unsigned long long>(plain.end.writes),
                plain.end.ref.Total());
    PrintTraffic("plain", plain, sum);
    PrintTraffic("shadow (/s)", shadow, sum);
    bool agree = plain.shimBytes == plain.masterBytes && shadow.shimBytes == shadow.masterBytes;
    if (strace) {
      agree = agree && plain.straceWrites == static_cast<long>(plain.shimWrites) &&
              plain.straceBytes == static_cast<long>(plain.shimBytes);
      std::printf("\n  cross-check (plain run): strace saw %ld writes / %ld bytes to the terminal, the shim %llu / %llu, "
                  "the master got %llu bytes: %s\n",
                  plain.straceWrites, plain.straceBytes, static_cast<unsigned long long>(plain.shimWrites),
                  static_cast<unsigned long long>(plain.shimBytes), static_cast<unsigned long long>(plain.masterBytes),
                  agree ? "agree" : "DISAGREE");
    } else {
      std::printf("\n  cross-check: the shim counted %llu bytes, the master got %llu: %s (no strace)\n",
                  static_cast<unsigned long long>(plain.shimBytes), static_cast<unsigned long long>(plain.masterBytes),
                  agree ? "agree" : "DISAGREE");
    }
    if (!agree) throw std::runtime_error("the write counts disagree: the traffic figures cannot be trusted");
    if (a.trafficOnly) return 0;
  }

  std::printf("\nStart-up and memory (median of %d runs, the program and figlet taking turns; figlet's whole run "
              "per text, its output on a pty of the same size)\n",
              a.runs);
  PtyRunner pty;
  // Where a user starts it: an empty directory, and one of 10 000 files.
  const TempDir emptyDir("start"), manyDir("many", 10000);
  struct Where {
    const char* what;
    const std::string& dir;
    std::vector<double> cpu, otherCpu, figletCpu;
  };
  Where wheres[] = {{"an empty directory", emptyDir.Path(), {}, {}, {}},
                    {"a directory of 10 000 files", manyDir.Path(), {}, {}, {}}};
  std::vector<double> starts;
  std::vector<std::vector<double>> figWalls(kTexts.size());
  const std::string& judged = a.builtBin.empty() ? a.bin : a.builtBin;
  const bool beside = !a.builtBin.empty();
  for (int i = 0; i < a.runs; ++i) {
    for (Where& w : wheres) {
      const StartRun run = StartAndEnd(judged, w.dir);
      if (&w == &wheres[0]) starts.push_back(run.firstScreenMs);
      w.cpu.push_back(run.cpuMs);
      if (beside) w.otherCpu.push_back(StartAndEnd(a.bin, w.dir).cpuMs);
      Spawned fig = pty.Run({a.figlet, "HOLA"}, "/dev/null", w.dir);
      if (fig.status != 0) throw std::runtime_error("figlet HOLA failed");
      w.figletCpu.push_back(fig.cpuMs);
    }
    for (size_t t = 0; t < kTexts.size(); ++t) figWalls[t].push_back(FigletWholeRunMs(a, pty, kTexts[t]));
  }
  double startMs = Median(starts);
  std::printf("  borvante as a default build links it: %s\n", judged.c_str());
  for (const Where& w : wheres) {
    std::printf("  in %s: a run that only opens the box and ends %.3f ms CPU, figlet HOLA %.3f ms (x%.2f)\n", w.what,
                Median(w.cpu), Median(w.figletCpu), Median(w.cpu) / Median(w.figletCpu));
    if (beside)
      std::printf("      linked dynamically (the build the shim needs): %.3f ms CPU (x%.2f)\n", Median(w.otherCpu),
                  Median(w.otherCpu) / Median(w.cpu));
  }
  long peakKb = 0;
  for (int i = 0; i < 3; ++i) peakKb = std::max(peakKb, BorvantePeakKb(a, judged));
  std::printf("  borvante: first complete screen %.2f ms (min %.2f); peak RSS %ld KiB (whole run, shadow, 9 chars)\n",
              startMs, *std::min_element(starts.begin(), starts.end()), peakKb);
  if (a.startOnly) return 0;
  if (beside) {
    long otherKb = 0;
    for (int i = 0; i < 3; ++i) otherKb = std::max(otherKb, BorvantePeakKb(a, a.bin));
    std::printf("      linked dynamically: peak RSS %ld KiB\n", otherKb);
  }
  double figMinWall = 1e18;
  long figMinPeak = LONG_MAX;
  for (size_t t = 0; t < kTexts.size(); ++t) {
    double wall = Median(figWalls[t]);
    long peak = FigletPeakKb(a, pty, kTexts[t]);
    std::printf("  figlet \"%s\": whole run %.2f ms (min %.2f), peak RSS %ld KiB\n", kTexts[t].c_str(), wall,
                *std::min_element(figWalls[t].begin(), figWalls[t].end()), peak);
    figMinWall = std::min(figMinWall, wall);
    figMinPeak = std::min(figMinPeak, peak);
  }

  std::printf("\nCPU over %d passes (the four texts in turn; the program's own CPU from its rusage)\n", a.passes);
  std::vector<double> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(RunPasses(a, 0, PassForm::kScripted, false).cpuMs);
  const double idleMs = Median(idle);
  const double floorUs = RoundTripFloorUs(5000);
  size_t chars = 0;
  for (const std::string& t : kTexts) chars += Utf8Chars(t).size();
  const double typedTrips = static_cast<double>(chars) / static_cast<double>(kTexts.size()) + 2;  // + Enter, the key
  struct FormRun {
    const char* what;
    PassForm form;
    double trips;
    CpuRun whole, split;
    double perPassUs = 0;
  };
  FormRun forms[] = {
      {"scripted (text and Enter at once, a key when the banner is shown)", PassForm::kScripted, 2, {}, {}},
      {"typed (key by key, each key waiting for the program)", PassForm::kTyped, typedTrips, {}, {}},
  };
  // The machine may be shared: each figure is the median of its runs, and the runs that
  // the target compares (scripted passes, figlet on a terminal) take turns.
  std::vector<size_t> figletBytes;
  for (const std::string& t : kTexts) figletBytes.push_back(FigletOutputBytes(a, t));
  std::vector<CpuRun> runs[2];
  std::vector<double> figTerminal;
  constexpr int kTurns = 9;  // enough for a median that a busy neighbour moves little
  for (int i = 0; i < kTurns; ++i) {
    runs[0].push_back(RunPasses(a, a.passes, PassForm::kScripted, false));
    figTerminal.push_back(FigletOnTerminalPerLineUs(a, a.passes, figletBytes));
    if (i < 3) runs[1].push_back(RunPasses(a, a.passes, PassForm::kTyped, false));
  }
  for (size_t k = 0; k < 2; ++k) {
    FormRun& f = forms[k];
    std::vector<CpuRun>& r = runs[k];
    std::sort(r.begin(), r.end(), [](const CpuRun& x, const CpuRun& y) { return x.cpuMs < y.cpuMs; });
    f.whole = r[r.size() / 2];
    f.split = RunPasses(a, a.passes, f.form, true);
    f.perPassUs = f.whole.cpuMs * 1000.0 / a.passes;
  }
  const double figFileUs = FigletCpuPerLineUs(a, pty, a.passes);
  const double figPerLineUs = Median(figTerminal);
  std::sort(figTerminal.begin(), figTerminal.end());
  const double scriptedLowUs = runs[0].front().cpuMs * 1000.0 / a.passes;
  const double scriptedHighUs = runs[0].back().cpuMs * 1000.0 / a.passes;
  std::printf("  a round trip with the terminal (13 bytes out, a wait, 1 byte in) costs any program %.1f us here\n",
              floorUs);
  for (const FormRun& f : forms) {
    const CpuRun& w = f.whole;
    const CpuRun& s = f.split;
    std::printf("  borvante, %s:\n"
                "            %.1f ms CPU (user %.1f, sys %.1f; median run) in %.0f ms -> %.1f us per pass, %.1f beyond the\n"
                "            start-up and end of a run (%.2f ms); %.2f round trips a pass, their floor %.1f us\n"
                "            parts (a run with the clock read at each wait, %.1f us a pass): typing %.1f, banner %.1f,\n"
                "            back to the box %.1f us; peak RSS after the passes %ld KiB (shim loaded);\n"
                "            context switches a pass: %.2f waiting, %.2f preempted\n",
                f.what, w.cpuMs, w.userMs, w.sysMs, w.wallMs, f.perPassUs, (w.cpuMs - idleMs) * 1000.0 / a.passes,
                idleMs, f.trips, f.trips * floorUs, s.cpuMs * 1000.0 / a.passes, s.typingUs, s.bannerUs, s.backUs,
                w.hwmKb, static_cast<double>(w.sleeps) / a.passes, static_cast<double>(w.preempted) / a.passes);
  }
  std::printf("  figlet, on a terminal (each line typed whole once the banner before it is shown):\n"
              "            %.1f us CPU per line (median of %d runs, taking turns with the scripted passes)\n"
              "  figlet, %d lines from a file on standard input (never waits for a line): %.1f us CPU per line\n",
              figPerLineUs, kTurns, a.passes, figFileUs);
  std::printf("  the %d turns: borvante %.1f-%.1f us a scripted pass, figlet %.1f-%.1f us a line on a terminal\n",
              kTurns, scriptedLowUs, scriptedHighUs, figTerminal.front(), figTerminal.back());
  const double perPassUs = forms[0].perPassUs;

  // A font of 255 rows scrolls the whole screen up some 230 times a pass; the same glyphs
  // in 16 rows do not scroll it at all. Scripted passes, taking turns.
  const TempDir fontDir("font");
  const std::string tallFont = fontDir.Path() + "/TALL.FNT";
  WriteTallFont(NormalFontOf(a.bin), tallFont, 255);
  std::vector<double> normalUs, tallUs;
  for (int i = 0; i < 5; ++i) {
    normalUs.push_back(RunPasses(a, a.passes / 4, PassForm::kScripted, false).cpuMs * 4000.0 / a.passes);
    tallUs.push_back(RunPasses(a, a.passes / 4, PassForm::kScripted, false, {"/c" + tallFont}).cpuMs * 4000.0 / a.passes);
  }
  const double normalPassUs = Median(normalUs), tallPassUs = Median(tallUs);
  std::printf("  borvante, %d scripted passes with NORMAL.FNT (16 rows) and the same glyphs 255 rows tall: %.1f and "
              "%.1f us per pass (median of 5 turns)\n",
              a.passes / 4, normalPassUs, tallPassUs);

  std::printf("\nTargets\n");
  Target(sum.typedMaxBytes <= 4 && sum.firstKeyMaxBytes <= 16 && sum.typedMaxWrites <= 1,
         Fmt("typed key: at most %llu bytes (<= 4), the first of a box %llu (<= 16), %llu write (<= 1)",
             static_cast<unsigned long long>(sum.typedMaxBytes), static_cast<unsigned long long>(sum.firstKeyMaxBytes),
             static_cast<unsigned long long>(sum.typedMaxWrites)));
  Target(sum.bannerWorstRatio <= 1.25 && sum.bannerMaxWrites <= 1,
         Fmt("banner pass: at worst %.3f x the reference (<= 1.25), %llu write (<= 1)", sum.bannerWorstRatio,
             static_cast<unsigned long long>(sum.bannerMaxWrites)));
  Target(plain.first.bytes <= 300, Fmt("first screen %llu bytes (<= 300)", static_cast<unsigned long long>(plain.first.bytes)));
  Target(sum.backMaxBytes <= 200, Fmt("back to the box at most %llu bytes (<= 200)", static_cast<unsigned long long>(sum.backMaxBytes)));
  Target(plain.end.bytes <= 120, Fmt("end %llu bytes (<= 120)", static_cast<unsigned long long>(plain.end.bytes)));
  for (const Where& w : wheres)
    Target(Median(w.cpu) <= 0.8 * Median(w.figletCpu),
           Fmt("start to exit in %s %.3f ms CPU <= 0.8 x figlet HOLA's %.3f ms (x%.2f)", w.what, Median(w.cpu),
               Median(w.figletCpu), Median(w.cpu) / Median(w.figletCpu)));
  Target(tallPassUs <= 1.5 * normalPassUs, Fmt("CPU per pass with a 255-row font %.1f us <= 1.5 x a 16-row font's %.1f us (x%.2f)",
                                              tallPassUs, normalPassUs, tallPassUs / normalPassUs));
  Target(startMs < figMinWall,
         Fmt("time to the first screen %.2f ms < figlet's quickest whole run %.2f ms (x%.2f)", startMs, figMinWall,
             startMs / figMinWall));
  Target(peakKb < figMinPeak, Fmt("peak RSS %ld KiB < figlet's %ld KiB (x%.2f)", peakKb, figMinPeak,
                                  static_cast<double>(peakKb) / static_cast<double>(figMinPeak)));
  std::printf("  ----  CPU per scripted pass %.1f us, figlet's per line on a terminal %.1f us (x%.2f): reported, no target\n",
              perPassUs, figPerLineUs, perPassUs / figPerLineUs);
  std::printf("\n%s\n", g_failures ? "Some targets failed." : "All targets met.");
  return g_failures && a.strict ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "bench: %s\n", e.what());
    return 2;
  }
}
