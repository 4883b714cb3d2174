// SPDX-License-Identifier: MIT
#include "platform/tty/cell_runs.h"

#include <algorithm>

#include "platform/tty/cursor_move.h"

namespace platform {

namespace {

// The glyphs of [from, changedEnd), one after the other.
std::string Written(const Run& r) {
  std::string s;
  for (int c = r.from; c < r.changedEnd; ++c) s += r.glyph;
  return s;
}

// The glyph, then REP for the rest of [from, last). libvterm (0.1.4, and so the terminals
// built on it) takes a repeat that stops just short of the last column for one that
// reached it, and wraps the next glyph: there the run's last glyph goes out on its own.
std::string Repeated(const Run& r) {
  const int n = r.last - r.from;
  if (r.last == r.termCols - 1) return std::string(r.glyph) + Csi(n - 2, 'b') + std::string(r.glyph);
  return std::string(r.glyph) + Csi(n - 1, 'b');
}

}  // namespace

RunDrawing CheapestRun(const Run& r, const RunMeans& means) {
  const int n = r.last - r.from;
  // Writing the unchanged cells in between too costs their glyphs: the others are held to that.
  RunDrawing best{Written(r), r.changedEnd, r.changedEnd};
  size_t bestCost = r.glyph.size() * static_cast<size_t>(n);
  auto prefer = [&](RunDrawing way, size_t cost) {
    if (cost < bestCost) {
      best = std::move(way);
      bestCost = cost;
    }
  };
  if (means.repeat && (n >= 3 || (n == 2 && r.last != r.termCols - 1))) {
    std::string bytes = Repeated(r);
    const size_t cost = bytes.size();
    prefer({std::move(bytes), r.last, r.last}, cost);
  }
  if (means.eraseChars) {
    const size_t back = r.nextFollows ? std::min<size_t>(static_cast<size_t>(n), Csi(n, 'C').size()) : 0;
    std::string bytes = Csi(n, 'X');
    const size_t cost = bytes.size() + back;
    prefer({std::move(bytes), r.last, r.from}, cost);
  }
  if (means.eraseLine) prefer({"\x1b[K", r.end, r.from}, 3);
  return best;
}

}  // namespace platform
