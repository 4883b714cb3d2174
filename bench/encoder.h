// SPDX-License-Identifier: MIT
// The reference the bench holds the program's output to: the bytes a plain greedy encoder
// sends to bring a terminal with xterm's capabilities (bce, ED, EL, ECH, REP, deferred
// wrap) from one screen to the next. It writes each changed cell's glyph, repeats runs of
// one ASCII glyph (no other: tmux and screen repeat only ASCII), erases stretches of one background, and takes the cheapest cursor moves and
// colour changes, looking one move ahead; an erase to the end of the screen is tried from
// the start of each row and from each row's first change, and the shortest whole encoding
// kept. The bench checks on libvterm that its bytes really give the screen. It knows
// nothing of the program's renderer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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
  std::optional<Pen> pen;  // unknown: the first colour change starts with a reset

  Frame(int c, int r) : cols(c), rows(r), cells(static_cast<size_t>(c) * static_cast<size_t>(r)) {}
  Look& At(int row, int col) { return cells[static_cast<size_t>(row) * cols + col]; }
  const Look& At(int row, int col) const { return cells[static_cast<size_t>(row) * cols + col]; }
};

namespace encoder_detail {

inline bool IsBlank(const Look& l) { return l.glyph.empty() || l.glyph == " "; }

// What the eye sees: reverse video swaps the colours; a blank shows no foreground or blink.
struct Sight {
  std::string_view glyph;
  int fg, bg;
  bool blink;
  bool operator==(const Sight&) const = default;
};

inline Sight SightOf(const Look& l) {
  // The default colours swapped are told apart from the real ones by marks of their own.
  const int fg = l.reverse ? (l.bg == -1 ? -2 : l.bg) : l.fg;
  const int bg = l.reverse ? (l.fg == -1 ? -3 : l.fg) : l.bg;
  if (IsBlank(l)) return {" ", 0, bg, false};
  return {l.glyph, fg, bg, l.blink};
}

inline bool SameSight(const Look& a, const Look& b) { return SightOf(a) == SightOf(b); }

inline std::string Num(int n) { return std::to_string(n); }

// CSI n final, a parameter of 1 left out.
inline std::string Csi1(int n, char final) { return "\x1b[" + (n == 1 ? std::string() : Num(n)) + final; }

// ESC[H, ESC[5H, ESC[;5H, ESC[5;7H (0-based in).
inline std::string Cup(int row, int col) {
  std::string s = "\x1b[";
  if (row != 0) s += Num(row + 1);
  if (col != 0) s += ";" + Num(col + 1);
  return s + "H";
}

// PC order (blue first) to ANSI order (red first); 8-15 stay bright.
inline int Ansi(int pc) {
  static const int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPcToAnsi[pc & 7] + (pc & 8);
}

inline std::string Fg(int c) { return c < 0 ? "39" : Num((c < 8 ? 30 : 82) + Ansi(c)); }
inline std::string Bg(int c) { return c < 0 ? "49" : Num((c < 8 ? 40 : 92) + Ansi(c)); }

// What a cell needs of the pen: all of it for a glyph; for a blank, reverse video and the
// one colour that shows (the paper, or the ink when reversed).
struct Need {
  Pen pen;
  bool blank = false;
  bool Drawn(const std::optional<Pen>& p) const {
    if (!p) return false;
    if (!blank) return *p == pen;
    return p->reverse == pen.reverse && (pen.reverse ? p->fg == pen.fg : p->bg == pen.bg);
  }
};

inline Need NeedOf(const Look& l) { return {Pen{l.fg, l.bg, l.blink, l.reverse}, IsBlank(l)}; }

// An SGR sequence from its parameters.
inline std::string Sgr(const std::vector<std::string>& params) {
  std::string s = "\x1b[";
  for (size_t i = 0; i < params.size(); ++i) s += (i ? ";" : "") + params[i];
  return s + "m";
}

// The shortest SGR to a pen that draws `need`: change what differs, or reset (an empty
// first parameter) and set what is not the default. `after` gets the pen it leaves.
inline std::string SgrTo(const std::optional<Pen>& from, const Need& need, Pen& after) {
  Pen fresh = need.pen;
  if (need.blank) {  // what does not show is left at the default
    (need.pen.reverse ? fresh.bg : fresh.fg) = -1;
    fresh.blink = false;
  }
  std::vector<std::string> set = {""};
  if (fresh.fg >= 0) set.push_back(Fg(fresh.fg));
  if (fresh.bg >= 0) set.push_back(Bg(fresh.bg));
  if (fresh.blink) set.push_back("5");
  if (fresh.reverse) set.push_back("7");
  std::string best = set.size() == 1 ? "\x1b[m" : Sgr(set);
  after = fresh;
  if (from) {
    Pen to = need.pen;
    if (need.blank) {  // what does not show is left as it is
      (need.pen.reverse ? to.bg : to.fg) = need.pen.reverse ? from->bg : from->fg;
      to.blink = from->blink;
    }
    std::vector<std::string> d;
    if (from->fg != to.fg) d.push_back(Fg(to.fg));
    if (from->bg != to.bg) d.push_back(Bg(to.bg));
    if (from->blink != to.blink) d.push_back(to.blink ? "5" : "25");
    if (from->reverse != to.reverse) d.push_back(to.reverse ? "7" : "27");
    if (std::string delta = Sgr(d); !d.empty() && delta.size() < best.size()) {
      best = delta;
      after = to;
    }
  }
  return best;
}

// Where the cursor stands.
struct At {
  int row = 0, col = 0;
  bool pending = false;  // after a glyph in the last column: the next one wraps
};

// An encoding in progress: what the terminal shows, its pen and cursor.
class Encoder {
 public:
  Encoder(const Frame& before, const Frame& after)
      : shown_(before), after_(after), pen_(before.pen), at_{before.cursorRow, before.cursorCol, false} {}

  // The whole update: the changed cells in reading order, with an erase to the end of
  // the screen from cell `eraseAt` (row * cols + col) on when asked; then the cursor
  // placed and shown, and with `resetPen` the pen back to the default.
  std::string Run(std::optional<int> eraseAt, bool resetPen) {
    const int total = after_.rows * after_.cols;
    std::string body;
    bool erased = !eraseAt;
    for (int i = 0;;) {
      int next = NextChange(i);
      if (!erased && next >= *eraseAt) {
        body += EraseToEnd(*eraseAt);
        erased = true;
        next = NextChange(*eraseAt);
      }
      if (next >= total) break;
      body += DrawRunAt(next / after_.cols, next % after_.cols, erased ? total : *eraseAt);
      i = next + 1;
    }
    const std::string reset = resetPen && !(pen_ && *pen_ == Pen{}) ? "\x1b[m" : "";
    const std::string place = after_.cursorVisible ? MoveTo(after_.cursorRow, after_.cursorCol, false) : "";
    // The cursor is hidden while it is sent about to draw; glyphs that only follow it need not.
    const bool hide = shown_.cursorVisible && (!after_.cursorVisible || (!body.empty() && moved_));
    const bool show = after_.cursorVisible && (!shown_.cursorVisible || hide);
    return (hide ? "\x1b[?25l" : "") + body + reset + place + (show ? "\x1b[?25h" : "");
  }

 private:
  bool Changed(int i) const {
    return !SameSight(shown_.cells[static_cast<size_t>(i)], after_.cells[static_cast<size_t>(i)]);
  }

  // The first cell at or after index i that still needs drawing, or the end.
  int NextChange(int i) const {
    const int total = after_.rows * after_.cols;
    while (i < total && !Changed(i)) ++i;
    return i;
  }

  // Writing the cells [from, to) of `row` again as they show, if the pen draws them so.
  std::optional<std::string> Bridge(int row, int from, int to) const {
    std::string s;
    for (int c = from; c < to; ++c) {
      const Look& l = shown_.At(row, c);
      if (!NeedOf(l).Drawn(pen_)) return std::nullopt;
      s += IsBlank(l) ? " " : l.glyph;
    }
    return s;
  }

  // The cheapest bytes from `from` to (r, c). `glyph`: a glyph follows, so the pending
  // wrap after the last column may take it to the next row's start.
  std::string MoveBytes(const At& from, int r, int c, bool glyph) const {
    if (!from.pending && from.row == r && from.col == c) return {};
    std::string best = Cup(r, c);
    auto prefer = [&](const std::optional<std::string>& s) {
      if (s && s->size() < best.size()) best = *s;
    };
    if (from.pending && glyph && r == from.row + 1) {
      if (c == 0) return {};
      prefer(Bridge(r, 0, c));
    }
    // From the pending wrap only a carriage return is sure of the column.
    const int fromCol = from.pending ? 0 : from.col;
    const std::string lead = from.pending ? "\r" : "";
    const int dr = r - from.row, dc = c - fromCol;
    std::vector<std::string> vertical;
    if (dr == 0) vertical.push_back("");
    if (dr > 0) {
      vertical.push_back(std::string(static_cast<size_t>(dr), '\n'));  // LF keeps the column
      vertical.push_back(Csi1(dr, 'B'));
    }
    if (dr < 0) vertical.push_back(Csi1(-dr, 'A'));
    if (dr == -1) vertical.push_back("\x1bM");
    if (dr != 0) vertical.push_back(Csi1(r + 1, 'd'));
    std::vector<std::string> horizontal;
    if (dc == 0) horizontal.push_back("");
    if (dc > 0) {
      horizontal.push_back(Csi1(dc, 'C'));
      if (auto b = Bridge(r, fromCol, c)) horizontal.push_back(*b);
    }
    if (dc < 0) {
      horizontal.push_back(std::string(static_cast<size_t>(-dc), '\b'));
      horizontal.push_back(Csi1(-dc, 'D'));
    }
    if (dc != 0) horizontal.push_back(Csi1(c + 1, 'G'));
    if (fromCol != 0) {  // from the left margin
      if (c == 0) horizontal.push_back("\r");
      if (c > 0) horizontal.push_back("\r" + Csi1(c, 'C'));
      if (c > 0)
        if (auto b = Bridge(r, 0, c)) horizontal.push_back("\r" + *b);
    }
    for (const std::string& v : vertical)
      for (const std::string& h : horizontal) prefer(lead + v + h);
    return best;
  }

  std::string MoveTo(int r, int c, bool glyph) {
    std::string s = MoveBytes(at_, r, c, glyph);
    if (!s.empty()) moved_ = true;
    if (!(s.empty() && at_.pending && glyph)) at_ = At{r, c, false};  // else the wrap takes the glyph there
    return s;
  }

  std::string PenFor(const Need& need) {
    if (need.Drawn(pen_)) return {};
    Pen after;
    std::string s = SgrTo(pen_, need, after);
    pen_ = after;
    return s;
  }

  // ED: from cell i on, blanks in the background of the blank wanted there.
  std::string EraseToEnd(int i) {
    const int r = i / after_.cols, c = i % after_.cols;
    std::string s = MoveTo(r, c, false);
    s += PenFor(Need{Pen{-1, after_.At(r, c).bg, false, false}, true});
    s += "\x1b[J";
    for (size_t k = static_cast<size_t>(i); k < shown_.cells.size(); ++k) {
      shown_.cells[k] = Look{};
      shown_.cells[k].bg = pen_->bg;
    }
    return s;
  }

  // The changed cell (r, c) and the cells after it in the row that want the same, drawn
  // the cheapest way counting the move to the next change; nothing at or past cell
  // `stop` is drawn.
  std::string DrawRunAt(int r, int c, int stop) {
    const int cols = after_.cols, base = r * cols;
    const int limit = std::min(cols, stop - base);
    const Look& want = after_.At(r, c);
    auto same = [&](int k) { return SameSight(after_.At(r, k), want); };
    int changedEnd = c + 1;
    while (changedEnd < limit && same(changedEnd) && Changed(base + changedEnd)) ++changedEnd;
    int end = changedEnd;
    while (end < limit && same(end)) ++end;
    int last = end;
    while (!Changed(base + last - 1)) --last;
    const int n = last - c;
    const bool blank = IsBlank(want);
    const std::string glyph = blank ? " " : want.glyph;

    std::string out = MoveTo(r, c, true);
    const bool viaWrap = at_.pending;  // the cursor reaches (r, c) with the next glyph only
    out += PenFor(NeedOf(want));

    struct Way {
      std::string bytes;
      int covered;     // cells [c, covered) done
      bool advances;   // the cursor ends after them; else it stays at c
    };
    std::vector<Way> ways;
    std::string written;
    for (int k = c; k < changedEnd; ++k) written += glyph;
    ways.push_back({written, changedEnd, true});
    // Only an ASCII glyph is repeated: tmux, screen and most terminals repeat nothing else.
    // libvterm takes a repeat that stops short of the last column for one that reached it.
    const bool repeats = glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80;
    if (repeats && n >= 2 && last != cols - 1) ways.push_back({glyph + Csi1(n - 1, 'b'), last, true});
    if (repeats && n >= 3 && last == cols - 1) ways.push_back({glyph + Csi1(n - 2, 'b') + glyph, last, true});
    if (blank && !want.reverse && !viaWrap) {  // an erase paints the pen's paper, never reversed
      ways.push_back({Csi1(n, 'X'), last, false});
      if (end == cols) ways.push_back({"\x1b[K", cols, false});
    }
    // Each way counted with the move it leaves to the next change.
    const Way* best = nullptr;
    size_t bestCost = 0;
    for (const Way& w : ways) {
      const At after = w.advances ? AfterGlyphs(r, w.covered) : At{r, c, false};
      const int next = NextChange(base + w.covered);
      size_t cost = w.bytes.size();
      if (next < after_.rows * cols) cost += MoveBytes(after, next / cols, next % cols, true).size();
      if (!best || cost < bestCost) {
        best = &w;
        bestCost = cost;
      }
    }
    out += best->bytes;
    for (int k = c; k < best->covered; ++k) shown_.At(r, k) = after_.At(r, k);
    at_ = best->advances ? AfterGlyphs(r, best->covered) : At{r, c, false};
    return out;
  }

  // Where glyphs written up to column `to` of `row` leave the cursor.
  At AfterGlyphs(int row, int to) const { return At{row, std::min(to, after_.cols - 1), to == after_.cols}; }

  Frame shown_;
  const Frame& after_;
  std::optional<Pen> pen_;
  At at_;
  bool moved_ = false;  // the cursor was sent somewhere
};

}  // namespace encoder_detail

struct Encoding {
  std::string bytes;
  size_t cells = 0;  // cells whose sight changed
  size_t Total() const { return bytes.size(); }
};

// The reference bytes from `before` to `after`. `end`: the program ends there, so the pen
// goes back to the default as well.
inline Encoding Encode(const Frame& before, const Frame& after, bool end = false) {
  using namespace encoder_detail;
  Encoding e;
  for (size_t i = 0; i < after.cells.size(); ++i)
    if (!SameSight(before.cells[i], after.cells[i])) ++e.cells;
  e.bytes = Encoder(before, after).Run(std::nullopt, end);
  if (e.cells == 0) return e;
  // An erase to the end of the screen from the start of each row and from its first change,
  // where a blank is wanted that an erase can give.
  for (int r = 0; r < after.rows; ++r) {
    int first = 0;
    while (first < after.cols && SameSight(before.At(r, first), after.At(r, first))) ++first;
    std::vector<int> starts = {0};
    if (first != 0 && first < after.cols) starts.push_back(first);
    for (int c : starts) {
      const Look& l = after.At(r, c);
      if (!IsBlank(l) || l.reverse) continue;
      std::string bytes = Encoder(before, after).Run(r * after.cols + c, end);
      if (bytes.size() < e.bytes.size()) e.bytes = std::move(bytes);
    }
  }
  return e;
}

}  // namespace bench
