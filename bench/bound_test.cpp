/*
 * Checks the least-bytes bound against costs worked out by hand. Tests build a before and an after
 * screen, run LowerBound on the pair and compare parts of the resulting Bound: cells, glyphs,
 * moves, colours and cursor. Screens start with an unknown pen, so the first colours cost nothing
 * unless a test sets before.pen. One test calls SgrCost directly, without any screens.
 */
#include "bench/bound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bench::Frame;
using bench::Look;
using bench::LowerBound;

// The bound treats this one glyph as solid, hiding its background; kShade is as many bytes long
// but shows both colours.
constexpr const char* kBlock = "\xE2\x96\x88";  // █
constexpr const char* kShade = "\xE2\x96\x93";  // ▓

struct Put {
  int row, col;
  Look look;
};

// Cells not in `puts` stay default blanks, and a later entry for the same cell wins. Positions
// must lie within 80 by 25, since At does not check them.
Frame With(std::vector<Put> puts, int cursorRow, int cursorCol) {
  Frame f(80, 25);
  for (auto& p : puts) f.At(p.row, p.col) = p.look;
  f.cursorRow = cursorRow;
  f.cursorCol = cursorCol;
  return f;
}

Look Glyph(const char* g, int fg = -1, int bg = -1) {
  Look l;
  l.glyph = g;
  l.fg = fg;
  l.bg = bg;
  return l;
}

TEST(LowerBound, OnlyWhatShowsCountsAsChanged) {
  struct Case {
    const char* name;
    Look before, after;
    size_t cells;
  } cases[] = {
      {"a blank's foreground does not show", Glyph(" ", 7, 1), Glyph(" ", 4, 1), 0},
      {"a blank's background does", Glyph(" ", 7, 1), Glyph(" ", 7, 0), 1},
      {"a full block's background does not show", Glyph(kBlock, 7, 1), Glyph(kBlock, 7, 0), 0},
      {"a shade shows both", Glyph(kShade, 7, 1), Glyph(kShade, 7, 0), 1},
      {"reverse video shows the foreground behind a blank", Glyph(" ", 7, 0), [] {
         // Reversing 0 on 7 swaps the shown background to 0, the same as the plain blank before
         // it, so no cell changes.
         Look l = Glyph(" ", 0, 7);
         l.reverse = true;
         return l;
       }(), 0},
      {"another glyph", Glyph("A"), Glyph("B"), 1},
  };
  for (const Case& c : cases) {
    Frame before = With({{3, 3, c.before}}, 0, 0), after = With({{3, 3, c.after}}, 0, 0);
    EXPECT_EQ(LowerBound(before, after).cells, c.cells) << c.name;
  }
}

TEST(LowerBound, TypedCharacterAtTheCursor) {
  // The glyph, and the cursor hidden while drawing and shown again; it already stands
  // where the next character goes.
  Frame before = With({}, 7, 34), after = With({{7, 34, Glyph("A")}}, 7, 35);
  bench::Bound b = LowerBound(before, after);
  EXPECT_EQ(b.glyphs, 1u);
  EXPECT_EQ(b.moves, 0u);
  EXPECT_EQ(b.colours, 0u);
  EXPECT_EQ(b.cursor, 12u);
  EXPECT_EQ(b.Total(), 13u);

  Frame utf8 = With({{7, 34, Glyph("\xC3\xB1")}}, 7, 35);  // ñ
  EXPECT_EQ(LowerBound(before, utf8).glyphs, 2u);
}

TEST(LowerBound, TakesTheCheapestMove) {
  struct Case {
    const char* name;
    int fromRow, fromCol, row, col;
    size_t moves;
  } cases[] = {
      {"two cells over: rewrite them", 5, 10, 5, 12, 2},
      {"far right: ESC[nC", 5, 10, 5, 40, 5},
      {"three down, same column: LF LF LF", 2, 5, 5, 5, 3},
      {"one up: ESC M", 5, 5, 4, 5, 2},
      {"start of a lower row: CR LF", 2, 30, 3, 0, 2},
      {"home", 20, 50, 0, 0, 3},
      {"far away: ESC[row;colH", 0, 70, 20, 33, 8},
  };
  // The final cursor stands just after the glyph, so placing it adds nothing and `moves` is the
  // approach alone. For the last case that is 4 + 2 + 2 = 8 bytes for ESC[21;34H.
  for (const Case& c : cases) {
    Frame before = With({}, c.fromRow, c.fromCol);
    Frame after = With({{c.row, c.col, Glyph("x")}}, c.row, c.col + 1);
    EXPECT_EQ(LowerBound(before, after).moves, c.moves) << c.name;
  }
}

TEST(LowerBound, TheTerminalsWrapAfterTheLastColumnIsFree) {
  Frame before = With({}, 0, 79);
  Frame after = With({{0, 79, Glyph("a")}, {1, 0, Glyph("b")}}, 1, 1);
  EXPECT_EQ(LowerBound(before, after).moves, 0u);
}

TEST(LowerBound, ColourChangesAtTheirShortest) {
  struct Case {
    const char* name;
    std::vector<Put> cells;
    size_t colours;
  } cases[] = {
      {"one colour: the pen may already hold it", {{0, 0, Glyph("a", 4, 1)}, {0, 1, Glyph("b", 4, 1)}}, 0},
      {"a new foreground: ESC[34m", {{0, 0, Glyph("a", 4, 0)}, {0, 1, Glyph("b", 1, 0)}}, 5},
      {"a blank keeps any foreground", {{0, 0, Glyph("a", 4, 0)}, {0, 1, Glyph(" ", 1, 0)}, {0, 2, Glyph("c", 4, 0)}}, 0},
      {"back to the defaults: ESC[m", {{0, 0, Glyph("a", 12, 1)}, {0, 1, Glyph("b")}}, 3},
      // ESC[104m would do, but in reverse video the foreground's shorter code paints it.
      {"bright background: ESC[91m in reverse", {{0, 0, Glyph("a", 0, 0)}, {0, 1, Glyph("b", 0, 12)}}, 5},
  };
  // In the reverse case the first glyph, 0 on 0, can be drawn with reverse already on for free.
  // Only the pen's foreground then changes to 12: 3 + 2 = 5 bytes, against 6 for a bright
  // background.
  for (const Case& c : cases) {
    Frame before = With({}, 0, 0), after = With(c.cells, 0, static_cast<int>(c.cells.size()));
    EXPECT_EQ(LowerBound(before, after).colours, c.colours) << c.name;
  }
}

TEST(LowerBound, StartsFromThePenTheTerminalHolds) {
  // The box's black on light grey after a screen that ended in white on blue.
  Frame before = With({}, 7, 34), after = With({{7, 34, Glyph("A", 0, 7)}}, 7, 35);
  before.pen = bench::Pen{15, 1, false, false};
  // Two parameters of two bytes and a separator make 3 + 4 + 1 = 8; going through a reset would
  // take 9.
  EXPECT_EQ(LowerBound(before, after).colours, 8u);  // ESC[30;47m
  before.pen = bench::Pen{0, 7, false, false};
  EXPECT_EQ(LowerBound(before, after).colours, 0u);
}

TEST(LowerBound, ResetIsUsedWhenItIsShorter) {
  using bench::Pen;
  using bench::bound_detail::SgrCost;
  // Changing each difference costs 3 + 6 + 2 = 11 bytes, while the reset needs only the foreground
  // set again.
  Pen from{4, 1, true, false}, to{2, -1, false, false};
  EXPECT_EQ(SgrCost(from, to), 6u);  // ESC[;32m, not ESC[32;49;25m
  EXPECT_EQ(SgrCost(to, to), 0u);
}

TEST(LowerBound, CursorAloneCostsOnlyItsMove) {
  Frame before = With({}, 7, 34), after = With({}, 7, 36);
  bench::Bound b = LowerBound(before, after);
  EXPECT_EQ(b.cells, 0u);
  EXPECT_EQ(b.cursor, 0u);
  EXPECT_EQ(b.moves, 2u);  // rewriting the two blanks

  // A hidden cursor need not be placed, so the move drops out and only the six-byte hide remains.
  after.cursorVisible = false;
  b = LowerBound(before, after);
  EXPECT_EQ(b.moves, 0u);
  EXPECT_EQ(b.cursor, 6u);
}

}  // namespace
