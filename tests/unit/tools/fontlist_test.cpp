// SPDX-License-Identifier: MIT
// borvante-fnt --list: every .FNT along the program's own search path, in its order, and
// which of them a name really loads.
#include "tools/fnt/fontlist.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"
#include "tools/fnt/shown.h"

using testing_support::MakeFont;
using testing_support::Sandbox;

namespace {

// H's first row is a bar; the rest of every glyph is empty.
std::string Font(int rows) {
  return MakeFont(rows, [](int c, int r) { return c == 'H' && r == 0 ? 0xFF : 0; });
}

class FontList : public ::testing::Test {
 protected:
  FontList() { run.programPath = dir.ProgramPath(); }
  Sandbox dir;
  platform::RunEnv run;
};

TEST_F(FontList, EveryDirectoryInSearchOrderWithWhatEachNameLoads) {
  const std::filesystem::path root = dir.path();
  Sandbox::Write("NORMAL.FNT", Font(2));
  Sandbox::Write("README", "not a font");
  std::filesystem::create_directory("DIR.FNT");  // a directory is no font
  Sandbox::Write("p/NORMAL.FNT", Font(3));
  Sandbox::Write("p/EXTRA.FNT", Font(4));
  Sandbox::Write("q/Odd.Fnt", Font(5));  // no spelling the program tries along PATH
  Sandbox::Write(root / "xdg-data/borvante/negrita.fnt", Font(6));
  Sandbox::Write(root / "share/borvante/NORMAL.FNT", Font(7));
  Sandbox::Write(root / "share/borvante/SHORT.FNT", std::string(271, '\0'));
  setenv("PATH", "p:q:p", 1);  // p named twice: listed once

  struct Want {
    std::string name, dir;
    int rows;
    std::string hiddenBy;
    bool reachable;
  };
  const std::string xdg = (root / "xdg-data/borvante").string(), data = (root / "share/borvante").string();
  const std::vector<Want> want = {
      {"NORMAL.FNT", ".", 2, "", true},
      {"EXTRA.FNT", "p", 4, "", true},
      {"NORMAL.FNT", "p", 3, "./NORMAL.FNT", true},
      {"Odd.Fnt", "q", 5, "", false},
      {"negrita.fnt", xdg, 6, "", true},
      {"NORMAL.FNT", data, 7, "./NORMAL.FNT", true},
      {"SHORT.FNT", data, 0, "", true},
  };
  const std::vector<fnttool::ListedFont> got = fnttool::FindFonts(run);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name) << i;
    EXPECT_EQ(got[i].dir, want[i].dir) << i;
    EXPECT_EQ(got[i].font.rows, want[i].rows) << i;
    EXPECT_EQ(got[i].hiddenBy, want[i].hiddenBy) << i;
    EXPECT_EQ(got[i].reachable, want[i].reachable) << i;
  }
}

TEST_F(FontList, EachFontDrawsItsNameOrTheText) {
  Sandbox::Write("HH.FNT", Font(1));
  Sandbox::Write(dir.path() / "share/borvante/HH.FNT", Font(2));
  Sandbox::Write("TINY.FNT", std::string(100, '\0'));
  const std::vector<fnttool::ListedFont> fonts = fnttool::FindFonts(run);
  const std::string data = (dir.path() / "share/borvante").string();

  EXPECT_EQ(fnttool::ListingUtf8(fonts, "", {}),
            "HH.FNT  8 × 1  .\n"
            "████████████████\n"
            "\n"
            "TINY.FNT  100 bytes, too short for a font  .\n"
            "\n"
            "HH.FNT  8 × 2  " + data + "  (hidden by ./HH.FNT)\n"
            "████████████████\n"
            "\n"
            "\n");
  const std::string withText = fnttool::ListingUtf8(fonts, "H", {});
  EXPECT_EQ(withText.substr(0, withText.find("TINY")), "HH.FNT  8 × 1  .\n████████\n\n");
}

// Anyone may name a file in a shared directory: a name that would set the title and
// clear the screen of whoever lists there is shown escaped.
TEST_F(FontList, NamesAreShownWithTheirControlsEscaped) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"Año ▓.FNT", "Año ▓.FNT"},
      {"X\x1B]0;owned\x07\x1B[2J.FNT", "X\\x1B]0;owned\\x07\\x1B[2J.FNT"},
      {"a\tb\r\n\x7F", "a\\x09b\\x0D\\x0A\\x7F"},
      {"c\xC2\x9B" "2J", "c\\xC2\\x9B2J"},         // C1's CSI, in UTF-8
      {"\xFF\xC3(", "\\xFF\\xC3("},                 // not UTF-8
      {"back\\x1B", "back\\\\x1B"},                // a backslash is told from an escape
  };
  for (const auto& c : cases) EXPECT_EQ(fnttool::Shown(c.name), c.shown) << c.shown;

  const std::string planted = "X\x1B]0;owned\x07\x1B[2J.FNT";
  Sandbox::Write(planted, Font(1));
  const std::string listing = fnttool::ListingUtf8(fnttool::FindFonts(run), "H", {});
  EXPECT_EQ(listing.find_first_of("\x1B\x07"), std::string::npos) << listing;
  EXPECT_EQ(listing.rfind("X\\x1B]0;owned\\x07\\x1B[2J.FNT  8 × 1  .\n", 0), 0u) << listing;
}

}  // namespace
