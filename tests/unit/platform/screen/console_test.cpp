// SPDX-License-Identifier: MIT
// The console on the cell buffer: writes, wrap, scroll, the window, breaks and ReadKey.
#include <gtest/gtest.h>

#include "platform/process/progend.h"
#include "tests/support/test_machine.h"

using testing_support::TestMachine;

namespace {

// The wrap happens with the 80th character itself and does not wait for the 81st, so the cursor is
// already at the start of row 6.
TEST(Console, EightyCharactersFromColumnOneWrapToNextRow) {
  TestMachine t;
  auto& crt = t.m.crt;
  crt.GotoXY(1, 5);
  crt.Write(std::string(80, 'x'));
  EXPECT_EQ(t.CursorX(), 1);
  EXPECT_EQ(t.CursorY(), 6);
  EXPECT_EQ(t.Row(5), std::string(80, 'x'));
}

// Writing in the last cell moves the cursor past the window, which scrolls at once. Row 25 moves
// up to 24 with the 'Z' in it, and "top" leaves the screen.
TEST(Console, BottomRightCellScrollsTheWindow) {
  TestMachine t;
  auto& crt = t.m.crt;
  crt.TextAttr = 0x1F;
  crt.GotoXY(1, 1);
  crt.Write("top");
  crt.GotoXY(1, 25);
  crt.Write("last");
  crt.GotoXY(80, 25);
  // Changed just before the write that scrolls, so the new row shows whether the scroll uses the
  // current attribute or the 0x1F that the older text was written with.
  crt.TextAttr = 0x4E;
  crt.Write("Z");
  EXPECT_EQ(t.Text(1, 24, 4), "last");
  EXPECT_EQ(t.Text(80, 24, 1), "Z");
  EXPECT_EQ(t.Row(25), std::string(80, ' '));
  EXPECT_EQ(t.Attr(1, 25), 0x4E);  // the new row takes TextAttr
  EXPECT_EQ(t.CursorX(), 1);
  EXPECT_EQ(t.CursorY(), 25);
  EXPECT_NE(t.Text(1, 1, 3), "top");
}

// LF only moves down and CR only moves to the left column, so their order does not matter: from
// column 10 of row 4 both end at column 1 of row 5.
TEST(Console, LineFeedThenReturnEndsWhereReturnThenLineFeedDoes) {
  TestMachine a, b;
  a.m.crt.GotoXY(10, 4);
  a.m.crt.Write("\n\r");
  const int ax = a.CursorX(), ay = a.CursorY();
  b.m.crt.GotoXY(10, 4);
  b.m.crt.Write("\r\n");
  EXPECT_EQ(ax, b.CursorX());
  EXPECT_EQ(ay, b.CursorY());
  EXPECT_EQ(ax, 1);
  EXPECT_EQ(ay, 5);
}

// Write takes a string in one go; it must end exactly where writing it a character at a
// time ends, at the window's edges, across wraps and scrolls and with control codes.
TEST(Console, WritingAStringEqualsWritingItsCharacters) {
  struct Case {
    const char* what;
    uint8_t x1, y1, x2, y2;  // the window
    uint8_t col, row;        // where writing starts, in it
    std::string text;
    int biosCol = -1;  // then moved here (0-based, absolute) behind the window's back
  };
  // The starts and lengths are chosen to meet the edges. The narrow window is five columns by
  // three rows and starts at column 2 of its last row: 4, 5 and 5 characters each fill a row and
  // scroll, and the last 4 leave the cursor in column 5.
  const Case cases[] = {
      {"whole screen, inside a row", 1, 1, 80, 25, 3, 2, "abc"},
      {"whole screen, to the last column", 1, 1, 80, 25, 75, 4, "123456"},
      {"whole screen, wraps twice", 1, 1, 80, 25, 1, 7, std::string(170, 'w')},
      {"bottom right scrolls", 1, 1, 80, 25, 78, 25, "xyz+"},
      {"control codes in a run", 1, 1, 80, 25, 10, 10, "ab\rcd\nef\bg\ah"},
      {"narrow window wraps and scrolls", 20, 5, 24, 7, 2, 3, "0123456789abcdefgh"},
      {"one-column window", 40, 10, 40, 12, 1, 1, "abcd"},
      {"banner rows", 1, 1, 80, 25, 1, 3, std::string(78, '\xDB') + "\r\n" + std::string(81, ' ') + "\n\r"},
      {"codes deep in long runs, low characters that are none", 1, 1, 80, 25, 1, 5,
       std::string(13, 'a') + "\x01\x1b\x1f" + std::string(11, 'b') + "\a" + std::string(17, 'c') +
           "\r" + std::string(5, 'd') + "\x08" "e"},
      {"cursor right of the window", 20, 5, 30, 10, 1, 2, "abc\r\ndef", 50},
      {"cursor left of the window", 20, 5, 30, 10, 1, 2, std::string(15, 'g'), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine whole, each;
    for (TestMachine* t : {&whole, &each}) {
      t->m.crt.TextAttr = 0x1F;
      t->m.crt.Window(c.x1, c.y1, c.x2, c.y2);
      t->m.crt.GotoXY(c.col, c.row);
      // GotoXY ignores a position outside the window, so the cursor is moved directly. The string
      // write then can't assume that it starts between the window's edges.
      if (c.biosCol >= 0)
        platform::BiosSetCursorPos(t->m.screen, t->m.screen.cursorRow, static_cast<uint8_t>(c.biosCol));
    }
    whole.m.crt.Write(c.text);
    // Writing by single characters is the yardstick. The cast keeps bytes such as 0xDB in the
    // range 0 to 255 where char is signed.
    for (char ch : c.text) each.m.crt.WriteChar(static_cast<uint8_t>(ch));
    // The video memory holds characters and attributes for the whole screen, so this also catches
    // a stray write outside the window.
    EXPECT_EQ(whole.m.screen.vram, each.m.screen.vram);
    EXPECT_EQ(whole.CursorX(), each.CursorX());
    EXPECT_EQ(whole.CursorY(), each.CursorY());
    EXPECT_EQ(whole.m.screen.bells, each.m.screen.bells);
  }
}

TEST(Console, ControlCharacters) {
  TestMachine t;
  auto& crt = t.m.crt;
  crt.GotoXY(1, 3);
  crt.Write("ab\bc");
  // The backspace moves onto the 'b' without erasing it; it is the 'c' that overwrites it.
  EXPECT_EQ(t.Text(1, 3, 3), "ac ");
  crt.GotoXY(1, 3);
  crt.Write("\b");  // no move left of the window's left column
  EXPECT_EQ(t.CursorX(), 1);
  crt.Write("\a\a");
  EXPECT_EQ(t.m.screen.bells, 2u);
  EXPECT_EQ(t.CursorX(), 1);
}

// Setting a window puts the cursor in its top left cell. CursorX and CursorY report places on the
// screen, while GotoXY, WhereX and WhereY count from the window's corner.
TEST(Console, WindowConfinesWritesClearsAndScrolls) {
  TestMachine t;
  auto& crt = t.m.crt;
  crt.TextAttr = 0x1F;
  crt.ClrScr();
  crt.Window(11, 6, 20, 7);
  EXPECT_EQ(t.CursorX(), 11);
  EXPECT_EQ(t.CursorY(), 6);
  crt.TextAttr = 0x70;
  crt.ClrScr();
  EXPECT_EQ(t.Attr(11, 6), 0x70);
  EXPECT_EQ(t.Attr(20, 7), 0x70);
  EXPECT_EQ(t.Attr(10, 6), 0x1F);
  EXPECT_EQ(t.Attr(21, 7), 0x1F);
  // Ten characters fill each row, so the 20th scrolls the digits away and moves the letters up.
  // "KL" then starts the new bottom row and leaves the cursor in column 3.
  crt.Write("0123456789abcdefghijKL");  // fills both rows, then scrolls once
  EXPECT_EQ(t.Text(11, 6, 10), "abcdefghij");
  EXPECT_EQ(t.Text(11, 7, 10), "KL        ");
  EXPECT_EQ(t.Text(1, 6, 10), std::string(10, ' '));
  EXPECT_EQ(crt.WhereX(), 3);
  EXPECT_EQ(crt.WhereY(), 2);
  crt.GotoXY(11, 1);  // outside the window: ignored
  EXPECT_EQ(crt.WhereX(), 3);
}

// A scroll moves every cell of the window up one row, character and attribute, and
// leaves every cell outside the window alone, whatever the window's width and height.
TEST(Console, ScrollMovesTheWindowsCellsUpAndNothingElse) {
  struct Case {
    const char* what;
    uint8_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"whole screen", 1, 1, 80, 25},
      {"full width, below the title", 1, 2, 80, 25},
      {"full width, in the middle", 1, 5, 80, 9},
      {"narrow", 11, 6, 20, 12},
      {"one column", 80, 1, 80, 25},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestMachine t;
    platform::Screen& s = t.m.screen;
    // The pattern makes a cell differ from its neighbours: the cell below is 7 * 160 + 1 = 1121
    // higher, which is 97 in a byte. A copy from the wrong row or a shifted column therefore shows
    // up.
    for (int i = 0; i < platform::kVideoBytes; ++i) s.vram[i] = static_cast<uint8_t>(i * 7 + i / 160);
    const platform::Screen before = s;
    auto& crt = t.m.crt;
    crt.Window(k.x1, k.y1, k.x2, k.y2);
    crt.TextAttr = 0x4E;
    // The window's last row in its own numbering: rows 6 to 12 give 7. A line feed from there has
    // to scroll.
    crt.GotoXY(1, static_cast<uint8_t>(k.y2 - k.y1 + 1));
    crt.Write("\n");
    for (int row = 0; row < platform::kScreenRows; ++row) {
      for (int col = 0; col < platform::kScreenCols; ++col) {
        // The window's edges count from 1 and include both ends, while the loops count from 0:
        // columns 11 to 20 are 10 to 19 here.
        const bool inside = col >= k.x1 - 1 && col < k.x2 && row >= k.y1 - 1 && row < k.y2;
        const bool bottom = row == k.y2 - 1;
        uint8_t ch = before.Char(col, row), attr = before.Attr(col, row);
        if (inside && bottom) {
          ch = ' ';
          attr = 0x4E;
        } else if (inside) {
          // The bottom row was dealt with above, so row + 1 is still inside the window.
          ch = before.Char(col, row + 1);
          attr = before.Attr(col, row + 1);
        }
        ASSERT_EQ(s.Char(col, row), ch) << "cell " << col << "," << row;
        ASSERT_EQ(s.Attr(col, row), attr) << "cell " << col << "," << row;
      }
    }
    EXPECT_EQ(crt.WhereY(), k.y2 - k.y1 + 1);
  }
}

// Each case breaks one bound or swaps one pair of edges. The window must then stay the whole
// screen, stored from 0 as 0, 0, 79, 24, and not be clamped to something near the request.
TEST(Console, InvalidWindowsAreIgnored) {
  struct Case {
    uint8_t x1, y1, x2, y2;
  };
  for (Case c : {Case{0, 1, 80, 25}, Case{1, 0, 80, 25}, Case{5, 1, 4, 25}, Case{1, 5, 80, 4},
                 Case{1, 1, 81, 25}, Case{1, 1, 80, 26}}) {
    TestMachine t;
    t.m.crt.Window(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(t.m.crt.winLeft, 0);
    EXPECT_EQ(t.m.crt.winTop, 0);
    EXPECT_EQ(t.m.crt.winRight, 79);
    EXPECT_EQ(t.m.crt.winBottom, 24);
  }
}

// Clearing includes the cursor's own cell and takes the current attribute. Column 2, just left of
// it, keeps the 0x07 it was written with.
TEST(Console, ClrEolPaintsToTheWindowsRightColumnAndKeepsTheCursor) {
  TestMachine t;
  auto& crt = t.m.crt;
  crt.Write("hello");
  crt.GotoXY(3, 1);
  crt.TextAttr = 0x4E;
  crt.ClrEol();
  EXPECT_EQ(t.Text(1, 1, 5), "he   ");
  EXPECT_EQ(t.Attr(80, 1), 0x4E);
  EXPECT_EQ(t.Attr(2, 1), 0x07);
  EXPECT_EQ(t.CursorX(), 3);
}

TEST(Console, NumbersAreWrittenInDecimal) {
  TestMachine t;
  t.m.crt.WriteNum(203);
  t.m.crt.WriteNum(-7);
  EXPECT_EQ(t.Text(1, 1, 5), "203-7");
}

// A break is only noted in g_pendingStop and waits for the next console call. Write looks there
// before its first character, so ^C and a new line appear in place of the text, and the exception
// carries 255.
TEST(Console, BreakIsActedUponAtTheNextWrite) {
  TestMachine t;
  t.m.crt.GotoXY(5, 10);
  platform::g_pendingStop = platform::kBreak;
  try {
    t.m.crt.Write("never");
    FAIL() << "the write went on";
  } catch (const platform::ProgramEnd& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_EQ(t.Text(5, 10, 5), "^C   ");
  EXPECT_EQ(t.CursorX(), 1);
  EXPECT_EQ(t.CursorY(), 11);
}

// ReadKey looks for a pending stop as well. Unlike a break, a termination leaves no ^C, so the
// first row must still be blank.
TEST(Console, TerminationEndsWithoutWriting) {
  TestMachine t;
  platform::g_pendingStop = platform::kTerminate;
  EXPECT_THROW(t.m.crt.ReadKey(), platform::ProgramEnd);
  EXPECT_EQ(t.Row(1), std::string(80, ' '));
}

// One call returns both bytes of the extended key. If its scan code were kept for a second call,
// that would come back in place of the 'a'.
TEST(Console, ReadKeyConsumesAnExtendedKeyWhole) {
  TestMachine t;
  t.input.Press({0x4B00, 'a'});
  EXPECT_EQ(t.m.crt.ReadKey(), 0x4B00);
  EXPECT_EQ(t.m.crt.ReadKey(), 'a');
}

}  // namespace
