// SPDX-License-Identifier: MIT
// The renderer on random screens and random edits, in every option set: colour modes,
// glyph modes, cursor dialects, capability sets (none, or any of bce, ed, el, ech, rep,
// with or without am and xenl),
// terminals smaller and larger than 80 x 25, sizes reported or guessed, resizes and lost
// screens between updates. After each update the
// strict terminal model fed the bytes shows the buffer, with nothing scrolled and the
// cursor where the console has it; a second update with nothing changed sends nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/tty/render.h"
#include "platform/screen/video.h"
#include "tests/support/terminal_model.h"

namespace {

using platform::kScreenCols;
using platform::kScreenRows;

// Cursor shapes as the program sets them, and whether each hides the cursor.
struct Shape {
  uint16_t shape;
  bool hidden;
};
constexpr Shape kShapes[] = {
    {0x0607, false}, {0x0B0C, false}, {0x0007, false}, {0x2000, true}, {0x0706, true},
};

// Attributes the program uses, so runs under one colour (where the moves get clever)
// come up often; any byte otherwise.
uint8_t Attribute(FuzzedDataProvider& in) {
  static constexpr uint8_t kCommon[] = {0x07, 0x1F, 0x4E, 0x70, 0x17, 0x8E};
  return in.ConsumeBool() ? kCommon[in.ConsumeIntegralInRange<size_t>(0, 5)]
                          : in.ConsumeIntegral<uint8_t>();
}

// Blanks and blocks as a banner has them, or any byte.
uint8_t Character(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return ' ';
    case 1: return 0xDB;
    case 2: return 0xB2;
    default: return in.ConsumeIntegral<uint8_t>();
  }
}

// A terminal size around the screen's: smaller, equal or larger in each direction.
void PickSize(FuzzedDataProvider& in, int& cols, int& rows) {
  cols = in.ConsumeBool() ? kScreenCols + in.ConsumeIntegralInRange(-1, 1)
                          : in.ConsumeIntegralInRange(1, 140);
  rows = in.ConsumeBool() ? kScreenRows + in.ConsumeIntegralInRange(-1, 1)
                          : in.ConsumeIntegralInRange(1, 50);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  platform::RenderOptions o;
  o.colour = static_cast<platform::ColourMode>(in.ConsumeIntegralInRange(0, 2));
  o.glyphs = in.ConsumeBool() ? platform::GlyphMode::kUtf8 : platform::GlyphMode::kAscii;
  o.cursor = in.ConsumeBool() ? platform::CursorDialect::kDecscusr : platform::CursorDialect::kLinux;
  if (in.ConsumeBool()) {  // a terminfo entry: xterm's and the console's sets come up most
    const uint8_t bits = in.ConsumeBool() ? (in.ConsumeBool() ? 0x1F : 0x0F) : in.ConsumeIntegral<uint8_t>();
    // The last column too: am or xenl off. Where a glyph in the bottom-right cell would
    // scroll, ICH is there: without it that cell stays as it is (a unit test has it).
    const bool am = (bits & 32) == 0, xenl = (bits & 64) == 0;
    o.caps = platform::TermCaps{.entry = true, .bce = (bits & 1) != 0, .ed = (bits & 2) != 0,
                                .el = (bits & 4) != 0, .ech = (bits & 8) != 0, .rep = (bits & 16) != 0,
                                .am = am, .xenl = xenl, .ich = (bits & 128) != 0 || (am && !xenl)};
  }
  PickSize(in, o.cols, o.rows);
  o.sizeReported = in.ConsumeBool();
  // A terminal whose only bottom cell would scroll cannot show it: 2 columns at least.
  const int minCols = o.caps.am && !o.caps.xenl ? 2 : 1;
  o.cols = std::max(o.cols, minCols);

  platform::ScreenRenderer r(o);
  testing_support::TermModel t(o.cols, o.rows, o.caps.bce);
  t.SetMargin(o.caps.am, o.caps.xenl);
  platform::Screen s;
  if (in.ConsumeBool()) s.Fill(Attribute(in));
  t.Start(r.Start());
  bool hidden = false;
  int bells = 0;

  // A bounded number of updates: long inputs add edits, not new paths.
  for (int update = 0; update < 24 && in.remaining_bytes() > 0; ++update) {
    for (int op = in.ConsumeIntegralInRange(1, 4); op > 0; --op) {
      switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: {  // a run of one kind of cell, wrapping from row to row
          int at = in.ConsumeIntegralInRange(0, kScreenCols * kScreenRows - 1);
          const uint8_t ch = Character(in), attr = Attribute(in);
          for (int n = in.ConsumeIntegralInRange(1, 200); n > 0; --n, at = (at + 1) % (kScreenCols * kScreenRows))
            s.Put(at % kScreenCols, at / kScreenCols, ch, attr);
          break;
        }
        case 1:  // scattered cells
          for (int n = in.ConsumeIntegralInRange(1, 16); n > 0; --n)
            s.Put(in.ConsumeIntegralInRange(0, kScreenCols - 1),
                  in.ConsumeIntegralInRange(0, kScreenRows - 1), Character(in), Attribute(in));
          break;
        case 2:
          s.cursorCol = in.ConsumeIntegralInRange<uint8_t>(0, kScreenCols - 1);
          s.cursorRow = in.ConsumeIntegralInRange<uint8_t>(0, kScreenRows - 1);
          break;
        case 3: {
          const Shape& shape = kShapes[in.ConsumeIntegralInRange<size_t>(0, 4)];
          platform::BiosSetCursorShape(s, shape.shape);
          hidden = shape.hidden;
          break;
        }
        case 4: {
          const unsigned n = in.ConsumeIntegralInRange(1u, 3u);
          s.bells += n;
          bells += static_cast<int>(n);
          break;
        }
        case 5:  // the terminal changes size
          PickSize(in, o.cols, o.rows);
          o.cols = std::max(o.cols, minCols);
          o.sizeReported = in.ConsumeBool();
          r.Resize(o.cols, o.rows, o.sizeReported);
          t.Resize(o.cols, o.rows);
          break;
        case 6:  // suspended: the terminal was reset and may have lost what it showed
          t.Feed(r.ResetSequence());
          r.Forget();
          t.Resize(o.cols, o.rows);
          break;
        default:
          s.Fill(Attribute(in));
      }
    }

    t.Feed(r.Update(s));
    const std::optional<std::string> wrong = testing_support::FirstMismatch(t, s, o);
    if (wrong) {
      std::fprintf(stderr, "%s (terminal %dx%d)\n", wrong->c_str(), o.cols, o.rows);
      fuzzing::Fail("the terminal does not show the buffer");
    }
    FUZZ_CHECK(t.bells == bells);
    // The view follows the cursor, so it is always in sight unless its shape hides it.
    FUZZ_CHECK(t.visible == !hidden);
    if (t.visible)
      FUZZ_CHECK(t.row == std::min<int>(s.cursorRow, o.rows - 1) && t.col == std::min<int>(s.cursorCol, o.cols - 1));
    FUZZ_CHECK(r.Update(s).empty());
  }

  t.Feed(r.Finish(s));
  FUZZ_CHECK(t.errors.empty());
  FUZZ_CHECK(t.visible);
  FUZZ_CHECK(t.row == std::min<int>(s.cursorRow, o.rows - 1));
  FUZZ_CHECK(t.col == std::min<int>(s.cursorCol, o.cols - 1));
  return 0;
}
