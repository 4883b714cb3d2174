// SPDX-License-Identifier: MIT
#include "platform/tty/render.h"

#include <algorithm>
#include <cstring>

#include "platform/tty/cell_runs.h"
#include "platform/text/cp437.h"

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
  // Each byte once, for the ASCII glyphs to point into.
  static constexpr std::array<char, 256> kBytes = [] {
    std::array<char, 256> bytes{};
    for (int c = 0; c < 256; ++c) bytes[c] = static_cast<char>(c);
    return bytes;
  }();
  const bool ascii = opt_.glyphs == GlyphMode::kAscii;
  for (int c = 0; c < 256; ++c) {
    const uint8_t b = static_cast<uint8_t>(c);
    const uint8_t g = ascii ? static_cast<uint8_t>(Cp437Ascii(b))
                            : (b == 0x00 || b == 0xFF) ? kSpace : b;
    glyph_[b] = g;
    glyphBytes_[b] = ascii ? std::string_view(&kBytes[g], 1) : Cp437Utf8(g);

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

ScreenRenderer::Look ScreenRenderer::WantAt(const Screen& screen, int row, int col) const {
  const int r = row + view_.top, c = col + view_.left;
  return LookOf(screen.Char(c, r), pen_[screen.Attr(c, r)]);
}

ScreenRenderer::RowLooks ScreenRenderer::WantedRow(const Screen& screen, int row) const {
  RowLooks want;
  for (int c = 0; c < VisibleCols(); ++c) want[c] = WantAt(screen, row, c);
  return want;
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
ScreenRenderer::PenChange ScreenRenderer::ChangePen(Pen need, bool blank) const {
  const Pen now = term_.sgr;
  Pen change = need, fresh = need;
  if (blank) {  // only the background matters; keep the rest as it is
    change.fg = now.fg;
    change.blink = now.blink;
    fresh.fg = 0;
    fresh.blink = false;
  }
  std::string delta = "\x1b[" + SgrDelta(now, change) + "m";
  const std::string rest = SgrDelta(Pen{}, fresh);
  std::string reset = rest.empty() ? "\x1b[0m" : "\x1b[0;" + rest + "m";
  if (reset.size() < delta.size()) return {std::move(reset), fresh};
  return {std::move(delta), change};
}

// ---- cursor movement ----------------------------------------------------------------

// The unchanged cells [fromCol, toCol) of `row` written again, possible only where the
// current colours draw them exactly as they are shown.
std::optional<std::string> ScreenRenderer::Bridge(int row, int fromCol, int toCol,
                                                  const Screen& screen) const {
  if (row >= VisibleRows() || toCol > VisibleCols()) return std::nullopt;  // beyond the buffer
  std::string out;
  for (int c = fromCol; c < toCol; ++c) {
    const uint8_t ch = CharAt(screen, row, c);
    if (term_.shown[row * kScreenCols + c] != LookOf(ch, term_.sgr)) return std::nullopt;
    out += glyphBytes_[ch];
  }
  return out;
}

// The cheapest way to (row, col); the cursor is known to stand there afterwards.
std::string ScreenRenderer::MoveTo(int row, int col, const Screen& screen, bool glyphFollows) {
  std::string bytes = CheapestMove(
      term_.cursor, row, col, opt_.rows, glyphFollows,
      [&](int r, int fromCol, int toCol) { return Bridge(r, fromCol, toCol, screen); });
  term_.cursor = CursorAt{.known = true, .wrapPending = false, .row = row, .col = col};
  if (!bytes.empty()) term_.moved = true;
  return bytes;
}

// ---- the view and the erases --------------------------------------------------------

ScreenRenderer::View ScreenRenderer::ViewFor(const Screen& screen) const {
  return View{.top = std::max(0, screen.cursorRow + 1 - opt_.rows),
              .left = std::max(0, screen.cursorCol + 1 - opt_.cols)};
}

// EL and ED reach the terminal's right edge, ED its bottom too: only where the terminal
// is no larger than the buffer, by a size it reported, do they paint nothing beyond it.
bool ScreenRenderer::ErasesToEdge() const {
  return opt_.caps.bce && opt_.caps.el && opt_.sizeReported && opt_.cols <= kScreenCols;
}

bool ScreenRenderer::ErasesToEnd() const {
  return opt_.caps.bce && opt_.caps.ed && opt_.sizeReported && opt_.cols <= kScreenCols &&
         opt_.rows <= kScreenRows;
}

// ---- the public steps ---------------------------------------------------------------

std::string ScreenRenderer::Start() {
  // Keypad transmit mode, as curses programs set it: some terminals (st) send Delete and
  // Insert as the VT220 keys only then.
  std::string out = opt_.caps.smkx + "\x1b[0m";
  keypadDue_ = false;
  if (opt_.rows > 0) {
    out += Cup(opt_.rows - 1, 0);
    out.append(static_cast<size_t>(opt_.rows), '\n');
  }
  out += "\x1b[H";
  term_.sgr = Pen{};
  term_.cursor = CursorAt{.known = true};
  term_.shown.fill(std::nullopt);
  drawnValid_ = false;
  clear_ = false;
  return out;
}

void ScreenRenderer::Resize(int cols, int rows, bool reported) {
  opt_.cols = std::max(cols, 0);
  opt_.rows = std::max(rows, 0);
  opt_.sizeReported = reported;
  term_.shown.fill(std::nullopt);
  drawnValid_ = false;
  clear_ = true;
  term_.cursor.known = false;  // a terminal may move its cursor when it reflows
  term_.cursor.wrapPending = false;
}

void ScreenRenderer::Forget() {
  Resize(opt_.cols, opt_.rows, opt_.sizeReported);
  term_.sgr = Pen{};
  styleSent_ = {};
  cursorVisible_ = true;
  keypadDue_ = true;  // the reset took the keypad mode too
}

std::string ScreenRenderer::Update(Screen& screen) {
  std::string body;
  term_.moved = false;
  if (keypadDue_) {
    body = opt_.caps.smkx;
    keypadDue_ = false;
  }
  if (clear_) {
    body += "\x1b[0m\x1b[H\x1b[2J";
    term_.sgr = Pen{};
    term_.cursor = CursorAt{.known = true};
    term_.moved = true;
    clear_ = false;
  }
  const View view = ViewFor(screen);
  if (view != view_) drawnValid_ = false;  // every row of the terminal shows another part
  view_ = view;

  const int rows = VisibleRows(), cols = VisibleCols();
  std::array<bool, kScreenRows> changed{};
  bool any = false;
  for (int r = 0; r < rows; ++r) {
    const size_t from = static_cast<size_t>(r + view_.top) * kRowBytes;
    changed[r] = !drawnValid_ ||
                 std::memcmp(screen.vram.data() + from, drawn_.data() + from, kRowBytes) != 0;
    any = any || changed[r];
  }
  drawn_ = screen.vram;
  drawnValid_ = true;

  if (any) {
    // The changes drawn on top of an erase of the rest of the screen, where many rows
    // changed and an erase might pay, and as they are: the shorter is sent.
    std::optional<EraseFrom> erase;
    if (ErasesToEnd() && std::count(changed.begin(), changed.end(), true) > 1) erase = BestErase(screen);
    std::optional<std::string> erased;
    if (erase) {
      other_ = term_;
      erased = DrawRows(screen, changed, erase, std::string::npos);
      term_.Swap(other_);  // back to what the terminal holds; other_ is what the erase leaves
    }
    std::optional<std::string> cells =
        DrawRows(screen, changed, std::nullopt, erased ? erased->size() : std::string::npos);
    if (!cells) {
      cells = std::move(erased);
      term_.Swap(other_);
    }
    body += *cells;
  }

  // The cursor is hidden while cells are drawn, so it is not seen jumping about; glyphs
  // that only follow it need no hiding.
  const bool hiddenShape = screen.cursorShapeSet && ShapeHidden(screen.cursorShape);
  const int cursorRow = screen.cursorRow - view_.top, cursorCol = screen.cursorCol - view_.left;
  const bool show = !hiddenShape && cursorRow < rows && cursorCol < cols;
  std::string place;
  if (show) place = MoveTo(cursorRow, cursorCol, screen, false);

  std::string out;
  if (!body.empty() && cursorVisible_ && (term_.moved || !show)) {
    out = kHide;
    cursorVisible_ = false;
  }
  out += body;

  if (screen.cursorShapeSet && !hiddenShape) {
    const std::string_view style = CursorStyle(opt_.cursor, screen.cursorShape);
    if (style != styleSent_) {
      out += style;
      styleSent_ = style;
    }
  }

  out.append(screen.bells, '\a');
  screen.bells = 0;

  // A cursor outside the terminal is hidden rather than shown somewhere false.
  if (show) {
    out += place;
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
  term_.sgr = Pen{};
  if (!styleSent_.empty()) {
    out += DefaultCursorStyle(opt_.cursor);
    styleSent_ = {};
  }
  if (opt_.rows > 0 && opt_.cols > 0) {
    const int row = std::clamp(screen.cursorRow - view_.top, 0, opt_.rows - 1);
    const int col = std::clamp(screen.cursorCol - view_.left, 0, opt_.cols - 1);
    out += MoveTo(row, col, screen, false);
  }
  out += kShow;
  cursorVisible_ = true;
  out += opt_.caps.rmkx;
  return out;
}

std::string ScreenRenderer::ResetSequence() const {
  return "\x1b[0m" + std::string(DefaultCursorStyle(opt_.cursor)) + std::string(kShow) + opt_.caps.rmkx;
}

}  // namespace platform
