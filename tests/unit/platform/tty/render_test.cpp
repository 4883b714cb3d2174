// SPDX-License-Identifier: MIT
#include "platform/tty/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/terminal_model.h"

namespace platform {
namespace {

using testing_support::TermModel;

// Checks the model shows the visible part of `s` as the options say it should look.
void ExpectShows(const TermModel& t, const Screen& s, const RenderOptions& o) {
  const std::optional<std::string> wrong = testing_support::FirstMismatch(t, s, o);
  ASSERT_FALSE(wrong) << *wrong;
}

std::vector<std::string> SgrsIn(const std::string& out) {
  std::vector<std::string> v;
  for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
    size_t j = i + 2;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
    if (j < out.size() && out[j] == 'm') v.push_back(out.substr(i, j + 1 - i));
  }
  return v;
}

// The capability sets the renderer meets: none known (no entry, screen, tmux, vt100),
// xterm's and the Linux console's (erases in the background, no repeat on the console).
struct CapsCase {
  const char* name;
  TermCaps caps;
};
const TermCaps kXtermCaps{.entry = true, .bce = true, .ed = true, .el = true, .ech = true, .rep = true};
const TermCaps kLinuxCaps{.entry = true, .bce = true, .ed = true, .el = true, .ech = true};
const CapsCase kCapsCases[] = {{"no capabilities", TermCaps{}}, {"xterm", kXtermCaps}, {"linux", kLinuxCaps}};
// Entries whose last column differs: ansi's wraps at once (a glyph in the bottom-right cell
// scrolls) and has ICH; one without am does not wrap at all.
const TermCaps kAnsiCaps{.entry = true, .ed = true, .el = true, .ech = true, .rep = true, .xenl = false,
                         .ich = true};
const TermCaps kNoAmCaps{.entry = true, .bce = true, .ed = true, .el = true, .ech = true, .rep = true,
                         .am = false, .xenl = false};

TEST(ScreenRenderer, ColoursPerMode) {
  struct Case {
    ColourMode mode;
    uint8_t attr;
    const char* sgr;  // nullptr: nothing needs setting
  };
  const Case cases[] = {
      {ColourMode::kAnsi16, 0x07, "\x1b[37;40m"},
      {ColourMode::kAnsi16, 0x1F, "\x1b[97;44m"},  // PC 1 blue = ANSI 4, bright fg 90+
      {ColourMode::kAnsi16, 0x4E, "\x1b[93;41m"},  // PC 4 red = ANSI 1, 14 yellow = 93
      {ColourMode::kAnsi16, 0x36, "\x1b[33;46m"},  // PC 6 brown = ANSI 3, 3 cyan = 6
      {ColourMode::kAnsi16, 0x71, "\x1b[34;47m"},
      {ColourMode::kAnsi16, 0x09, "\x1b[94;40m"},
      {ColourMode::kAnsi16, 0x0B, "\x1b[96;40m"},
      {ColourMode::kAnsi16, 0x0C, "\x1b[91;40m"},
      {ColourMode::kAnsi16, 0x08, "\x1b[90;40m"},
      {ColourMode::kAnsi16, 0xCE, "\x1b[93;41;5m"},  // bit 7 is blink, not bright bg
      {ColourMode::kTrueColour, 0x06, "\x1b[38;2;170;85;0;48;2;0;0;0m"},
      {ColourMode::kTrueColour, 0x1F, "\x1b[38;2;255;255;255;48;2;0;0;170m"},
      {ColourMode::kTrueColour, 0x5D, "\x1b[38;2;255;85;255;48;2;170;0;170m"},
      {ColourMode::kNone, 0x07, nullptr},
      {ColourMode::kNone, 0x1F, nullptr},
      {ColourMode::kNone, 0x4E, nullptr},
      {ColourMode::kNone, 0x70, "\x1b[7m"},
      {ColourMode::kNone, 0x71, "\x1b[7m"},
      {ColourMode::kNone, 0x87, "\x1b[5m"},
      {ColourMode::kNone, 0xF1, "\x1b[7;5m"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(k.mode) << " attr 0x"
                                    << std::hex << int(k.attr));
    RenderOptions o;
    o.colour = k.mode;
    ScreenRenderer r(o);
    Screen s;
    for (int row = 0; row < kScreenRows; ++row)
      for (int col = 0; col < kScreenCols; ++col) s.Put(col, row, 'X', k.attr);
    TermModel t(80, 25);
    t.Start(r.Start());
    std::string out = r.Update(s);
    t.Feed(out);
    ExpectShows(t, s, o);
    std::vector<std::string> sgrs = SgrsIn(out);
    if (k.sgr) {
      ASSERT_EQ(sgrs.size(), 1u);
      EXPECT_EQ(sgrs[0], k.sgr);
    } else {
      EXPECT_TRUE(sgrs.empty());
    }
  }
}

TEST(ScreenRenderer, StartScrollsTheOldLinesAway) {
  RenderOptions o;
  o.rows = 4;
  ScreenRenderer r(o);
  EXPECT_EQ(r.Start(), "\x1b[0m\x1b[4H\n\n\n\n\x1b[H");
}

class RendererDiff : public testing::Test {
 protected:
  void SetUp() override {
    t.Start(r.Start());
    t.Feed(r.Update(s));
    ASSERT_TRUE(t.errors.empty());
  }
  std::string Step() {
    std::string out = r.Update(s);
    t.Feed(out);
    return out;
  }
  Screen s;  // light grey on black spaces, cursor home
  ScreenRenderer r;
  TermModel t{80, 25};
};

TEST_F(RendererDiff, OneChangedCellSendsOnlyThatCell) {
  s.Put(10, 5, 'A', 0x07);
  s.cursorCol = 11;
  s.cursorRow = 5;
  // The blanks left only the background set; the letter needs its foreground too.
  EXPECT_EQ(Step(), "\x1b[?25l\x1b[6;11H\x1b[37mA\x1b[?25h");
  // Typing the next letter: the cursor already stands there and goes on by itself, the
  // colours are set: the glyph alone, with no hiding of the cursor.
  s.Put(11, 5, 'B', 0x07);
  s.cursorCol = 12;
  std::string typed = Step();
  EXPECT_EQ(typed, "B");
  EXPECT_EQ(Step(), "");
  ExpectShows(t, s, r.Options());
}

TEST_F(RendererDiff, CheapestMoveBetweenChanges) {
  struct Case {
    int fromCol, fromRow, toCol, toRow;
    const char* move;
  };
  const Case cases[] = {
      {5, 3, 5, 4, "\n"},         // straight down
      {5, 3, 5, 6, "\n\n\n"},
      {5, 3, 8, 3, "   "},        // rewriting three unchanged blanks beats CSI 3 C
      {5, 3, 40, 3, "\x1b[41G"},
      {5, 3, 3, 3, "\b\b"},
      {40, 3, 0, 4, "\n\r"},
      {5, 3, 5, 2, "\x1bM"},
      {70, 20, 3, 2, "\x1b[3;4H"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.fromCol << "," << k.fromRow << " -> " << k.toCol
                                    << "," << k.toRow);
    s.cursorCol = static_cast<uint8_t>(k.fromCol);
    s.cursorRow = static_cast<uint8_t>(k.fromRow);
    Step();
    s.cursorCol = static_cast<uint8_t>(k.toCol + 1);
    s.cursorRow = static_cast<uint8_t>(k.toRow);
    s.Put(k.toCol, k.toRow, ' ', 0x17);  // a blank in another background
    std::string out = Step();
    EXPECT_EQ(out, std::string("\x1b[?25l") + k.move + "\x1b[44m \x1b[?25h");
    s.Put(k.toCol, k.toRow, ' ', 0x07);
    Step();
    ExpectShows(t, s, r.Options());
  }
}

TEST_F(RendererDiff, ChangesThatDoNotShowSendNothing) {
  s.Put(3, 3, ' ', 0x8F);    // a blank's foreground and blink are invisible
  s.Put(4, 3, 0x00, 0x07);   // 0x00 and 0xFF show as a space
  s.Put(5, 3, 0xFF, 0x07);
  EXPECT_EQ(Step(), "");
  // Within a stretch of one kind, the cells that already look so are not sent again.
  for (int c = 8; c < 16; ++c) s.Put(c, 6, ' ', 0x17);
  s.cursorCol = 16;
  s.cursorRow = 6;
  Step();
  for (int c = 0; c < 16; ++c) s.Put(c, 6, ' ', 0x1F);
  EXPECT_EQ(Step(), "\x1b[?25l\r        \x1b[8C\x1b[?25h");
}

// A banner's row: blocks and blanks take turns under the same colours.
TEST_F(RendererDiff, BlocksAndBlanksInTurnShowAsTheyAre) {
  for (int len : {4, 8, 12}) {
    SCOPED_TRACE(testing::Message() << "stretches of " << len);
    for (int c = 0; c < 80; ++c) s.Put(c, 10, (c / len) % 2 ? ' ' : 0xDB, 0x1F);
    Step();
    ExpectShows(t, s, r.Options());
    for (int c = 0; c < 80; ++c) s.Put(c, 10, (c / len) % 2 ? 0xDB : ' ', 0x1F);
    Step();
    ExpectShows(t, s, r.Options());
  }
}

// Byte-exact updates from a screen of light grey blanks, in each capability set: with
// bce a stretch of blanks in one background is erased (ECH, EL to the row's end, ED to
// the screen's end) and a run of one ASCII glyph is repeated, where that is shorter; without,
// every cell is written.
TEST(ScreenRenderer, ErasesAndRepeatsWhereTheTerminalHasThem) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> edit;
    int cols = 80;
    ColourMode colour = ColourMode::kAnsi16;
    const char* none;  // no capabilities
    const char* xterm;
    const char* linux;  // bce and the erases, no repeat
  };
  auto glyphs = [](uint8_t ch, int row, int from, int to) {
    return [=](Screen& s) {
      for (int c = from; c < to; ++c) s.Put(c, row, ch, 0x07);
      s.cursorRow = static_cast<uint8_t>(row);
      s.cursorCol = static_cast<uint8_t>(to);
    };
  };
  // Blanks in `attr` from (row, from) to (row, to) and on, rows following, then the cursor home.
  auto blanks = [](int row, int from, int toRow, int to, uint8_t attr) {
    return [=](Screen& s) {
      for (int at = row * 80 + from; at < toRow * 80 + to; ++at) s.Put(at % 80, at / 80, ' ', attr);
      s.cursorRow = 0;
      s.cursorCol = 0;
    };
  };
  const std::string block = "\xE2\x96\x88", eight(8 * 3, ' ');
  std::string blocks8;
  for (int i = 0; i < 8; ++i) blocks8 += block;
  const std::string spaces30(30, ' '), spaces70(70, ' '), spaces90(90, ' ');
  const std::string rest = "\x1b[?25l\x1b[13H\x1b[44m" + std::string(13 * 80, ' ') + "\x1b[H\x1b[?25h";
  const std::string reversed = "\x1b[?25l\x1b[6;11H\x1b[7m" + spaces30 + "\x1b[H\x1b[?25h";
  const std::string eightBlocks = "\x1b[?25l\n\n\n  \x1b[37m" + blocks8 + "\x1b[?25h";
  const std::string tail = "\x1b[?25l\x1b[6;11H\x1b[44m" + spaces70 + "\x1b[H\x1b[?25h";
  const std::string mid = "\x1b[?25l\x1b[6;11H\x1b[44m" + spaces30 + "\x1b[H\x1b[?25h";
  const std::string wideTail = "\x1b[?25l\x1b[6;11H\x1b[44m" + spaces70 + "\x1b[H\x1b[?25h";
  const std::string edge = "\x1b[?25l\n\n\n \x1b[37m" + std::string(78, 'Z') + "\x1b[?25h";
  const std::string eightZs = "\x1b[?25l\n\n\n  \x1b[37m" + std::string(8, 'Z') + "\x1b[?25h";
  const Case cases[] = {
      // A glyph outside ASCII is never repeated: tmux and screen would leave holes.
      {"a run of blocks", glyphs(0xDB, 3, 2, 10), 80, ColourMode::kAnsi16, eightBlocks.c_str(),
       eightBlocks.c_str(), eightBlocks.c_str()},
      {"a run of letters", glyphs('Z', 3, 2, 10), 80, ColourMode::kAnsi16, eightZs.c_str(),
       "\x1b[?25l\n\n\n  \x1b[37mZ\x1b[7b\x1b[?25h", eightZs.c_str()},
      {"a repeat that would stop short of the last column", glyphs('Z', 3, 1, 79), 80, ColourMode::kAnsi16,
       edge.c_str(), "\x1b[?25l\n\n\n \x1b[37mZ\x1b[76bZ\x1b[?25h", edge.c_str()},
      {"blanks in the middle of a row", blanks(5, 10, 5, 40, 0x17), 80, ColourMode::kAnsi16, mid.c_str(),
       "\x1b[?25l\x1b[6;11H\x1b[44m\x1b[30X\x1b[H\x1b[?25h", "\x1b[?25l\x1b[6;11H\x1b[44m\x1b[30X\x1b[H\x1b[?25h"},
      {"blanks to the row's end", blanks(5, 10, 6, 0, 0x17), 80, ColourMode::kAnsi16, tail.c_str(),
       "\x1b[?25l\x1b[6;11H\x1b[44m\x1b[K\x1b[H\x1b[?25h", "\x1b[?25l\x1b[6;11H\x1b[44m\x1b[K\x1b[H\x1b[?25h"},
      {"on a wider terminal EL would paint beyond the screen", blanks(5, 10, 6, 0, 0x17), 100,
       ColourMode::kAnsi16, wideTail.c_str(), "\x1b[?25l\x1b[6;11H\x1b[44m\x1b[70X\x1b[H\x1b[?25h",
       "\x1b[?25l\x1b[6;11H\x1b[44m\x1b[70X\x1b[H\x1b[?25h"},
      {"blanks to the screen's end", blanks(12, 0, 25, 0, 0x17), 80, ColourMode::kAnsi16, rest.c_str(),
       "\x1b[?25l\x1b[13H\x1b[44m\x1b[J\x1b[H\x1b[?25h", "\x1b[?25l\x1b[13H\x1b[44m\x1b[J\x1b[H\x1b[?25h"},
      {"reverse video is never erased", blanks(5, 10, 5, 40, 0x70), 80, ColourMode::kNone,
       reversed.c_str(), "\x1b[?25l\x1b[6;11H\x1b[7m \x1b[29b\x1b[H\x1b[?25h", reversed.c_str()},
  };
  for (const Case& k : cases) {
    for (const CapsCase& caps : kCapsCases) {
      SCOPED_TRACE(testing::Message() << k.what << ", " << caps.name);
      RenderOptions o;
      o.caps = caps.caps;
      o.cols = k.cols;
      o.colour = k.colour;
      ScreenRenderer r(o);
      TermModel t(k.cols, 25, caps.caps.bce);
      Screen s;
      t.Start(r.Start());
      t.Feed(r.Update(s));
      k.edit(s);
      const std::string out = r.Update(s);
      t.Feed(out);
      ExpectShows(t, s, o);
      const char* want = caps.caps.rep ? k.xterm : caps.caps.bce ? k.linux : k.none;
      EXPECT_EQ(out, want);
    }
  }
}

TEST_F(RendererDiff, BellsAndNothingElse) {
  s.bells = 3;
  EXPECT_EQ(Step(), "\a\a\a");
  EXPECT_EQ(s.bells, 0u);
  EXPECT_EQ(Step(), "");
}

TEST_F(RendererDiff, BottomRightCellNeverScrolls) {
  for (int c = 70; c < 80; ++c) s.Put(c, 24, 'Z', 0x1F);
  s.Put(79, 23, 'Y', 0x1F);
  s.cursorCol = 0;
  s.cursorRow = 24;
  Step();
  ExpectShows(t, s, r.Options());  // the model flags any scroll or move after the wrap
  EXPECT_TRUE(t.visible);
  EXPECT_EQ(t.row, 24);
  EXPECT_EQ(t.col, 0);
}

// Where a glyph in the bottom-right cell scrolls (am without xenl, TERM=ansi), it is
// pushed into place by an inserted blank; without ICH it is left as the terminal has it.
TEST(ScreenRenderer, BottomRightCellWhereTheEntryWrapsAtOnce) {
  for (const bool ich : {true, false}) {
    SCOPED_TRACE(ich ? "with ICH" : "without ICH");
    RenderOptions o;
    o.caps = kAnsiCaps;
    o.caps.ich = ich;
    ScreenRenderer r(o);
    TermModel t(80, 25);
    t.SetMargin(true, false);
    Screen s;
    for (int at = 0; at < 2000; ++at) s.Put(at % 80, at / 80, 'a' + at % 26, at % 3 ? 0x1F : 0x4E);
    t.Start(r.Start());
    const std::string out = r.Update(s);
    t.Feed(out);
    ASSERT_TRUE(t.errors.empty()) << t.errors.front();
    if (ich) {
      ExpectShows(t, s, o);
      EXPECT_NE(out.find("\b\x1b[@"), std::string::npos);
    } else {
      EXPECT_EQ(t.At(79, 24).glyph, " ");  // as the start left it
      for (int at = 0; at < 1999; ++at)
        ASSERT_EQ(t.At(at % 80, at / 80).glyph, std::string(1, static_cast<char>('a' + at % 26))) << at;
    }
    EXPECT_EQ(r.Update(s), "");
  }
}

// Keypad transmit mode goes on with the start and after a reset (a suspended program
// resumed), and off at the end and in the emergency reset.
TEST(ScreenRenderer, KeypadTransmitModeOnAtStartOffAtEveryEnd) {
  RenderOptions o;
  o.caps = kXtermCaps;
  o.caps.smkx = "\x1b[?1h\x1b=";
  o.caps.rmkx = "\x1b[?1l\x1b>";
  ScreenRenderer r(o);
  Screen s;
  EXPECT_EQ(r.Start().rfind(o.caps.smkx, 0), 0u);
  r.Update(s);
  EXPECT_EQ(r.Update(s).find(o.caps.smkx), std::string::npos);
  r.Forget();
  EXPECT_NE(r.Update(s).find(o.caps.smkx), std::string::npos);
  const std::string fin = r.Finish(s), reset = r.ResetSequence();
  EXPECT_EQ(fin.substr(fin.size() - o.caps.rmkx.size()), o.caps.rmkx);
  EXPECT_EQ(reset.substr(reset.size() - o.caps.rmkx.size()), o.caps.rmkx);
}

// After a glyph in the terminal's last column the next glyph wraps to the next row by
// itself; a wider terminal has no wrap there and needs a move, and so does a terminal
// whose width is only a guess.
TEST(ScreenRenderer, NextRowAfterTheLastColumn) {
  struct Case {
    int cols;
    bool reported;
    int firstCol;         // where row 4's change starts
    const char* between;  // what comes between the two rows' glyphs
  };
  const Case cases[] = {
      {80, true, 0, ""},
      {80, true, 2, "  "},  // the wrap, then two unchanged blanks written again
      {80, true, 20, "\x1b[5;21H"},
      {100, true, 0, "\n\r"},
      {80, false, 0, "\x1b[5H"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.cols << " columns" << (k.reported ? "" : " (guessed)")
                                    << ", from column " << k.firstCol);
    RenderOptions o;
    o.cols = k.cols;
    o.sizeReported = k.reported;
    ScreenRenderer r(o);
    TermModel t(k.cols, 25);
    Screen s;
    for (int c = 0; c < kScreenCols; ++c) s.Put(c, 4, ' ', 0x17);
    t.Start(r.Start());
    t.Feed(r.Update(s));
    for (int c = 0; c < kScreenCols; ++c) s.Put(c, 3, 'X', 0x17);
    for (int c = k.firstCol; c < kScreenCols; ++c) s.Put(c, 4, 'X', 0x17);
    std::string out = r.Update(s);
    t.Feed(out);
    ExpectShows(t, s, o);
    size_t end = out.find(std::string(kScreenCols, 'X'));
    ASSERT_NE(end, std::string::npos);
    end += kScreenCols;
    std::string between = k.between;
    EXPECT_EQ(out.substr(end, between.size() + 1), between + "X");
  }
}

TEST_F(RendererDiff, ResizeRedrawsEverything) {
  s.Put(0, 0, 'Q', 0x4E);
  Step();
  r.Resize(100, 30);
  t.Resize(100, 30);
  std::string out = Step();
  EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  ExpectShows(t, s, r.Options());
  for (int c = 80; c < 100; ++c) EXPECT_EQ(t.At(c, 0).bg, -1) << "right of the screen stays blank";
  EXPECT_EQ(Step(), "");
}

// A terminal smaller than the screen shows the part that ends at the console's cursor
// when the cursor is beyond its last row or column, else the top-left part.
TEST(ScreenRenderer, SmallerTerminalShowsThePartThatFollowsTheCursor) {
  struct Case {
    int cols, rows;
    int cursorCol, cursorRow;
    int top, left;  // the buffer cell the terminal's top-left shows
  };
  const Case cases[] = {
      {80, 24, 34, 24, 1, 0},  // the prompt on row 25 of an 80 x 24 terminal
      {80, 24, 34, 7, 0, 0},   // back in the box: the top again
      {30, 10, 50, 5, 0, 21},  // right of the last column
      {30, 10, 29, 9, 0, 0},   // in the bottom-right cell: nothing moves
      {33, 8, 34, 24, 17, 2},  // beyond both
      {1, 1, 79, 24, 24, 79},
  };
  RenderOptions o;
  o.cols = 80;
  o.rows = 24;
  ScreenRenderer r(o);
  TermModel t(80, 24);
  Screen s;
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col)
      s.Put(col, row, static_cast<uint8_t>('A' + (row + col) % 26), row % 2 ? 0x1F : 0x4E);
  t.Start(r.Start());
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.cols << " x " << k.rows << ", cursor " << k.cursorCol
                                    << "," << k.cursorRow);
    if (k.cols != o.cols || k.rows != o.rows) {
      o.cols = k.cols;
      o.rows = k.rows;
      r.Resize(k.cols, k.rows);
      t.Resize(k.cols, k.rows);
    }
    s.cursorCol = static_cast<uint8_t>(k.cursorCol);
    s.cursorRow = static_cast<uint8_t>(k.cursorRow);
    t.Feed(r.Update(s));
    ExpectShows(t, s, o);
    EXPECT_EQ(t.At(0, 0).glyph, std::string(1, static_cast<char>(s.Char(k.left, k.top))));
    EXPECT_TRUE(t.visible);
    EXPECT_EQ(t.row, k.cursorRow - k.top);
    EXPECT_EQ(t.col, k.cursorCol - k.left);
    s.Put(k.cursorCol, k.cursorRow, '!', 0x4E);  // a change at the cursor is seen
    t.Feed(r.Update(s));
    ExpectShows(t, s, o);
    EXPECT_EQ(r.Update(s), "");
  }
  s.Put(0, 0, '#', 0x07);  // outside the view: nothing to send
  EXPECT_EQ(r.Update(s), "");
  t.Feed(r.Finish(s));
  EXPECT_TRUE(t.errors.empty());
  EXPECT_EQ(t.row, 0);
  EXPECT_EQ(t.col, 0);
}

TEST(ScreenRenderer, EveryCodeReachesTheTerminalAsAGlyph) {
  for (GlyphMode g : {GlyphMode::kUtf8, GlyphMode::kAscii}) {
    SCOPED_TRACE(g == GlyphMode::kUtf8 ? "UTF-8" : "ASCII");
    RenderOptions o;
    o.glyphs = g;
    ScreenRenderer r(o);
    TermModel t(80, 25);
    Screen s;
    for (int i = 0; i < 256; ++i) s.Put(i % 80, i / 80, static_cast<uint8_t>(i), 0x07);
    t.Start(r.Start());
    std::string out = r.Update(s);
    t.Feed(out);
    ExpectShows(t, s, o);  // the model rejects any raw control byte
    if (g == GlyphMode::kAscii) {
      for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    }
  }
}

TEST(ScreenRenderer, CursorStylePerDialect) {
  struct Case {
    CursorDialect dialect;
    uint16_t shape;
    const char* style;  // nullptr: hidden
  };
  const Case cases[] = {
      {CursorDialect::kDecscusr, 0x0607, "\x1b[3 q"},
      {CursorDialect::kDecscusr, 0x0B0C, "\x1b[3 q"},
      {CursorDialect::kDecscusr, 0x0007, "\x1b[1 q"},
      {CursorDialect::kDecscusr, 0x010D, "\x1b[1 q"},
      {CursorDialect::kDecscusr, 0x0706, nullptr},
      {CursorDialect::kDecscusr, 0x2000, nullptr},
      {CursorDialect::kLinux, 0x0607, "\x1b[?2c"},
      {CursorDialect::kLinux, 0x0B0C, "\x1b[?2c"},
      {CursorDialect::kLinux, 0x0007, "\x1b[?6c"},
      {CursorDialect::kLinux, 0x0706, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "shape 0x" << std::hex << k.shape);
    RenderOptions o;
    o.cursor = k.dialect;
    ScreenRenderer r(o);
    TermModel t(80, 25);
    Screen s;
    t.Start(r.Start());
    t.Feed(r.Update(s));
    BiosSetCursorShape(s, k.shape);
    std::string out = r.Update(s);
    t.Feed(out);
    ASSERT_TRUE(t.errors.empty()) << t.errors.front();
    EXPECT_EQ(t.visible, k.style != nullptr);
    EXPECT_EQ(t.cursorStyle, k.style ? k.style : "");
    EXPECT_EQ(r.Update(s), "") << "the same shape is not sent again";

    std::string fin = r.Finish(s);
    t.Feed(fin);
    EXPECT_TRUE(t.visible);
    EXPECT_EQ(fin.find("\x1b[0m"), 0u);
    std::string reset = k.dialect == CursorDialect::kLinux ? "\x1b[?0c" : "\x1b[0 q";
    EXPECT_EQ(fin.find(reset) != std::string::npos, k.style != nullptr)
        << "the default style comes back only if it was changed";
  }
}

TEST(ScreenRenderer, FinishLeavesTheCursorAtTheConsoleCursor) {
  ScreenRenderer r;
  TermModel t(80, 25);
  Screen s;
  s.Put(79, 10, 'x', 0x1F);  // the last column: the position is unknown afterwards
  s.cursorCol = 5;
  s.cursorRow = 12;
  s.cursorShape = 0x2000;
  s.cursorShapeSet = true;
  t.Start(r.Start());
  t.Feed(r.Update(s));
  EXPECT_FALSE(t.visible);
  std::string fin = r.Finish(s);
  t.Feed(fin);
  ASSERT_TRUE(t.errors.empty()) << t.errors.front();
  EXPECT_TRUE(t.visible);
  EXPECT_EQ(t.row, 12);
  EXPECT_EQ(t.col, 5);
  EXPECT_EQ(SgrsIn(fin), std::vector<std::string>{"\x1b[0m"});
}

// Random edits in every mode, size and capability set: after each update the terminal
// shows the buffer, nothing scrolls, and a second update sends nothing.
TEST(ScreenRenderer, RandomEditsKeepTheTerminalInStep) {
  struct Mode {
    ColourMode colour;
    GlyphMode glyphs;
    int cols, rows;
  };
  const Mode modes[] = {
      {ColourMode::kAnsi16, GlyphMode::kUtf8, 80, 25},
      {ColourMode::kTrueColour, GlyphMode::kUtf8, 80, 25},
      {ColourMode::kNone, GlyphMode::kUtf8, 120, 40},
      {ColourMode::kNone, GlyphMode::kUtf8, 80, 25},
      {ColourMode::kAnsi16, GlyphMode::kAscii, 33, 12},
  };
  const uint8_t attrs[] = {0x07, 0x1F, 0x4E, 0x70, 0x71, 0x8E, 0x17};
  std::mt19937 rng(1234);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<CapsCase> capsCases(std::begin(kCapsCases), std::end(kCapsCases));
  capsCases.push_back({"ansi", kAnsiCaps});
  capsCases.push_back({"no am", kNoAmCaps});
  for (const CapsCase& caps : capsCases) {
    for (const Mode& m : modes) {
      SCOPED_TRACE(testing::Message() << caps.name << ", size " << m.cols << "x" << m.rows);
      RenderOptions o;
      o.colour = m.colour;
      o.glyphs = m.glyphs;
      o.caps = caps.caps;
      o.cols = m.cols;
      o.rows = m.rows;
      ScreenRenderer r(o);
      TermModel t(m.cols, m.rows, caps.caps.bce);
      t.SetMargin(caps.caps.am, caps.caps.xenl);
      Screen s;
      t.Start(r.Start());
      for (int step = 0; step < 300; ++step) {
        int edits = pick(4) == 0 ? 200 : 1 + pick(6);
        int col = pick(80), row = pick(25);
        for (int e = 0; e < edits; ++e) {
          if (pick(3) == 0) {  // scattered
            col = pick(80);
            row = pick(25);
          } else if (++col == 80) {  // a run
            col = 0;
            row = (row + 1) % 25;
          }
          uint8_t ch = pick(3) == 0 ? static_cast<uint8_t>(pick(256)) : ' ';
          s.Put(col, row, ch, pick(2) ? attrs[pick(7)] : static_cast<uint8_t>(pick(256)));
        }
        if (pick(2) == 0) {  // a stretch of one kind of cell, as a cleared screen or a banner has
          const uint8_t ch = pick(2) ? ' ' : pick(2) ? 0xDB : static_cast<uint8_t>(pick(256));
          const uint8_t attr = attrs[pick(3)];
          for (int k = 1 + pick(60), at = pick(2000); k > 0; --k, at = (at + 1) % 2000)
            s.Put(at % 80, at / 80, ch, attr);
        }
        if (pick(6) == 0) {  // the rows from one on cleared, as the program clears a window
          const uint8_t attr = attrs[pick(7)];
          for (int at = pick(25) * 80; at < 2000; ++at) s.Put(at % 80, at / 80, ' ', attr);
        }
        s.cursorCol = static_cast<uint8_t>(pick(80));
        s.cursorRow = static_cast<uint8_t>(pick(25));
        if (pick(10) == 0) BiosSetCursorShape(s, pick(2) ? 0x0607 : 0x2000);
        if (step == 150) {
          r.Resize(80, 25);
          t.Resize(80, 25);
          o.cols = 80;
          o.rows = 25;
        }
        t.Feed(r.Update(s));
        ExpectShows(t, s, o);
        const bool hidden = s.cursorShapeSet && s.cursorShape == 0x2000;
        ASSERT_EQ(t.visible, !hidden) << "step " << step;
        if (t.visible) {  // where the view that follows the cursor puts it
          const int atRow = std::min<int>(s.cursorRow, o.rows - 1);
          const int atCol = std::min<int>(s.cursorCol, o.cols - 1);
          ASSERT_EQ(t.row * 100 + t.col, atRow * 100 + atCol) << "step " << step;
        }
        ASSERT_EQ(r.Update(s), "") << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace platform
