// SPDX-License-Identifier: MIT
#include "platform/text/cp437.h"
#include "tests/support/program_support.h"

using testing_support::ProgramTest;
using testing_support::Sandbox;

namespace {

class Options : public ProgramTest {};

// CheckParams is run on each row's arguments and four fields are compared. A value must be
// attached to its switch, so "/c" followed by "big" leaves FS empty. A later switch replaces an
// earlier one: after "/fa.txt" and "/FB.TXT", StdFile is "B.TXT". A switch with stray letters
// behind it, such as "/sx" or "/ux", changes nothing.
TEST_F(Options, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool shadow;
    std::string fs, file;
    bool utf8 = false;
  };
  // The rows with "/H", and with "/h" after "/s", expect the program to run on. A "/h" in first
  // place ends it, so that case has a test of its own below.
  const Case cases[] = {
      {{}, false, "", "BORVANTE.TXT"},
      {{"/u"}, false, "", "BORVANTE.TXT", true},
      {{"/fx", "/U", "/s"}, true, "", "x", true},
      {{"/ux", "/utf8"}, false, "", "BORVANTE.TXT", false},
      {{"/H"}, false, "", "BORVANTE.TXT"},
      {{"/s", "/h"}, true, "", "BORVANTE.TXT"},
      {{"/S"}, true, "", "BORVANTE.TXT"},
      {{"/sx", "/shadow"}, false, "", "BORVANTE.TXT"},
      {{"/cbig"}, false, "BIG", "BORVANTE.TXT"},
      {{"/Cbig.fnt"}, false, "BIG.FNT", "BORVANTE.TXT"},
      {{"/c"}, false, "", "BORVANTE.TXT"},
      {{"/ca", "/cb"}, false, "B", "BORVANTE.TXT"},
      {{"/c", "big"}, false, "", "BORVANTE.TXT"},
      {{"/fgolded.msg"}, false, "", "GOLDED.MSG"},
      {{"/f"}, false, "", ""},
      {{"/fa.txt", "/FB.TXT", "/s"}, true, "", "B.TXT"},
      {{"/fsalida.txt"}, false, "", "salida.txt"},  // as typed
      {{"/FGolded.Msg"}, false, "", "GOLDED.MSG"},  // the insertion mode in any case
      {{"/c\xA4o\xA4"}, false, "\xA4O\xA4", "BORVANTE.TXT"},  // only a to z change case
  };
  for (const Case& c : cases) {
    // A fresh program for each row, because settings stay in the object: the shadow turned on by
    // the third row would still be on in the fourth, which expects it off.
    p = std::make_unique<borvante::Borvante>();
    t.m.run.args = c.args;
    p->CheckParams();
    std::string shown;
    for (auto& a : c.args) shown += a + " ";
    EXPECT_EQ(p->DoShadow, c.shadow) << shown;
    EXPECT_EQ(p->FS, c.fs) << shown;
    EXPECT_EQ(p->StdFile, c.file) << shown;
    EXPECT_EQ(p->DoUtf8, c.utf8) << shown;
  }
}

TEST_F(Options, HelpShowsItsScreenAndEndsWithZero) {
  t.m.run.args = {"/h", "/s"};
  // CheckParams ends the program at "/h", before "/s" is taken up, which is why DoShadow stays
  // false below.
  EXPECT_EQ(Run([&] { p->CheckParams(); }), 0);
  EXPECT_FALSE(p->DoShadow);
  // Screen cells hold one CP437 byte per column, so the accented lines are converted before they
  // can match what Row returns.
  const std::string lines[] = {
      "BORVANTE 1.1",
      "",
      "SINTAXIS: BORVANTE [/c<font>[.FNT]] [/s] [/f<fichero>]",
      "",
      platform::Cp437("Por defecto cargará el font NORMAL.FNT y usará el fichero BORVANTE.TXT"),
      "",
      "/s    -> Caracteres con sombra",
      platform::Cp437("/f    -> Indica a que fichero se añadirá el texto."),
      "",
  };
  for (int i = 0; i < 9; ++i) {
    std::string row = t.Row(i + 1);
    // Trailing blanks are cut off. On a row of blanks find_last_not_of returns npos, adding 1
    // wraps it to 0, and the empty result matches the "" entries.
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), lines[i]) << "row " << i + 1;
    EXPECT_EQ(t.Attr(1, i + 1), 0x07);
  }
  EXPECT_EQ(t.CursorX(), 1);
  EXPECT_EQ(t.CursorY(), 10);
}

TEST_F(Options, ConfigurationFileBytes) {
  struct Case {
    std::string bytes;
    uint8_t space, shadow, fill;
  };
  // The first three bytes are the space, shadow and fill characters, and a byte the file lacks
  // reads as 0x1A. Line ends are not skipped: "ab\r\n" makes 0x0D the fill. The last row gives its
  // length because the zero byte would otherwise end the string.
  const Case cases[] = {
      {"", 0x1A, 0x1A, 0x1A},
      {"+", 0x2B, 0x1A, 0x1A},
      {"ab\r\n", 'a', 'b', 0x0D},
      {".o#rest is never read", '.', 'o', '#'},
      {std::string("\x1B\0\x07", 3), 0x1B, 0x00, 0x07},
  };
  for (const Case& c : cases) {
    p = std::make_unique<borvante::Borvante>();
    Sandbox::Write("BORVANTE.CFG", c.bytes);
    p->CheckCFG();
    // The sizes differ from row to row, so they name the failing one even when its bytes do not
    // print.
    EXPECT_EQ(p->SpaceChar, c.space) << c.bytes.size();
    EXPECT_EQ(p->ShadowChar, c.shadow) << c.bytes.size();
    EXPECT_EQ(p->FillChar, c.fill) << c.bytes.size();
  }
}

TEST_F(Options, ConfigurationSearchOrder) {
  Sandbox::Write("path1/BORVANTE.CFG", "111");
  setenv("PATH", (dir.path() / "path1").c_str(), 1);
  p->CheckCFG();
  EXPECT_EQ(p->FillChar, '1');  // found along PATH

  std::filesystem::create_directory("BORVANTE.CFG");  // a directory does not count
  p->CheckCFG();
  EXPECT_EQ(p->FillChar, '1');
  // Must go before the next step, so that the lower-case file is the one match for the name in the
  // current directory.
  std::filesystem::remove("BORVANTE.CFG");

  Sandbox::Write("borvante.cfg", "ccc");  // any letter case
  // The copy along PATH still says '1', so 'c' also shows that the current directory comes before
  // PATH.
  p->CheckCFG();
  EXPECT_EQ(p->FillChar, 'c');
}

TEST_F(Options, TheUsersConfigurationBeatsTheSystems) {
  Sandbox::Write(dir.path() / "share/borvante/BORVANTE.CFG", "ddd");
  p->CheckCFG();
  EXPECT_EQ(p->FillChar, 'd');  // the data directory, when the user has none
  // The file in the data directory stays in place, so 'x' can only come from the order of the
  // search.
  Sandbox::Write(dir.path() / "xdg-config/borvante/BORVANTE.CFG", "xxx");
  p->CheckCFG();
  EXPECT_EQ(p->FillChar, 'x');  // $XDG_CONFIG_HOME/borvante comes first
}

// A missing file is not the same as an empty one: here the space, ▓ and █ of CP437 remain, while
// an empty file sets all three to 0x1A.
TEST_F(Options, MissingConfigurationChangesNothing) {
  p->CheckCFG();
  EXPECT_EQ(p->SpaceChar, 0x20);
  EXPECT_EQ(p->ShadowChar, 0xB2);
  EXPECT_EQ(p->FillChar, 0xDB);
}

}  // namespace
