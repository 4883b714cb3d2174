#include "program_support.h"

using testing_support::ProgramTest;
using testing_support::ScratchDir;

namespace {

// Every glyph row of code c is the byte c; so 'A' (0x41) draws .#.....#
class Banner : public ProgramTest {
 protected:
  void Load(int rows) {
    PutFont("F.FNT", rows, [](int c, int) { return static_cast<uint8_t>(c); });
    p->LoadFont("F.FNT");
  }
  // Runs Doit as the driver does, into OUT.TXT, and gives the file's bytes.
  std::string Render(std::string_view text) {
    p->T.Assign("OUT.TXT");
    p->T.Rewrite();
    t.m.crt.TextAttr = 0x07;
    t.m.crt.ClrScr();
    t.m.crt.GotoXY(1, 3);
    p->X = 1;
    p->Doit(text);
    p->T.Close();
    return ScratchDir::Read("OUT.TXT");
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

// A run goes to the console a row at a time where it can; the screen, the column count and
// the file must be what the characters give one by one.
TEST_F(Banner, ARunShowsAsItsCharactersOneByOne) {
  const std::string z(1, '\0');
  struct Case {
    uint8_t x;  // the column count before the run
    std::string run;
  } cases[] = {
      {1, std::string(79, 'a') + "\r\n" + std::string(5, 'b') + "\r\n"},
      {1, std::string(80, 'a') + "\r\n"},
      {1, std::string(81, 'a') + "\r\n"},
      {1, std::string(82, 'a') + "\r\nb"},
      {1, std::string(300, 'a') + "\r\n" + std::string(3, 'b')},  // the count stops at 255
      {75, std::string(10, 'a') + "\r\n"},
      {81, "ab\r\n"},
      {255, "ab\nc"},
      {1, "ab" + z + "cd\r\n" + z + "e\r\n"},       // character 0 inside the row
      {1, std::string(85, 'a') + z + "b\r\n"},       // and beyond column 81
      {1, "\n\n" + std::string(3, 'a')},
  };
  for (const Case& c : cases) {
    auto draw = [&](bool whole) {
      p->T.Assign("OUT.TXT");
      p->T.Rewrite();
      t.m.crt.TextAttr = 0x07;
      t.m.crt.ClrScr();
      t.m.crt.GotoXY(c.x < 81 ? c.x : 1, 3);
      p->X = c.x;
      if (whole) {
        p->DoubleWrite(c.run);
      } else {
        for (char ch : c.run) p->DoubleWrite(std::string_view(&ch, 1));
      }
      p->T.Close();
      std::string screen;
      for (int row = 1; row <= 25; ++row) screen += t.Row(row) + "|";
      return std::make_tuple(screen, t.CursorX(), t.CursorY(), int{p->X},
                             ScratchDir::Read("OUT.TXT"));
    };
    EXPECT_EQ(draw(true), draw(false)) << "x " << int{c.x} << ": " << testing::PrintToString(c.run);
  }
}

}  // namespace
