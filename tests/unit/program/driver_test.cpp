// SPDX-License-Identifier: MIT
#include "tests/support/program_support.h"

using testing_support::ProgramTest;
using testing_support::Sandbox;

namespace {

// Each test queues its keys and prepares its files before RunMain, then compares the screen, the
// notices and the output file with what the run left. The keys must be enough to reach an empty
// text, which ends the run with 0; a script that runs out earlier gives 255.
class Driver : public ProgramTest {
 protected:
  Driver() {
    // Glyph rows: code c gives c in row 0 and 0 in row 1, so a text's bytes are row 0.
    PutFont("NORMAL.FNT", 2, [](int c, int r) { return static_cast<uint8_t>(r == 0 ? c : 0); });
  }
  // Bits go from the highest to the lowest, left to right: 'H' is 0x48, so columns 1 and 4 of its
  // eight, counted from 0, are solid blocks.
  static std::string Row0(std::string_view text) {
    std::string row;
    for (unsigned char c : text)
      for (int j = 0; j < 8; ++j) row += (c & (0x80 >> j)) ? '\xDB' : ' ';
    return row;
  }
  // The second row is blank but keeps its full width of eight columns a character, as trailing
  // spaces are written too.
  static std::string Banner(std::string_view text) {
    return Row0(text) + "\r\n" + std::string(text.size() * 8, ' ') + "\r\n";
  }
};

TEST_F(Driver, EmptyFirstTextEndsTheRun) {
  t.input.Press({13});
  EXPECT_EQ(RunMain({}), 0);
  EXPECT_EQ(Sandbox::Read("BORVANTE.TXT"), "\r\n\r\n");
  EXPECT_EQ(t.input.waits, 1);  // no wait at the prompt
  EXPECT_EQ(t.Text(1, 1, 13), " BORVANTE 1.1");
  EXPECT_EQ(t.Attr(80, 1), 0x4E);
  EXPECT_EQ(t.Row(25), std::string(80, ' '));  // the prompt was cleared
  EXPECT_EQ(t.Attr(1, 25), 0x07);
  EXPECT_EQ(t.CursorX(), 1);
  EXPECT_EQ(t.CursorY(), 24);
}

TEST_F(Driver, BannersOfARunAreAppended) {
  Sandbox::Write("BORVANTE.TXT", "old\r\n");
  t.input.Type("AB");
  t.input.Press({13, 0x3B00});  // a function key continues once
  t.input.Type("xyz");
  // The 'k' answers the prompt and must not leak into the next text, or the Enter after it would
  // draw another banner instead of ending the run.
  t.input.Press({27, 'k'});  // Esc takes the text as Enter would
  t.input.Press({13});
  EXPECT_EQ(RunMain({}), 0);
  EXPECT_EQ(Sandbox::Read("BORVANTE.TXT"), "old\r\n" + Banner("AB") + Banner("xyz") + "\r\n\r\n");
  EXPECT_TRUE(t.input.keys.empty());
}

TEST_F(Driver, ScreenDuringAPass) {
  t.input.Type("Hi");
  t.input.Press({13});
  // At the prompt: stop the run so the screen can be looked at.
  EXPECT_EQ(RunMain({}), 255);
  EXPECT_EQ(t.Text(1, 1, 13), " BORVANTE 1.1");
  EXPECT_EQ(t.Attr(1, 1), 0x4E);
  EXPECT_EQ(t.Row(2), std::string(80, ' '));
  EXPECT_EQ(t.Attr(1, 2), 0x07);
  // Two characters take 16 columns, which leaves 64 of the 80 blank.
  EXPECT_EQ(t.Row(3), Row0("Hi") + std::string(64, ' '));
  EXPECT_EQ(t.Row(4), std::string(80, ' '));
  EXPECT_EQ(t.Row(25), " Pulse una tecla para continuar..." + std::string(46, ' '));
  EXPECT_EQ(Sandbox::Read("BORVANTE.TXT"), Banner("Hi"));  // the pass's banner is on disk
}

TEST_F(Driver, ScreenWhileTyping) {
  t.input.Type("ab");
  EXPECT_EQ(RunMain({}), 255);  // the script runs out inside the box
  EXPECT_EQ(t.Attr(1, 2), 0x1F);
  EXPECT_EQ(t.Attr(80, 25), 0x1F);
  EXPECT_EQ(t.Text(34, 7, 12), "\xC9TEXTO\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(t.Text(34, 8, 12), "\xBA" "ab        \xBA");
  // The frame starts in column 34, so the text starts in 35 and the cursor stands in 37 after two
  // characters.
  EXPECT_EQ(t.CursorX(), 37);
  EXPECT_EQ(t.CursorY(), 8);
}

TEST_F(Driver, ShadowOptionAndOutputFile) {
  t.input.Type("\x80");
  t.input.Press({13, ' ', 13});
  EXPECT_EQ(RunMain({"/s", "/fsalida.txt"}), 0);
  // Code 0x80 lights only the leftmost pixel. Its shadow falls one column to the right, and each
  // row grows from eight columns to nine.
  EXPECT_EQ(Sandbox::Read("salida.txt"), "\xDB\xB2       \r\n         \r\n\r\n\r\n");
}

TEST_F(Driver, OutputFileOfAnyCaseIsAppendedTo) {
  Sandbox::Write("salida.txt", "x");
  t.input.Press({13});
  EXPECT_EQ(RunMain({"/fSalida.Txt"}), 0);
  EXPECT_EQ(Sandbox::Read("salida.txt"), "x\r\n\r\n");
  // Where file names ignore case both names reach one file, so a second name counts as a failure
  // only if it is a different file.
  EXPECT_FALSE(std::filesystem::exists("SALIDA.TXT") && !std::filesystem::equivalent("SALIDA.TXT", "salida.txt"));
}

TEST_F(Driver, HelpAndMissingFontCreateNoOutputFile) {
  EXPECT_EQ(RunMain({"/h"}), 0);
  EXPECT_FALSE(std::filesystem::exists("BORVANTE.TXT"));
  EXPECT_TRUE(t.m.notices.empty());
  EXPECT_EQ(RunMain({"/cnada"}), 0);  // told, so main ends it with 1
  EXPECT_EQ(t.Text(1, 1, 28), "Error: Font no se encuentra.");
  EXPECT_FALSE(std::filesystem::exists("BORVANTE.TXT"));
  ASSERT_EQ(t.m.notices.size(), 1u);
  // Only the start is compared, up to the first place searched.
  EXPECT_EQ(t.m.notices[0].rfind("no se encuentra el font «NADA.FNT»; se ha buscado en: .", 0), 0u);
}

TEST_F(Driver, BannersDrawnWithCtrlZAreNotCutByTheNextPass) {
  Sandbox::Write("BORVANTE.CFG", "");  // all three drawing characters become ^Z
  t.input.Type("A");
  t.input.Press({13, ' ', 13});
  EXPECT_EQ(RunMain({}), 0);
  const std::string row(8, '\x1A');
  EXPECT_EQ(Sandbox::Read("BORVANTE.TXT"), row + "\r\n" + row + "\r\n\r\n\r\n");
}

TEST_F(Driver, UnwritableOutputDoesNotStopTheRunAndIsToldOnce) {
  // A directory under the output's name makes opening fail in both passes, yet one notice is
  // expected.
  std::filesystem::create_directory("BORVANTE.TXT");
  t.input.Type("A");
  t.input.Press({13, ' ', 13});
  EXPECT_EQ(RunMain({}), 0);
  EXPECT_EQ(t.CursorY(), 24);
  EXPECT_EQ(t.m.notices,
            std::vector<std::string>{"no se pudo abrir ni crear el fichero de salida «BORVANTE.TXT»: es un directorio"});
}

TEST_F(Driver, FailedWritesAreToldWithTheirReason) {
  // /dev/full opens normally and fails each write for lack of space, so this reaches the write
  // error and not the open error.
  std::filesystem::create_symlink("/dev/full", "BORVANTE.TXT");
  t.input.Press({13});
  EXPECT_EQ(RunMain({}), 0);
  EXPECT_EQ(t.m.notices,
            std::vector<std::string>{"no se pudo escribir en el fichero de salida «BORVANTE.TXT»: no queda espacio en el disco"});
}

TEST_F(Driver, Utf8OptionWritesGlyphsAndLineFeeds) {
  t.input.Type("\x80");
  t.input.Press({13, ' ', 13});
  EXPECT_EQ(RunMain({"/u"}), 0);
  // The closing blank lines become bare line feeds as well.
  EXPECT_EQ(Sandbox::Read("BORVANTE.TXT"), "█       \n        \n\n\n");
}

}  // namespace
