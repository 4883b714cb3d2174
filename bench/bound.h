// The least bytes that can bring a terminal from one screen to the next, when every
// changed cell is written once as its UTF-8 glyph, row by row and left to right, with
// the cheapest cursor moves and colour changes between them. The bench holds the
// renderer's output against it; it knows nothing of the renderer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// One cell as the terminal shows it.
struct Look {
  std::string glyph = " ";  // UTF-8; an empty cell is a space
  int fg = -1;              // PC colour 0-15; -1 the terminal's default
  int bg = -1;
  bool blink = false;
  bool reverse = false;
};

// The terminal's SGR state: what the next glyph is drawn with.
struct Pen {
  int fg = -1, bg = -1;  // PC colours 0-15; -1 the default
  bool blink = false, reverse = false;
  bool operator==(const Pen&) const = default;
};

struct Frame {
  int cols = 0, rows = 0;
  std::vector<Look> cells;  // row after row
  int cursorRow = 0, cursorCol = 0;  // 0-based
  bool cursorVisible = true;
  std::optional<Pen> pen;  // unknown: any pen is free to start with

  Frame(int c, int r) : cols(c), rows(r), cells(static_cast<size_t>(c) * static_cast<size_t>(r)) {}
  Look& At(int row, int col) { return cells[static_cast<size_t>(row) * cols + col]; }
  const Look& At(int row, int col) const { return cells[static_cast<size_t>(row) * cols + col]; }
};

struct Bound {
  size_t cells = 0;    // cells whose sight changed
  size_t glyphs = 0;   // their glyphs' UTF-8 bytes
  size_t moves = 0;    // cursor moves, or rewriting unchanged cells where that is shorter
  size_t colours = 0;  // SGR sequences
  size_t cursor = 0;   // hiding the cursor while drawing and showing it again
  size_t Total() const { return glyphs + moves + colours + cursor; }
};

namespace bound_detail {

constexpr size_t kInf = std::numeric_limits<size_t>::max() / 4;
// Shown colours: a PC colour, or the terminal's default foreground or background.
constexpr int kDefaultFg = 100, kDefaultBg = 101, kAny = -2;

enum class Kind { kBlank, kSolid, kOther };

inline Kind KindOf(const std::string& glyph) {
  if (glyph.empty() || glyph == " ") return Kind::kBlank;
  if (glyph == "\xE2\x96\x88") return Kind::kSolid;  // █ covers its cell: no background shows
  return Kind::kOther;
}

// What the eye sees of a cell: a blank shows only its background, a full block only its
// foreground (and blink); reverse video swaps the two.
struct Sight {
  int fg = kAny, bg = kAny;
  bool blink = false;
  bool operator==(const Sight&) const = default;
};

inline Sight SightOf(Kind kind, int fg, int bg, bool blink, bool reverse) {
  int f = fg < 0 ? kDefaultFg : fg, b = bg < 0 ? kDefaultBg : bg;
  if (reverse) std::swap(f, b);
  switch (kind) {
    case Kind::kBlank: return {kAny, b, false};
    case Kind::kSolid: return {f, kAny, blink};
    case Kind::kOther: break;
  }
  return {f, b, blink};
}

inline Sight SightOf(const Look& l) { return SightOf(KindOf(l.glyph), l.fg, l.bg, l.blink, l.reverse); }

inline bool Changed(const Look& a, const Look& b) {
  Kind ka = KindOf(a.glyph), kb = KindOf(b.glyph);
  if (ka != kb || (ka == Kind::kOther && a.glyph != b.glyph)) return true;
  return !(SightOf(a) == SightOf(b));
}

inline size_t Digits(int n) {
  size_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// ESC [ n X, with the parameter left out when it is 1.
inline size_t Csi1(int n) { return n == 1 ? 3 : 3 + Digits(n); }

// Absolute moves, 0-based; a parameter of 1 is left out (ESC[H, ESC[5H, ESC[;5H).
inline size_t Cup(int row, int col) {
  if (row == 0 && col == 0) return 3;
  if (col == 0) return 3 + Digits(row + 1);
  if (row == 0) return 4 + Digits(col + 1);
  return 4 + Digits(row + 1) + Digits(col + 1);
}
inline size_t Cha(int col) { return Csi1(col + 1); }  // ESC [ n G
inline size_t Vpa(int row) { return Csi1(row + 1); }  // ESC [ n d

constexpr int kPens = 17 * 17 * 2 * 2;

inline int IndexOf(const Pen& p) {
  return (p.fg + 1) + 17 * (p.bg + 1) + 289 * (p.blink ? 1 : 0) + 578 * (p.reverse ? 1 : 0);
}

inline Pen PenOf(int i) {
  Pen p;
  p.fg = i % 17 - 1;
  p.bg = (i / 17) % 17 - 1;
  p.blink = (i / 289) % 2 != 0;
  p.reverse = (i / 578) != 0;
  return p;
}

inline size_t FgParam(int) { return 2; }                  // 30-37, 90-97, 39
inline size_t BgParam(int c) { return c >= 8 ? 3 : 2; }   // 40-47, 100-107, 49
inline size_t Csi(size_t params, size_t paramBytes) {    // ESC [ p;p;p m
  return params == 0 ? 3 : 3 + paramBytes + (params - 1);
}

// The shortest SGR from one pen to another: change what differs, or reset and set what
// is not the default (an empty first parameter resets: ESC[;31m).
inline size_t SgrCost(const Pen& from, const Pen& to) {
  if (from == to) return 0;
  size_t n = 0, bytes = 0;
  auto add = [&](size_t b) {
    ++n;
    bytes += b;
  };
  if (from.fg != to.fg) add(FgParam(to.fg));
  if (from.bg != to.bg) add(BgParam(to.bg));
  if (from.blink != to.blink) add(to.blink ? 1 : 2);
  if (from.reverse != to.reverse) add(to.reverse ? 1 : 2);
  size_t delta = Csi(n, bytes);

  n = 0;
  bytes = 0;
  if (to.fg >= 0) add(FgParam(to.fg));
  if (to.bg >= 0) add(BgParam(to.bg));
  if (to.blink) add(1);
  if (to.reverse) add(1);
  size_t reset = n == 0 ? 3 : Csi(n + 1, bytes);  // the empty reset parameter counts as one
  return std::min(delta, reset);
}

class Mover {
 public:
  explicit Mover(const Frame& f) : f_(f) {}

  // Writing the unchanged cells [from, to) of `row` again moves the cursor over them.
  size_t Bridge(int row, int from, int to) const {
    size_t b = 0;
    for (int c = from; c < to; ++c) b += std::max<size_t>(1, f_.At(row, c).glyph.size());
    return b;
  }

  size_t Vertical(int r0, int r1) const {
    int dr = r1 - r0;
    if (dr == 0) return 0;
    if (dr > 0) return std::min({static_cast<size_t>(dr), Csi1(dr), Vpa(r1)});  // LF keeps the column
    return std::min({Csi1(-dr), 2 * static_cast<size_t>(-dr), Vpa(r1)});         // CUU, ESC M
  }

  size_t Horizontal(int row, int c0, int c1) const {
    if (c0 == c1) return 0;
    size_t best;
    if (c1 > c0)
      best = std::min({Csi1(c1 - c0), Cha(c1), Bridge(row, c0, c1)});
    else
      best = std::min({static_cast<size_t>(c0 - c1), Csi1(c0 - c1), Cha(c1)});  // BS, CUB
    size_t cr = 1 + (c1 == 0 ? 0 : std::min(Csi1(c1), Bridge(row, 0, c1)));
    return std::min(best, cr);
  }

  size_t Move(int r0, int c0, int r1, int c1) const {
    if (r0 == r1 && c0 == c1) return 0;
    return std::min({Cup(r1, c1), Vertical(r0, r1) + Horizontal(r1, c0, c1),
                     Horizontal(r0, c0, c1) + Vertical(r0, r1)});
  }

  // From just after the last column of `row`: the next glyph lands at the start of the
  // next row by the terminal's own wrap.
  size_t MoveFromWrap(int row, int r1, int c1) const {
    size_t best = Move(row, f_.cols - 1, r1, c1);
    if (row + 1 < f_.rows && r1 == row + 1) best = std::min(best, Bridge(r1, 0, c1));
    return best;
  }

 private:
  const Frame& f_;
};

}  // namespace bound_detail

inline Bound LowerBound(const Frame& before, const Frame& after) {
  using namespace bound_detail;
  Bound b;
  Mover mover(after);
  int row = before.cursorRow, col = before.cursorCol;
  bool wrapPending = false;

  // Pens that draw each run of alike cells, with the least SGR bytes to get there, from
  // the pen the terminal holds (any pen, when that is not known).
  std::vector<size_t> cost(kPens, before.pen ? kInf : 0), next(kPens);
  if (before.pen) cost[IndexOf(*before.pen)] = 0;
  bool havePrev = false;
  Kind prevKind = Kind::kBlank;
  Sight prevSight;

  for (int r = 0; r < after.rows; ++r) {
    for (int c = 0; c < after.cols; ++c) {
      const Look& want = after.At(r, c);
      if (!Changed(before.At(r, c), want)) continue;
      ++b.cells;
      b.glyphs += std::max<size_t>(1, want.glyph.size());
      b.moves += wrapPending ? mover.MoveFromWrap(row, r, c) : mover.Move(row, col, r, c);
      row = r;
      col = c + 1;
      wrapPending = col == after.cols;

      Kind kind = KindOf(want.glyph);
      Sight sight = SightOf(want);
      if (havePrev && kind == prevKind && sight == prevSight) continue;  // the same pens draw it
      havePrev = true;
      prevKind = kind;
      prevSight = sight;
      std::vector<int> live;
      for (int s = 0; s < kPens; ++s)
        if (cost[s] < kInf) live.push_back(s);
      for (int t = 0; t < kPens; ++t) {
        Pen pt = PenOf(t);
        next[t] = kInf;
        if (!(SightOf(kind, pt.fg, pt.bg, pt.blink, pt.reverse) == sight)) continue;
        for (int s : live) next[t] = std::min(next[t], cost[s] + SgrCost(PenOf(s), pt));
      }
      cost.swap(next);
    }
  }
  if (b.cells > 0) b.colours = *std::min_element(cost.begin(), cost.end());

  if (after.cursorVisible) {
    int r1 = after.cursorRow, c1 = after.cursorCol;
    b.moves += wrapPending ? mover.MoveFromWrap(row, r1, c1) : mover.Move(row, col, r1, c1);
  }
  if (b.cells > 0)
    b.cursor = (before.cursorVisible ? 6 : 0) + (after.cursorVisible ? 6 : 0);  // ESC[?25l, ESC[?25h
  else if (before.cursorVisible != after.cursorVisible)
    b.cursor = 6;
  return b;
}

}  // namespace bench
