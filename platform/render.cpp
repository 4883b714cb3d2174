#include "platform/render.h"

#include <algorithm>

#include "platform/cp437.h"

namespace platform {

const std::array<uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// PC colour order (blue first) to ANSI order (red first).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kSpace = 0x20;

std::string Csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

std::string Cup(int row, int col) {
  std::string s = "\x1b[";
  if (row != 0 || col != 0) s += std::to_string(row + 1);
  if (col != 0) {
    s += ';';
    s += std::to_string(col + 1);
  }
  s += 'H';
  return s;
}

void Keep(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

}  // namespace

ScreenRenderer::ScreenRenderer(const RenderOptions& options) : opt_(options) {
  opt_.cols = std::max(opt_.cols, 0);
  opt_.rows = std::max(opt_.rows, 0);
  shown_.fill(kUnknown);
}

int ScreenRenderer::VisibleCols() const { return std::min(opt_.cols, kScreenCols); }
int ScreenRenderer::VisibleRows() const { return std::min(opt_.rows, kScreenRows); }

// ---- glyphs -------------------------------------------------------------------------

uint8_t ScreenRenderer::Glyph(uint8_t c) const {
  if (opt_.glyphs == GlyphMode::kAscii) return static_cast<uint8_t>(Cp437Ascii(c));
  return (c == 0x00 || c == 0xFF) ? kSpace : c;
}

void ScreenRenderer::PutGlyph(std::string& out, uint8_t glyph) const {
  if (opt_.glyphs == GlyphMode::kAscii)
    out += static_cast<char>(glyph);  // already an ASCII stand-in
  else
    out += Cp437Utf8(glyph);
}

// ---- colours ------------------------------------------------------------------------

ScreenRenderer::Style ScreenRenderer::Wanted(uint8_t attr) const {
  Style s;
  s.blink = (attr & 0x80) != 0;
  if (opt_.colour == ColourMode::kNone) {
    s.reverse = ((attr >> 4) & 7) == 7;  // what a monochrome display did with it
  } else {
    s.fg = attr & 0x0F;
    s.bg = (attr >> 4) & 0x07;
  }
  return s;
}

// A blank shows only its background: its foreground and blink are invisible, so two
// blanks that differ only there look the same and need no redraw.
ScreenRenderer::Look ScreenRenderer::LookOf(uint8_t glyph, const Style& s) const {
  bool blank = glyph == kSpace;
  uint32_t fg = blank ? 31u : static_cast<uint32_t>(s.fg + 1);
  uint32_t bg = static_cast<uint32_t>(s.bg + 1);
  uint32_t blink = (!blank && s.blink) ? 1u : 0u;
  uint32_t rev = s.reverse ? 1u : 0u;
  return glyph | fg << 8 | bg << 13 | blink << 18 | rev << 19;
}

bool ScreenRenderer::Fits(uint8_t glyph, const Style& need) const {
  if (glyph == kSpace) return sgr_.bg == need.bg && sgr_.reverse == need.reverse;
  return sgr_ == need;
}

void ScreenRenderer::AppendColour(std::string& params, bool foreground, int colour) const {
  if (!params.empty()) params += ';';
  if (colour < 0) {
    params += foreground ? "39" : "49";
  } else if (opt_.colour == ColourMode::kTrueColour) {
    uint32_t rgb = kVgaPalette[colour];
    params += foreground ? "38;2;" : "48;2;";
    params += std::to_string(rgb >> 16) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' +
              std::to_string(rgb & 0xFF);
  } else {
    int base = foreground ? (colour < 8 ? 30 : 90) : 40;
    params += std::to_string(base + kPcToAnsi[colour & 7]);
  }
}

std::string ScreenRenderer::SgrDelta(const Style& from, const Style& to) const {
  std::string p;
  if (from.fg != to.fg) AppendColour(p, true, to.fg);
  if (from.bg != to.bg) AppendColour(p, false, to.bg);
  if (from.reverse != to.reverse) p += p.empty() ? (to.reverse ? "7" : "27") : (to.reverse ? ";7" : ";27");
  if (from.blink != to.blink) p += p.empty() ? (to.blink ? "5" : "25") : (to.blink ? ";5" : ";25");
  return p;
}

// Either changes what differs, or resets and sets what is needed, whichever is shorter.
void ScreenRenderer::AppendSgr(std::string& out, uint8_t glyph, const Style& need) {
  if (Fits(glyph, need)) return;
  Style delta = need, fresh = need;
  if (glyph == kSpace) {  // only the background matters; keep the rest as it is
    delta = sgr_;
    delta.bg = need.bg;
    delta.reverse = need.reverse;
    fresh = Style{};
    fresh.bg = need.bg;
    fresh.reverse = need.reverse;
  }
  std::string a = "\x1b[" + SgrDelta(sgr_, delta) + 'm';
  std::string rest = SgrDelta(Style{}, fresh);
  std::string b = rest.empty() ? "\x1b[0m" : "\x1b[0;" + rest + 'm';
  if (b.size() < a.size()) {
    out += b;
    sgr_ = fresh;
  } else {
    out += a;
    sgr_ = delta;
  }
}

// ---- cursor movement ----------------------------------------------------------------

// Rewrites the unchanged cells [fromCol, toCol) of `row`, if the current colours draw
// them exactly as they are shown.
bool ScreenRenderer::Bridge(std::string& out, int row, int fromCol, int toCol,
                            const Screen& screen) const {
  for (int c = fromCol; c < toCol; ++c) {
    uint8_t g = Glyph(screen.Char(c, row));
    Look shown = shown_[row * kScreenCols + c];
    if (shown == kUnknown || shown != LookOf(g, sgr_)) return false;
    PutGlyph(out, g);
  }
  return true;
}

void ScreenRenderer::AppendMove(std::string& out, int row, int col, const Screen& screen) {
  if (posKnown_ && curRow_ == row && curCol_ == col) return;
  std::string best = Cup(row, col);
  if (posKnown_) {
    std::string v;
    int dr = row - curRow_;
    if (dr > 0) {
      v = std::string(dr, '\n');  // output is not post-processed: LF keeps the column
      Keep(v, Csi(dr, 'B'));
    } else if (dr < 0) {
      v = Csi(-dr, 'A');
      if (dr == -1) Keep(v, "\x1bM");
    }
    if (dr != 0) Keep(v, Csi(row + 1, 'd'));

    std::string h;
    int dc = col - curCol_;
    if (dc != 0) {
      h = Csi(col + 1, 'G');
      if (dc > 0) {
        Keep(h, Csi(dc, 'C'));
        std::string b;
        if (static_cast<size_t>(dc) < h.size() && Bridge(b, row, curCol_, col, screen))
          Keep(h, b);
      } else {
        Keep(h, std::string(-dc, '\b'));
        Keep(h, Csi(-dc, 'D'));
      }
      std::string cr = "\r";
      if (col > 0) {
        std::string fromLeft = Csi(col, 'C');
        std::string b;
        if (static_cast<size_t>(col) < fromLeft.size() && Bridge(b, row, 0, col, screen))
          Keep(fromLeft, b);
        cr += fromLeft;
      }
      Keep(h, cr);
    }
    Keep(best, v + h);
  }
  out += best;
  posKnown_ = true;
  curRow_ = row;
  curCol_ = col;
}

void ScreenRenderer::AppendGlyph(std::string& out, int row, int col, uint8_t glyph) {
  PutGlyph(out, glyph);
  shown_[row * kScreenCols + col] = LookOf(glyph, sgr_);
  curCol_ = col + 1;
  // In the last column the terminal holds a pending wrap; where the next byte lands
  // differs between terminals, so only an absolute move may follow.
  if (curCol_ >= opt_.cols) posKnown_ = false;
}

// ---- cursor style -------------------------------------------------------------------

bool ScreenRenderer::ShapeHidden(uint16_t shape) {
  int start = shape >> 8, end = shape & 0xFF;
  return (start & 0x20) != 0 || (start & 0x1F) > (end & 0x1F);
}

std::string ScreenRenderer::CursorStyle(uint16_t shape) const {
  if (ShapeHidden(shape)) return {};
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  bool block = start <= 1 && end >= 6;
  if (opt_.cursor == CursorDialect::kLinux) return block ? "\x1b[?6c" : "\x1b[?2c";
  return block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as the PC's cursor was
}

std::string ScreenRenderer::DefaultCursorStyle() const {
  return opt_.cursor == CursorDialect::kLinux ? "\x1b[?0c" : "\x1b[0 q";
}

// ---- the public steps ---------------------------------------------------------------

std::string ScreenRenderer::Start() {
  std::string out = "\x1b[0m";
  if (opt_.rows > 0) {
    out += Cup(opt_.rows - 1, 0);
    out.append(static_cast<size_t>(opt_.rows), '\n');
  }
  out += "\x1b[H";
  sgr_ = Style{};
  posKnown_ = true;
  curRow_ = curCol_ = 0;
  shown_.fill(kUnknown);
  drawnValid_ = false;
  clear_ = false;
  return out;
}

void ScreenRenderer::Resize(int cols, int rows) {
  opt_.cols = std::max(cols, 0);
  opt_.rows = std::max(rows, 0);
  shown_.fill(kUnknown);
  drawnValid_ = false;
  clear_ = true;
  posKnown_ = false;  // a terminal may move its cursor when it reflows
}

void ScreenRenderer::Forget() {
  Resize(opt_.cols, opt_.rows);
  sgr_ = Style{};
  styleSent_.clear();
  cursorVisible_ = true;
}

std::string ScreenRenderer::Update(Screen& screen) {
  std::string body;
  if (clear_) {
    body += "\x1b[0m\x1b[H\x1b[2J";
    sgr_ = Style{};
    posKnown_ = true;
    curRow_ = curCol_ = 0;
    clear_ = false;
  }
  const int rows = VisibleRows(), cols = VisibleCols();
  constexpr size_t kRowBytes = kScreenCols * 2;
  for (int r = 0; r < rows; ++r) {
    const size_t at = static_cast<size_t>(r) * kRowBytes;
    const auto row = screen.vram.begin() + at;
    if (drawnValid_ && std::equal(row, row + kRowBytes, drawn_.begin() + at)) continue;
    for (int c = 0; c < cols; ++c) {
      uint8_t g = Glyph(screen.Char(c, r));
      Style need = Wanted(screen.Attr(c, r));
      if (shown_[r * kScreenCols + c] == LookOf(g, need)) continue;
      AppendMove(body, r, c, screen);
      AppendSgr(body, g, need);
      AppendGlyph(body, r, c, g);
    }
  }
  drawn_ = screen.vram;
  drawnValid_ = true;

  std::string out;
  if (!body.empty() && cursorVisible_) {
    out = "\x1b[?25l";
    cursorVisible_ = false;
  }
  out += body;

  bool hiddenShape = screen.cursorShapeSet && ShapeHidden(screen.cursorShape);
  if (screen.cursorShapeSet && !hiddenShape) {
    std::string style = CursorStyle(screen.cursorShape);
    if (style != styleSent_) {
      out += style;
      styleSent_ = std::move(style);
    }
  }

  out.append(screen.bells, '\a');
  screen.bells = 0;

  // A cursor outside a smaller terminal is hidden rather than shown somewhere false.
  bool show = !hiddenShape && screen.cursorRow < rows && screen.cursorCol < cols;
  if (show) {
    AppendMove(out, screen.cursorRow, screen.cursorCol, screen);
    if (!cursorVisible_) {
      out += "\x1b[?25h";
      cursorVisible_ = true;
    }
  } else if (cursorVisible_) {
    out += "\x1b[?25l";
    cursorVisible_ = false;
  }
  return out;
}

std::string ScreenRenderer::Finish(const Screen& screen) {
  std::string out = "\x1b[0m";
  sgr_ = Style{};
  if (!styleSent_.empty()) {
    out += DefaultCursorStyle();
    styleSent_.clear();
  }
  if (opt_.rows > 0 && opt_.cols > 0) {
    int row = std::min<int>(screen.cursorRow, opt_.rows - 1);
    int col = std::min<int>(screen.cursorCol, opt_.cols - 1);
    AppendMove(out, row, col, screen);
  }
  out += "\x1b[?25h";
  cursorVisible_ = true;
  return out;
}

std::string ScreenRenderer::ResetSequence() const {
  return "\x1b[0m" + DefaultCursorStyle() + "\x1b[?25h";
}

}  // namespace platform
