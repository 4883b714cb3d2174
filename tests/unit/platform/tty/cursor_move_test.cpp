// SPDX-License-Identifier: MIT
#include "platform/tty/cursor_move.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Each case is one step on a 25-row terminal; `bridge` says whether the unchanged cells
// may be written again (each as one '.', so its length is its width).
TEST(CheapestMove, TakesTheShortestCandidateTiesToTheFirst) {
  struct Case {
    const char* what;
    CursorAt at;
    int row, col;
    // A pending wrap is only carried out by the next glyph, so without one the move to column 0
    // has to be sent: "\x1b[5H" instead of nothing.
    bool glyphFollows, bridge;
    const char* bytes;
  };
  // The state after a glyph in the last column of row 3: the position is not known, yet the next
  // glyph lands at row 4, column 0.
  const CursorAt wrapFrom3{.known = false, .wrapPending = true, .row = 3, .col = 80};
  auto at = [](int row, int col) { return CursorAt{.known = true, .row = row, .col = col}; };
  // Rows and columns count from 0 but the sequences from 1, so (4, 9) becomes "\x1b[5;10H"; a
  // parameter of 1 at the end is left out. In a tie the earlier candidate wins: four LFs match the
  // four bytes of "\x1b[4B" and are kept.
  const Case cases[] = {
      {"already there", at(4, 9), 4, 9, true, true, ""},
      {"unknown: CUP", CursorAt{}, 4, 9, true, true, "\x1b[5;10H"},
      {"unknown, column 0", CursorAt{}, 4, 0, true, true, "\x1b[5H"},
      {"unknown, home", CursorAt{}, 0, 0, true, true, "\x1b[H"},
      {"LF", at(3, 5), 4, 5, true, true, "\n"},
      {"LF x4 ties CUD", at(3, 5), 7, 5, true, true, "\n\n\n\n"},
      {"CUD", at(3, 5), 8, 5, true, true, "\x1b[5B"},
      {"RI", at(3, 5), 2, 5, true, true, "\x1bM"},
      {"CUU", at(5, 5), 2, 5, true, true, "\x1b[3A"},
      {"VPA", at(20, 5), 0, 5, true, true, "\x1b[d"},
      {"bridge", at(3, 5), 3, 7, true, true, ".."},
      {"CUF without a bridge", at(3, 38), 3, 40, true, false, "\x1b[2C"},
      {"CHA", at(3, 5), 3, 40, true, true, "\x1b[41G"},
      {"BS", at(3, 5), 3, 3, true, true, "\b\b"},
      {"CUB", at(3, 45), 3, 40, true, true, "\x1b[5D"},
      {"CR", at(3, 40), 3, 0, true, true, "\r"},
      {"CR and a bridge", at(3, 50), 3, 2, true, true, "\r.."},
      {"CHA ties CR and a bridge", at(3, 30), 3, 3, true, true, "\x1b[4G"},
      {"LF and CR", at(3, 40), 4, 0, true, true, "\n\r"},
      {"CUP beats CUD and CHA", at(2, 70), 20, 3, true, true, "\x1b[21;4H"},
      {"wrap into column 0", wrapFrom3, 4, 0, true, true, ""},
      {"wrap, no glyph follows", wrapFrom3, 4, 0, false, true, "\x1b[5H"},
      {"wrap and a bridge", wrapFrom3, 4, 2, true, true, ".."},
      {"wrap without a bridge", wrapFrom3, 4, 2, true, false, "\x1b[5;3H"},
      {"wrap two rows down", wrapFrom3, 5, 0, true, true, "\x1b[6H"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const bool allowed = k.bridge;
    // Returning nullopt rules out rewriting the cells, so CUF or CUP has to do the move.
    auto bridge = [allowed](int, int fromCol, int toCol) -> std::optional<std::string> {
      if (!allowed) return std::nullopt;
      // toCol is exclusive: columns 5 to 7 give "..", two bytes against four for "\x1b[2C".
      return std::string(static_cast<size_t>(toCol - fromCol), '.');
    };
    EXPECT_EQ(CheapestMove(k.at, k.row, k.col, 25, k.glyphFollows, bridge), k.bytes);
  }
}

}  // namespace
}  // namespace platform
