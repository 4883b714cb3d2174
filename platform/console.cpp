#include "platform/console.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/machine.h"

namespace platform {

void Console::Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  if (x1 == 0 || y1 == 0 || x1 > x2 || y1 > y2 || x2 > kScreenCols || y2 > kScreenRows) return;
  winLeft = static_cast<uint8_t>(x1 - 1);
  winTop = static_cast<uint8_t>(y1 - 1);
  winRight = static_cast<uint8_t>(x2 - 1);
  winBottom = static_cast<uint8_t>(y2 - 1);
  GotoXY(1, 1);
}

void Console::ClrScr() {
  Screen& s = m_.screen;
  // The bounds and the attribute in locals: stored bytes could alias them.
  const uint8_t attr = TextAttr;
  const int left = winLeft, right = winRight, top = winTop, bottom = winBottom;
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) s.Put(col, row, ' ', attr);
  s.cursorCol = winLeft;
  s.cursorRow = winTop;
}

void Console::ClrEol() {
  Screen& s = m_.screen;
  for (int col = s.cursorCol; col <= winRight; ++col) s.Put(col, s.cursorRow, ' ', TextAttr);
}

void Console::GotoXY(uint8_t x, uint8_t y) {
  if (x == 0 || y == 0) return;
  int col = winLeft + x - 1;
  int row = winTop + y - 1;
  if (col > winRight || row > winBottom) return;
  m_.screen.cursorCol = static_cast<uint8_t>(col);
  m_.screen.cursorRow = static_cast<uint8_t>(row);
}

uint8_t Console::WhereX() const { return static_cast<uint8_t>(m_.screen.cursorCol - winLeft + 1); }

uint8_t Console::WhereY() const { return static_cast<uint8_t>(m_.screen.cursorRow - winTop + 1); }

void Console::LineFeed() {
  Screen& s = m_.screen;
  if (s.cursorRow < winBottom) {
    ++s.cursorRow;
    return;
  }
  // Below the window's bottom row: the window scrolls up and the cursor stays.
  for (int row = winTop; row < winBottom; ++row)
    for (int col = winLeft; col <= winRight; ++col)
      s.Put(col, row, s.Char(col, row + 1), s.Attr(col, row + 1));
  for (int col = winLeft; col <= winRight; ++col) s.Put(col, winBottom, ' ', TextAttr);
  s.cursorRow = winBottom;
}

namespace {
// The codes Put acts upon instead of showing them: CR, LF, BS, BEL.
bool IsControl(uint8_t c) {
  constexpr uint32_t kControls = 1u << 0x0D | 1u << 0x0A | 1u << 0x08 | 1u << 0x07;
  return c < 32 && (kControls >> c & 1u);
}
// Where the characters from `i` on stop being plain, `end` at the latest. Eight at a time
// while none of them is below 32, as banners and boxes are.
size_t PlainUpTo(std::string_view bytes, size_t i, size_t end) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  for (; i + 8 <= end; i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    if (((w - 0x20 * kOnes) & ~w & kHigh) != 0) break;  // a byte below 32 among them
  }
  while (i < end && !IsControl(static_cast<uint8_t>(bytes[i]))) ++i;
  return i;
}
}  // namespace

void Console::Put(uint8_t c) {
  Screen& s = m_.screen;
  switch (c) {
    case 0x0D:
      s.cursorCol = winLeft;
      return;
    case 0x0A:
      LineFeed();
      return;
    case 0x08:
      if (s.cursorCol > winLeft) --s.cursorCol;
      return;
    case 0x07:
      ++s.bells;
      return;
    default:
      break;
  }
  s.Put(s.cursorCol, s.cursorRow, c, TextAttr);
  if (s.cursorCol < winRight) {
    ++s.cursorCol;
  } else {
    s.cursorCol = winLeft;
    LineFeed();
  }
}

void Console::Write(std::string_view bytes) {
  m_.CheckBreak();
  Screen& s = m_.screen;
  const uint8_t attr = TextAttr;
  size_t i = 0;
  while (i < bytes.size()) {
    // Characters short of the window's right edge go straight into the row; the
    // last column, with its wrap, and the control codes go through Put.
    const size_t room = s.cursorCol < winRight ? static_cast<size_t>(winRight - s.cursorCol) : 0;
    const size_t end = std::min(bytes.size(), i + room);
    uint8_t* cell = s.vram.data() + (s.cursorRow * kScreenCols + s.cursorCol) * 2;
    size_t j = PlainUpTo(bytes, i, end);
    for (size_t k = i; k < j; ++k) {
      cell[0] = static_cast<uint8_t>(bytes[k]);
      cell[1] = attr;
      cell += 2;
    }
    s.cursorCol = static_cast<uint8_t>(s.cursorCol + (j - i));
    if (j < bytes.size()) Put(static_cast<uint8_t>(bytes[j++]));
    i = j;
  }
}

void Console::WriteChar(uint8_t c) {
  m_.CheckBreak();
  Put(c);
}

void Console::WriteNum(long n) { Write(std::to_string(n)); }

void Console::WriteLn(std::string_view bytes) {
  Write(bytes);
  Put(0x0D);
  Put(0x0A);
}

uint16_t Console::ReadKey() {
  m_.CheckBreak();
  Keystroke k = m_.WaitKey();
  // The whole key is consumed: an extended key leaves no second half behind.
  return (k & 0xFF) ? (k & 0xFF) : (k & 0xFF00);
}

}  // namespace platform
