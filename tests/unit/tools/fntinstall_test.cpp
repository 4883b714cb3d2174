// SPDX-License-Identifier: MIT
// borvante-fnt --install: fonts converted or copied into $XDG_DATA_HOME/borvante, where
// the program's own search finds them from any directory.
#include "tools/fnt/install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lettering/fontfile.h"
#include "lettering/search.h"
#include "tests/support/test_machine.h"
#include "tools/fnt/fontconv.h"

using testing_support::MakeFont;
using testing_support::Sandbox;
namespace fs = std::filesystem;

namespace {

// A BDF font of 8 x 2 cells holding `glyphs`: each a character and its two rows.
std::string Bdf(const std::vector<std::pair<char, std::string>>& glyphs) {
  // The bounding box and an ascent of 2 with no descent make a cell of exactly two rows, so the
  // bytes of a glyph arrive in the FNT unshifted. CHARS has to agree with the number of glyph
  // records that follow.
  std::string s =
      "STARTFONT 2.1\nFONT -test-t-medium-r-normal--2-20-75-75-c-80-iso10646-1\nSIZE 2 75 75\n"
      "FONTBOUNDINGBOX 8 2 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 2\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS " +
      std::to_string(glyphs.size()) + "\n";
  // The rows are four hex digits, two for each row: "F00F" gives F0 on top and 0F below.
  for (const auto& [ch, rows] : glyphs)
    s += std::string("STARTCHAR c\nENCODING ") + std::to_string(static_cast<int>(ch)) +
         "\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\n" + rows.substr(0, 2) + "\n" + rows.substr(2, 2) + "\nENDCHAR\n";
  return s + "ENDFONT\n";
}

// Each test gets a sandbox of its own and a run environment tied to it, so that installing and
// searching work on the same scratch directories.
class Install : public ::testing::Test {
 protected:
  Install() { run.programPath = dir.ProgramPath(); }

  // The arguments follow the field order of the request: sources, name, label, language. An empty
  // name lets each source name its own font, and an empty label asks for no particular header.
  std::vector<fnttool::InstalledFont> Run(std::vector<std::string> sources, std::string name = {},
                                           std::string label = {}, bool spanish = false) {
    return fnttool::InstallFonts({std::move(sources), std::move(name), std::move(label), spanish}, run);
  }
  // Row r of character c in the font the program loads for the font option `name`.
  int Pixel(const std::string& name, char c, int r) {
    // Goes the program's own way from name to glyph: settle the name, search for it, read the
    // file. A check through here therefore covers where the font was put as well as its bytes.
    const std::string found = borvante::SearchFor(borvante::SettledFontName(name), borvante::SearchKind::kFont, run);
    const borvante::FontFile font = borvante::ReadFnt(found);
    // A font without rows gives -1, which no pixel byte can equal. Otherwise glyphs lie one after
    // another, so row 1 of 'A' in a two-row font is byte 65 * 2 + 1 = 131. The cast keeps a
    // character above 0x7F from becoming a negative index.
    return font.rows == 0 ? -1 : font.glyphs[static_cast<uint8_t>(c) * static_cast<size_t>(font.rows) + r];
  }

  // Has to stay the first member: the initializer of user calls dir.path(), and members are built
  // in the order they are declared.
  Sandbox dir;
  platform::RunEnv run;
  // Where installed fonts are expected. RefusalsInstallNothing relies on this directory not
  // existing until something is installed.
  const fs::path user = dir.path() / "xdg-data/borvante";
};

TEST_F(Install, ConvertedFontIsFoundFromAnyDirectory) {
  Sandbox::Write("src/my-font.bdf", Bdf({{'A', "F00F"}}));
  const std::vector<fnttool::InstalledFont> done = Run({"src/my-font.bdf"});
  ASSERT_EQ(done.size(), 1u);
  // The installed name is the source's base name in capitals with .FNT in place of .bdf; the
  // directory src plays no part in it.
  EXPECT_EQ(done[0].path, (user / "MY-FONT.FNT").string());
  EXPECT_EQ(done[0].name, "MY-FONT.FNT");
  EXPECT_EQ(done[0].rows, 2);
  EXPECT_FALSE(done[0].replaced);
  EXPECT_EQ(done[0].unmapped.size(), 254u);  // all but 0x00 and A
  EXPECT_EQ(done[0].hiddenBy, "");

  // The new directory holds no font, so Pixel can find this one only through the user's data
  // directory and not by a relative path.
  fs::create_directory("elsewhere");
  fs::current_path("elsewhere");
  EXPECT_EQ(Pixel("MY-FONT.FNT", 'A', 0), 0xF0);
  EXPECT_EQ(Pixel("MY-FONT.FNT", 'A', 1), 0x0F);
}

TEST_F(Install, SeveralSourcesAreFontsOfTheirOwnOrWithANameOneFont) {
  Sandbox::Write("a.bdf", Bdf({{'A', "FF00"}}));
  Sandbox::Write("b.bdf", Bdf({{'A', "0101"}, {'B', "8080"}}));
  // Without a name two sources give two fonts, each named after its file.
  ASSERT_EQ(Run({"a.bdf", "b.bdf"}).size(), 2u);
  EXPECT_TRUE(fs::exists(user / "A.FNT"));
  EXPECT_TRUE(fs::exists(user / "B.FNT"));

  // With a name: A from the first, B filled in from the second.
  const std::vector<fnttool::InstalledFont> one = Run({"a.bdf", "b.bdf"}, "mia");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "MIA.FNT");
  // Both sources have an A. 0xFF is the top row in a.bdf and 0x01 the one in b.bdf, so this shows
  // that the first source wins. B exists only in the second. The font is asked for both with and
  // without its extension.
  EXPECT_EQ(Pixel("MIA", 'A', 0), 0xFF);
  EXPECT_EQ(Pixel("MIA.FNT", 'B', 0), 0x80);
}

TEST_F(Install, FntIsCopiedAsItIs) {
  // The pixels vary with character and row, so a shifted or reordered copy would not compare
  // equal.
  const std::string font = MakeFont(3, [](int c, int r) { return c + r; });
  Sandbox::Write("Propia.FNT", font);
  ASSERT_EQ(Run({"Propia.FNT"}).size(), 1u);
  // A copied font keeps the spelling of its file name, unlike a converted one. A name given with
  // the request is put in capitals, as OTRA.FNT below shows.
  EXPECT_EQ(Sandbox::Read(user / "Propia.FNT"), font);
  ASSERT_EQ(Run({"Propia.FNT"}, "otra").size(), 1u);
  EXPECT_EQ(Sandbox::Read(user / "OTRA.FNT"), font);
  // The largest a font can be: 255 rows and the 255 bytes that are never read.
  const std::string largest = MakeFont(255, [](int c, int r) { return c ^ r; }) + std::string(255, 'x');
  // 16 header bytes, 256 * 255 = 65280 glyph bytes and 255 more make 65551.
  ASSERT_EQ(largest.size(), borvante::kLargestFontSize);
  Sandbox::Write("ALTA.FNT", largest);
  ASSERT_EQ(Run({"ALTA.FNT"}).size(), 1u);
  EXPECT_EQ(Sandbox::Read(user / "ALTA.FNT"), largest);
}

TEST_F(Install, ReplacesTheFontOfTheSameNameInAnyCase) {
  // The old file needs not be a font to be replaced; its name, compared without regard to case, is
  // what counts.
  Sandbox::Write(user / "mia.fnt", "old");
  Sandbox::Write("a.bdf", Bdf({{'A', "FF00"}}));
  const std::vector<fnttool::InstalledFont> done = Run({"a.bdf"}, "MIA");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].replaced);
  // The new font takes over the spelling of the old file, so no MIA.FNT appears beside mia.fnt.
  // The count of one entry also shows that no temporary file stayed behind.
  EXPECT_EQ(done[0].path, (user / "mia.fnt").string());
  EXPECT_EQ(std::distance(fs::directory_iterator(user), {}), 1);
  EXPECT_EQ(Pixel("MIA", 'A', 0), 0xFF);
}

TEST_F(Install, AFontOfTheSameNameEarlierInTheSearchIsNamed) {
  // The current directory comes before the user's data directory in the search. The install still
  // succeeds, but its result names the file that the program would load instead.
  Sandbox::Write("MIA.FNT", MakeFont(1, [](int, int) { return 0; }));
  Sandbox::Write("a.bdf", Bdf({{'A', "FF00"}}));
  EXPECT_EQ(Run({"a.bdf"}, "MIA").at(0).hiddenBy, "./MIA.FNT");
}

TEST_F(Install, TheNoteOnAFontWithoutUnicodeTableIsInTheRequestsLanguage) {
  // Mode 0 means 256 glyphs and no table, and 256 * 2 rows make the 512 bytes added next. The
  // header is written as a list of characters because a string literal would end at its zero byte.
  std::string psf1 = {'\x36', '\x04', '\x00', '\x02'};  // 256 glyphs of 2 rows, no table
  psf1 += std::string(512, '\x18');
  Sandbox::Write("plain.psf", psf1);
  const struct {
    bool spanish;
    std::string note;
  } cases[] = {
      {false, "plain.psf: no Unicode table, so its glyphs are taken as CP437's in code order"},
      {true, "plain.psf: sin tabla Unicode, así que sus caracteres se toman como los de CP437 en orden de código"},
  };
  // Empty name and label leave the language as the one thing that differs between the two runs.
  for (const auto& c : cases) {
    const std::vector<fnttool::InstalledFont> done = Run({"plain.psf"}, "", "", c.spanish);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].notes, std::vector<std::string>{c.note});
  }
}

TEST_F(Install, RefusalsInstallNothing) {
  Sandbox::Write("good.bdf", Bdf({{'A', "FF00"}}));
  Sandbox::Write("x/good.bdf", Bdf({{'B', "FF00"}}));
  Sandbox::Write("bad.bdf", "STARTFONT 2.1\n");
  // The smallest font has one row: 16 + 256 = 272 bytes. This one is a single byte short of that.
  Sandbox::Write("SHORT.FNT", std::string(271, 'x'));
  Sandbox::Write("OK.FNT", MakeFont(1, [](int, int) { return 0; }));
  // 65296 bytes of font and 256 more make 65552, one over the limit that ALTA.FNT reaches exactly
  // in the copying test.
  Sandbox::Write("BIG.FNT", MakeFont(255, [](int, int) { return 1; }) + std::string(256, 'x'));
  Sandbox::Write("HUGE.FNT", MakeFont(1, [](int, int) { return 1; }));
  // The shift is done in uintmax_t because 4 << 30 is 2 to the 32nd, too large for a 32-bit int.
  fs::resize_file("HUGE.FNT", uintmax_t{4} << 30);  // sparse: read whole it would take 4 GiB
  struct Case {
    std::vector<std::string> sources;
    std::string name, label;
    const char* message;
    const char* spanish;  // the same in Spanish
  } cases[] = {
      {{"good.bdf", "bad.bdf"}, "", "", "bad.bdf: damaged BDF font", "bad.bdf: font BDF dañado"},
      {{"good.bdf", "x/good.bdf"}, "", "", "would be installed as GOOD.FNT, as good.bdf is",
       "se instalaría como GOOD.FNT, igual que good.bdf"},
      {{"SHORT.FNT"}, "", "", "SHORT.FNT: 271 bytes, too short for a font",
       "SHORT.FNT: 271 bytes, demasiado corto para ser un font"},
      {{"OK.FNT", "good.bdf"}, "X", "", "a .FNT is installed as it is, not filled from other fonts",
       "un .FNT se instala tal cual, no se completa con otros fonts"},
      {{"OK.FNT"}, "", "Label", "a .FNT is installed as it is, with its own header",
       "un .FNT se instala tal cual, con su propia cabecera"},
      {{"good.bdf"}, "sub/X", "", "--name takes a font's name, not a path", "--name lleva el nombre de un font"},
      {{"BIG.FNT"}, "", "", "BIG.FNT: larger than a font of 255 rows (65551 bytes at most)",
       "BIG.FNT: más grande que un font de 255 filas (65551 bytes como mucho)"},
      {{"HUGE.FNT"}, "", "", "HUGE.FNT: larger than a font of 255 rows (65551 bytes at most)",
       "HUGE.FNT: más grande que un font de 255 filas"},
  };
  // The cases share one sandbox, so a case that installed something would fail the directory check
  // of the later ones too. In the first two cases good.bdf is fine by itself and must still not be
  // installed, which means every source has to be checked before the first file is written.
  for (const Case& c : cases) {
    try {
      Run(c.sources, c.name, c.label);
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const fnttool::FontError& e) {
      // what() carries the English text and Text(true) the Spanish one. Both are searched for a
      // part only, as the full message can hold more.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(e.Text(true).find(c.spanish), std::string::npos) << e.Text(true);
    }
    EXPECT_FALSE(fs::exists(user)) << c.message;
  }
}

}  // namespace
