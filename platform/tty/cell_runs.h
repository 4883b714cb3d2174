// SPDX-License-Identifier: MIT
// The ways to draw a run of cells that want one look, each built as the bytes it sends -
// the glyphs written, the glyph repeated (REP), the cells erased (ECH, EL) - and the
// cheapest of them. Pure: the caller says what the run is and what the terminal allows.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A run in one row of the terminal, the cursor standing at its first cell. Cells
// [from, changedEnd) need drawing one after the other; [from, last) reach the last that
// needs it; [from, end) all want the look already or now.
struct Run {
  std::string_view glyph;  // its bytes as sent
  int from = 0, changedEnd = 0, last = 0, end = 0;
  int termCols = 0;          // the terminal's width
  bool nextFollows = false;  // the cell at `last` needs drawing too, with another look
};

// What the terminal and the run allow besides writing the glyphs.
struct RunMeans {
  bool repeat = false;     // REP
  bool eraseChars = false; // ECH: a blank in the current background, the cursor really there
  bool eraseLine = false;  // EL: as ECH, and `end` is the terminal's right edge
};

struct RunDrawing {
  std::string bytes;
  int drawn = 0;   // cells [from, drawn) now show as wanted
  int cursor = 0;  // the column the cursor is left at
};

// The shortest way; a way that leaves the cursor behind pays for the move back when the
// next change follows right after. Ties go to writing the glyphs.
RunDrawing CheapestRun(const Run& run, const RunMeans& means);

}  // namespace platform
