// SPDX-License-Identifier: MIT
#include "bench/encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bench/vt_screen.h"

namespace {

using bench::Encode;
using bench::Frame;
using bench::Look;
using bench::VtScreen;

constexpr const char* kBlock = "\xE2\x96\x88";  // █

Look Glyph(const char* g, int fg = -1, int bg = -1, bool reverse = false) {
  Look l;
  l.glyph = g;
  l.fg = fg;
  l.bg = bg;
  l.reverse = reverse;
  return l;
}

TEST(Encoder, OnlyWhatShowsCountsAsChanged) {
  struct Case {
    const char* name;
    Look before, after;
    size_t cells;
  } cases[] = {
      {"a blank's foreground does not show", Glyph(" ", 7, 1), Glyph(" ", 4, 1), 0},
      {"a blank's background does", Glyph(" ", 7, 1), Glyph(" ", 7, 0), 1},
      {"a block's background does", Glyph(kBlock, 7, 1), Glyph(kBlock, 7, 0), 1},
      {"reverse video shows the foreground behind a blank", Glyph(" ", 7, 0), Glyph(" ", 0, 7, true), 0},
      {"the default colours reversed are not the default", Glyph(" "), Glyph(" ", -1, -1, true), 1},
      {"another glyph", Glyph("A"), Glyph("B"), 1},
  };
  for (const Case& c : cases) {
    Frame before(80, 25), after(80, 25);
    before.At(3, 3) = c.before;
    after.At(3, 3) = c.after;
    EXPECT_EQ(Encode(before, after).cells, c.cells) << c.name;
  }
}

// Two screens drawn on libvterm by the bytes given; the encoding from the first to the
// second must bring a terminal that shows the first to the second.
struct Pair {
  const char* what;
  std::string before, after;  // bytes from a blank terminal, and then on from there
  size_t most;                 // the encoding's bytes at most
};

void ExpectEncodes(const Pair& p) {
  SCOPED_TRACE(p.what);
  VtScreen from(80, 25), to(80, 25);
  from.Feed(p.before);
  to.Feed(p.before + p.after);
  Frame before = from.Snap(), after = to.Snap();
  const std::string bytes = Encode(before, after).bytes;
  from.Feed(bytes);
  const auto wrong = bench::FirstSeenDifference(from.Snap(), after);
  EXPECT_FALSE(wrong) << *wrong << "\n" << testing::PrintToString(bytes);
  EXPECT_LE(bytes.size(), p.most) << testing::PrintToString(bytes);
}

TEST(Encoder, EachChangeGivesTheScreenOnLibvterm) {
  std::string rows;
  for (int r = 0; r < 12; ++r) rows += "\x1b[" + std::to_string(r + 3) + ";5H\x1b[37;40m" + std::string(60, 'x');
  const Pair pairs[] = {
      // The glyph alone: the cursor already stands there and goes on by itself.
      {"a typed character", "\x1b[8;35H", "A", 1},
      // The rest with the cursor hidden while it is sent about and shown again (12 bytes).
      {"a whole screen to a background", "", "\x1b[44m\x1b[2J\x1b[H", 12 + 8},
      {"the rest of the screen from a row", "\x1b[41m\x1b[2J", "\x1b[5H\x1b[44m\x1b[J\x1b[H", 12 + 15},
      {"a run of letters", "", "\x1b[3;3H\x1b[37;40mx\x1b[19b\x1b[H", 12 + 23},
      {"letters up to the last column", "", "\x1b[3;61H\x1b[37;40mx\x1b[18b\x1b[H", 12 + 29},
      // A glyph outside ASCII is written out: tmux and screen repeat only ASCII.
      {"a run of blocks", "", "\x1b[3;3H\x1b[37;40m" + std::string(kBlock) + "\x1b[19b\x1b[H", 12 + 15 + 20 * 3},
      {"a stretch of blanks", "\x1b[41m\x1b[2J", "\x1b[7;20H\x1b[44m\x1b[30X\x1b[H", 12 + 20},
      {"rows of glyphs cleared", rows, "\x1b[0m\x1b[2J\x1b[H", 12 + 9},
      {"reverse video written, not erased", "", "\x1b[7m\x1b[5;5H          \x1b[m\x1b[H", 12 + 19},
      {"the cursor hidden", "\x1b[5;5H", "\x1b[?25l", 6},
  };
  for (const Pair& p : pairs) ExpectEncodes(p);
}

// Random screens of runs, as the program's are: every encoding gives its screen.
TEST(Encoder, RandomScreensGiveTheirScreensOnLibvterm) {
  std::mt19937 rng(20);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* glyphs[] = {" ", " ", kBlock, "\xE2\x96\x93", "A", "\xC3\xB1"};
  auto screen = [&] {
    std::string s = "\x1b[m";
    for (int k = 0; k < 40; ++k) {
      s += "\x1b[" + std::to_string(1 + pick(25)) + ";" + std::to_string(1 + pick(80)) + "H";
      s += "\x1b[" + std::to_string(30 + pick(8)) + ";" + std::to_string(40 + pick(8)) + (pick(4) ? "" : ";7") + "m";
      const std::string g = glyphs[pick(6)];
      for (int n = pick(50); n > 0; --n) s += g;
      if (pick(5) == 0) s += pick(2) ? "\x1b[J" : "\x1b[K";
    }
    s += "\x1b[" + std::to_string(1 + pick(25)) + ";" + std::to_string(1 + pick(80)) + "H";
    return s;
  };
  for (int i = 0; i < 200; ++i) {
    const std::string before = screen(), after = screen();
    VtScreen from(80, 25), to(80, 25);
    from.Feed(before);
    to.Feed(before + after);
    const std::string bytes = Encode(from.Snap(), to.Snap()).bytes;
    from.Feed(bytes);
    const auto wrong = bench::FirstSeenDifference(from.Snap(), to.Snap());
    ASSERT_FALSE(wrong) << "screen " << i << ": " << *wrong;
  }
}

}  // namespace
