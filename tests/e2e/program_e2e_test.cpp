// SPDX-License-Identifier: MIT
// BORVANTE on a pseudo-terminal: its screens, keys, output files, options and
// configuration file, as a user at a Linux terminal meets them.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/borvante_support.h"
#include "tests/support/pty/harness.h"

namespace {

using namespace borvante_e2e;

// Every cell of rows `from` to `to` shows as a PC cell of attribute `attr`, except
// those inside the rectangle `skip` (columns c1-c2, rows r1-r2).
struct Rect {
  // The defaults make an empty rectangle: with c2 and r2 at -1 no cell can be inside it, so a
  // caller that passes no `skip` has every cell of its rows checked.
  int c1 = 0, r1 = 0, c2 = -1, r2 = -1;
};
// Stops at the first cell that differs and returns its position with the dump of attributes, so
// one wrong colour gives one message and not eighty for a row.
testing::AssertionResult RowsLookLike(const TermSession& s, int from, int to, int attr,
                                      Rect skip = {}) {
  for (int row = from; row <= to; ++row)
    for (int col = 1; col <= 80; ++col) {
      if (col >= skip.c1 && col <= skip.c2 && row >= skip.r1 && row <= skip.r2) continue;
      if (!s.LooksLike(col, row, attr))
        return testing::AssertionFailure() << "cell (" << col << ", " << row << ") is not 0x"
                                           << std::hex << attr << "\n"
                                           << s.AttrDump();
    }
  return testing::AssertionSuccess();
}

TEST(FirstScreen, TitleLineAndBoxInTheirColoursOnTheMainScreen) {
  BinaryFontDir dir;
  auto o = ProgramIn(dir);
  // The lines stand on the terminal before the program starts. They are there to be looked for in
  // the scrollback at the end of the test.
  o.initial_output = "$ ls\r\nBORVANTE.TXT\r\n$ borvante\r\n";
  TermSession s(o);
  ASSERT_TRUE(WaitForBox(s));

  EXPECT_EQ(s.Row(1), " BORVANTE 1.1");
  EXPECT_TRUE(RowsLookLike(s, 1, 1, 0x4E));
  // The rectangle left out is the box, 12 columns by 3 rows. Its cells have attributes of their
  // own and are checked one by one below.
  EXPECT_TRUE(RowsLookLike(s, 2, 25, 0x1F, {34, 7, 45, 9}));

  EXPECT_EQ(s.Text(34, 7, 12), "╔TEXTO═════╗");
  EXPECT_EQ(s.Text(34, 8, 12), "║          ║");
  EXPECT_EQ(s.Text(34, 9, 12), "╚══════════╝");
  for (int col = 34; col <= 45; ++col) {
    SCOPED_TRACE(testing::Message() << "column " << col);
    // The frame's corner is at column 34, so the five letters of TEXTO take columns 35 to 39. They
    // have the attribute of the box's inside, 0x70, while the frame around them has 0x71.
    const bool title = col >= 35 && col <= 39;
    EXPECT_TRUE(s.LooksLike(col, 7, title ? 0x70 : 0x71));
    EXPECT_TRUE(s.LooksLike(col, 8, col == 34 || col == 45 ? 0x71 : 0x70));
    EXPECT_TRUE(s.LooksLike(col, 9, 0x71));
  }

  // Column 35 of row 8 is the first cell inside the frame, where the first character typed will
  // go.
  EXPECT_EQ(s.Cursor(), (Pos{35, 8}));
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_FALSE(s.AltScreen());
  // The shell's lines were scrolled away, not erased.
  ASSERT_GE(s.Scrollback().size(), 3u);
  EXPECT_EQ(s.Scrollback()[0], "$ ls");
  EXPECT_EQ(s.Scrollback()[1], "BORVANTE.TXT");
  EXPECT_EQ(s.Scrollback()[2], "$ borvante");
}

// Row r of the banner of `text` in the font file `font`, as a pixel pattern.
std::string FontRow(const std::string& font, int height, std::string_view text, int r) {
  // Glyphs are stored one after another from byte 16, `height` bytes each, one byte for a row of
  // eight pixels. Row 2 of 'H' (72) in a font of height 16 is byte 16 + 72 * 16 + 2 = 1170. The
  // cast to unsigned keeps a character above 0x7F from giving a negative offset. `r` must stay
  // below `height`, or the byte read belongs to the next glyph.
  std::string p;
  for (char ch : text)
    p += Bits(static_cast<std::uint8_t>(font[16 + static_cast<std::uint8_t>(ch) * height + r]));
  return p;
}

// One editing session: the keys are sent, the box is compared, then `end` takes the text and the
// banner shows which bytes were taken. The last two members have defaults so that most cases can
// leave them out.
struct KeyCase {
  const char* name;
  std::vector<std::string> keys;  // each in its own write
  std::string box;                // the box afterwards, as shown
  // Counted on the screen, not in the text: 35 plus the number of characters before the cursor.
  // After "abc" it is 38.
  int cursor;                     // the cursor's column in it
  std::string text;               // the CP437 text taken (spelt by the banner)
  std::string end = "\r";
  std::function<void(termios&)> termios_setup = {};
};

TEST(Keys, EditTheBoxAsATerminalSendsThem) {
  const std::string left(key::Left), right(key::Right), home(key::Home), end(key::End),
      del(key::Del);
  // Swaps the two bytes' roles: with VERASE at 0x08, 0x08 deletes one character and 0x7F empties
  // the box, the reverse of the cases that leave the terminal's setting alone.
  auto erase_is_ctrl_h = [](termios& t) { t.c_cc[VERASE] = 0x08; };
  // In the SS3 case two Lefts after "abc" put the cursor behind 'a'; X gives "aXbc", Right passes
  // 'b', Y gives "aXbYc", and four characters before the cursor make column 39. Nine characters
  // leave the cursor at 44, the last column inside the frame. Code page 437 has no Á, so that
  // letter is taken as a plain A. The literal in that case is split before "A" because a
  // hexadecimal escape would otherwise take the A as one more digit.
  const KeyCase cases[] = {
      {"Backspace is VERASE (0x7F)", {"abc", "\x7f"}, "ab", 37, "ab"},
      {"Backspace inside the text", {"abc", left, left, "\x7f"}, "bc", 35, "bc"},
      {"Backspace at the start, Del at the end", {"abc", del, home, "\x7f"}, "abc", 35, "abc"},
      {"Del", {"abc", home, del}, "bc", 35, "bc"},
      {"Home, Right", {"abc", home, right, "X"}, "aXbc", 37, "aXbc"},
      {"End", {"abc", home, end, "X"}, "abcX", 39, "abcX"},
      {"Ctrl+Backspace (0x08) empties the box", {"abc", "\x08", "z"}, "z", 36, "z"},
      {"the tenth character is dropped", {"ABCDEFGHIJ"}, "ABCDEFGHI", 44, "ABCDEFGHI"},
      {"keys without effect",
       {"ab", std::string(key::Tab), std::string(key::F1), std::string(key::F5),
        std::string(key::F12), std::string(key::Up), std::string(key::Down),
        std::string(key::PgUp), std::string(key::Ins), "c"},
       "abc", 38, "abc"},
      {"SS3 arrows", {"abc", "\x1bOD", "\x1bOD", "X", "\x1bOC", "Y"}, "aXbYc", 39, "aXbYc"},
      {"Home and End as tmux sends them", {"abc", "\x1b[1~", "X", "\x1b[4~", "Y"}, "XabcY", 40,
       "XabcY"},
      {"Home and End as rxvt sends them", {"abc", "\x1b[7~", "X", "\x1b[8~", "Y"}, "XabcY", 40,
       "XabcY"},
      {"VERASE ^H: 0x08 is Backspace", {"abc", "\x08"}, "ab", 37, "ab", "\r", erase_is_ctrl_h},
      {"VERASE ^H: 0x7F is Ctrl+Backspace", {"abc", "\x7f", "z"}, "z", 36, "z", "\r",
       erase_is_ctrl_h},
      {"Esc takes the text as Enter would", {"abc"}, "abc", 38, "abc", "\x1b"},
      {"LF is Enter", {"abc"}, "abc", 38, "abc", "\n"},
      {"Spanish letters in UTF-8", {"ñá¿Á"}, "ñá¿A", 39, "\xA4\xA0\xA8" "A"},
  };
  // A new directory and a new session for each case: the output file is appended to, so a shared
  // one would carry the banners of earlier cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryFontDir dir;
    auto o = ProgramIn(dir);
    o.termios_setup = c.termios_setup;
    TermSession s(o);
    ASSERT_TRUE(WaitForBox(s));
    for (const auto& k : c.keys) s.Send(k);
    // Must come before `end` is sent, since that key replaces the box with the banner.
    EXPECT_TRUE(WaitForBoxText(s, c.box, c.cursor));
    s.Send(c.end);
    ASSERT_TRUE(WaitForPrompt(s));
    // The test font draws a character's code as bits in its first row and the complement in its
    // second, so two equal rows prove that the exact bytes were taken, not just letters that look
    // alike.
    const auto banner = BinaryBanner(c.text);
    EXPECT_EQ(s.Row(3), Trim(ScreenRow(banner[0])));
    EXPECT_EQ(s.Row(4), Trim(ScreenRow(banner[1])));
    EXPECT_EQ(s.Row(5), "");
    s.Send("x");  // the file is closed once the key is taken
    ASSERT_TRUE(WaitForBox(s));
    EXPECT_EQ(dir.Read("BORVANTE.TXT"), FileRows(banner));
  }
}

TEST(Banner, OnScreenAndAppendedToTheFilePassAfterPass) {
  BinaryFontDir dir;
  TermSession s(ProgramIn(dir));
  ASSERT_TRUE(EnterText(s, "Ab"));
  const auto ab = BinaryBanner("Ab");
  // Without a shadow a glyph is eight columns wide: two letters fill 16 columns and 64 blanks
  // complete the row of 80.
  EXPECT_EQ(s.RowFull(3), ScreenRow(ab[0]) + std::string(64, ' '));
  EXPECT_EQ(s.RowFull(4), ScreenRow(ab[1]) + std::string(64, ' '));
  EXPECT_EQ(s.Row(1), " BORVANTE 1.1");
  EXPECT_TRUE(RowsLookLike(s, 1, 1, 0x4E));
  EXPECT_TRUE(RowsLookLike(s, 2, 25, 0x07));
  EXPECT_EQ(s.Row(25), kPrompt);
  EXPECT_EQ(s.Cursor(), (Pos{35, 25}));

  // An arrow key at the prompt is one key press: it continues once and leaves nothing over.
  s.Send(key::Right);
  // Bytes left over from the arrow's escape sequence would end up in the next text or skip a
  // prompt, and the file would then not hold the banner of "c" alone at this place.
  ASSERT_TRUE(WaitForBox(s));
  ASSERT_TRUE(EnterText(s, "c"));
  s.Send("x");
  ASSERT_TRUE(WaitForBox(s));
  // Enter on an empty box ends the program, but the empty text is still written as a banner of two
  // empty rows. They are the last four bytes of the file expected below.
  s.Send(key::Enter);
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));

  EXPECT_EQ(dir.Read("BORVANTE.TXT"), FileRows(ab) + FileRows(BinaryBanner("c")) + "\r\n\r\n");
  // The empty text's banner is blank, the prompt is gone, the shell goes on at row 24.
  EXPECT_EQ(s.Row(1), " BORVANTE 1.1");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(s.Row(row), "") << "row " << row;
  EXPECT_EQ(s.Cursor(), (Pos{1, 24}));
  EXPECT_TRUE(s.TerminalSane());
  EXPECT_TRUE(s.RawIsUtf8());
}

TEST(Banner, AnExistingFileIsAppendedToAndLosesItsEndOfFileMark) {
  struct Case {
    const char* name;
    // No value means that the file is not created beforehand, which is not the same as an empty
    // file.
    std::optional<std::string> before;
    std::string kept;
  };
  // 0xA1 is í in code page 437 and is not valid UTF-8 by itself, so the old text comes back equal
  // only if its bytes are left as they are.
  const std::string old = "vieja l\xA1nea\r\n";
  // A mark goes when nothing but further marks follows it, as with the 100 bytes of padding. Text
  // behind a mark keeps it, whether the mark is 101 or 201 bytes from the end.
  const Case cases[] = {
      {"missing: created", std::nullopt, ""},
      {"kept whole", old, old},
      {"^Z at the end cut", old + "\x1a", old},
      {"^Z padding within the last 128 bytes cut", old + std::string(100, '\x1a'), old},
      {"^Z with text behind it kept", old + "\x1a" + std::string(100, 'z'), old + "\x1a" + std::string(100, 'z')},
      {"^Z further back kept", old + "\x1a" + std::string(200, 'z'),
       old + "\x1a" + std::string(200, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryFontDir dir;
    if (c.before) dir.Write("BORVANTE.TXT", *c.before);
    TermSession s(ProgramIn(dir));
    ASSERT_TRUE(WaitForBox(s));
    // An empty text is enough to have the file opened and written: it adds two empty rows, the
    // same four bytes in every case.
    s.Send(key::Enter);
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
    EXPECT_EQ(dir.Read("BORVANTE.TXT"), c.kept + "\r\n\r\n");
  }
}

TEST(Banner, ShadowOfNineCharactersIsCutAtColumn80OnScreenOnly) {
  BinaryFontDir dir;
  TermSession s(ProgramIn(dir, {"/s"}));
  // 'A' is 01000001, 'B' 01000010 (then their complements): the shadow falls right of a
  // pixel, never past the glyph's own eight columns; the ninth column is background.
  const std::string a0 = ".#+....#.", a1 = "#+#####+.", b0 = ".#+...#+.", b1 = "#+####+#.";
  std::string row0, row1;
  // Even positions are A and odd ones B, as in the text typed below. Nine glyphs of nine columns
  // make 81, one more than the screen has.
  for (int i = 0; i < 9; ++i) {
    row0 += i % 2 ? b0 : a0;
    row1 += i % 2 ? b1 : a1;
  }
  ASSERT_EQ(row0.size(), 81u);
  ASSERT_TRUE(EnterText(s, "ABABABABA"));
  EXPECT_EQ(s.RowFull(3), ScreenRow(row0.substr(0, 80)));
  EXPECT_EQ(s.RowFull(4), ScreenRow(row1.substr(0, 80)));
  // An 81st cell sent to the terminal could wrap onto the following row. This row stays blank
  // because the cut is made before that, while the file keeps the full 81 columns.
  EXPECT_EQ(s.Row(5), "");
  EXPECT_TRUE(s.LooksLike(3, 3, 0x07));  // the shadow cell (▓ shows both colours)
  s.Send("x");
  ASSERT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  EXPECT_EQ(dir.Read("BORVANTE.TXT"), FileRows({row0, row1}) + "\r\n\r\n");
}

TEST(Banner, BundledFontsDrawTheirGlyphs) {
  struct Case {
    std::vector<std::string> args;
    const char* font;
    int height;
  };
  // With no argument the default font is loaded; the second case also shows that the name may be
  // given without its .FNT.
  const Case cases[] = {{{}, "NORMAL.FNT", 16}, {{"/cFINO8"}, "FINO8.FNT", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    const auto font = ReadFile(BorvanteDataDir() + "/" + c.font);
    ASSERT_TRUE(font);
    // 16 bytes and 256 glyphs, nothing more. FontRow relies on this size, as it does not check its
    // offsets.
    ASSERT_EQ(font->size(), 16u + 256u * c.height);
    ScratchFiles dir;  // empty: the font comes from the program's data directory
    TermSession s(ProgramIn(dir, c.args));
    ASSERT_TRUE(EnterText(s, "Hola"));
    std::vector<std::string> rows;
    for (int r = 0; r < c.height; ++r) {
      rows.push_back(FontRow(*font, c.height, "Hola", r));
      EXPECT_EQ(s.Row(3 + r), Trim(ScreenRow(rows.back()))) << "row " << r;
    }
    // The row right below the banner is blank, so the banner is exactly `height` rows: rows 3 to
    // 18 for the font of 16.
    EXPECT_EQ(s.Row(3 + c.height), "");
    s.Send("x");
    ASSERT_TRUE(WaitForBox(s));
    s.Send(key::Enter);
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
    // The empty text that ends the run adds a banner as tall as the font, here `height` empty rows
    // and not the two of the test font.
    EXPECT_EQ(dir.Read("BORVANTE.TXT"), FileRows(rows) + FileRows(std::vector<std::string>(c.height)));
  }
}

TEST(Options, HelpShowsNineLinesAndTouchesNoFile) {
  BinaryFontDir dir;
  TermSession s(ProgramIn(dir, {"/h", "/s"}));
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  const std::vector<std::string> help = {
      "BORVANTE 1.1",
      "",
      "SINTAXIS: BORVANTE [/c<font>[.FNT]] [/s] [/f<fichero>]",
      "",
      "Por defecto cargará el font NORMAL.FNT y usará el fichero BORVANTE.TXT",
      "",
      "/s    -> Caracteres con sombra",
      "/f    -> Indica a que fichero se añadirá el texto.",
      ""};
  // The ninth line is empty but still printed, which is why the cursor ends on row 10.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s.Row(i + 1), help[i]) << "line " << i + 1;
  for (int row = 10; row <= 25; ++row) EXPECT_EQ(s.Row(row), "") << "row " << row;
  EXPECT_EQ(s.Cursor(), (Pos{1, 10}));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"NORMAL.FNT"});
  EXPECT_TRUE(s.TerminalSane());
}

TEST(Options, UpperCaseHAndALaterHelpAreIgnored) {
  BinaryFontDir dir;
  // Neither argument brings up the help: the first is in upper case, and the second is not in
  // first place. The box appears as if none had been given.
  TermSession s(ProgramIn(dir, {"/H", "/h"}));
  ASSERT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  EXPECT_EQ(dir.Read("BORVANTE.TXT"), "\r\n\r\n");
}

TEST(Options, MissingFontIsReportedBeforeAnyFile) {
  BinaryFontDir dir;
  TermSession s(ProgramIn(dir, {"/cNOHAY"}));
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(1)));
  EXPECT_EQ(s.Row(1), "Error: Font no se encuentra.");
  // Once the terminal is restored, standard error names the font where the screen ended.
  EXPECT_EQ(s.Row(2).rfind("borvante: no se encuentra el font «NOHAY.FNT»; se ha buscado en: .,", 0), 0u)
      << s.Dump();
  // Row 2 is compared by its beginning alone because the list of places searched varies with the
  // machine and can run over several rows. The rows from 10 on are beyond it.
  for (int row = 10; row <= 25; ++row) EXPECT_EQ(s.Row(row), "") << "row " << row;
  EXPECT_TRUE(RowsLookLike(s, 1, 25, 0x07));
  // The font in the directory is still the one file there: the failure comes before the output
  // file is created.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"NORMAL.FNT"});
  EXPECT_TRUE(s.TerminalSane());
}

TEST(Options, OutputFileNamesMatchExistingFilesIgnoringCaseAndNewOnesAreAsTyped) {
  struct Case {
    // When a name is given, the file gets some text first, so that appending can be told from
    // overwriting.
    const char* existing;  // empty: none
    const char* arg;
    const char* written;
  };
  const Case cases[] = {{"SALIDA.TXT", "/fsalida.txt", "SALIDA.TXT"},
                        {"salida.txt", "/FSALIDA.TXT", "salida.txt"},
                        {"", "/fnueva.txt", "nueva.txt"},  // a new file: its name as typed
                        {"", "/FNueva.Txt", "Nueva.Txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    BinaryFontDir dir;
    std::string before;
    if (*c.existing) {
      before = "previo\r\n";
      dir.Write(c.existing, before);
    }
    TermSession s(ProgramIn(dir, {c.arg}));
    ASSERT_TRUE(EnterText(s, "A"));
    s.Send("x");
    ASSERT_TRUE(WaitForBox(s));
    s.Send(key::Enter);
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
    // File names on Linux differ by case, so a program that did not look for the existing name
    // would leave a second file here. The exact list rules that out.
    EXPECT_EQ(dir.List(), Sorted({"NORMAL.FNT", c.written}));
    EXPECT_EQ(dir.Read(c.written), before + FileRows(BinaryBanner("A")) + "\r\n\r\n");
  }
}

TEST(Options, BareFWritesToRedirectedStandardOutputWhileTheScreenStaysOnTheTerminal) {
  BinaryFontDir dir;
  TermSession::Options o = ProgramIn(dir);
  o.program = "/bin/sh";
  // A shell is needed to redirect standard output. The argument after the command string becomes
  // `$0`, which passes the program's path without quoting it into the command, and `exec` puts the
  // program in the shell's place, so the exit status is its own.
  o.args = {"-c", "exec \"$0\" /f > out.txt", BorvanteBin()};
  TermSession s(o);
  ASSERT_TRUE(EnterText(s, "Ab"));
  const auto ab = BinaryBanner("Ab");
  EXPECT_EQ(s.Row(3), Trim(ScreenRow(ab[0])));
  EXPECT_EQ(s.Row(1), " BORVANTE 1.1");
  s.Send("x");
  ASSERT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
  ASSERT_TRUE(s.EndsSane(ExitStatus::Exited(0)));
  EXPECT_EQ(dir.Read("out.txt"), FileRows(ab) + "\r\n\r\n");
  // Naming no file after /f means standard output, not the default name.
  EXPECT_FALSE(dir.Exists("BORVANTE.TXT"));
}

TEST(Config, DrawingCharactersComeFromTheFirstConfigurationFileFound) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    bool dir_named_cfg;  // a directory BORVANTE.CFG in the current directory
  };
  // Both cases expect the same drawing. In the first, reading the file in bin would draw with x, y
  // and z instead.
  const Case cases[] = {
      {"current directory before PATH", {{"BORVANTE.CFG", "+-#"}, {"bin/BORVANTE.CFG", "xyz"}},
       false},
      {"a PATH directory; a directory of that name does not count",
       {{"bin/BORVANTE.CFG", "+-#"}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryFontDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    if (c.dir_named_cfg) dir.MakeDir("BORVANTE.CFG");
    auto o = ProgramIn(dir, {"/s"});
    // The scratch directory's bin comes first in PATH, so the configuration file put there is met
    // before anything in the system's directories.
    o.env["PATH"] = dir / "bin" + ":/usr/bin:/bin";
    TermSession s(o);
    ASSERT_TRUE(EnterText(s, "A"));
    EXPECT_EQ(s.Row(3), "+#-++++#+");  // space '+', shadow '-', fill '#'
    EXPECT_EQ(s.Row(4), "#-#####-+");
    s.Send("x");
    ASSERT_TRUE(WaitForBox(s));
    s.Send(key::Enter);
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
    // The configured characters go into the file as well as onto the screen. The two empty rows at
    // the end are the empty text's banner.
    EXPECT_EQ(dir.Read("BORVANTE.TXT"),
              "+#-++++#+\r\n#-#####-+\r\n\r\n\r\n");
  }
}

TEST(Config, ControlCharactersAreDrawnAsGlyphsAndNeverReachTheTerminalRaw) {
  struct Case {
    const char* name;
    std::string cfg;
    std::string row3, row4;  // as shown
    std::string file;        // the first banner's bytes
  };
  // The first row of 'A' in the second case is CR, #, ESC, four CRs, #, CR. On screen # and ← take
  // columns 1 and 2, the CRs go back to column 1, and the next # falls on the first one, which
  // leaves "#←". The file gets all nine bytes, then its own CR and LF.
  const Case cases[] = {
      // Every field past the end of the file reads as ^Z (→).
      {"0 bytes", "", "→→→→→→→→→", "→→→→→→→→→",
       std::string(9, '\x1a') + "\r\n" + std::string(9, '\x1a') + "\r\n"},
      // Space CR, shadow ESC (←), fill '#'. The console takes a CR as a carriage return,
      // as the PC's did, so each row is overdrawn from column 1; ESC is only a glyph.
      {"CR and ESC", "\r\x1b#", "#←", "#←#####←",
       "\r#\x1b\r\r\r\r#\r\r\n#\x1b#####\x1b\r\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryFontDir dir;
    dir.Write("BORVANTE.CFG", c.cfg);
    TermSession s(ProgramIn(dir, {"/s"}));
    ASSERT_TRUE(EnterText(s, "A"));
    EXPECT_EQ(s.Row(3), c.row3);
    EXPECT_EQ(s.Row(4), c.row4);
    EXPECT_EQ(s.Row(5), "");
    EXPECT_EQ(s.Row(1), " BORVANTE 1.1");
    EXPECT_EQ(s.Row(25), kPrompt);
    // Ended at the prompt, so no later pass reopens the file (reopening cuts at a ^Z).
    s.Send(key::CtrlC);
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(255)));
    EXPECT_EQ(dir.Read("BORVANTE.TXT"), c.file);
    EXPECT_TRUE(s.RawIsUtf8());
    // The rows compared above show only the result on the screen. A raw escape byte could be
    // swallowed by the terminal without a trace there, so the bytes sent are examined too.
    EXPECT_TRUE(NoStrayControlBytes(s.Raw()));
  }
}

}  // namespace
