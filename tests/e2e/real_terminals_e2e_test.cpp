// SPDX-License-Identifier: MIT
// The program inside real terminal emulators, beside libvterm: tmux (its own TERM, and
// xterm-256color forced, as many users set it, and ansi) and GNU screen (its own TERM and
// xterm-256color), their screens read with capture-pane and hardcopy, and what screen
// draws on its own terminal; and pyte, a second model, fed the bytes the program sent.
// Each screen must equal libvterm's of the same run cell for cell: the first screen, a
// typed text, the banner (with and without shadow), the box again and the end. libvterm
// repeats any character, tmux only ASCII and screen none, so a repeated block or frame
// character shows as holes here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/utf8.h"
#include "tests/support/borvante_support.h"
#include "tests/support/spawn.h"

namespace {

using namespace borvante_e2e;

// ---- running the tools ----------------------------------------------------------------

struct Ran {
  int status = -1;  // the exit code; -1 when it did not end normally in time
  std::string out;
};

// Runs `argv` with `input` on its standard input and `env` added to the test's own
// environment, and takes its standard output; stops it after `timeout`.
Ran RunTool(const std::vector<std::string>& argv, const std::string& input = {},
            const std::vector<std::string>& env = {}, Ms timeout = kDefaultTimeout) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
  std::map<std::string, std::string> changes;
  for (const std::string& e : env) {
    const size_t eq = e.find('=');
    changes[e.substr(0, eq)] = eq == std::string::npos ? "" : e.substr(eq + 1);
  }
  testing_support::SpawnSpec spec;
  spec.argv = argv;
  spec.env = testing_support::EnvironWith(changes);
  spec.in = testing_support::Stdio::Fd(in[0]);
  spec.out = testing_support::Stdio::Fd(out[1]);
  spec.err = testing_support::Stdio::Null();
  const pid_t pid = testing_support::Spawn(spec);
  close(in[0]);
  close(out[1]);
  signal(SIGPIPE, SIG_IGN);
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {}
  close(in[1]);
  Ran r;
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<Ms>(until - std::chrono::steady_clock::now()).count();
    pollfd p{out[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    char buf[8192];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  return r;
}

bool Have(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Runs `stop` when it goes: an emulator's server does not outlive a failed test.
struct Finally {
  std::function<void()> stop;
  ~Finally() { stop(); }
};

// ---- screens as cells ---------------------------------------------------------------

struct Shown {
  std::string glyph = " ";
  int fg = 7, bg = 0;  // PC colours; the defaults count as 7 and 0
  // tmux leaves the cells an erase painted at a row's end out of its capture: their
  // background is not known.
  bool cleared = false;
};

struct Snapshot {
  std::vector<Shown> cells = std::vector<Shown>(80 * 25);
  std::string raw;  // what the program had sent, on libvterm
  Shown& At(int col, int row) { return cells[(row - 1) * 80 + col - 1]; }
  const Shown& At(int col, int row) const { return cells[(row - 1) * 80 + col - 1]; }
};

Snapshot FromVterm(const TermSession& s) {
  Snapshot snap;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      const Cell cell = s.CellAt(c, r);
      snap.At(c, r) = {cell.text.empty() ? " " : cell.text, cell.reverse ? cell.bg : cell.fg,
                       cell.reverse ? cell.fg : cell.bg, false};
    }
  snap.raw = s.Raw();
  return snap;
}

// What the eye sees of a cell: a blank shows no foreground, a full block no background.
bool LooksSame(const Shown& a, const Shown& b, bool coloured) {
  if (a.glyph != b.glyph) return false;
  if (!coloured) return true;
  if (a.glyph != " " && a.glyph != "█" && a.fg != b.fg) return false;
  return a.glyph == "█" || a.cleared || b.cleared || a.bg == b.bg;
}

// The first cell where `got` differs from `want`, told; empty when they agree.
std::string FirstDifference(const Snapshot& want, const Snapshot& got, bool coloured) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (!LooksSame(want.At(c, r), got.At(c, r), coloured)) {
        const Shown &w = want.At(c, r), &g = got.At(c, r);
        return "cell " + std::to_string(c) + "," + std::to_string(r) + ": \"" + g.glyph + "\" " +
               std::to_string(g.fg) + "/" + std::to_string(g.bg) + ", not \"" + w.glyph + "\" " +
               std::to_string(w.fg) + "/" + std::to_string(w.bg);
      }
  return {};
}

std::string Rows(const Snapshot& s) {
  std::string out;
  for (int r = 1; r <= 25; ++r) {
    std::string row;
    for (int c = 1; c <= 80; ++c) row += s.At(c, r).glyph;
    out += Trim(row) + "\n";
  }
  return out;
}

// tmux's capture-pane -e: SGR changes among the characters, carried from row to row.
Snapshot FromTmuxCapture(const std::string& text) {
  Snapshot snap;
  for (Shown& c : snap.cells) c.cleared = true;
  int fg = 7, bg = 0, row = 1, col = 1;
  for (size_t i = 0; i < text.size() && row <= 25;) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      ++row;
      col = 1;
      ++i;
    } else if (b == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> params(1, 0);
      for (; j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';'); ++j)
        if (text[j] == ';') params.push_back(0);
        else params.back() = params.back() * 10 + (text[j] - '0');
      if (j < text.size() && text[j] == 'm') {
        for (size_t k = 0; k < params.size(); ++k) {
          const int p = params[k];
          if (p == 0) fg = 7, bg = 0;
          else if (p >= 30 && p <= 37) fg = AnsiToPc(p - 30);
          else if (p >= 90 && p <= 97) fg = AnsiToPc(p - 90 + 8);
          else if (p == 39) fg = 7;
          else if (p >= 40 && p <= 47) bg = AnsiToPc(p - 40);
          else if (p >= 100 && p <= 107) bg = AnsiToPc(p - 100 + 8);
          else if (p == 49) bg = 0;
          else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            (p == 38 ? fg : bg) = params[k + 2] < 16 ? AnsiToPc(params[k + 2]) : -1;
            k += 2;
          }
        }
      }
      i = j + 1;
    } else {
      const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (col <= 80) snap.At(col, row) = {text.substr(i, n), fg, bg, false};
      ++col;
      i += n;
    }
  }
  return snap;
}

// screen 4.9's hardcopy keeps only the low byte of each character's code point: the
// expected cells are brought to that form to compare, text only.
Snapshot FromHardcopy(const std::string& text) {
  Snapshot snap;
  int row = 1, col = 1;
  for (char ch : text) {
    if (ch == '\n') {
      ++row;
      col = 1;
    } else if (row <= 25 && col <= 80) {
      snap.At(col++, row).glyph = std::string(1, ch);
    }
  }
  return snap;
}

Snapshot AsHardcopy(const Snapshot& s) {
  Snapshot out;
  for (size_t k = 0; k < s.cells.size(); ++k) {
    const platform::Utf8 c = platform::DecodeUtf8(s.cells[k].glyph, true);
    out.cells[k].glyph = std::string(1, static_cast<char>(c.ok ? c.cp & 0xFF : ' '));
  }
  return out;
}

// pyte's screen of the bytes: hex code point, ANSI foreground and background (-1 the
// default; pyte keeps no bright colours, so the colours compare in their low three bits).
Snapshot FromPyte(const std::string& raw) {
  const Ran r = RunTool({"/usr/bin/python3", BORVANTE_SOURCE_DIR "/tests/support/pyte_screen.py", "80", "25"}, raw);
  Snapshot snap;
  std::istringstream in(r.out);
  for (Shown& cell : snap.cells) {
    unsigned cp = 0;
    int fg = -1, bg = -1;
    if (!(in >> std::hex >> cp >> std::dec >> fg >> bg)) break;
    cell = {cp == 0 ? " " : ToUtf8(static_cast<char32_t>(cp)), fg < 0 ? 7 : AnsiToPc(fg), bg < 0 ? 0 : AnsiToPc(bg),
            false};
  }
  return snap;
}

Snapshot LowColours(Snapshot s) {
  for (Shown& c : s.cells) {
    c.fg &= 7;
    c.bg &= 7;
  }
  return s;
}

// ---- the run ------------------------------------------------------------------------

// The keys of the run, each followed by a screen to compare: the first screen comes with
// no key; a text typed, the banner, the box again, the end.
const std::vector<std::string> kKeys = {"", "A\xC3\xB1o 94", "\r", " ", "\r"};
const char* const kWhat[] = {"the first screen", "a typed text", "the banner", "the box again", "the end"};

// The run on libvterm: the screens to expect, and the bytes that made them.
std::vector<Snapshot> Reference(const std::string& term, const std::vector<std::string>& args) {
  ScratchFiles dir;
  TermSession::Options o = ProgramIn(dir, args);
  o.term = term;
  TermSession s(o);
  std::vector<Snapshot> shots;
  EXPECT_TRUE(WaitForBox(s));
  shots.push_back(FromVterm(s));
  s.Send(kKeys[1]);
  EXPECT_TRUE(WaitForBoxText(s, "A\xC3\xB1o 94", 35 + 6));
  shots.push_back(FromVterm(s));
  s.Send(kKeys[2]);
  EXPECT_TRUE(WaitForPrompt(s));
  shots.push_back(FromVterm(s));
  s.Send(kKeys[3]);
  EXPECT_TRUE(WaitForBox(s));
  shots.push_back(FromVterm(s));
  s.Send(kKeys[4]);
  EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  shots.push_back(FromVterm(s));
  return shots;
}

// Waits for the emulator's screen to equal `want`, as long as the generous timeout.
void ExpectScreen(const std::function<Snapshot()>& capture, const Snapshot& want, bool coloured, const char* what) {
  const auto until = std::chrono::steady_clock::now() + kDefaultTimeout;
  Snapshot got;
  std::string diff;
  do {
    got = capture();
    diff = FirstDifference(want, got, coloured);
    if (diff.empty()) return;
    std::this_thread::sleep_for(Ms{20});
  } while (std::chrono::steady_clock::now() < until);
  ADD_FAILURE() << what << ": " << diff << "\nshown:\n" << Rows(got) << "expected:\n" << Rows(want);
}

// The program's command inside an emulator: it runs in `dir` with the environment the
// harness gives it (the emulator's TERM and screen's STY kept), and the shell then keeps the window open
// with the program's last screen, its exit code in the file "status".
std::string Command(const ScratchFiles& dir, const std::vector<std::string>& args) {
  std::string cmd = "cd '" + dir.path() + "' && env -i TERM=\"$TERM\" STY=\"$STY\" LANG=C.UTF-8 HOME='" + dir.path() +
                    "' PATH=/usr/local/bin:/usr/bin:/bin XDG_DATA_DIRS='" + dir.path() + "/.xdg-data-dirs'";
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) cmd += std::string(" ") + name + "='" + v + "'";
  cmd += " '" + BorvanteBin() + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  return cmd + "; echo $? > status; exec sleep 3600";
}

// The program's exit code, once the shell after it has written it.
std::string ExitCode(const ScratchFiles& run) {
  const auto until = std::chrono::steady_clock::now() + kDefaultTimeout;
  std::optional<std::string> status;
  while (!(status = run.Read("status")) || status->empty() || status->back() != '\n') {
    if (std::chrono::steady_clock::now() > until) return "none";
    std::this_thread::sleep_for(Ms{10});
  }
  return *status;
}

struct TmuxCase {
  const char* name;
  const char* term;  // tmux's default-terminal; empty: its own
  bool shadow;
};

void RunInTmux(const TmuxCase& k) {
  const std::vector<std::string> args = k.shadow ? std::vector<std::string>{"/s"} : std::vector<std::string>{};
  ScratchFiles dir;
  const std::string sock = dir / "tmux.sock", conf = dir / "tmux.conf";
  std::string settings = "set -g status off\nset -g default-size 80x25\n";
  if (*k.term) settings += std::string("set -g default-terminal ") + k.term + "\n";
  dir.Write("tmux.conf", settings);
  ScratchFiles run;
  const std::vector<std::string> env = {"LANG=C.UTF-8"};
  auto tmux = [&](std::vector<std::string> more) {
    std::vector<std::string> argv = {"/usr/bin/tmux", "-u", "-S", sock, "-f", conf};
    argv.insert(argv.end(), more.begin(), more.end());
    return RunTool(argv, {}, env);
  };
  const Finally server{[&] { tmux({"kill-server"}); }};
  ASSERT_EQ(tmux({"new-session", "-d", "-x", "80", "-y", "25", "sh", "-c", Command(run, args)}).status, 0);
  std::string inner = tmux({"show", "-gv", "default-terminal"}).out;
  while (!inner.empty() && (inner.back() == '\n' || inner.back() == ' ')) inner.pop_back();
  SCOPED_TRACE(std::string(k.name) + ", TERM=" + inner);
  const std::vector<Snapshot> want = Reference(inner, args);
  ASSERT_EQ(want.size(), kKeys.size());
  auto capture = [&] { return FromTmuxCapture(tmux({"capture-pane", "-e", "-p", "-N"}).out); };
  for (size_t i = 0; i < kKeys.size(); ++i) {
    if (!kKeys[i].empty()) {
      const std::string keys = kKeys[i] == "\r" ? "Enter" : kKeys[i] == " " ? "Space" : kKeys[i];
      tmux(keys == kKeys[i] ? std::vector<std::string>{"send-keys", "-l", keys}
                            : std::vector<std::string>{"send-keys", keys});
    }
    ExpectScreen(capture, want[i], true, kWhat[i]);
  }
  EXPECT_EQ(ExitCode(run), "0\n");
}

TEST(RealTerminals, TmuxShowsEveryCellAsLibvtermDoes) {
  if (!Have("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed (scripts/deps.sh test)";
  const TmuxCase cases[] = {
      {"tmux", "", false},
      {"tmux with TERM=xterm-256color inside", "xterm-256color", false},
      {"tmux with TERM=xterm-256color inside, shadow", "xterm-256color", true},
      {"tmux with TERM=ansi inside, shadow", "ansi", true},
  };
  for (const TmuxCase& k : cases) RunInTmux(k);
}

TEST(RealTerminals, GnuScreenShowsEveryCellAsLibvtermDoes) {
  if (!Have("/usr/bin/screen")) GTEST_SKIP() << "GNU screen is not installed (scripts/deps.sh test)";
  // Its own TERM, and xterm-256color set inside (screen has no REP at all).
  const struct {
    const char* term;
    bool shadow;
  } cases[] = {{"screen", false}, {"screen", true}, {"xterm-256color", true}};
  for (const auto& [term, shadow] : cases) {
    SCOPED_TRACE(std::string("TERM=") + term + (shadow ? ", shadow" : ""));
    const std::vector<std::string> args = shadow ? std::vector<std::string>{"/s"} : std::vector<std::string>{};
    const std::vector<Snapshot> want = Reference(term, args);
    ScratchFiles dir, run;
    dir.Write("screenrc", std::string("startup_message off\nhardstatus off\ndefutf8 on\nterm ") + term + "\n");
    const std::string sockets = dir / "sockets";
    ASSERT_EQ(mkdir(sockets.c_str(), 0700), 0);
    // screen runs on the harness's terminal of 80 x 25, which gives it its size.
    TermSession::Options o;
    o.program = "/usr/bin/screen";
    o.args = {"-U", "-c", dir / "screenrc", "-S", "borvante", "sh", "-c", Command(run, args)};
    o.env["SCREENDIR"] = sockets;
    TermSession outer(o);
    const Finally quit{[&] { RunTool({"/usr/bin/screen", "-S", "borvante", "-X", "quit"}, {}, {"SCREENDIR=" + sockets}); }};
    const std::string copy = dir / "hardcopy";
    auto capture = [&] {
      outer.Pump();  // screen must not stall on its own terminal
      unlink(copy.c_str());
      RunTool({"/usr/bin/screen", "-S", "borvante", "-X", "hardcopy", copy}, {}, {"SCREENDIR=" + sockets});
      for (int i = 0; i < 50 && access(copy.c_str(), R_OK) != 0; ++i) std::this_thread::sleep_for(Ms{10});
      return FromHardcopy(ReadFile(copy).value_or(""));
    };
    for (size_t i = 0; i < kKeys.size(); ++i) {
      if (!kKeys[i].empty()) outer.Send(kKeys[i]);
      outer.Pump();
      ExpectScreen(capture, AsHardcopy(want[i]), false, kWhat[i]);
      // What screen draws on its own terminal, colours and all.
      ExpectScreen([&] { outer.Pump(); return FromVterm(outer); }, want[i], true, kWhat[i]);
    }
    EXPECT_EQ(ExitCode(run), "0\n");
  }
}

// The same bytes through a second terminal model: each terminal family's TERM.
TEST(RealTerminals, PyteShowsTheProgramsBytesAsLibvtermDoes) {
  if (RunTool({"/usr/bin/python3", "-c", "import pyte"}).status != 0)
    GTEST_SKIP() << "python3-pyte is not installed (scripts/deps.sh test)";
  for (const char* term : {"xterm-256color", "linux", "screen", "ansi", "vt100"}) {
    for (const bool shadow : {false, true}) {
      SCOPED_TRACE(std::string("TERM=") + term + (shadow ? ", shadow" : ""));
      const std::vector<Snapshot> want = Reference(term, shadow ? std::vector<std::string>{"/s"} : std::vector<std::string>{});
      for (size_t i = 0; i < want.size(); ++i) {
        const std::string diff = FirstDifference(LowColours(want[i]), LowColours(FromPyte(want[i].raw)), true);
        EXPECT_EQ(diff, "") << kWhat[i];
      }
    }
  }
}

}  // namespace
