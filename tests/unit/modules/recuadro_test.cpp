// SPDX-License-Identifier: MIT
// The text box: its frame, its editing keys and what it gives back.
#include <gtest/gtest.h>

#include "modules/paracaja.h"
#include "modules/recuadro.h"
#include "platform/process/progend.h"
#include "tests/support/test_machine.h"

using recuadro::LIST;
using recuadro::TextBox;
using testing_support::TestMachine;

namespace {

constexpr uint16_t kHome = 0x4700, kUp = 0x4800, kLeft = 0x4B00, kRight = 0x4D00, kEnd = 0x4F00,
                   kDown = 0x5000, kDel = 0x5300;
const LIST kNormal = {0, 0, 0, 0, 0, 0, 0, 0, 13, 27, 0};

class Box : public ::testing::Test {
 protected:
  void SetUp() override {
    paracaja::StartUp();
    recuadro::StartUp();
  }
  void TearDown() override { box.Release(); }
  // The program's box: area 10 x 1 from column 35 of row 8, capacity 9.
  void ProgramBox() { box.Init("TEXTO", 9, 34, 7, 45, 9, 0x71, 0x70, true); }
  // Types, presses the keys, then Enter unless the keys already end with Enter or Esc.
  uint16_t Edit(std::string_view typed, std::initializer_list<platform::Keystroke> then = {}) {
    t.input.Type(typed);
    t.input.Press(then);
    if (then.size() == 0 || (*(then.end() - 1) != 13 && *(then.end() - 1) != 27)) t.input.Press({13});
    return box.Edit(kNormal);
  }
  TestMachine t;
  TextBox box;
};

TEST_F(Box, InitDrawsFrameTitleAndEmptyArea) {
  t.m.crt.TextAttr = 0x1F;
  t.m.crt.ClrScr();
  ProgramBox();
  EXPECT_EQ(t.Text(34, 7, 12), "\xC9TEXTO\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(t.Attr(34, 7), 0x71);
  EXPECT_EQ(t.Attr(35, 7), 0x70);  // the title takes the text's colours
  EXPECT_EQ(t.Attr(40, 7), 0x71);
  EXPECT_EQ(t.Text(34, 8, 12), "\xBA          \xBA");
  EXPECT_EQ(t.Attr(35, 8), 0x70);
  EXPECT_EQ(t.Attr(44, 8), 0x70);
  EXPECT_EQ(t.Attr(45, 8), 0x71);
  EXPECT_EQ(t.Attr(33, 8), 0x1F);
  EXPECT_EQ(t.m.crt.TextAttr, 0x70);
  EXPECT_EQ(t.m.crt.winRight, 79);
}

TEST_F(Box, TenthCharacterIsDropped) {
  ProgramBox();
  t.input.Type("ABCDEFGHIJ");
  t.input.Press({13});
  EXPECT_EQ(box.Edit(kNormal), 13);
  EXPECT_EQ(box.GetText(), "ABCDEFGHI");
  EXPECT_EQ(box.OffsetBase, 0);
  // Redraw happened before the Enter: the cursor stands behind the ninth character.
  EXPECT_EQ(t.CursorX(), 44);
  EXPECT_EQ(t.CursorY(), 8);
  EXPECT_EQ(t.Text(35, 8, 10), "ABCDEFGHI ");
  EXPECT_EQ(t.Attr(36, 8), 0x70);  // cell writes keep the colours
}

TEST_F(Box, EnterAndEscEndEditingAndReturnTheirKey) {
  ProgramBox();
  EXPECT_EQ(Edit("", {13}), 13);
  EXPECT_EQ(box.GetText(), "");
  EXPECT_EQ(Edit("abc", {27}), 27);
  EXPECT_EQ(box.GetText(), "abc");
}

TEST_F(Box, EditingKeysInTheProgramsBox) {
  struct Case {
    const char* name;
    const char* typed;
    std::vector<platform::Keystroke> keys;
    const char* text;
    uint16_t offset;
  };
  const Case cases[] = {
      {"backspace", "abc", {8}, "ab", 2},
      {"backspace at 0", "abc", {kHome, 8}, "abc", 0},
      {"del", "abc", {kLeft, kLeft, kDel}, "ac", 1},
      {"del at end", "abc", {kDel}, "abc", 3},
      {"left right", "abc", {kLeft, kLeft, kRight}, "abc", 2},
      {"right at end", "abc", {kRight}, "abc", 3},
      {"left at 0", "", {kLeft}, "", 0},
      {"home then type", "bc", {kHome, 'a'}, "abc", 1},
      {"end", "abc", {kHome, kEnd}, "abc", 3},
      {"ctrl backspace", "abc", {0x7F}, "", 0},
      {"up and down do nothing", "abc", {kLeft, kUp, kDown}, "abc", 2},
      {"insert in the middle", "ac", {kLeft, 'b'}, "abc", 2},
      {"tab and unknown keys", "ab", {9, 0x3B00, 0x0001, 0x0000, 0x5200}, "ab", 2},
      {"spanish letters", "", {0xA4, 0xA0, 0xA8}, "\xA4\xA0\xA8", 3},
  };
  for (const Case& c : cases) {
    ProgramBox();
    t.input.Type(c.typed);
    for (auto k : c.keys) t.input.Press({k});
    t.input.Press({13});
    box.Edit(kNormal);
    EXPECT_EQ(box.GetText(), c.text) << c.name;
    EXPECT_EQ(box.Offset, c.offset) << c.name;
    EXPECT_TRUE(t.input.keys.empty()) << c.name;
    box.Release();
  }
}

TEST_F(Box, EditSetsTheUnderlineCursor) {
  ProgramBox();
  Edit("");
  EXPECT_TRUE(t.m.screen.cursorShapeSet);
  EXPECT_EQ(t.m.screen.cursorShape, 0x0607);
}

TEST_F(Box, OneRowViewScrollsByOneCharacter) {
  box.Init("T", 9, 10, 2, 14, 4, 0x71, 0x70, true);  // area 3 x 1
  Edit("abcd");
  EXPECT_EQ(box.OffsetBase, 2);  // scrolled at "abc" (offset 3 = base + 3) and again at "d"
  EXPECT_EQ(t.Text(11, 3, 3), "cd ");
  EXPECT_EQ(t.CursorX(), 13);
  // Backspace and Left that pass the view's left edge make the view start at the cursor.
  Edit("", {kLeft, kLeft, kLeft});
  EXPECT_EQ(box.Offset, 1);
  EXPECT_EQ(box.OffsetBase, 1);
  Edit("", {8});
  EXPECT_EQ(box.OffsetBase, 0);
  EXPECT_EQ(box.GetText(), "bcd");
  // Ctrl+Backspace in a scrolled view: an empty area, the cursor in its first cell.
  Edit("", {kEnd, 0x7F});
  EXPECT_EQ(t.Text(11, 3, 3), "   ");
  EXPECT_EQ(t.CursorX(), 11);
}

TEST_F(Box, OneRowEndOnALongTextShowsOnlySpaces) {
  box.Init("T", 9, 10, 2, 14, 4, 0x71, 0x70, true);  // area 3 x 1
  Edit("abcde", {kHome, kEnd});
  EXPECT_EQ(box.OffsetBase, 5);
  EXPECT_EQ(t.Text(11, 3, 3), "   ");
  EXPECT_EQ(t.CursorX(), 11);
  EXPECT_EQ(t.CursorY(), 3);
}

TEST_F(Box, RightReachesTheCellBelowTheArea) {
  box.Init("T", 9, 10, 2, 14, 4, 0x71, 0x70, true);  // area 3 x 1
  Edit("abc", {kHome, kRight, kRight, kRight});
  // Typing scrolled at the third character; Home went back; Right's test is strict.
  EXPECT_EQ(box.Offset, 3);
  EXPECT_EQ(box.OffsetBase, 0);
  EXPECT_EQ(t.CursorX(), 11);  // column X0 + 1 of row yf: on the bottom frame line
  EXPECT_EQ(t.CursorY(), 4);
}

TEST_F(Box, TallViewScrollsByRows) {
  box.Init("T", 20, 10, 2, 14, 5, 0x71, 0x70, true);  // area 3 x 2, capacity 20
  Edit("abcdef");
  EXPECT_EQ(box.OffsetBase, 3);  // one row when the cursor passed the last cell
  EXPECT_EQ(t.Text(11, 3, 3), "def");
  EXPECT_EQ(t.Text(11, 4, 3), "   ");
  Edit("", {kUp});
  EXPECT_EQ(box.Offset, 3);
  EXPECT_EQ(box.OffsetBase, 3);
  Edit("", {kUp});
  EXPECT_EQ(box.Offset, 0);
  EXPECT_EQ(box.OffsetBase, 0);
  Edit("", {kDown, kDown});
  EXPECT_EQ(box.Offset, 6);
  EXPECT_EQ(box.OffsetBase, 0);  // strict test: offset 6 = base + 6 does not scroll
  Edit("ghij", {kHome, kEnd});
  // End on a text longer than the area: the cursor at the start of the last, empty row.
  EXPECT_EQ(box.Offset, 10);
  EXPECT_EQ(box.OffsetBase, 7);
  EXPECT_EQ(t.Text(11, 3, 3), "hij");
  EXPECT_EQ(t.Text(11, 4, 3), "   ");
  EXPECT_EQ(t.CursorX(), 11);
  EXPECT_EQ(t.CursorY(), 4);
}

TEST_F(Box, ListedKeyStillHasItsEffect) {
  ProgramBox();
  t.input.Type("abc");
  t.input.Press({kHome});
  LIST k = {kHome, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(box.Edit(k), kHome);
  EXPECT_EQ(box.Offset, 0);
  EXPECT_TRUE(recuadro::INN(0x4700, k));
  EXPECT_FALSE(recuadro::INN(13, k));
}

TEST_F(Box, BoxWithoutTextAreaIsARuntimeError) {
  box.Init("T", 9, 10, 2, 11, 4, 0x71, 0x70, true);  // no column inside
  try {
    box.Edit(kNormal);
    FAIL();
  } catch (const platform::ProgramEnd& e) {
    EXPECT_EQ(e.code, 200);
    EXPECT_TRUE(t.m.exit.ErrorAddr.has_value());
  }
}

TEST_F(Box, MonochromeDisplayWritesIntoItsOwnSegment) {
  t.m.screen.monochrome = true;
  recuadro::StartUp();
  EXPECT_EQ(recuadro::SegMenVid, 0xB000);
  ProgramBox();
  Edit("mono");
  EXPECT_EQ(t.Text(35, 8, 4), "mono");
  EXPECT_EQ(t.m.screen.cursorShape, 0x0B0C);
}

}  // namespace
