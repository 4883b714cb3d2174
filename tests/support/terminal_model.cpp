// SPDX-License-Identifier: MIT
#include "tests/support/terminal_model.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/text/cp437.h"

namespace testing_support {

namespace {

// Replays a byte stream onto a grid of cells and compares that grid with the screen it should
// show. Feed cuts the bytes into glyphs, control bytes and escape sequences; Print, Control and
// Csi then act on the cursor, pen and grid they share. known_ and wrapPending_ hold the state
// after the last column, where relative moves are refused. Breaches are appended to errors rather
// than thrown and the replay goes on, so FirstMismatch looks at errors before it looks at a cell.
int FromAnsi(int a) {
  static const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // ANSI and PC numbering swap the red and blue bits: ANSI 1 (red) is PC 4, ANSI 3 (yellow) is PC
  // 6.
  return kAnsiToPc[a];
}

// The PC colour whose VGA palette entry this is; 99 for none.
int FromRgb(int r, int g, int b) {
  uint32_t rgb = static_cast<uint32_t>(r << 16 | g << 8 | b);
  for (int i = 0; i < 16; ++i)
    if (platform::kVgaPalette[i] == rgb) return i;
  // 99 lies outside the 0 to 15 an attribute can hold, so such a colour cannot match in
  // FirstMismatch.
  return 99;
}

// A CSI's parameters; a missing one is -1.
std::vector<int> Numbers(const std::string& p) {
  std::vector<int> v;
  std::string cur;
  // The added ';' closes the last number: "1;;5" gives {1, -1, 5}, and an empty string gives {-1}.
  for (char ch : p + ';') {
    if (ch == ';') {
      v.push_back(cur.empty() ? -1 : std::stoi(cur));
      cur.clear();
    } else {
      cur += ch;
    }
  }
  return v;
}

}  // namespace

void TermModel::Resize(int cols, int rows) {
  std::vector<Cell> grid(static_cast<size_t>(cols * rows));
  // At still indexes with the old cols_ while grid uses the new width, so the sizes may change
  // only after this copy.
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(cols, cols_); ++c) grid[r * cols + c] = At(c, r);
  grid_ = std::move(grid);
  cols_ = cols;
  rows_ = rows;
  // The constructor comes through here too, so a new model also needs a CSI H before its first
  // glyph or relative move.
  known_ = false;
  wrapPending_ = false;
}

void TermModel::Start(const std::string& bytes) {
  scrollOk_ = true;
  Feed(bytes);
  scrollOk_ = false;
}

void TermModel::Feed(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      i = Escape(bytes, i);
    } else if (b < 0x20 || b == 0x7F) {
      Control(b);
      lastGlyph_.clear();
      ++i;
    } else {
      // The lead byte gives the length, 0xE2 for example three bytes; a stray continuation byte
      // gives 0 and is skipped alone. Nothing is kept between calls, so a glyph must be whole
      // within one Feed.
      size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
      if (n == 0 || i + n > bytes.size()) {
        Error("bad UTF-8");
        ++i;
        continue;
      }
      Print(bytes.substr(i, n));
      i += n;
    }
  }
}

bool TermModel::NeedKnown(const char* what) {
  if (!known_) Error(std::string("relative ") + what + " after the last column");
  return known_;
}

void TermModel::Print(const std::string& glyph) {
  if (!known_ && wrapPending_ && !am_) {
    Error("glyph after the last column without am");
    return;
  }
  // The deferred wrap takes place only now, when another glyph comes: on 80 columns, the one after
  // column 79 of row 3 lands in column 0 of row 4.
  if (!known_ && wrapPending_) {
    if (row == rows_ - 1) {
      Error("wrap scrolled");
      return;
    }
    ++row;
    col = 0;
    known_ = true;
    wrapPending_ = false;
  }
  if (!known_) {
    Error("glyph at an unknown position");
    return;
  }
  if (am_ && !xenl_ && !scrollOk_ && row == rows_ - 1 && col == cols_ - 1) {
    Error("a glyph in the bottom-right cell scrolled (am without xenl)");
    return;
  }
  Cell& cell = grid_[row * cols_ + col];
  cell = pen_;
  cell.glyph = glyph;
  lastGlyph_ = glyph;
  // col is now cols_, outside the grid; known_ being false keeps the cursor-relative operations
  // from indexing with it.
  if (++col == cols_) {  // pending wrap
    known_ = false;
    wrapPending_ = true;
  }
}

void TermModel::Control(unsigned char b) {
  switch (b) {
    case '\a': ++bells; break;
    case '\r': if (NeedKnown("CR")) col = 0; break;
    case '\b': if (NeedKnown("BS") && col > 0) --col; break;
    case '\n':
      if (!NeedKnown("LF")) break;
      if (row < rows_ - 1) {
        ++row;
      } else if (scrollOk_) {
        // Dropping the first cols_ cells moves each row up by one, and resize adds a default blank
        // row; the cursor stays on the last row.
        grid_.erase(grid_.begin(), grid_.begin() + cols_);
        grid_.resize(static_cast<size_t>(cols_ * rows_));
      } else {
        Error("LF scrolled");
      }
      break;
    default: Error("raw control byte " + std::to_string(b));
  }
}

void TermModel::Move(int r, int c) {
  if (r < 0 || r >= rows_ || c < 0 || c >= cols_) Error("move off the screen");
  // The position is clamped even after an error, so later grid indexes stay in range.
  row = std::clamp(r, 0, rows_ - 1);
  col = std::clamp(c, 0, cols_ - 1);
}

size_t TermModel::Escape(const std::string& s, size_t i) {
  // A repeat takes the glyph right before it: no other sequence may come between.
  previous_ = std::exchange(lastGlyph_, std::string());
  if (i + 1 >= s.size()) {
    Error("cut escape");
    return s.size();
  }
  if (s[i + 1] == 'M') {
    if (NeedKnown("RI")) {
      if (row == 0) Error("RI scrolled");
      else --row;
    }
    return i + 2;
  }
  if (s[i + 1] == '=' || s[i + 1] == '>') return i + 2;  // keypad application mode on, off
  if (s[i + 1] != '[') {
    Error("unknown escape");
    return i + 2;
  }
  size_t j = i + 2;
  std::string params, inter;
  while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3F) params += s[j++];
  while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F) inter += s[j++];
  if (j >= s.size()) {
    Error("cut CSI");
    return s.size();
  }
  Csi(params, inter, s[j]);
  return j + 1;
}

void TermModel::Csi(const std::string& p, const std::string& inter, char f) {
  std::string seq = "\x1b[" + p + inter + f;
  // Private sequences are matched whole and leave cursor position and grid alone; "\x1b[2 q" has a
  // space as its intermediate and is kept as cursorStyle.
  if (!inter.empty() || (!p.empty() && p[0] == '?')) {
    if (seq == "\x1b[?25l") visible = false;
    else if (seq == "\x1b[?25h") visible = true;
    else if (seq == "\x1b[?1h" || seq == "\x1b[?1l") {}  // cursor keys mode
    else if (f == 'q' || f == 'c') cursorStyle = seq;
    else Error("unknown private sequence");
    return;
  }
  std::vector<int> n = Numbers(p);
  // Missing (-1) and 0 both take the default, so "\x1b[5;H" becomes Move(4, 0).
  auto arg = [&](size_t k, int def) { return k < n.size() && n[k] > 0 ? n[k] : def; };
  switch (f) {
    // This sets both axes and so needs no known position; 'G' and 'd' set one and rely on the
    // other.
    case 'H': Move(arg(0, 1) - 1, arg(1, 1) - 1); known_ = true; wrapPending_ = false; break;
    case 'A': if (NeedKnown("CUU")) Move(row - arg(0, 1), col); break;
    case 'B': if (NeedKnown("CUD")) Move(row + arg(0, 1), col); break;
    case 'C': if (NeedKnown("CUF")) Move(row, col + arg(0, 1)); break;
    case 'D': if (NeedKnown("CUB")) Move(row, col - arg(0, 1)); break;
    case 'G': if (NeedKnown("CHA")) Move(row, arg(0, 1) - 1); break;
    case 'd': if (NeedKnown("VPA")) Move(arg(0, 1) - 1, col); break;
    case 'J':
      if (p == "2") {
        for (int r = 0; r < rows_; ++r) Erase(r, 0, cols_);
      } else if (p.empty() || p == "0") {
        if (!NeedKnown("ED")) break;
        Erase(row, col, cols_);
        for (int r = row + 1; r < rows_; ++r) Erase(r, 0, cols_);
      } else {
        Error("erase above the cursor");
      }
      break;
    case 'K':
      if (!p.empty() && p != "0") Error("erase left of the cursor");
      else if (NeedKnown("EL")) Erase(row, col, cols_);
      break;
    case 'X':
      if (NeedKnown("ECH")) Erase(row, col, std::min(cols_, col + arg(0, 1)));
      break;
    case 'b': Repeat(arg(0, 1)); break;
    case '@': if (NeedKnown("ICH")) Insert(arg(0, 1)); break;
    case 'm': Sgr(n); break;
    default: Error("unknown CSI " + seq.substr(1));
  }
}

void TermModel::Erase(int r, int from, int to) {
  if (pen_.reverse) Error("erase in reverse video");
  for (int c = from; c < to; ++c) {
    Cell& cell = grid_[r * cols_ + c];
    // Foreground, blink and reverse go back to their defaults; only the background can come from
    // the pen.
    cell = Cell{};
    if (bce_) cell.bg = pen_.bg;
  }
}

void TermModel::Repeat(int n) {
  if (previous_.empty()) {
    Error("repeat without a glyph before it");
    return;
  }
  if (static_cast<unsigned char>(previous_[0]) >= 0x80) {
    Error("repeat of a glyph outside ASCII (tmux and screen repeat only ASCII)");
    return;
  }
  if (!known_) {
    Error("repeat after the last column");
    return;
  }
  if (col + n > cols_) {
    Error("repeat past the row's end");
    return;
  }
  // With 80 columns and the cursor at column 70, a repeat of 8 or 10 passes, while 9 would leave
  // just the last cell and is refused.
  if (col + n == cols_ - 1) {
    Error("repeat that stops short of the last column (libvterm wraps after it)");
    return;
  }
  // Print sets lastGlyph_ again, so another repeat may follow directly.
  for (int k = 0; k < n; ++k) Print(previous_);
}

// Blanks pushed in at the cursor; the row's last cells fall off. The cursor stays.
void TermModel::Insert(int n) {
  n = std::min(n, cols_ - col);
  Cell* line = &grid_[row * cols_];
  // The ranges overlap and move right, so the copy runs from the end: ABCDE with n = 2 at column 1
  // becomes A, two blanks, B, C.
  std::move_backward(line + col, line + cols_ - n, line + cols_);
  for (int c = col; c < col + n; ++c) {
    line[c] = Cell{};
    if (bce_) line[c].bg = pen_.bg;
  }
}

void TermModel::Sgr(const std::vector<int>& n) {
  for (size_t k = 0; k < n.size(); ++k) {
    // A bare "\x1b[m" arrives as {-1} and so resets the pen.
    int v = n[k] < 0 ? 0 : n[k];
    if (v == 0) pen_ = Cell{};
    else if (v >= 30 && v <= 37) pen_.fg = FromAnsi(v - 30);
    else if (v >= 90 && v <= 97) pen_.fg = 8 + FromAnsi(v - 90);
    else if (v >= 40 && v <= 47) pen_.bg = FromAnsi(v - 40);
    else if (v == 39) pen_.fg = -1;
    else if (v == 49) pen_.bg = -1;
    else if (v == 5) pen_.blink = true;
    else if (v == 25) pen_.blink = false;
    else if (v == 7) pen_.reverse = true;
    else if (v == 27) pen_.reverse = false;
    else if ((v == 38 || v == 48) && k + 4 < n.size() && n[k + 1] == 2) {
      (v == 38 ? pen_.fg : pen_.bg) = FromRgb(n[k + 2], n[k + 3], n[k + 4]);
      // Steps over the 2 and the three channels, so that they are not read as attributes of their
      // own.
      k += 4;
    } else {
      Error("unknown SGR " + std::to_string(v));
    }
  }
}

std::optional<std::string> FirstMismatch(const TermModel& t, const platform::Screen& s,
                                         const platform::RenderOptions& o) {
  using platform::ColourMode;
  using platform::kScreenCols;
  using platform::kScreenRows;
  if (!t.errors.empty()) return t.errors.front();
  // With cursorRow 24 and 20 rows, top is 5 and screen rows 5 to 24 are compared.
  const int top = std::max(0, s.cursorRow + 1 - o.rows), left = std::max(0, s.cursorCol + 1 - o.cols);
  // At does no bounds check, so o.rows and o.cols must not exceed the model's size.
  for (int r = 0; r < o.rows; ++r) {
    for (int c = 0; c < o.cols; ++c) {
      const TermModel::Cell& cell = t.At(c, r);
      auto where = [&](const std::string& what) {
        return "cell " + std::to_string(c) + "," + std::to_string(r) + ": " + what;
      };
      if (r >= kScreenRows || c >= kScreenCols) {
        if (cell.glyph != " " || cell.bg != -1 || cell.reverse)
          return where("not blank beyond the screen");
        continue;
      }
      const uint8_t ch = s.Char(c + left, r + top), a = s.Attr(c + left, r + top);
      const char ascii = platform::Cp437Ascii(ch);
      const std::string_view glyph = o.glyphs == platform::GlyphMode::kAscii
                                         ? std::string_view(&ascii, 1)
                                         : platform::Cp437Utf8(ch);
      if (cell.glyph != glyph)
        return where("glyph \"" + cell.glyph + "\", not \"" + std::string(glyph) + "\"");
      const bool blank = glyph == " ";
      if (o.colour == ColourMode::kNone) {
        if (cell.fg != -1 || cell.bg != -1) return where("a colour without colours");
        // Without colours, reverse video stands for a light-grey background: 0x70 needs it, 0x1F
        // must not have it.
        if (cell.reverse != (((a >> 4) & 7) == 7)) return where("reverse video wrong");
      } else {
        // Bit 7 is blink, hence the mask: 0x9E means background 1, foreground 14, blinking. A
        // blank shows no foreground, so its foreground and blink are not compared.
        if (cell.bg != ((a >> 4) & 7)) return where("background " + std::to_string(cell.bg));
        if (!blank && cell.fg != (a & 15)) return where("foreground " + std::to_string(cell.fg));
      }
      if (!blank && cell.blink != ((a & 0x80) != 0)) return where("blink wrong");
    }
  }
  return std::nullopt;
}

}  // namespace testing_support
