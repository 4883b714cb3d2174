// SPDX-License-Identifier: MIT
// The program under the terminfo entries of the terminals users run: where the entry has
// bce and the erases (xterm-256color, linux) areas of one background are erased and runs
// repeated, where it has not (screen, vt100) every cell is written; the terminal shows the
// same screens either way. And the prompt in a terminal one row short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/terminal_support.h"
#include "tests/support/pty/harness.h"

namespace {

using namespace e2e;
using namespace e2e::terminals;

const std::string kText = "A\xC3\xB1o 1994";  // Año 1994: eight cells

// One of the screens a run goes through, as the terminal shows it.
struct Shot {
  ScreenModel screen;
  Pos cursor;
  bool visible = true;
};

struct Session {
  std::vector<Shot> shots;
  std::vector<Csi> sequences;
};

// The first box, the text typed into it, the banner, the box again, the last screen.
Session RunThrough(const std::string& term) {
  TermSession::Options o;
  o.program = BorvanteBin();
  o.term = term;
  TermSession s(o);
  Session run;
  auto shoot = [&] { run.shots.push_back({ScreenModel::From(s), s.Cursor(), s.CursorVisible()}); };
  auto cursorAt = [&](Pos p) {
    return s.WaitFor([&](const TermSession& t) { return t.CursorVisible() && t.Cursor() == p; });
  };

  EXPECT_TRUE(WaitForModel(s, ScreenModel::WithBox("")));
  EXPECT_TRUE(cursorAt({kBoxCol, kBoxRow}));
  shoot();
  s.Send(kText);
  EXPECT_TRUE(WaitForModel(s, ScreenModel::WithBox(kText)));
  EXPECT_TRUE(cursorAt({kBoxCol + 8, kBoxRow}));
  shoot();
  s.Send("\r");
  EXPECT_TRUE(s.WaitForText(25, kPrompt));
  EXPECT_TRUE(cursorAt({35, 25}));
  shoot();
  s.Send(" ");
  EXPECT_TRUE(WaitForModel(s, ScreenModel::WithBox("")));
  EXPECT_TRUE(cursorAt({kBoxCol, kBoxRow}));
  shoot();
  s.Send("\r");
  EXPECT_TRUE(s.EndsSane(ExitStatus::Exited(0)));
  shoot();
  run.sequences = s.CsiSequences();
  return run;
}

// How many plain CSI sequences end in `final`.
int Count(const std::vector<Csi>& seqs, char final) {
  return static_cast<int>(std::count_if(seqs.begin(), seqs.end(), [&](const Csi& c) {
    return c.final == final && c.leader.empty() && c.intermediates.empty();
  }));
}

TEST(TerminfoEntries, EachShowsTheSameScreensAndSendsOnlyWhatItHas) {
  struct Entry {
    const char* term;
    bool erases, repeats;
  };
  const Entry entries[] = {
      {"vt100", false, false},
      {"screen", false, false},
      {"linux", true, false},
      {"xterm-256color", true, true},
  };
  // Written cell by cell, the reference every other entry's screens are held to.
  const Session reference = RunThrough(entries[0].term);
  ASSERT_EQ(reference.shots.size(), 5u);
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.term);
    const Session run = e.term == entries[0].term ? reference : RunThrough(e.term);
    ASSERT_EQ(run.shots.size(), reference.shots.size());
    for (size_t i = 0; i < run.shots.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "screen " << i);
      const Shot& got = run.shots[i];
      const Shot& want = reference.shots[i];
      for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
          const ModelCell& g = got.screen.At(c, r);
          const ModelCell& w = want.screen.At(c, r);
          Cell look;  // the reference cell's look, held against the other's attribute
          look.ch = w.ch;
          look.fg = w.attr & 15;
          look.bg = (w.attr >> 4) & 15;
          look.default_fg = look.default_bg = false;
          ASSERT_TRUE(g.ch == w.ch && look.LooksLike(g.attr))
              << "cell " << c << "," << r << std::hex << ": 0x" << g.attr << " against 0x" << w.attr;
        }
      EXPECT_EQ(got.cursor, want.cursor);
      EXPECT_EQ(got.visible, want.visible);
    }
    // ED (CSI J), EL (CSI K), ECH (CSI n X), REP (CSI n b).
    const int erases = Count(run.sequences, 'J') + Count(run.sequences, 'K') + Count(run.sequences, 'X');
    const int repeats = Count(run.sequences, 'b');
    if (e.erases) {
      EXPECT_GE(Count(run.sequences, 'J'), 3) << "the first screen, the banner and the box each erase the rest";
    } else {
      EXPECT_EQ(erases, 0);
    }
    EXPECT_EQ(repeats > 0, e.repeats);
  }
}

// In the usual 80 x 24 terminal the view ends at the console's cursor on row 25: the
// prompt is seen on the terminal's last row, and the box is back at the top afterwards.
TEST(TerminfoEntries, APromptOnRow25IsSeenInEightyByTwentyFour) {
  for (const char* term : {"xterm-256color", "vt100"}) {
    SCOPED_TRACE(term);
    TermSession::Options o;
    o.program = BorvanteBin();
    o.term = term;
    o.rows = 24;
    TermSession s(o);
    ASSERT_TRUE(WaitForModel(s, ScreenModel::WithBox("")));
    s.Send("Hola\r");
    ASSERT_TRUE(s.WaitForText(24, kPrompt));
    EXPECT_TRUE(s.WaitFor([](const TermSession& t) { return t.CursorVisible() && t.Cursor() == Pos{35, 24}; }));
    EXPECT_EQ(s.Row(1), "") << "the title row is out of view, row 2 (blank) at the top";
    s.Send(" ");
    ASSERT_TRUE(WaitForModel(s, ScreenModel::WithBox("")));
    EXPECT_TRUE(s.WaitFor([](const TermSession& t) { return t.CursorVisible() && t.Cursor() == Pos{kBoxCol, kBoxRow}; }));
    s.Send("\r");
    EXPECT_TRUE(s.EndsSane(ExitStatus::Exited(0)));
  }
}

}  // namespace
