// SPDX-License-Identifier: MIT
#include "bench/pty/session.h"

namespace ptybench {

// Copies the emulated terminal into a frame and sorts a byte stream by what its bytes do. The
// session counts rows and columns from 1 and the frame from 0, and -1 marks a default colour;
// SnapFrame leaves the pen for its caller to set. Classify puts each byte into exactly one
// counter, so the counters add up to the input's length.
bench::Frame SnapFrame(const e2e::TermSession& s) {
  bench::Frame f(s.Cols(), s.Rows());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      e2e::Cell cell = s.CellAt(c + 1, r + 1);
      bench::Look& l = f.At(r, c);
      l.glyph = cell.text;
      l.fg = cell.default_fg ? -1 : cell.fg;
      l.bg = cell.default_bg ? -1 : cell.bg;
      l.blink = cell.blink;
      l.reverse = cell.reverse;
    }
  e2e::Pos p = s.Cursor();
  f.cursorRow = p.row - 1;
  f.cursorCol = p.col - 1;
  f.cursorVisible = s.CursorVisible();
  return f;
}

Spend Classify(std::string_view b) {
  Spend s;
  for (size_t i = 0; i < b.size();) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b && i + 1 < b.size() && b[i + 1] == '[') {
      size_t j = i + 2;
      bool priv = j < b.size() && b[j] == '?';
      while (j < b.size() && static_cast<unsigned char>(b[j]) >= 0x20 && static_cast<unsigned char>(b[j]) <= 0x3F) ++j;
      char final = j < b.size() ? b[j] : 0;
      // For ESC [ 1 ; 3 1 m at i = 0, j stops at 6 and n is 7. A sequence cut off by the end of
      // the input takes just the bytes left.
      size_t n = std::min(j + 1, b.size()) - i;
      std::string_view body = b.substr(i, n);
      if (final == 'm') s.colours += n;
      else if (priv && body.find("25") != std::string_view::npos) s.cursor += n;
      else if (final == 'q') s.cursor += n;  // cursor style
      else if (final && std::strchr("ABCDGHdf", final)) s.moves += n;
      else if (final && std::strchr("JKX", final)) s.erases += n;
      else if (final == 'b') s.repeats += n;
      else s.other += n;
      i += n;
    } else if (c == 0x1b) {
      // Any other escape is taken as two bytes, or one at the end of the input.
      size_t n = std::min<size_t>(2, b.size() - i);
      (i + 1 < b.size() && std::strchr("MDE", b[i + 1]) ? s.moves : s.other) += n;
      i += n;
    } else if (c == '\r' || c == '\n' || c == '\b') {
      ++s.moves;
      ++i;
    } else if (c < 0x20) {
      ++s.other;
      ++i;
    } else {
      // Counts bytes, not characters: an accented letter of two UTF-8 bytes adds 2.
      ++s.glyphs;
      ++i;
    }
  }
  return s;
}

}  // namespace ptybench
