// SPDX-License-Identifier: MIT
// The ways to move a terminal's cursor, each built as the bytes it sends, and the
// cheapest of them for one step. Pure: the caller says where the cursor stands.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Where the cursor stands as far as the renderer knows.
struct CursorAt {
  bool known = false;        // false after a glyph in the last column, and after a resize
  bool wrapPending = false;  // the next glyph lands at the start of the next row
  int row = 0, col = 0;      // 0-based; with wrapPending, the row the wrap leaves
};

// The bytes that write the unchanged cells [fromCol, toCol) of `row` again, or nothing
// when the current colours would not draw them as they are shown.
using BridgeBytes = std::function<std::optional<std::string>(int row, int fromCol, int toCol)>;

// CSI n final, a parameter of 1 left out (what every such sequence takes as its default).
std::string Csi(int n, char final);

// CUP to the 0-based (row, col); a parameter of 1 is left out.
std::string Cup(int row, int col);

// The shortest bytes that take the cursor from `at` to (row, col) on a terminal of
// `termRows` rows: CUP, a vertical and a horizontal step, or the terminal's own wrap.
// Ties go to the first found in that order. `glyphFollows`: a glyph is written right
// after, so a pending wrap may take it to column 0 with no bytes at all.
std::string CheapestMove(const CursorAt& at, int row, int col, int termRows, bool glyphFollows,
                         const BridgeBytes& bridge);

}  // namespace platform
