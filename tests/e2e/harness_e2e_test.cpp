// SPDX-License-Identifier: MIT
// The harness itself, driven with standard programs so it can be trusted
// before the program under test exists.
#include "tests/support/pty/harness.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// Runs short shell scripts on a pseudo-terminal and checks what the harness reports of them:
// cells, cursor, raw bytes, terminal modes and how the child ended. Sh overwrites the program and
// arguments in the options and leaves the rest to the caller. The child runs alongside the test,
// so a test waits for a text, a state or the exit before it looks at the result. Scripts ending in
// "read x" keep the child alive while its screen is examined. The last test turns to scratch
// directories and the session's home, which must vanish with their owners.
TermSession Sh(std::string script, TermSession::Options o = {}) {
  o.program = "/bin/sh";
  o.args = {"-c", std::move(script)};
  return TermSession(std::move(o));
}

TEST(TermSession, ShowsTheChildsTextColoursAndCursorAndTakesItsInput) {
  // Written through /dev/tty: the pty must be the child's controlling terminal.
  auto s = Sh("printf '\\033[31;44mHola\\033[0m' >/dev/tty; read x; printf '<%s>' \"$x\"");
  ASSERT_TRUE(s.WaitForText(1, "Hola"));
  EXPECT_EQ(s.Row(1), "Hola");
  // Row drops the trailing blanks and RowFull keeps them: 4 letters and 76 spaces make the 80
  // columns.
  EXPECT_EQ(s.RowFull(1), "Hola" + std::string(76, ' '));
  // Positions are column first, then row, both counted from 1.
  EXPECT_EQ(s.Char(2, 1), U'o');
  EXPECT_EQ(s.Fg(1, 1), 4);  // ANSI red is PC red
  EXPECT_EQ(s.Bg(1, 1), 1);  // ANSI blue is PC blue
  // Background in the high nibble, foreground in the low one: 1 << 4 | 4 is 0x14.
  EXPECT_EQ(s.Attr(4, 1), 0x14);
  EXPECT_EQ(s.Attr(5, 1), 0x07);  // default colours read as light grey on black
  EXPECT_TRUE(s.CellAt(5, 1).default_fg);
  EXPECT_EQ(s.Cursor(), (Pos{5, 1}));
  EXPECT_EQ(s.Find("la"), (Pos{3, 1}));
  // The dump groups neighbouring columns of equal attribute into runs, with the attribute in
  // hexadecimal.
  EXPECT_NE(s.AttrDump().find("  1 | 1-4 14, 5-80 07\n"), std::string::npos) << s.AttrDump();

  // The terminal is still in its cooked mode here: it turns the carriage return into the newline
  // that read waits for, and echoes it, so the reply starts on row 2.
  s.Send("ñandú\r");
  ASSERT_TRUE(s.WaitForText("<ñandú>"));
  EXPECT_EQ(s.Row(1), "Holañandú");  // the tty's echo
  EXPECT_EQ(s.Row(2), "<ñandú>");
  // Two bytes in UTF-8 but a single cell: ñ takes column 5, right after "Hola".
  EXPECT_EQ(s.Char(5, 1), U'ñ');
  EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
}

TEST(TermSession, MapsTerminalColoursToPcColours) {
  struct Case {
    std::string sgr;
    int fg, bg;
    int attr;  // -1: not a PC attribute
  };
  std::vector<Case> cases;
  // ANSI numbers colours with red as bit 0 and blue as bit 2, the PC the other way round. Index 1
  // (red) gives 4 and index 3 (red and green) gives 6; green, black and white keep their numbers.
  const int ansi_order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 8; ++i) {
    const int pc = ansi_order[i];
    cases.push_back({std::to_string(30 + i), pc, 0, pc});
    cases.push_back({std::to_string(90 + i), pc + 8, 0, pc + 8});
    // Only the background changes, so the foreground stays at the default 7. SGR 44 has i = 4,
    // hence pc = 1 and the attribute 0x17.
    cases.push_back({std::to_string(40 + i), 7, pc, 7 | pc << 4});
  }
  // Truecolour comes back through the VGA palette.
  const char* vga[16] = {"0;0;0",     "0;0;170",    "0;170;0",    "0;170;170",
                         "170;0;0",   "170;0;170",  "170;85;0",   "170;170;170",
                         "85;85;85",  "85;85;255",  "85;255;85",  "85;255;255",
                         "255;85;85", "255;85;255", "255;255;85", "255;255;255"};
  for (int i = 0; i < 16; ++i) cases.push_back({std::string("38;2;") + vga[i], i, 0, i});
  cases.push_back({"48;2;0;0;170", 7, 1, 0x17});
  cases.push_back({"38;2;1;2;3", -1, 0, -1});  // not a VGA colour
  cases.push_back({"38;5;200", -1, 0, -1});    // 256-colour index
  cases.push_back({"5;97;44", 15, 1, 0x9F});   // blink is bit 7
  cases.push_back({"104", 7, 9, 0x97});        // so is a bright background
  cases.push_back({"1;31", 4, 0, 0x04});       // bold does not brighten

  std::string script = "printf '";
  // Each case draws one X, so case i lands in column i + 1. The leading 0 clears what the case
  // before it set. The 46 cases, the R and END take 50 columns and stay on one row.
  for (const auto& c : cases) script += "\\033[0;" + c.sgr + "mX";
  script += "\\033[0;7mR\\033[0mEND'; read x";
  auto s = Sh(script);
  // END is printed last, so once it shows, the cells before it are complete.
  ASSERT_TRUE(s.WaitForText(1, "END"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("SGR " + cases[i].sgr);
    const Cell cell = s.CellAt(static_cast<int>(i) + 1, 1);
    EXPECT_EQ(cell.fg, cases[i].fg);
    EXPECT_EQ(cell.bg, cases[i].bg);
    EXPECT_EQ(cell.Attr(), cases[i].attr);
  }
  const Cell reversed = s.CellAt(static_cast<int>(cases.size()) + 1, 1);
  EXPECT_TRUE(reversed.reverse);
  // Attr gives the colours as they were set, with reverse kept apart; ShownAttr swaps them, which
  // makes 0x70 of 0x07.
  EXPECT_EQ(reversed.Attr(), 0x07);
  EXPECT_EQ(reversed.ShownAttr(), 0x70);  // how a monochrome light background shows
  // Columns count from 1, so size - 2 = 44 is the case at index 43, the blinking "5;97;44". Cases
  // added after that one would shift this check.
  EXPECT_TRUE(s.CellAt(static_cast<int>(cases.size()) - 2, 1).blink);
}

TEST(TermSession, ComparesCellsByWhatTheyShow) {
  // A blank shows only its background, a full block only its foreground.
  auto s =
      Sh("printf '\\033[93;44m \\033[97;41m\\342\\226\\210\\033[0;7m \\033[0;97;44mA\\033[0m';"
         " read x");
  ASSERT_TRUE(s.WaitForText(1, "A"));
  struct Case {
    int col, attr;
    bool looks;
  };
  // Each cell is tried against its own attribute or ones that differ in a known part. The blank in
  // column 1 is 0x1E: 0x1F differs only in the foreground, which a blank does not show, while 0x4F
  // changes the background. The block in column 2 is 0x4F, so 0x1F passes for sharing foreground
  // F, and 0x9F fails because it adds blink.
  const Case cases[] = {
      {1, 0x1F, true},  {1, 0x1E, true},  {1, 0x4F, false},  // yellow-on-blue blank
      {2, 0x1F, true},  {2, 0x4F, true},  {2, 0x1E, false},  // white-on-red █
      {2, 0x9F, false},                                      // not blinking
      {3, 0x70, true},  {3, 0x07, false},                    // reversed blank
      {4, 0x1F, true},  {4, 0x1E, false}, {4, 0x4F, false},  // others: every bit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "col " << c.col << " as 0x" << std::hex << c.attr);
    EXPECT_EQ(s.LooksLike(c.col, 1, c.attr), c.looks);
  }
}

TEST(TermSession, TracksCursorPositionVisibilityAndShape) {
  auto s =
      Sh("printf '\\033[?25l\\033[4 q\\033[3;7H'; read x; printf '\\033[?25h\\033[0 q'; read x");
  EXPECT_TRUE(s.WaitFor(
      [](const TermSession& t) {
        // The escape sequence names the row first (3;7), Pos the column first. Style 4 is a steady
        // underline, reported as shape 2 with no blink.
        return !t.CursorVisible() && t.CursorShape() == 2 && t.Cursor() == Pos{7, 3};
      },
      kDefaultTimeout, "a hidden underline cursor at (7, 3)"));
  EXPECT_FALSE(s.CursorBlink());
  // Ends the first read. Until then the child is held there, so the hidden cursor cannot be missed
  // by a slow test.
  s.Send("\r");
  EXPECT_TRUE(s.WaitFor([](const TermSession& t) { return t.CursorVisible(); }));
  EXPECT_EQ(s.CursorShape(), 1);  // block again
}

TEST(TermSession, KeysReachTheChildByteForByte) {
  auto s = Sh("stty raw -echo; dd bs=1 count=9 2>/dev/null | od -An -tx1");
  // Let stty switch modes first, or the line discipline would still cook the bytes.
  ASSERT_TRUE(s.WaitFor([](const TermSession& t) { return !(t.TermiosNow().c_lflag & ICANON); }));
  // With the next line this makes the nine bytes that dd counts: one each for a, Backspace, Enter
  // and ^C, three for Left and two for ñ. One byte fewer and dd would go on waiting; a translated
  // byte would show in od's dump.
  s.SendKeys({"a", key::Backspace, key::Left}, Ms{30});
  s.Send(std::string(key::Enter) + "\x03" + "ñ", Ms{5});  // ^C stays a byte in raw mode
  ASSERT_TRUE(s.WaitForText("61 7f 1b 5b 44 0d 03 c3 b1"));
  EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
}

TEST(TermSession, ResizeReachesTheEmulatorAndTheChild) {
  // The shell runs a trap only after the current foreground command returns, so the loop sleeps in
  // short steps to answer a resize soon.
  auto s = Sh("trap 'stty size' WINCH; echo ready; while :; do sleep 0.02; done");
  ASSERT_TRUE(s.WaitForText(1, "ready"));
  s.Resize(100, 30);
  // stty prints rows before columns, the reverse of Resize's arguments.
  ASSERT_TRUE(s.WaitForText("30 100"));
  EXPECT_EQ(s.Cols(), 100);
  EXPECT_EQ(s.Rows(), 30);
  EXPECT_NO_THROW(s.CellAt(100, 30));
  s.Resize(40, 10);
  ASSERT_TRUE(s.WaitForText("10 40"));
  // After shrinking, the old cells are out of reach: a position beyond the new size throws instead
  // of reading as blank.
  EXPECT_THROW(s.CellAt(41, 1), std::out_of_range);
  EXPECT_THROW(s.Row(11), std::out_of_range);
}

TEST(TermSession, ReportsExitCodesAndSignals) {
  // A null act means that the script ends by itself; otherwise act is called once "ready" is on
  // the screen.
  struct Case {
    const char* name;
    const char* script;
    void (*act)(TermSession&);
    ExitStatus want;
  };
  // The sleeping scripts use exec so that sleep takes over the shell's process. The signal then
  // ends the very process the harness waits for, and no shell turns it into an exit code.
  const Case cases[] = {
      {"exit code", "exit 3", nullptr, ExitStatus::Exited(3)},
      {"killed itself", "kill -TERM $$", nullptr, ExitStatus::Signaled(SIGTERM)},
      {"signal sent", "echo ready; exec sleep 30", [](TermSession& s) { s.Signal(SIGTERM); },
       ExitStatus::Signaled(SIGTERM)},
      // Ctrl-C works only if the child is the pty's foreground process group.
      {"Ctrl-C typed", "echo ready; exec sleep 30", [](TermSession& s) { s.Send(key::CtrlC); },
       ExitStatus::Signaled(SIGINT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Sh(c.script);
    if (c.act) {
      ASSERT_TRUE(s.WaitForText(1, "ready"));
      c.act(s);
    }
    EXPECT_EQ(s.WaitExit(), c.want);
    EXPECT_FALSE(s.Running());
  }
}

// True once the child has ended but is not yet reaped.
bool IsZombie(pid_t pid) {
  const auto stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  // The state letter follows the program name, which stands in parentheses and may itself hold
  // spaces or parentheses, so the last one is searched for. In "123 (sh) Z 1" the letter is two
  // places after it.
  const auto paren = stat->rfind(')');
  return paren != std::string::npos && stat->substr(paren + 2, 1) == "Z";
}

TEST(TermSession, KeepsAllOutputWrittenBeforeTheEnd) {
  TermSession::Options o;
  o.initial_output = "previous line\r\n";
  auto s = Sh("seq 1 2000; printf fin", o);
  // Nothing is read until the child is gone, so all of its output is still
  // in the pty when the end is noticed.
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  // The deadline keeps the loop finite if the child does not end.
  while (!IsZombie(s.Pid()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Ms{1});
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  // The initial line, 2000 numbers and "fin" are 2002 lines. The last 25 stay on the screen, with
  // "fin" at the bottom, and the first ones go to the scrollback, oldest first.
  EXPECT_EQ(s.Row(24), "2000");
  EXPECT_EQ(s.Row(25), "fin");
  ASSERT_GE(s.Scrollback().size(), 2u);
  EXPECT_EQ(s.Scrollback()[0], "previous line");
  EXPECT_EQ(s.Scrollback()[1], "1");
}

TEST(TermSession, LargeInputAndOutputDoNotDeadlock) {
  // The child echoes everything back: unless the harness reads while it
  // writes, both pty buffers fill and neither side moves.
  auto s = Sh("stty raw -echo; head -c 300000 | tr x y");
  // The input has no newline, so in canonical mode it would not be passed on as it comes. It must
  // not be sent before raw mode is on.
  ASSERT_TRUE(s.WaitFor([](const TermSession& t) { return !(t.TermiosNow().c_lflag & ICANON); }));
  s.Send(std::string(300000, 'x'));
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  // Counted in the raw bytes, as the screen holds only the tail. The child prints y for x, so an
  // echoed input byte could not be mistaken for output.
  EXPECT_EQ(std::count(s.Raw().begin(), s.Raw().end(), 'y'), 300000);
}

TEST(TermSession, GivesTheChildACleanEnvironment) {
  ScratchFiles dir;
  ::setenv("BORVANTE_E2E_LEAK", "leaked", 1);
  TermSession::Options o;
  // pwd -P prints the path with symbolic links resolved, so the expected one must be canonical
  // too.
  o.env = {{"NO_COLOR", "1"}, {"WANT_CWD", fs::canonical(dir.path())}};
  o.unset_env = {"LANG"};
  o.cwd = dir.path();
  o.termios_setup = [](termios& t) { t.c_cc[VERASE] = 0x08; };
  auto s =
      Sh("echo \"${BORVANTE_E2E_LEAK-none}|${LANG-none}|$TERM|$NO_COLOR\"; "
         "[ \"$(pwd -P)\" = \"$WANT_CWD\" ] && echo cwd; "
         "[ -d \"$HOME\" ] && [ \"$HOME\" != \"$WANT_CWD\" ] && echo home; "
         "stty -a | grep -o 'erase = ^H'",
         o);
  ::unsetenv("BORVANTE_E2E_LEAK");
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  // ${NAME-none} gives "none" only when the variable is unset; one that was set but empty would
  // print as nothing.
  EXPECT_EQ(s.Row(1), "none|none|xterm-256color|1");
  EXPECT_EQ(s.Row(2), "cwd");
  EXPECT_EQ(s.Row(3), "home");
  EXPECT_EQ(s.Row(4), "erase = ^H");
}

TEST(TermSession, FailsToStartWithAClearReason) {
  struct Case {
    const char* program;
    const char* cwd;
    const char* reason;
  };
  const Case cases[] = {{"/nonexistent/prog", "", "execve /nonexistent/prog"},
                        {"/bin/sh", "/nonexistent/dir", "chdir /nonexistent/dir"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    try {
      TermSession s({.program = c.program, .cwd = c.cwd});
      // Reached only if the constructor did not throw: a failed chdir or execve must surface
      // there, not later as an exit code.
      ADD_FAILURE() << "started";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(TermSession, TellsASaneTerminalFromOneLeftInDisorder) {
  struct Case {
    const char* script;
    bool sane;
    const char* problem;
  };
  // Each row looks for one problem, so "stty raw -echo" stands twice, once for each flag it turns
  // off. The scripts that change something and put it back must pass: what counts is the state at
  // the end, not what happened on the way.
  const Case cases[] = {
      {"stty raw -echo", false, "ECHO was on, now off"},
      {"stty raw -echo", false, "ICANON was on, now off"},
      {"s=$(stty -g); stty raw -echo; stty \"$s\"", true, ""},
      {"stty erase ^H", false, "VERASE was 0x7f, now 0x8"},
      {"printf '\\033[?25l'", false, "the cursor is hidden"},
      {"printf '\\033[?25lx\\033[?25h'", true, ""},
      {"printf '\\033[31;44m'", false, "foreground colour left set"},
      {"printf '\\033[5;7m'", false, "blink left on"},
      {"printf '\\033[31;44;5mx\\033[0m'", true, ""},
      {"printf '\\033[4 q'", false, "cursor style 4 left set"},
      {"printf '\\033[4 qx\\033[ q'", true, ""},
      {"printf '\\033[?1049h'", false, "alternate screen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto s = Sh(c.script);
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
    // Asked only after the exit, when the child can no longer change the terminal.
    const auto sane = s.TerminalSane();
    EXPECT_EQ(static_cast<bool>(sane), c.sane) << sane.message();
    if (!c.sane) {
      EXPECT_NE(std::string(sane.message()).find(c.problem), std::string::npos) << sane.message();
    }
  }
}

// The end-of-run check tells both of its halves: a wrong exit and a terminal left as
// it should not be are each named, alone or together.
TEST(TermSession, EndsSaneNamesTheWrongEndAndTheUnrestoredTerminal) {
  struct Case {
    const char* script;
    ExitStatus expected;
    std::vector<std::string> problems;  // empty: the check passes
  };
  const Case cases[] = {
      {"exit 3", ExitStatus::Exited(3), {}},
      {"exit 3", ExitStatus::Exited(0), {"exited with code 3"}},
      {"printf '\\033[?25l'; exit 3", ExitStatus::Exited(3), {"the cursor is hidden"}},
      {"printf '\\033[?25l'; exit 3", ExitStatus::Exited(0), {"exited with code 3", "the cursor is hidden"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " / " + c.expected.ToString());
    auto s = Sh(c.script);
    // One call waits for the end, compares it with the expected status and inspects the terminal.
    // The last case fails on both counts and must name both, so the first problem found may not
    // hide the second.
    const auto ended = s.EndsSane(c.expected);
    EXPECT_EQ(static_cast<bool>(ended), c.problems.empty()) << ended.message();
    for (const std::string& problem : c.problems)
      EXPECT_NE(std::string(ended.message()).find(problem), std::string::npos) << ended.message();
  }
}

TEST(TermSession, FindsBytesThatAreNotUtf8) {
  struct Case {
    const char* bytes;    // printf escapes
    const char* problem;  // empty: valid
  };
  // Offsets count bytes from 0 and point at the start of the faulty sequence: in "ab\303" the lead
  // byte at 2 has nothing after it.
  const Case cases[] = {
      {"e\\303\\261e \\342\\226\\210", ""},         {"e\\244e", "byte 0xA4 at offset 1"},
      {"\\300\\200", "byte 0xC0 at offset 0"},       // overlong NUL
      {"\\355\\240\\200", "byte 0xED at offset 0"},  // surrogate
      {"ab\\303", "byte 0xC3 at offset 2"},          // cut short at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto s = Sh(std::string("printf '") + c.bytes + "'");
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
    const auto utf8 = s.RawIsUtf8();
    if (*c.problem) {
      EXPECT_FALSE(utf8);
      EXPECT_NE(std::string(utf8.message()).find(c.problem), std::string::npos) << utf8.message();
    } else {
      EXPECT_TRUE(utf8);
      // Columns count characters, not bytes: the valid text is 8 bytes long but fills 5 cells, so
      // the block is in column 5.
      EXPECT_EQ(s.Char(2, 1), U'ñ');
      EXPECT_EQ(s.Char(5, 1), U'█');
    }
  }
}

TEST(TermSession, SplitsRawOutputIntoControlSequences) {
  auto s = Sh("printf 'a\\033[?25;1049lb\\033[1;;31mc\\033[ q\\033[m'");
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  const auto seqs = s.CsiSequences();
  ASSERT_EQ(seqs.size(), 4u);
  EXPECT_EQ(seqs[0].leader, "?");
  EXPECT_EQ(seqs[0].params, (std::vector<int>{25, 1049}));
  EXPECT_EQ(seqs[0].final, 'l');
  // The offset is that of the ESC byte in the raw output, here just after the "a".
  EXPECT_EQ(seqs[0].offset, 1u);
  // An omitted parameter between semicolons is kept as -1, so it differs from an explicit 0 and
  // the later ones keep their places. A sequence with no parameters at all gives an empty list.
  EXPECT_EQ(seqs[1].params, (std::vector<int>{1, -1, 31}));
  EXPECT_EQ(seqs[2].intermediates, " ");
  EXPECT_EQ(seqs[2].final, 'q');
  EXPECT_TRUE(seqs[3].params.empty());
  EXPECT_EQ(seqs[3].final, 'm');
}

TEST(TermSession, AnswersCursorPositionQueries) {
  // Raw mode without echo comes before the query: the reply has no newline to release it, and its
  // echo would mix with the dump on row 1. dd ends only after all six bytes have come.
  auto s = Sh("stty raw -echo; printf '\\033[6n'; dd bs=1 count=6 2>/dev/null | od -An -tx1");
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  EXPECT_NE(s.Row(1).find("1b 5b 31 3b 31 52"), std::string::npos) << s.Dump();  // ESC [1;1R
}

TEST(TermSession, FailedWaitsShowTheScreen) {
  auto s = Sh("echo Hola; exec sleep 30");
  ASSERT_TRUE(s.WaitForText(1, "Hola"));
  const auto timed_out = s.WaitForText(1, "Adios", Ms{50});
  EXPECT_FALSE(timed_out);
  const std::string msg = timed_out.message();
  EXPECT_NE(msg.find("timed out after 50 ms waiting for \"Adios\" on row 1"), std::string::npos)
      << msg;
  EXPECT_NE(msg.find("\n  1 |Hola\n"), std::string::npos) << msg;
  EXPECT_NE(msg.find(" 25 |\n"), std::string::npos) << msg;

  const auto running = s.ExitsWith(ExitStatus::Exited(0), Ms{50});
  EXPECT_FALSE(running);
  EXPECT_NE(std::string(running.message()).find("still running"), std::string::npos);
  // A program still running does not count as leaving a sane terminal, even though this one
  // changed nothing.
  EXPECT_FALSE(s.TerminalSane());

  // A program that ends fails the wait at once rather than at the timeout.
  auto ended = Sh("echo Hola; exit 2");
  // Takes the default timeout, and the message must give the program's end as the reason, not the
  // time.
  const auto gone = ended.WaitForText("Adios");
  EXPECT_FALSE(gone);
  EXPECT_NE(std::string(gone.message()).find("the program ended (exited with code 2)"),
            std::string::npos)
      << gone.message();
}

TEST(ScratchFiles, KeepsFilesByteExactAndRemovesThemAfterward) {
  // The explicit length keeps the bytes after the NUL, where a plain C string would stop. CR LF,
  // 0xFF and 0x1A would show up any text conversion.
  const std::string bytes("A\r\nB\0\xff\x1a\n", 8);
  std::string path;
  {
    ScratchFiles d;
    path = d.path();
    d.Write("sub/F.TXT", bytes);
    EXPECT_EQ(d.Read("sub/F.TXT"), bytes);
    EXPECT_TRUE(d.Exists("sub"));
    // A missing file reads as nullopt, which keeps it distinct from an empty one.
    EXPECT_EQ(d.Read("missing"), std::nullopt);
    EXPECT_EQ(d.List(), std::vector<std::string>{"sub"});
    EXPECT_EQ(ReadFile(d / "sub/F.TXT"), bytes);
  }
  EXPECT_FALSE(fs::exists(path));

  ::setenv("BORVANTE_KEEP_TMP", "1", 1);
  {
    ScratchFiles kept;
    path = kept.path();
  }
  ::unsetenv("BORVANTE_KEEP_TMP");
  EXPECT_TRUE(fs::exists(path));
  // With the variable set the directory outlives its object, so the test has to delete it itself.
  fs::remove_all(path);

  std::string home;
  {
    auto s = Sh("exit 0");
    // Copied out because the session, and its home directory with it, is gone after the block.
    home = s.Home();
    EXPECT_TRUE(fs::is_directory(home));
  }
  EXPECT_FALSE(fs::exists(home));
}

}  // namespace
