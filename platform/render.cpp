#include "platform/render.h"

#include <algorithm>
#include <cstring>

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
constexpr size_t kRowBytes = kScreenCols * 2;
constexpr std::string_view kHide = "\x1b[?25l";
constexpr std::string_view kShow = "\x1b[?25h";

}  // namespace

ScreenRenderer::ScreenRenderer(const RenderOptions& options) : opt_(options) {
  opt_.cols = std::max(opt_.cols, 0);
  opt_.rows = std::max(opt_.rows, 0);
  BuildTables();
}

int ScreenRenderer::VisibleCols() const { return std::min(opt_.cols, kScreenCols); }
int ScreenRenderer::VisibleRows() const { return std::min(opt_.rows, kScreenRows); }

// What each byte and attribute turns into is worked out once, from the options.
void ScreenRenderer::BuildTables() {
  const bool ascii = opt_.glyphs == GlyphMode::kAscii;
  for (int c = 0; c < 256; ++c) {
    const uint8_t b = static_cast<uint8_t>(c);
    const uint8_t g = ascii ? static_cast<uint8_t>(Cp437Ascii(b))
                            : (b == 0x00 || b == 0xFF) ? kSpace : b;
    glyph_[b] = g;
    glyphBytes_[b] = ascii ? std::string(1, static_cast<char>(g)) : std::string(Cp437Utf8(g));

    Pen& pen = pen_[b];
    pen.blink = (b & 0x80) != 0;
    if (opt_.colour == ColourMode::kNone) {
      pen.reverse = ((b >> 4) & 7) == 7;  // what a monochrome display did with it
    } else {
      pen.fg = static_cast<uint8_t>((b & 0x0F) + 1);
      pen.bg = static_cast<uint8_t>(((b >> 4) & 0x07) + 1);
    }
  }

  fgParam_[0] = "39";
  bgParam_[0] = "49";
  for (int c = 0; c < 16; ++c) {
    if (opt_.colour == ColourMode::kTrueColour) {
      const uint32_t rgb = kVgaPalette[c];
      const std::string v = std::to_string(rgb >> 16) + ';' +
                            std::to_string((rgb >> 8) & 0xFF) + ';' + std::to_string(rgb & 0xFF);
      fgParam_[c + 1] = "38;2;" + v;
      bgParam_[c + 1] = "48;2;" + v;
    } else {
      fgParam_[c + 1] = std::to_string((c < 8 ? 30 : 90) + kPcToAnsi[c & 7]);
      bgParam_[c + 1] = std::to_string(40 + kPcToAnsi[c & 7]);
    }
  }
}

// A blank shows only its background: its foreground and blink are invisible, so two
// blanks that differ only there look the same and need no redraw.
ScreenRenderer::Pen ScreenRenderer::Shows(Pen pen, uint8_t ch) const {
  if (!IsBlank(ch)) return pen;
  return Pen{.fg = 0, .bg = pen.bg, .blink = false, .reverse = pen.reverse};
}

// ---- colours ------------------------------------------------------------------------

std::string ScreenRenderer::SgrDelta(Pen from, Pen to) const {
  std::string out;
  auto add = [&](std::string_view part) {
    if (!out.empty()) out += ';';
    out += part;
  };
  if (from.fg != to.fg) add(fgParam_[to.fg]);
  if (from.bg != to.bg) add(bgParam_[to.bg]);
  if (from.reverse != to.reverse) add(to.reverse ? "7" : "27");
  if (from.blink != to.blink) add(to.blink ? "5" : "25");
  return out;
}

// Either changes what differs, or resets and sets what is needed, whichever is shorter.
// Called only when the current pen does not draw the cell right.
std::string ScreenRenderer::SetPen(Pen need, bool blank) {
  Pen change = need, fresh = need;
  if (blank) {  // only the background matters; keep the rest as it is
    change.fg = sgr_.fg;
    change.blink = sgr_.blink;
    fresh.fg = 0;
    fresh.blink = false;
  }
  const std::string delta = "\x1b[" + SgrDelta(sgr_, change) + "m";
  const std::string rest = SgrDelta(Pen{}, fresh);
  const std::string reset = rest.empty() ? "\x1b[0m" : "\x1b[0;" + rest + "m";
  if (reset.size() < delta.size()) {
    sgr_ = fresh;
    return reset;
  }
  sgr_ = change;
  return delta;
}

// ---- cursor movement ----------------------------------------------------------------

// The unchanged cells [fromCol, toCol) of `row` written again, possible only where the
// current colours draw them exactly as they are shown.
std::optional<std::string> ScreenRenderer::Bridge(int row, int fromCol, int toCol,
                                                  const Screen& screen) const {
  if (row >= kScreenRows || toCol > kScreenCols) return std::nullopt;  // beyond the buffer
  std::string out;
  for (int c = fromCol; c < toCol; ++c) {
    const uint8_t ch = screen.Char(c, row);
    if (shown_[row * kScreenCols + c] != LookOf(ch, sgr_)) return std::nullopt;
    out += glyphBytes_[ch];
  }
  return out;
}

// The cheapest way to (row, col); the cursor is known to stand there afterwards.
std::string ScreenRenderer::MoveTo(int row, int col, const Screen& screen, bool glyphFollows) {
  std::string bytes = CheapestMove(
      cursor_, row, col, opt_.rows, glyphFollows,
      [&](int r, int fromCol, int toCol) { return Bridge(r, fromCol, toCol, screen); });
  cursor_ = CursorAt{.known = true, .wrapPending = false, .row = row, .col = col};
  return bytes;
}

// ---- cursor style -------------------------------------------------------------------

bool ScreenRenderer::ShapeHidden(uint16_t shape) {
  int start = shape >> 8, end = shape & 0xFF;
  return (start & 0x20) != 0 || (start & 0x1F) > (end & 0x1F);
}

std::string_view ScreenRenderer::CursorStyle(uint16_t shape) const {
  if (ShapeHidden(shape)) return {};
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  bool block = start <= 1 && end >= 6;
  if (opt_.cursor == CursorDialect::kLinux) return block ? "\x1b[?6c" : "\x1b[?2c";
  return block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as the PC's cursor was
}

std::string_view ScreenRenderer::DefaultCursorStyle() const {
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
  sgr_ = Pen{};
  cursor_ = CursorAt{.known = true};
  shown_.fill(std::nullopt);
  drawnValid_ = false;
  clear_ = false;
  return out;
}

void ScreenRenderer::Resize(int cols, int rows, bool reported) {
  opt_.cols = std::max(cols, 0);
  opt_.rows = std::max(rows, 0);
  opt_.sizeReported = reported;
  shown_.fill(std::nullopt);
  drawnValid_ = false;
  clear_ = true;
  cursor_.known = false;  // a terminal may move its cursor when it reflows
  cursor_.wrapPending = false;
}

void ScreenRenderer::Forget() {
  Resize(opt_.cols, opt_.rows, opt_.sizeReported);
  sgr_ = Pen{};
  styleSent_ = {};
  cursorVisible_ = true;
}

// The cells of one row that do not show as they should, left to right: each gets a move
// unless the cursor stands there, a colour change unless the pen draws it, its glyph.
void ScreenRenderer::DrawRow(std::string& out, int row, const Screen& screen) {
  // The column the cursor stands at in this row, -1 when elsewhere or unknown. Past the
  // last visible column it never matches a cell; at the terminal's last column it means
  // a pending wrap. A pending wrap from the row above puts the next glyph at column 0:
  // until a glyph is drawn here, that state stays as it is.
  const bool viaWrap = cursor_.wrapPending && cursor_.row + 1 == row && row < opt_.rows;
  int at = cursor_.known && cursor_.row == row ? cursor_.col : viaWrap ? 0 : -1;
  auto leave = [&] {
    if (at < 0 || (viaWrap && at == 0)) return;
    cursor_.known = at < opt_.cols;
    cursor_.wrapPending = !cursor_.known && opt_.sizeReported;
    cursor_.row = row;
    cursor_.col = at;
  };
  const int cols = VisibleCols();
  for (int c = 0; c < cols; ++c) {
    const uint8_t ch = screen.Char(c, row);
    const Pen need = pen_[screen.Attr(c, row)];
    const Look look = LookOf(ch, need);
    std::optional<Look>& shown = shown_[row * kScreenCols + c];
    if (shown == look) continue;
    if (c != at) {
      leave();
      out += MoveTo(row, c, screen, true);
    }
    if (Shows(sgr_, ch) != Shows(need, ch)) out += SetPen(need, IsBlank(ch));
    out += glyphBytes_[ch];
    shown = look;
    at = c + 1;
  }
  leave();
}

std::string ScreenRenderer::Update(Screen& screen) {
  std::string body;
  if (clear_) {
    body = "\x1b[0m\x1b[H\x1b[2J";
    sgr_ = Pen{};
    cursor_ = CursorAt{.known = true};
    clear_ = false;
  }
  const int rows = VisibleRows(), cols = VisibleCols();
  for (int r = 0; r < rows; ++r) {
    const size_t from = static_cast<size_t>(r) * kRowBytes;
    if (drawnValid_ &&
        std::memcmp(screen.vram.data() + from, drawn_.data() + from, kRowBytes) == 0)
      continue;
    DrawRow(body, r, screen);
  }
  drawn_ = screen.vram;
  drawnValid_ = true;

  // The cursor is hidden while cells are drawn, so it is not seen jumping about.
  std::string out;
  if (!body.empty() && cursorVisible_) {
    out = kHide;
    cursorVisible_ = false;
  }
  out += body;

  const bool hiddenShape = screen.cursorShapeSet && ShapeHidden(screen.cursorShape);
  if (screen.cursorShapeSet && !hiddenShape) {
    const std::string_view style = CursorStyle(screen.cursorShape);
    if (style != styleSent_) {
      out += style;
      styleSent_ = style;
    }
  }

  out.append(screen.bells, '\a');
  screen.bells = 0;

  // A cursor outside a smaller terminal is hidden rather than shown somewhere false.
  const bool show = !hiddenShape && screen.cursorRow < rows && screen.cursorCol < cols;
  if (show) {
    out += MoveTo(screen.cursorRow, screen.cursorCol, screen, false);
    if (!cursorVisible_) {
      out += kShow;
      cursorVisible_ = true;
    }
  } else if (cursorVisible_) {
    out += kHide;
    cursorVisible_ = false;
  }
  return out;
}

std::string ScreenRenderer::Finish(const Screen& screen) {
  std::string out = "\x1b[0m";
  sgr_ = Pen{};
  if (!styleSent_.empty()) {
    out += DefaultCursorStyle();
    styleSent_ = {};
  }
  if (opt_.rows > 0 && opt_.cols > 0) {
    const int row = std::min<int>(screen.cursorRow, opt_.rows - 1);
    const int col = std::min<int>(screen.cursorCol, opt_.cols - 1);
    out += MoveTo(row, col, screen, false);
  }
  out += kShow;
  cursorVisible_ = true;
  return out;
}

std::string ScreenRenderer::ResetSequence() const {
  return "\x1b[0m" + std::string(DefaultCursorStyle()) + std::string(kShow);
}

}  // namespace platform
