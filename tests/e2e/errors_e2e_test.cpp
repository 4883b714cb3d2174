// SPDX-License-Identifier: MIT
// How the program ends when something other than an empty text ends it: the framed
// run-time error report after a fault signal, a break or a termination without one, and
// a start without a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/borvante_support.h"
#include "tests/support/spawn.h"
#include "tests/support/pty/harness.h"

namespace {

using namespace borvante_e2e;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ErrorReport, AFaultSignalShowsTheFramedReportAndEndsWithItsNumber) {
  struct Case {
    int sig;
    int code;
    const char* description;
  };
  const Case cases[] = {{SIGSEGV, 216, "Error de protección general"},
                        {SIGBUS, 216, "Error de protección general"},
                        {SIGFPE, 200, "División por cero"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    BinaryFontDir dir;
    TermSession s(ProgramIn(dir));
    ASSERT_TRUE(WaitForBox(s));
    s.Send("ab");
    ASSERT_TRUE(WaitForBoxText(s, "ab", 37));
    s.Signal(c.sig);
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(c.code)));

    const std::string bar = Repeat("═", 78);
    EXPECT_EQ(s.Row(1), "╔" + bar + "╗");
    const std::string lines[] = {"║ Orvell Error Handler",
                                 "║ Error en tiempo de ejecución nº" + std::to_string(c.code),
                                 std::string("║ Descripción: ") + c.description + "."};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Row(2 + i).substr(0, lines[i].size()), lines[i]);
    EXPECT_TRUE(std::regex_search(s.Row(5), std::regex("^║ Dirección de error: [0-9A-F]{4}:[0-9A-F]{4} ")))
        << s.Row(5);
    for (int row = 2; row <= 5; ++row) {
      EXPECT_EQ(s.Char(80, row), U'║') << "row " << row;
      EXPECT_EQ(s.Char(79, row), U' ') << "row " << row;
    }
    EXPECT_EQ(s.Row(6), "╚" + bar + "╝");
    for (int row = 7; row <= 25; ++row) EXPECT_EQ(s.Row(row), "") << "row " << row;
    EXPECT_EQ(s.Cursor(), (Pos{1, 7}));
    EXPECT_TRUE(s.TerminalSane());
    EXPECT_TRUE(s.RawIsUtf8());
  }
}

TEST(ErrorReport, NoneAfterABreakOrATerminationWhichKeepFinishedBanners) {
  struct Case {
    const char* name;
    bool at_prompt;  // else in the box of the second pass
    int sig;         // 0: Ctrl-C typed
    std::string caret_at;  // "^C" and what stands before it; empty: not looked at
  };
  const Case cases[] = {
      {"Ctrl-C in the box", false, 0, "ab^C"},
      {"Ctrl-C at the prompt", true, 0, std::string(kPrompt) + "^C"},
      {"SIGTERM at the prompt", true, SIGTERM, ""},
      {"SIGHUP at the prompt", true, SIGHUP, ""},
      {"SIGTERM in the box", false, SIGTERM, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryFontDir dir;
    TermSession s(ProgramIn(dir));
    ASSERT_TRUE(EnterText(s, "A"));
    std::string banners = FileRows(BinaryBanner("A"));
    s.Send("x");
    if (c.at_prompt) {
      // The output file is still open at the prompt: its banner must reach the disk too.
      ASSERT_TRUE(EnterText(s, "c"));
      banners += FileRows(BinaryBanner("c"));
    } else {
      ASSERT_TRUE(WaitForBox(s));
      s.Send("ab");
      ASSERT_TRUE(WaitForBoxText(s, "ab", 37));
    }
    if (c.sig) {
      s.Signal(c.sig);
    } else {
      s.Send(key::CtrlC);
    }
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(255)));
    EXPECT_FALSE(s.Find("Orvell")) << s.Dump();
    // The last screen stays (a line end after "^C" on the bottom row scrolls it up by one).
    EXPECT_TRUE(s.Find(c.at_prompt ? kPrompt : kBoxTop)) << s.Dump();
    if (!c.caret_at.empty()) {
      EXPECT_TRUE(s.Find(c.caret_at)) << s.Dump();
    }
    EXPECT_EQ(dir.Read("BORVANTE.TXT"), banners);
    // Also after a SIGHUP from someone else than the terminal: it is still there, and gets
    // its colours and cursor back as well as its modes.
    EXPECT_TRUE(s.TerminalSane());
  }
}

// The program with no controlling terminal: a new session, standard streams not ttys.
struct Detached {
  int status = -1;
  std::string out, err;
};

Detached RunDetached(const std::string& cwd) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  testing_support::SpawnSpec spec;
  spec.argv = {BorvanteBin()};
  spec.env = std::vector<std::string>{"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  spec.cwd = cwd;
  spec.in = testing_support::Stdio::Null();
  spec.out = testing_support::Stdio::Fd(out[1]);
  spec.err = testing_support::Stdio::Fd(err[1]);
  spec.newSession = true;
  const pid_t pid = testing_support::Spawn(spec);
  if (pid < 0) throw std::runtime_error("fork");
  ::close(out[1]);
  ::close(err[1]);
  Detached d;
  auto drain = [](int fd, std::string& to) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) to.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
  };
  drain(out[0], d.out);
  drain(err[0], d.err);
  ::waitpid(pid, &d.status, 0);
  return d;
}

TEST(NoTerminal, OneSpanishLineOnStandardErrorAndExitCode1) {
  BinaryFontDir dir;
  const Detached d = RunDetached(dir.path());
  ASSERT_TRUE(WIFEXITED(d.status)) << d.status;
  EXPECT_EQ(WEXITSTATUS(d.status), 1);
  EXPECT_EQ(d.out, "");
  ASSERT_GT(d.err.size(), 1u);
  EXPECT_EQ(d.err.find('\n'), d.err.size() - 1) << d.err;  // exactly one line
  EXPECT_EQ(dir.List(), Sorted({"NORMAL.FNT"}));  // nothing created
}

}  // namespace
