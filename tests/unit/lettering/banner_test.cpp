// SPDX-License-Identifier: MIT
// Doit and DoubleWrite: the banner in the output file and on the screen.
#include "lettering/banner.h"
#include "tests/support/program_support.h"

using testing_support::ProgramTest;
using testing_support::Sandbox;

namespace {

// Every glyph row of code c is the byte c; so 'A' (0x41) draws .#.....#
class Banner : public ProgramTest {
 protected:
  void Load(int rows) {
    PutFont("F.FNT", rows, [](int c, int) { return static_cast<uint8_t>(c); });
    p->LoadFont("F.FNT");
  }
  // A pass's start as the driver makes it: OUT.TXT rewritten, the screen cleared, the
  // banner from row 3 and column count `x` (column 1 for a count of 0 or past the edge).
  void StartAt(uint8_t x) {
    p->T.Assign("OUT.TXT");
    p->T.Rewrite();
    t.m.crt.TextAttr = 0x07;
    t.m.crt.ClrScr();
    t.m.crt.GotoXY(x >= 1 && x < 81 ? x : 1, 3);
    p->X = x;
  }
  // Runs Doit as the driver does, into OUT.TXT, and gives the file's bytes.
  std::string Render(std::string_view text) {
    StartAt(1);
    p->Doit(text);
    p->T.Close();
    return Sandbox::Read("OUT.TXT");
  }
};

TEST_F(Banner, GlyphRowWithAndWithoutShadow) {
  Load(2);
  EXPECT_EQ(Render("\x60"), " \xDB\xDB     \r\n \xDB\xDB     \r\n");
  EXPECT_EQ(t.Text(1, 3, 9), " \xDB\xDB      ");
  EXPECT_EQ(t.Text(1, 4, 9), " \xDB\xDB      ");
  EXPECT_EQ(t.CursorY(), 5);
  p->DoShadow = true;
  EXPECT_EQ(Render("\x60"), " \xDB\xDB\xB2     \r\n \xDB\xDB\xB2     \r\n");
}

TEST_F(Banner, ShadowNeverCrossesIntoTheNextGlyph) {
  Load(1);
  p->DoShadow = true;
  // 0x81: pixels in columns 0 and 7; column 7 casts no shadow, the ninth column is a space.
  EXPECT_EQ(Render("\x81\x81"), "\xDB\xB2     \xDB \xDB\xB2     \xDB \r\n");
}

TEST_F(Banner, ConfiguredCharacters) {
  Load(1);
  p->FillChar = '#';
  p->SpaceChar = '.';
  p->ShadowChar = 's';
  p->DoShadow = true;
  EXPECT_EQ(Render("\xC0"), "##s......\r\n");
}

TEST_F(Banner, EmptyTextAndNoRows) {
  Load(3);
  EXPECT_EQ(Render(""), "\r\n\r\n\r\n");
  EXPECT_EQ(t.CursorY(), 6);
  Load(0);
  EXPECT_EQ(Render("ABC"), "");
  EXPECT_EQ(t.CursorY(), 3);
}

TEST_F(Banner, NineShadowedCharactersAreCutAtColumnEighty) {
  Load(2);
  p->DoShadow = true;
  std::string file = Render(std::string(9, '\xFF'));
  std::string row = std::string(8, '\xDB') + " ";
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += row;
  EXPECT_EQ(file, nine + "\r\n" + nine + "\r\n");
  EXPECT_EQ(t.Row(3), nine.substr(0, 80));
  EXPECT_EQ(t.Row(4), nine.substr(0, 80));
  EXPECT_EQ(t.CursorY(), 5);
  EXPECT_EQ(t.CursorX(), 1);
}

TEST_F(Banner, RowsOfExactlyEightyFillTheLines) {
  Load(2);
  std::string file = Render(std::string(10, '\xFF'));
  EXPECT_EQ(file, std::string(80, '\xDB') + "\r\n" + std::string(80, '\xDB') + "\r\n");
  EXPECT_EQ(t.Row(3), std::string(80, '\xDB'));
  EXPECT_EQ(t.Row(4), std::string(80, '\xDB'));
  EXPECT_EQ(t.Row(5), std::string(80, ' '));
  EXPECT_EQ(t.CursorY(), 5);
}

TEST_F(Banner, DrawingCharacterZeroGoesToTheFileOnly) {
  Load(1);
  p->SpaceChar = 0;
  EXPECT_EQ(Render("\x81"), std::string("\xDB\0\0\0\0\0\0\xDB\r\n", 10));
  // The second block is shown right after the first: the zeros still count in X.
  EXPECT_EQ(t.Text(1, 3, 3), "\xDB\xDB ");
}

TEST_F(Banner, LongTextsStayInBounds) {
  Load(1);
  std::string file = Render(std::string(40, '\xFF'));  // 320 characters a row
  EXPECT_EQ(file, std::string(320, '\xDB') + "\r\n");
  EXPECT_EQ(t.Row(3), std::string(80, '\xDB'));
  EXPECT_EQ(t.Row(4), std::string(80, ' '));  // cut at column 80, no wrap-around
}

TEST_F(Banner, Utf8FileGetsTheGlyphsTheScreenShowsAndLfLineEnds) {
  Load(1);
  p->DoUtf8 = true;
  p->DoShadow = true;
  // 0xC1 is ##.....#: two fills, shadow, four spaces, fill, then the ninth column.
  EXPECT_EQ(Render("\xC1"), "██▓    █ \n");
  EXPECT_EQ(t.Text(1, 3, 9), "\xDB\xDB\xB2    \xDB ");  // the screen keeps its CP437 cells
  // Drawing characters with the codes of CR, LF, ^Z and 0 are glyphs like any other.
  p->FillChar = 0x0D;
  p->ShadowChar = 0x0A;
  p->SpaceChar = 0x00;
  EXPECT_EQ(Render("\xC1"), "♪♪◙    ♪ \n");
  p->FillChar = 0x1A;
  p->DoShadow = false;
  EXPECT_EQ(Render("\x80"), "→       \n");
}

TEST_F(Banner, InsertionModesWorkFileStaysCp437WithUtf8) {
  Load(1);
  p->DoUtf8 = true;
  p->Golded = true;  // its lines are converted as they go into the message
  EXPECT_EQ(Render("\x80"), "\xDB       \r\n");
}

// Doit hands the file and the screen a row at a time; what they get must be what the
// banner's characters handed to DoubleWrite one by one give, in every setting that changes
// a row: drawing characters with the codes of CR, LF and 0, shadow, /u, insertion mode,
// rows past column 80, a count that starts late, a font taller than the screen.
TEST_F(Banner, DoitGivesWhatItsCharactersOneByOneGive) {
  struct Case {
    const char* what;
    int rows;
    std::string text;
    uint8_t fill, space, shadow;
    bool doShadow, utf8, golded;
    uint8_t x;
  };
  const Case cases[] = {
      {"plain", 16, "Hola", 0xDB, ' ', 0xB2, false, false, false, 1},
      {"shadow, nine characters past column 80", 16, "BORVANTE!", 0xDB, ' ', 0xB2, true, false, false, 1},
      {"drawing characters CR, LF and 0", 3, "AB", 0x0D, 0x0A, 0x00, true, false, false, 1},
      {"/u with drawing characters CR and LF", 3, "AB", 0x0A, 0x0D, 0xB2, true, true, false, 1},
      {"/u in insertion mode", 2, "\x81\xFF", 0xDB, ' ', 0xB2, false, true, true, 1},
      {"a count that starts at 75", 2, "\xFF\xFF", 0xDB, ' ', 0xB2, false, false, false, 75},
      {"a count that starts at 0, rows past column 81", 2, std::string(11, '\xFF'), 0xDB, ' ', 0xB2, false, false,
       false, 0},
      {"a font taller than the screen", 60, "Ab", 0xDB, ' ', 0xB2, true, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.rows);
    p->FillChar = c.fill;
    p->SpaceChar = c.space;
    p->ShadowChar = c.shadow;
    p->DoShadow = c.doShadow;
    p->DoUtf8 = c.utf8;
    p->Golded = c.golded;
    auto run = [&](bool whole) {
      StartAt(c.x);
      if (whole) {
        p->Doit(c.text);
      } else {
        borvante::EmitBanner(p->FONT.data(), p->FontH, c.text,
                             borvante::BannerStyle{c.fill, c.shadow, c.space, c.doShadow},
                             [&](uint8_t A, bool lineEnd) { p->DoubleWrite(A, lineEnd); });
      }
      p->T.Close();
      return std::make_tuple(Sandbox::Read("OUT.TXT"), t.m.screen.vram, t.CursorX(), t.CursorY(), p->X);
    };
    const auto rows = run(true);
    EXPECT_EQ(rows, run(false));
    EXPECT_FALSE(std::get<0>(rows).empty());
  }
}

// Characters handed to DoubleWrite one by one from column count `x`: the file gets them
// all; the screen shows what lies below column 81, and a row's LF moves on only if the
// console's own wrap has not.
TEST_F(Banner, DoubleWriteShowsWhatTheColumnCountAllows) {
  const std::string z(1, '\0');
  const std::string a80(80, 'a');
  struct Case {
    uint8_t x;  // the column count before the first character
    std::string run;
    std::vector<std::string> rows;  // rows 3, 4 and 5 without their trailing spaces
    int cursorX, cursorY, xAfter;
  } cases[] = {
      {1, std::string(79, 'a') + "\r\n" + std::string(5, 'b') + "\r\n", {std::string(79, 'a'), "bbbbb", ""}, 1, 5, 1},
      {1, a80 + "\r\n", {a80, "", ""}, 1, 4, 1},
      {1, std::string(81, 'a') + "\r\n", {a80, "", ""}, 1, 4, 1},
      {1, std::string(82, 'a') + "\r\nb", {a80, "b", ""}, 2, 4, 2},
      {1, std::string(300, 'a') + "\r\n" + std::string(3, 'b'), {a80, "bbb", ""}, 4, 4, 4},  // the count stops at 255
      {75, std::string(10, 'a') + "\r\n", {std::string(74, ' ') + "aaaaaa", "", ""}, 1, 4, 1},
      {81, "ab\r\n", {"", "", ""}, 1, 3, 1},
      {255, "ab\nc", {"c", "", ""}, 2, 3, 2},
      {1, "ab" + z + "cd\r\n" + z + "e\r\n", {"abcd", "e", ""}, 1, 5, 1},  // character 0 inside the row
      {1, std::string(85, 'a') + z + "b\r\n", {a80, "", ""}, 1, 4, 1},      // and beyond column 81
      {1, "\n\n" + std::string(3, 'a'), {"", "", "aaa"}, 4, 5, 4},
  };
  auto trimmed = [](std::string row) { return row.erase(row.find_last_not_of(' ') + 1); };
  for (const Case& c : cases) {
    SCOPED_TRACE("x " + std::to_string(c.x) + ": " + testing::PrintToString(c.run));
    StartAt(c.x);
    for (char ch : c.run) p->DoubleWrite(static_cast<uint8_t>(ch));
    p->T.Close();
    EXPECT_EQ(Sandbox::Read("OUT.TXT"), c.run);
    EXPECT_EQ((std::vector<std::string>{trimmed(t.Row(3)), trimmed(t.Row(4)), trimmed(t.Row(5))}), c.rows);
    EXPECT_EQ(t.CursorX(), c.cursorX);
    EXPECT_EQ(t.CursorY(), c.cursorY);
    EXPECT_EQ(p->X, c.xAfter);
  }
}

}  // namespace
