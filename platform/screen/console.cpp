// SPDX-License-Identifier: MIT
// Console writes with their control codes, wrap and scroll, clears and the key wait.
#include "platform/screen/console.h"

#include <cstring>
#include <string>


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
  Screen& s = screen_;
  for (int row = winTop; row <= winBottom; ++row)
    for (int col = winLeft; col <= winRight; ++col) s.Put(col, row, ' ', TextAttr);
  s.cursorCol = winLeft;
  s.cursorRow = winTop;
}

void Console::ClrEol() {
  Screen& s = screen_;
  for (int col = s.cursorCol; col <= winRight; ++col) s.Put(col, s.cursorRow, ' ', TextAttr);
}

void Console::GotoXY(uint8_t x, uint8_t y) {
  if (x == 0 || y == 0) return;
  int col = winLeft + x - 1;
  int row = winTop + y - 1;
  if (col > winRight || row > winBottom) return;
  screen_.cursorCol = static_cast<uint8_t>(col);
  screen_.cursorRow = static_cast<uint8_t>(row);
}

uint8_t Console::WhereX() const { return static_cast<uint8_t>(screen_.cursorCol - winLeft + 1); }

uint8_t Console::WhereY() const { return static_cast<uint8_t>(screen_.cursorRow - winTop + 1); }

void Console::LineFeed() {
  Screen& s = screen_;
  if (s.cursorRow < winBottom) {
    ++s.cursorRow;
    return;
  }
  // Below the window's bottom row: the window scrolls up and the cursor stays. Each row
  // of the window moves as one block of cells; a full-width window's rows are one block,
  // so a tall banner scrolls the screen at the cost of copying it once a line.
  const size_t width = static_cast<size_t>(winRight - winLeft + 1) * 2;
  uint8_t* const top = s.vram.data() + (winTop * kScreenCols + winLeft) * 2;
  constexpr size_t kRow = kScreenCols * 2;
  if (width == kRow) {
    std::memmove(top, top + kRow, static_cast<size_t>(winBottom - winTop) * kRow);
  } else {
    for (int row = winTop; row < winBottom; ++row) {
      uint8_t* const to = top + static_cast<size_t>(row - winTop) * kRow;
      std::memmove(to, to + kRow, width);
    }
  }
  uint8_t* const bottom = top + static_cast<size_t>(winBottom - winTop) * kRow;
  for (size_t i = 0; i < width; i += 2) {
    bottom[i] = ' ';
    bottom[i + 1] = TextAttr;
  }
  s.cursorRow = winBottom;
}

bool Console::Acts(uint8_t c) { return c == 0x0D || c == 0x0A || c == 0x08 || c == 0x07; }

void Console::Put(uint8_t c) {
  Screen& s = screen_;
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
  HostCheckBreak();
  Screen& s = screen_;
  const uint8_t attr = TextAttr;
  for (size_t i = 0; i < bytes.size();) {
    // A stretch of characters that are only drawn, up to the window's right column, goes
    // into the row at once: a tall banner is thousands of them a pass. The rest, and the
    // wrap after the right column, go through Put.
    const size_t room = s.cursorCol < winRight ? static_cast<size_t>(winRight - s.cursorCol) : 0;
    size_t n = 0;
    while (i + n < bytes.size() && n < room && !Acts(static_cast<uint8_t>(bytes[i + n]))) ++n;
    uint8_t* const cell = s.vram.data() + (s.cursorRow * kScreenCols + s.cursorCol) * 2;
    for (size_t k = 0; k < n; ++k) {
      cell[2 * k] = static_cast<uint8_t>(bytes[i + k]);
      cell[2 * k + 1] = attr;
    }
    s.cursorCol = static_cast<uint8_t>(s.cursorCol + n);
    i += n;
    if (i < bytes.size()) Put(static_cast<uint8_t>(bytes[i++]));
  }
}

void Console::WriteChar(uint8_t c) {
  HostCheckBreak();
  Put(c);
}

void Console::WriteNum(long n) { Write(std::to_string(n)); }

void Console::WriteLn(std::string_view bytes) {
  Write(bytes);
  Put(0x0D);
  Put(0x0A);
}

uint16_t Console::ReadKey() {
  HostCheckBreak();
  // The whole key is consumed: an extended key leaves no second half behind.
  return KeyCode(HostWaitKey());
}

}  // namespace platform
