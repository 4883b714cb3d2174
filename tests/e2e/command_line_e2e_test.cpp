// SPDX-License-Identifier: MIT
// The program on the Linux command line: --help and --version with no terminal at all,
// /u files for Linux tools, failures told on standard error, terminals that cannot show
// the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "borvante_version.h"
#include "tests/support/borvante_support.h"
#include "tests/support/spawn.h"
#include "tests/support/terminal_support.h"
#include "tests/support/pty/harness.h"

namespace {

using namespace borvante_e2e;

// ---- no terminal at all -----------------------------------------------------------------

struct Detached {
  int status = -1;  // exit code, or -1 when it did not exit by itself
  std::string out, err;
};

// The program in a new session (so without a controlling terminal), its standard input,
// output and error on files in `dir`, with nothing of the test's environment but `env`.
Detached RunDetached(const ScratchFiles& dir, const std::vector<std::string>& args,
                     const std::vector<std::string>& env) {
  dir.Write("in.txt", "abc\r\r");
  const std::string in = dir / "in.txt", out = dir / "out.txt", err = dir / "err.txt";
  std::vector<std::string> argv = {BorvanteBin()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envs = {"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "TERM=xterm-256color"};
  envs.insert(envs.end(), env.begin(), env.end());
  testing_support::SpawnSpec spec;
  spec.argv = std::move(argv);
  spec.env = std::move(envs);
  spec.cwd = dir.path();
  spec.in = testing_support::Stdio::File(in);
  spec.out = testing_support::Stdio::File(out);
  spec.err = testing_support::Stdio::File(err);
  spec.newSession = true;
  const pid_t pid = testing_support::Spawn(spec);
  if (pid < 0) return {};
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  pid_t r = 0;
  while ((r = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Ms{2});
  if (r == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  Detached d;
  d.status = r != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  d.out = dir.Read("out.txt").value_or("");
  d.err = dir.Read("err.txt").value_or("");
  return d;
}

TEST(CommandLine, HelpAndVersionAnswerWithNoTerminalAndTouchNoFile) {
  const std::string version = std::string("borvante ") + BORVANTE_PORT_VERSION + "\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string out;  // the beginning of standard output
    std::string err;  // the beginning of standard error
  };
  const Case cases[] = {
      {{"--help"}, {"LANG=C.UTF-8"}, 0, "Usage: borvante [/s] [/u]", ""},
      {{"/s", "-h"}, {"LANG=es_ES.UTF-8"}, 0, "Uso: borvante [/s] [/u]", ""},
      {{"--help"}, {"LC_ALL=en_US.UTF-8", "LANG=es_ES.UTF-8"}, 0, "Usage:", ""},
      {{"/cnohay", "--version"}, {}, 0, version, ""},
      {{"-V"}, {"LANG=es_ES.UTF-8"}, 0, version, ""},
      {{"/s", "--colour"}, {"LANG=C.UTF-8"}, 2, "", "borvante: unknown option '--colour'"},
      {{"--", "/s"}, {"LC_MESSAGES=es_ES.UTF-8"}, 2, "", "borvante: opción desconocida «--»"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " " + testing::PrintToString(c.env));
    ScratchFiles dir;
    const Detached d = RunDetached(dir, c.args, c.env);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.out.substr(0, c.out.size()), c.out) << d.out;
    EXPECT_EQ(d.err.substr(0, c.err.size()), c.err) << d.err;
    if (c.err.empty()) {
      EXPECT_EQ(d.err, "");
    } else {
      EXPECT_EQ(d.out, "");
      EXPECT_EQ(std::count(d.err.begin(), d.err.end(), '\n'), 1) << d.err;
    }
    if (c.out.rfind("Us", 0) == 0) {  // the usage names the data directory this program uses
      EXPECT_NE(d.out.find("  " + BorvanteDataDir() + "\n"), std::string::npos) << d.out;
    }
    EXPECT_EQ(dir.List(), Sorted({"err.txt", "in.txt", "out.txt"}));
  }
}

// ---- /u ---------------------------------------------------------------------------------

// The glyphs of the CP437 bytes these runs draw with.
std::string Glyph(char byte) {
  static const std::map<unsigned char, std::string> glyphs = {
      {0xDB, "█"}, {0xB2, "▓"}, {0x20, " "}, {0x00, " "}, {0x0D, "♪"}, {0x1A, "→"}, {'+', "+"}};
  const auto it = glyphs.find(static_cast<unsigned char>(byte));
  if (it == glyphs.end()) ADD_FAILURE() << "no glyph for 0x" << std::hex << (static_cast<int>(byte) & 0xFF);
  return it == glyphs.end() ? "?" : it->second;
}

// A CP437 file with CR LF line ends as /u writes it: each byte its glyph, LF line ends.
std::string AsUtf8(const std::string& cp437) {
  std::string out;
  for (const std::string& line : e2e::terminals::CrLfLines(cp437)) {
    for (char b : line) out += Glyph(b);
    out += "\n";
  }
  return out;
}

// A run of "A" (and the empty text that ends it) from `command`, given to /bin/sh with
// the program as $0; gives the screen's banner rows.
std::vector<std::string> TwoPasses(const ScratchFiles& dir, const std::string& command) {
  TermSession::Options o = ProgramIn(dir);
  o.program = "/bin/sh";
  o.args = {"-c", command, BorvanteBin()};
  TermSession s(o);
  EXPECT_TRUE(EnterText(s, "A"));
  std::vector<std::string> rows = {s.Row(3), s.Row(4)};
  s.Send("x");
  EXPECT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
  EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  EXPECT_TRUE(s.RawIsUtf8());
  return rows;
}

TEST(Utf8Output, TheFileHoldsTheCp437FilesGlyphsWithLfAndTheScreenIsUnchanged) {
  struct Case {
    const char* name;
    std::string cfg;  // empty: none
  };
  const Case cases[] = {
      {"standard drawing characters", ""},
      // Space 0x00, shadow CR, fill ^Z: drawing characters, not line ends or a file's end.
      {"control characters from BORVANTE.CFG", std::string("\0\r\x1a", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryFontDir dir;
    if (!c.cfg.empty()) dir.Write("BORVANTE.CFG", c.cfg);
    const auto cp437Screen = TwoPasses(dir, "exec \"$0\" /s /fcp437.txt");
    const std::string cp437 = dir.Read("cp437.txt").value_or("");
    ASSERT_FALSE(cp437.empty());

    EXPECT_EQ(TwoPasses(dir, "exec \"$0\" /s /U /futf8.txt"), cp437Screen);
    EXPECT_EQ(dir.Read("utf8.txt"), AsUtf8(cp437));

    // A bare /f: redirected, standard output gets the same bytes.
    EXPECT_EQ(TwoPasses(dir, "exec \"$0\" /u /s /f > out.txt"), cp437Screen);
    EXPECT_EQ(dir.Read("out.txt"), AsUtf8(cp437));
  }
}

TEST(Utf8Output, StandardOutputOnTheTerminalStillGoesThroughTheConsole) {
  // There the console shows CP437 cells: /u changes nothing of what is seen.
  std::vector<std::vector<std::string>> screens;
  for (const char* command : {"exec \"$0\" /f", "exec \"$0\" /u /f"}) {
    BinaryFontDir dir;
    screens.push_back(TwoPasses(dir, command));
  }
  EXPECT_EQ(screens[1], screens[0]);
  EXPECT_NE(screens[0][0].find("█"), std::string::npos);
}

// ---- failures told ----------------------------------------------------------------------

TEST(FailuresTold, OneSpanishLineEachOnStandardErrorAndExitCode1) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool passes;  // the run gets to the box
    std::string err;  // standard error, with HOME and DATA for those directories
  };
  // The session's XDG_DATA_DIRS is inside its HOME, so no font of the machine's is found.
  const Case cases[] = {
      {"an output file that cannot be created, told once for two passes", {"/f/no/such/dir/x.txt"}, true,
       "borvante: no se pudo abrir ni crear el fichero de salida «/no/such/dir/x.txt»: no existe el "
       "fichero o el directorio\n"},
      {"a font not found", {"/cnohay"}, false,
       "borvante: no se encuentra el font «NOHAY.FNT»; se ha buscado en: ., /usr/local/bin, /usr/bin, "
       "/bin, HOME/.local/share/borvante, HOME/.xdg-data-dirs/borvante, DATA\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryFontDir dir;
    TermSession::Options o = ProgramIn(dir);
    o.program = "/bin/sh";
    o.args = {"-c", "exec \"$0\" \"$@\" 2> err.txt", BorvanteBin()};
    o.args.insert(o.args.end(), c.args.begin(), c.args.end());
    TermSession s(o);
    if (c.passes) {
      ASSERT_TRUE(EnterText(s, "A"));
      s.Send("x");
      ASSERT_TRUE(WaitForBox(s));
      s.Send(key::Enter);
    }
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(1)));
    std::string err = c.err;
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"HOME", s.Home()}, {"DATA", BorvanteDataDir()}})
      for (size_t at; (at = err.find(mark)) != std::string::npos;) err.replace(at, mark.size(), value);
    EXPECT_EQ(dir.Read("err.txt"), err);
    EXPECT_TRUE(s.TerminalSane());
  }
}

// ---- terminals --------------------------------------------------------------------------

TEST(Terminals, OneWithoutCursorAddressingIsRefusedOthersWork) {
  struct Case {
    std::string term;  // empty: TERM not set
    bool refused;
  };
  const Case cases[] = {{"dumb", true}, {"no-such-terminal", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("TERM=" + c.term);
    BinaryFontDir dir;
    TermSession::Options o = ProgramIn(dir);
    o.term = c.term;
    TermSession s(o);
    if (c.refused) {
      ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(1)));
      // Only the line: no sequence of any kind, and the terminal's modes untouched.
      EXPECT_EQ(s.Raw(),
                "borvante: el terminal «dumb» no puede mostrar la pantalla (su entrada de terminfo no "
                "tiene direccionamiento del cursor).\r\n");
      EXPECT_TRUE(s.TermiosRestored());
      EXPECT_EQ(dir.List(), std::vector<std::string>{"NORMAL.FNT"});
    } else {
      ASSERT_TRUE(EnterText(s, "A"));
      s.Send("x");
      ASSERT_TRUE(WaitForBox(s));
      s.Send(key::Enter);
      ASSERT_TRUE(s.EndsSane(ExitStatus::Exited(0)));
      EXPECT_EQ(dir.Read("BORVANTE.TXT"), FileRows(BinaryBanner("A")) + "\r\n\r\n");
    }
  }
}

}  // namespace
