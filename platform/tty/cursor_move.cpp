// SPDX-License-Identifier: MIT
#include "platform/tty/cursor_move.h"

#include <string_view>

namespace platform {

std::string Csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

namespace {

// The candidates, each its own bytes. Output is not post-processed: LF keeps the column.
std::string LineFeeds(int n) { return std::string(static_cast<size_t>(n), '\n'); }
std::string Cud(int n) { return Csi(n, 'B'); }
std::string Cuu(int n) { return Csi(n, 'A'); }
std::string Ri() { return "\x1bM"; }
std::string Vpa(int row) { return Csi(row + 1, 'd'); }
std::string Cha(int col) { return Csi(col + 1, 'G'); }
std::string Cuf(int n) { return Csi(n, 'C'); }
std::string Backspaces(int n) { return std::string(static_cast<size_t>(n), '\b'); }
std::string Cub(int n) { return Csi(n, 'D'); }

// Takes `candidate` as the best if it is possible and strictly shorter.
void Prefer(std::string& best, std::optional<std::string> candidate) {
  if (candidate && candidate->size() < best.size()) best = std::move(*candidate);
}

// The bridge over [fromCol, toCol) when it might beat `limit` bytes; every cell costs
// at least one, so a span as wide as that is not worth building.
std::optional<std::string> BridgeUnder(size_t limit, const BridgeBytes& bridge, int row,
                                       int fromCol, int toCol) {
  if (static_cast<size_t>(toCol - fromCol) >= limit) return std::nullopt;
  return bridge(row, fromCol, toCol);
}

// LF, CUD, CUU, RI or VPA.
std::string Vertical(int fromRow, int row) {
  const int dr = row - fromRow;
  std::string best;
  if (dr > 0) {
    best = LineFeeds(dr);
    Prefer(best, Cud(dr));
  } else if (dr < 0) {
    best = Cuu(-dr);
    if (dr == -1) Prefer(best, Ri());
  }
  if (dr != 0) Prefer(best, Vpa(row));
  return best;
}

// CR, then CUF or the unchanged cells up to `col`.
std::string FromLeft(int row, int col, const BridgeBytes& bridge) {
  if (col == 0) return "\r";
  std::string rest = Cuf(col);
  Prefer(rest, BridgeUnder(rest.size(), bridge, row, 0, col));
  return "\r" + rest;
}

// CHA, CUF, the unchanged cells, BS, CUB, or one from the left margin.
std::string Horizontal(int row, int fromCol, int col, const BridgeBytes& bridge) {
  const int dc = col - fromCol;
  if (dc == 0) return {};
  std::string best = Cha(col);
  if (dc > 0) {
    Prefer(best, Cuf(dc));
    Prefer(best, BridgeUnder(best.size(), bridge, row, fromCol, col));
  } else {
    Prefer(best, Backspaces(-dc));
    Prefer(best, Cub(-dc));
  }
  Prefer(best, FromLeft(row, col, bridge));
  return best;
}

}  // namespace

std::string Cup(int row, int col) {
  std::string s = "\x1b[";
  if (row != 0 || col != 0) s += std::to_string(row + 1);
  if (col != 0) s += ';' + std::to_string(col + 1);
  s += 'H';
  return s;
}

std::string CheapestMove(const CursorAt& at, int row, int col, int termRows, bool glyphFollows,
                         const BridgeBytes& bridge) {
  if (at.known && at.row == row && at.col == col) return {};
  std::string best = Cup(row, col);
  // The wrap: a glyph written now lands at the start of the next row, and the unchanged
  // cells before the target may be written again to get there.
  if (at.wrapPending && row == at.row + 1 && row < termRows && (col > 0 || glyphFollows))
    Prefer(best, BridgeUnder(best.size(), bridge, row, 0, col));
  if (at.known) Prefer(best, Vertical(at.row, row) + Horizontal(row, at.col, col, bridge));
  return best;
}

}  // namespace platform
