// SPDX-License-Identifier: MIT
// The font preview of borvante-fnt: fonts found and drawn as the program does, in UTF-8.
#include "tools/fnt/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"

using testing_support::MakeFont;
using testing_support::Sandbox;

namespace {

// Two rows a glyph: A (0x41) has pixels at both edges of row 0, ñ (0xA4) a bar, O (0x4F)
// only its rightmost pixel; every other glyph is empty.
uint8_t SmallGlyph(int c, int r) {
  switch (c) {
    case 0x41: return r == 0 ? 0x81 : 0x60;
    case 0xA4: return r == 0 ? 0x18 : 0x3C;
    case 0x4F: return r == 0 ? 0x01 : 0x00;
    default: return 0;
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Preview : public ::testing::Test {
 protected:
  // Shows `font`'s glyph table, installed as if in <dir>/bin.
  int Run(const std::string& font) {
    fnttool::Request request;
    request.font = font;
    request.program = dir.ProgramPath();
    out.clear();
    err.clear();
    return fnttool::RunPreview(request, out, err);
  }

  Sandbox dir;
  std::string out, err;
};

TEST_F(Preview, BannerIsTheProgramsInUtf8) {
  Sandbox::Write("SMALL.FNT", MakeFont(2, SmallGlyph));
  const fnttool::LoadedFont font = fnttool::LoadPreviewFont("SMALL", dir.ProgramPath());
  std::vector<std::string> leftOut;
  struct Case {
    bool shadow;
    std::vector<std::string> lines;
  };
  // The pixel in A's rightmost column casts no shadow into ñ; trailing spaces are dropped.
  for (const Case& c : {Case{false, {"█      █   ██", " ██       ████"}},
                        Case{true, {"█▓     █    ██▓", " ██▓       ████▓"}}}) {
    borvante::BannerStyle style;
    style.doShadow = c.shadow;
    EXPECT_EQ(Lines(fnttool::BannerUtf8(font, fnttool::TextToCp437("Añ", leftOut), style)), c.lines)
        << "shadow " << c.shadow;
  }
  EXPECT_TRUE(leftOut.empty());

  // A character code page 437 lacks is left out and named; an empty text has blank rows.
  EXPECT_EQ(fnttool::TextToCp437("A€", leftOut), "A");
  EXPECT_EQ(leftOut, std::vector<std::string>{"€"});
  EXPECT_EQ(fnttool::BannerUtf8(font, "", {}), "\n\n");
}

TEST_F(Preview, GlyphTableShowsEachGlyphUnderItsCode) {
  Sandbox::Write("SMALL.FNT", MakeFont(2, SmallGlyph));
  ASSERT_EQ(Run("SMALL.FNT"), 0) << err;
  const std::vector<std::string> lines = Lines(out);
  // Title, blank, codes, then 16 blocks of 2 rows with a blank line between blocks.
  ASSERT_EQ(lines.size(), 3u + 16 * 2 + 15) << out;
  EXPECT_EQ(lines[0], "SMALL.FNT: 256 glyphs of 8 × 2");
  EXPECT_EQ(lines[2],
            "    _0       _1       _2       _3       _4       _5       _6       _7       _8       _9"
            "       _A       _B       _C       _D       _E       _F");
  EXPECT_EQ(lines[3], "0_");
  EXPECT_EQ(lines[4], "");

  // Row 4_: A (0x41) in column 1, O (0x4F) in column F.
  const std::string blank(8, ' ');
  std::string row0 = "4_  " + blank + " █      █";
  for (int col = 2; col < 15; ++col) row0 += " " + blank;
  row0 += "        █";
  EXPECT_EQ(lines[15], row0);
  EXPECT_EQ(lines[16], "    " + blank + "  ██");
  EXPECT_EQ(lines[17], "");
  EXPECT_EQ(lines[18], "5_");
}

TEST_F(Preview, FindsFontsAsTheProgramDoes) {
  // With no name the default NORMAL.FNT, found in the data directory beside bin.
  Sandbox::Write(dir.path() / "share/borvante/NORMAL.FNT", MakeFont(2, SmallGlyph));
  ASSERT_EQ(Run(""), 0) << err;
  EXPECT_EQ(Lines(out)[0], (dir.path() / "share/borvante/NORMAL.FNT").string() + ": 256 glyphs of 8 × 2");

  // The current directory comes first, whatever the case of the name.
  Sandbox::Write("normal.fnt", MakeFont(3, SmallGlyph));
  ASSERT_EQ(Run("NORMAL"), 0) << err;
  EXPECT_EQ(Lines(out)[0], "NORMAL.FNT: 256 glyphs of 8 × 3");
}

TEST_F(Preview, MissingOrBrokenFontIsAnErrorAndShowsNothing) {
  std::filesystem::create_directory("DIR.FNT");
  Sandbox::Write("SHORT.FNT", std::string(271, '\x55'));
  Sandbox::Write("EMPTY.FNT", "");
  struct Case {
    const char* font;
    const char* message;
  };
  for (Case c : {Case{"NADA", "borvante-fnt: font NADA.FNT not found"},
                 Case{"DIR.FNT", "borvante-fnt: font DIR.FNT not found"},  // a directory is passed over
                 Case{"SHORT.FNT", "borvante-fnt: SHORT.FNT: 271 bytes, too short for a font"},
                 Case{"EMPTY.FNT", "borvante-fnt: EMPTY.FNT: 0 bytes, too short for a font"}}) {
    EXPECT_EQ(Run(c.font), 1) << c.font;
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(out, "") << c.font;
  }
}

TEST_F(Preview, BytesThatTheProgramIgnoresAreNoted) {
  std::string font = MakeFont(2, SmallGlyph);
  Sandbox::Write("LONG.FNT", font + std::string(255, '\xFF'));
  ASSERT_EQ(Run("LONG.FNT"), 0);
  EXPECT_EQ(Lines(out)[0], "LONG.FNT: 256 glyphs of 8 × 2");  // still 2 rows
  EXPECT_EQ(err, "borvante-fnt: note: LONG.FNT: the last 255 bytes follow the 256 glyphs and are never read\n");

  fnttool::Request quiet;
  quiet.font = "LONG.FNT";
  quiet.quiet = true;
  quiet.program = dir.ProgramPath();
  err.clear();
  ASSERT_EQ(fnttool::RunPreview(quiet, out, err), 0);
  EXPECT_EQ(err, "");
}

}  // namespace
