// SPDX-License-Identifier: MIT
// Safe in any directory, end to end on the pty: links planted by another user, FIFOs,
// terminals and devices where files should be, and stray signals change no file outside
// what the user asked for, hang nothing past a Ctrl-C and leave the terminal sane.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/borvante_support.h"
#include "tests/support/other_user.h"
#include "tests/support/spare_pty.h"

namespace {

using namespace borvante_e2e;
namespace fs = std::filesystem;

constexpr uid_t kOther = 65534;  // nobody: the user who shares the directory

// From the prompt of a pass: a key, then the empty text that ends the run; the exit status.
ExitStatus EndRun(TermSession& s) {
  s.Send("x");
  if (!WaitForBox(s)) return ExitStatus{};
  s.Send(key::Enter);
  return s.WaitExit();
}

// One pass with `text`, then the end of the run.
ExitStatus RunToTheEnd(TermSession& s, std::string_view text = "A") {
  if (!EnterText(s, text)) return ExitStatus{};
  return EndRun(s);
}

// The run went through to its end with `code`: 1 where it told of a file that could
// not be stored, 0 where every banner was stored.
testing::AssertionResult EndedInOrder(const ExitStatus& status, int code) {
  if (status.kind == ExitStatus::Kind::Exited && status.code == code) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the run did not end with " << code << ": " << status.ToString();
}

TEST(SharedDirectory, AnotherUsersLinksChangeNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  struct Case {
    const char* attack;
    std::string target;  // in the scratch directory
  };
  const Case cases[] = {
      {"a link to the user's own file", "victim/.profile"},
      {"a link that leads into a directory only root may write to", "rootonly/cron"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attack);
    ScratchFiles dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
    dir.Write("shared/NORMAL.FNT", BinaryFont());
    ASSERT_EQ(chmod((dir / "shared").c_str(), 01777), 0);  // like /tmp
    const std::string profile = "export PATH\r\n\x1A";
    dir.Write("victim/.profile", profile);
    dir.MakeDir("rootonly");
    ASSERT_EQ(chmod((dir / "rootonly").c_str(), 0700), 0);
    const std::string target = dir / c.target, link = dir / "shared/BORVANTE.TXT";
    ASSERT_TRUE(testing_support::AsUserSucceeds(kOther, [&] { return symlink(target.c_str(), link.c_str()) == 0; }));

    TermSession::Options o = ProgramIn(dir);
    o.cwd = dir / "shared";
    TermSession s(o);
    EXPECT_TRUE(EndedInOrder(RunToTheEnd(s), 1));
    EXPECT_EQ(dir.Read("victim/.profile"), profile);  // nothing appended, no ^Z cut
    EXPECT_FALSE(dir.Exists("rootonly/cron"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(s.TerminalSane());
  }
}

// A FIFO, a terminal or a device where NORMAL.FNT or BORVANTE.CFG is expected is passed
// over: the ones along PATH are used, and nothing waits or reads the user's keys.
TEST(OddFiles, WhatIsNoFileIsPassedOverAndNothingWaits) {
  testing_support::SparePty other;
  ASSERT_FALSE(other.name.empty());
  std::optional<int> peer;  // a FIFO's writer that never writes
  struct Case {
    const char* kind;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"a FIFO with no peer", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a FIFO whose peer sends nothing",
       [&peer](const std::string& p) {
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
         peer = open(p.c_str(), O_RDWR | O_NONBLOCK);
       }},
      {"the terminal", [](const std::string& p) { fs::create_symlink("/dev/tty", p); }},
      {"another terminal", [&other](const std::string& p) { fs::create_symlink(other.name, p); }},
  };
  const Drawing d{'#', '+', '.'};
  for (const Case& c : cases) {
    for (const char* file : {"NORMAL.FNT", "BORVANTE.CFG"}) {
      SCOPED_TRACE(std::string(c.kind) + " as " + file);
      ScratchFiles dir;
      dir.Write("path/NORMAL.FNT", BinaryFont());
      dir.Write("path/BORVANTE.CFG", ".+#");
      c.make(dir / file);
      TermSession::Options o = ProgramIn(dir);
      o.env["PATH"] = dir / "path";
      TermSession s(o);
      ASSERT_EQ(RunToTheEnd(s), ExitStatus::Exited(0)) << s.Dump();
      EXPECT_EQ(dir.Read("BORVANTE.TXT"), FileRows(BinaryBanner("A"), d) + FileRows(BinaryBanner(""), d));
      EXPECT_TRUE(s.TerminalSane());
      EXPECT_EQ(other.Received(), "");
      if (peer) close(*peer);
      peer.reset();
    }
  }
}

// A FIFO as the output file: nobody reads it, or its reader stopped reading. The pass
// goes on, and a break or SIGTERM ends a write that waits.
TEST(OddFiles, AFifoAsOutputFileHangsNothing) {
  {
    SCOPED_TRACE("no reader");
    BinaryFontDir dir;
    ASSERT_EQ(mkfifo((dir / "BORVANTE.TXT").c_str(), 0600), 0);
    TermSession s(ProgramIn(dir));
    EXPECT_TRUE(EndedInOrder(RunToTheEnd(s), 1));
    EXPECT_TRUE(s.TerminalSane());
  }
  for (int sig : {0, SIGTERM}) {
    SCOPED_TRACE(sig ? "SIGTERM" : "Ctrl-C");
    BinaryFontDir dir;
    const std::string fifo = dir / "BORVANTE.TXT";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // and never reads
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    const std::string block(4096, 'f');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    TermSession s(ProgramIn(dir));
    ASSERT_TRUE(WaitForBox(s));
    s.Send("A");
    s.Send(key::Enter);
    EXPECT_FALSE(s.WaitForText(25, kPrompt, Ms{300})) << "the banner's write did not wait";
    if (sig) {
      s.Signal(sig);
    } else {
      s.Send(key::CtrlC);
    }
    EXPECT_TRUE(s.EndsSane(ExitStatus::Exited(255)));
    close(reader);
    close(filler);
  }
}

// The output file turns out to be a terminal: the banner goes through the console, as
// with a bare /f on the terminal, even when BORVANTE.CFG holds a terminal reset.
TEST(OddFiles, ATerminalAsOutputFileGetsNoRawByte) {
  testing_support::SparePty other;
  ASSERT_FALSE(other.name.empty());
  auto screenOf = [](const std::vector<std::string>& args, const std::function<void(ScratchFiles&)>& make,
                     std::string* raw) {
    BinaryFontDir dir;
    dir.Write("BORVANTE.CFG", "\x1B\x1B" "c");  // ESC ESC c: a reset if it reached the terminal raw
    make(dir);
    TermSession s(ProgramIn(dir, args));
    std::vector<std::string> lines;
    if (EnterText(s, "Hi")) lines = s.Lines();
    EXPECT_TRUE(EndedInOrder(EndRun(s), 0));
    EXPECT_TRUE(s.TerminalSane());
    if (raw) *raw = s.Raw();
    return lines;
  };
  const std::vector<std::string> bare = screenOf({"/f"}, [](ScratchFiles&) {}, nullptr);
  ASSERT_FALSE(bare.empty());
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void(ScratchFiles&)> make;
  };
  const Case cases[] = {
      {"/f/dev/tty", {"/f/dev/tty"}, [](ScratchFiles&) {}},
      {"/f/dev/stderr", {"/f/dev/stderr"}, [](ScratchFiles&) {}},
      {"a BORVANTE.TXT that links to /dev/tty", {}, [](ScratchFiles& d) { fs::create_symlink("/dev/tty", d / "BORVANTE.TXT"); }},
      {"another terminal", {"/f" + other.name}, [](ScratchFiles&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string raw;
    EXPECT_EQ(screenOf(c.args, c.make, &raw), bare);
    EXPECT_TRUE(NoStrayControlBytes(raw));
    EXPECT_EQ(raw.find("\x1B" "c"), std::string::npos) << "a terminal reset went out";
    EXPECT_EQ(other.Received(), "");
  }
}

// Each signal that would end the program as it stands: the terminal gets its modes,
// colours and cursor back, and the program dies by that signal, as its parent sees.
TEST(StraySignals, EachEndsTheProgramWithTheTerminalSane) {
  rlimit noCore{0, 0}, old{};
  getrlimit(RLIMIT_CORE, &old);
  noCore.rlim_max = old.rlim_max;
  const int sigs[] = {SIGQUIT, SIGABRT,   SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM,  SIGPROF,      SIGVTALRM,
                      SIGSYS,  SIGTRAP,   SIGPWR,  SIGIO,   SIGSTKFLT, SIGRTMIN, SIGRTMIN + 3, SIGRTMAX};
  for (int sig : sigs) {
    SCOPED_TRACE(sig < SIGRTMIN ? strsignal(sig) : "real-time signal " + std::to_string(sig));
    BinaryFontDir dir;
    setrlimit(RLIMIT_CORE, &noCore);  // no core files for the ones that dump
    TermSession s(ProgramIn(dir));
    setrlimit(RLIMIT_CORE, &old);
    ASSERT_TRUE(WaitForBox(s));
    s.Send("ab");
    ASSERT_TRUE(WaitForBoxText(s, "ab", 37));  // coloured, cursor style set
    s.Signal(sig);
    EXPECT_TRUE(s.EndsSane(ExitStatus::Signaled(sig)));
  }
}

TEST(StraySignals, ThoseTheProgramWasStartedWithIgnoredStayIgnored) {
  BinaryFontDir dir;
  TermSession::Options o = ProgramIn(dir);
  o.program = "/bin/sh";
  o.args = {"-c", "trap '' USR1 QUIT ALRM; exec '" + BorvanteBin() + "'"};
  TermSession s(o);
  ASSERT_TRUE(WaitForBox(s));
  for (int sig : {SIGUSR1, SIGQUIT, SIGALRM}) s.Signal(sig);
  EXPECT_EQ(RunToTheEnd(s), ExitStatus::Exited(0));
  EXPECT_TRUE(s.TerminalSane());
}

}  // namespace
