// SPDX-License-Identifier: MIT
// The font name, the search for the font, and the .FNT read by its size.
#include "tests/support/program_support.h"

#include "lettering/findfont.h"
#include "lettering/search.h"

using testing_support::MakeFont;
using testing_support::ProgramTest;
using testing_support::Sandbox;

namespace {

class Font : public ProgramTest {};

uint8_t Pattern(int c, int r) { return static_cast<uint8_t>(c * 7 + r * 13 + 1); }

TEST_F(Font, NameIsCompleted) {
  struct Case {
    const char* given;
    const char* settled;
  };
  for (Case c : {Case{"", "NORMAL.FNT"}, Case{"GRANDE", "GRANDE.FNT"}, Case{"GRANDE.X", "GRANDE.X"},
                 Case{"FUENTES.V2/GRANDE", "FUENTES.V2/GRANDE"}, Case{"BIG.FNT", "BIG.FNT"}}) {
    p->FS = c.given;
    p->SettleFontName();
    EXPECT_EQ(p->FS, c.settled);
  }
  p->FS = std::string(254, 'A');
  p->SettleFontName();
  EXPECT_EQ(p->FS.size(), 255u);
}

TEST_F(Font, HeightFollowsFromTheFileSize) {
  struct Case {
    int size, height;
  };
  for (Case c : {Case{4112, 16}, Case{3600, 14}, Case{2064, 8}, Case{4367, 16}, Case{271, 0}, Case{0, 0},
                 Case{15, 0}, Case{8208, 32}, Case{4368, 17}}) {
    p = std::make_unique<borvante::Borvante>();
    std::string bytes = MakeFont(c.size > 16 ? (c.size - 16) / 256 : 0, Pattern);
    bytes.resize(c.size, '\x55');
    Sandbox::Write("NORMAL.FNT", bytes);
    p->LoadFont("NORMAL.FNT");
    ASSERT_EQ(p->FontH, c.height) << c.size;
    for (int ch : {0, 65, 255})
      for (int r = 0; r < c.height; ++r)
        ASSERT_EQ(p->FONT[ch * c.height + r], Pattern(ch, r)) << c.size << " " << ch << " " << r;
    // Nothing past the glyphs is read, the trailing bytes included.
    ASSERT_GE(p->FONT.size(), size_t{256} * c.height);
    if (p->FONT.size() > size_t{256} * c.height) {
      EXPECT_EQ(p->FONT[256 * c.height], 0) << c.size;
    }
  }
}

TEST_F(Font, TallerThanAnyTableRowKeepsTheTopRows) {
  const int rows = 280;  // a 70 KB file
  Sandbox::Write("NORMAL.FNT", MakeFont(rows, Pattern));
  p->LoadFont("NORMAL.FNT");
  ASSERT_EQ(p->FontH, 255);
  for (int ch : {0, 1, 65, 255})
    for (int r : {0, 100, 254}) ASSERT_EQ(p->FONT[ch * 255 + r], Pattern(ch, r)) << ch << " " << r;
}

TEST_F(Font, HeaderHasNoEffect) {
  Sandbox::Write("A.FNT", MakeFont(8, Pattern, "AAAAAAAAAAAAAAAA"));
  Sandbox::Write("B.FNT", MakeFont(8, Pattern, std::string(16, '\0')));
  p->LoadFont("A.FNT");
  auto a = p->FONT;
  auto other = std::make_unique<borvante::Borvante>();
  other->LoadFont("B.FNT");
  EXPECT_EQ(a, other->FONT);
}

TEST_F(Font, SearchOrder) {
  auto glyphByte = [](uint8_t v) { return [v](int, int) { return v; }; };
  Sandbox::Write("p1/NORMAL.FNT", MakeFont(8, glyphByte(1)));
  Sandbox::Write("p2/NORMAL.FNT", MakeFont(8, glyphByte(2)));
  setenv("PATH", ((dir.path() / "p1").string() + ":" + (dir.path() / "p2").string()).c_str(), 1);
  p->LoadFont("NORMAL.FNT");
  EXPECT_EQ(p->FONT[0], 1);  // the first PATH directory

  std::filesystem::create_directory("NORMAL.FNT");  // passed over
  p->LoadFont("NORMAL.FNT");
  EXPECT_EQ(p->FONT[0], 1);
  std::filesystem::remove("NORMAL.FNT");

  Sandbox::Write("normal.fnt", MakeFont(8, glyphByte(3)));
  p->LoadFont("NORMAL.FNT");
  EXPECT_EQ(p->FONT[0], 3);  // the current directory wins, in any letter case

  setenv("PATH", "", 1);
  std::filesystem::remove("normal.fnt");
  Sandbox::Write(dir.path() / "share/borvante/NORMAL.FNT", MakeFont(8, glyphByte(4)));
  p->LoadFont("NORMAL.FNT");
  EXPECT_EQ(p->FONT[0], 4);  // the data directory after PATH

  // Before it the XDG data directories: the system's, then the user's before them.
  Sandbox::Write(dir.path() / "xdg-data-dirs/borvante/normal.FNT", MakeFont(8, glyphByte(5)));
  p->LoadFont("NORMAL.FNT");
  EXPECT_EQ(p->FONT[0], 5);
  Sandbox::Write(dir.path() / "xdg-data/borvante/Normal.fnt", MakeFont(8, glyphByte(6)));
  p->LoadFont("NORMAL.FNT");
  EXPECT_EQ(p->FONT[0], 6);
}

TEST_F(Font, MissingFontEndsTheProgram) {
  int status = Run([&] {
    t.m.crt.TextAttr = 0x1F;
    p->LoadFont("NORMAL.FNT");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t.Text(1, 1, 29), "Error: Font no se encuentra. ");
  // For standard error: the font and every directory looked in, in order.
  const std::string dirs = "., " + (dir.path() / "xdg-data/borvante").string() + ", " +
                           (dir.path() / "xdg-data-dirs/borvante").string() + ", " + t.m.run.DataDir();
  EXPECT_EQ(t.m.notices, std::vector<std::string>{"no se encuentra el font «NORMAL.FNT»; se ha buscado en: " + dirs});
  EXPECT_EQ(t.Attr(1, 1), 0x07);
  EXPECT_EQ(t.Attr(80, 25), 0x07);
  EXPECT_EQ(t.CursorY(), 2);
}

TEST_F(Font, UnreadableFontGivesNoRows) {
  // A regular file whose reads fail, for root too, stands in for a file that cannot be read.
  std::filesystem::create_symlink("/proc/self/mem", "NORMAL.FNT");
  p->LoadFont("NORMAL.FNT");
  EXPECT_EQ(p->FontH, 0);
}

// The reader alone, with no machine current: any reach for the console or the program's
// end would abort the test.
TEST(ReadFnt, WorksWithoutAMachine) {
  Sandbox dir;
  Sandbox::Write("LONG.FNT", MakeFont(2, Pattern) + std::string(100, '\x55'));
  const borvante::FontFile font = borvante::ReadFnt("long.fnt");  // names in any case
  EXPECT_TRUE(font.opened);
  EXPECT_EQ(font.size, 16 + 512 + 100);
  EXPECT_EQ(font.rows, 2);
  ASSERT_EQ(font.glyphs.size(), 512u);
  EXPECT_EQ(font.glyphs[65 * 2 + 1], Pattern(65, 1));

  const borvante::FontFile none = borvante::ReadFnt("NONE.FNT");
  EXPECT_FALSE(none.opened);
  EXPECT_EQ(none.size, 0);
  EXPECT_EQ(none.rows, 0);
  EXPECT_TRUE(none.glyphs.empty());
}

// The search the program and both tools share: a PSF planted as C.FNT in the current
// directory, the .FNT of that name in a PATH directory, B.FNT only in `firstDir`.
TEST(FindFont, TakesOrPassesOverAnotherProgramsFontAndNamesWhereItLooked) {
  Sandbox dir;
  const std::string path = (dir.path() / "p").string();
  setenv("PATH", path.c_str(), 1);
  Sandbox::Write("C.FNT", std::string("\x36\x04\x00\x08") + std::string(256 * 8, '\0'));
  Sandbox::Write(dir.path() / "p/C.FNT", MakeFont(2, Pattern));
  Sandbox::Write(dir.path() / "d/B.FNT", MakeFont(3, Pattern));
  platform::RunEnv run;
  run.programPath = dir.ProgramPath();
  const std::string first = (dir.path() / "d").string();

  // The program looks on past the PSF and names it; the tools stop at it.
  const borvante::FoundFont program = borvante::FindFont("C.FNT", run, borvante::ForeignFonts::kPassOver);
  EXPECT_EQ(program.path, path + "/C.FNT");
  EXPECT_EQ(program.font.rows, 2);
  EXPECT_EQ(program.passedOver, "C.FNT");
  EXPECT_EQ(program.passedKind, borvante::FontKind::kPsf);
  const borvante::FoundFont tool = borvante::FindFont("C.FNT", run, borvante::ForeignFonts::kStop, first);
  EXPECT_EQ(tool.path, "C.FNT");
  EXPECT_EQ(tool.kind, borvante::FontKind::kPsf);
  EXPECT_FALSE(tool.font.opened);  // another program's font is not read

  EXPECT_EQ(borvante::FindFont("b.fnt", run, borvante::ForeignFonts::kStop, first).font.rows, 3);  // any case
  EXPECT_EQ(borvante::FindFont("d/B.FNT", run, borvante::ForeignFonts::kStop, first).path, "d/B.FNT");

  const borvante::FoundFont none = borvante::FindFont("NORMAL.FNT", run, borvante::ForeignFonts::kStop, first);
  EXPECT_FALSE(none.Found());
  const std::vector<std::string> after = borvante::AfterPathDirs(borvante::SearchKind::kFont, run);
  EXPECT_EQ(none.afterPath, after);
  std::vector<std::string> searched{first, ".", path};
  searched.insert(searched.end(), after.begin(), after.end());
  EXPECT_EQ(none.searched, searched);
}

}  // namespace
