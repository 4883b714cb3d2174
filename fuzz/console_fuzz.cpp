// SPDX-License-Identifier: MIT
// The console's write rules on the cell buffer: random windows, cursor moves, writes with
// control characters, clears. The window stays on the screen, the cursor inside the window,
// and nothing outside the window ever changes.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/process/machine.h"

namespace {

using platform::kScreenCols;
using platform::kScreenRows;

struct Win {
  int left, top, right, bottom;  // 0-based, inclusive
  bool Holds(int col, int row) const {
    return col >= left && col <= right && row >= top && row <= bottom;
  }
};

Win WindowOf(const platform::Console& c) { return {c.winLeft, c.winTop, c.winRight, c.winBottom}; }

// Coordinates around the screen's edges, where the faults would be.
uint8_t Coordinate(FuzzedDataProvider& in) {
  return in.ConsumeBool() ? in.ConsumeIntegralInRange<uint8_t>(0, 27)
                          : in.ConsumeIntegralInRange<uint8_t>(0, 84);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Machine m;  // a fresh screen; the current machine while it lives
  platform::g_pendingStop = platform::kNoStop;
  platform::Console& crt = m.crt;
  platform::Screen& s = m.screen;
  FuzzedDataProvider in(data, size);

  // A bounded number of operations: long inputs add scrolling, not new paths.
  for (int op = 0; op < 64 && in.remaining_bytes() > 0; ++op) {
    const Win before = WindowOf(crt);
    const std::array<uint8_t, platform::kVideoBytes> cells = s.vram;
    const int col = s.cursorCol, row = s.cursorRow;
    switch (in.ConsumeIntegralInRange(0, 8)) {
      case 0: {
        const uint8_t x1 = Coordinate(in), y1 = Coordinate(in), x2 = Coordinate(in), y2 = Coordinate(in);
        crt.Window(x1, y1, x2, y2);
        const bool valid = x1 >= 1 && y1 >= 1 && x1 <= x2 && y1 <= y2 && x2 <= kScreenCols && y2 <= kScreenRows;
        const Win now = WindowOf(crt);
        if (valid) {
          FUZZ_CHECK(now.left == x1 - 1 && now.top == y1 - 1 && now.right == x2 - 1 && now.bottom == y2 - 1);
          FUZZ_CHECK(s.cursorCol == now.left && s.cursorRow == now.top);
        } else {
          FUZZ_CHECK(now.left == before.left && now.top == before.top && now.right == before.right &&
                     now.bottom == before.bottom);
          FUZZ_CHECK(s.cursorCol == col && s.cursorRow == row);
        }
        FUZZ_CHECK(s.vram == cells);
        break;
      }
      case 1: {
        const uint8_t x = Coordinate(in), y = Coordinate(in);
        crt.GotoXY(x, y);
        const int c = before.left + x - 1, r = before.top + y - 1;
        if (x >= 1 && y >= 1 && before.Holds(c, r))
          FUZZ_CHECK(s.cursorCol == c && s.cursorRow == r);
        else
          FUZZ_CHECK(s.cursorCol == col && s.cursorRow == row);
        break;
      }
      case 2: crt.Write(in.ConsumeRandomLengthString(300)); break;
      case 3: {
        const uint8_t c = in.ConsumeIntegral<uint8_t>();
        crt.WriteChar(c);
        const bool scrolled = col == before.right && row == before.bottom;
        if (c != 0x0D && c != 0x0A && c != 0x08 && c != 0x07 && !scrolled)
          FUZZ_CHECK(s.Char(col, row) == c && s.Attr(col, row) == crt.TextAttr);
        break;
      }
      case 4: crt.WriteLn(in.ConsumeRandomLengthString(100)); break;
      case 5:
        crt.ClrScr();
        FUZZ_CHECK(s.cursorCol == before.left && s.cursorRow == before.top);
        break;
      case 6:
        crt.ClrEol();
        FUZZ_CHECK(s.cursorCol == col && s.cursorRow == row);
        break;
      case 7: crt.TextAttr = in.ConsumeIntegral<uint8_t>(); break;
      case 8: crt.WriteNum(in.ConsumeIntegral<long>()); break;
    }
    const Win now = WindowOf(crt);
    FUZZ_CHECK(now.left <= now.right && now.right < kScreenCols);
    FUZZ_CHECK(now.top <= now.bottom && now.bottom < kScreenRows);
    FUZZ_CHECK(now.Holds(s.cursorCol, s.cursorRow));
    // Only a Window call moves the window, and it changes no cell; every other operation
    // stays inside the window it found.
    for (int r = 0; r < kScreenRows; ++r) {
      const uint8_t* was = cells.data() + r * kScreenCols * 2;
      const uint8_t* is = s.vram.data() + r * kScreenCols * 2;
      if (r < before.top || r > before.bottom) {
        FUZZ_CHECK(std::memcmp(was, is, kScreenCols * 2) == 0);
      } else {
        FUZZ_CHECK(std::memcmp(was, is, before.left * 2) == 0);
        const int right = (before.right + 1) * 2;
        FUZZ_CHECK(std::memcmp(was + right, is + right, kScreenCols * 2 - right) == 0);
      }
    }
  }
  return 0;
}
