// SPDX-License-Identifier: MIT
#include "bench/vt_screen.h"

#include <vterm.h>

#include <string>

#include "tests/support/pty/harness.h"

namespace bench {

namespace {

// Default colours become -1. That test comes first because libvterm keeps the default marks as
// flags beside the indexed or RGB type, so a default colour would otherwise pass for an ordinary
// one.
int PcColour(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return e2e::AnsiToPc(c.indexed.idx);
  return e2e::RgbToPc(c.rgb.red, c.rgb.green, c.rgb.blue);
}

// libvterm reports cursor visibility through this callback; user is the VtScreen registered with
// the callbacks. Returning 1 marks the property as handled.
int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VtScreen*>(user)->cursorVisible = val->boolean != 0;
  return 1;
}

// "x" in 7/1 (foreground/background), reversed.
std::string Describe(const Look& l) {
  return "\"" + l.glyph + "\" in " + std::to_string(l.fg) + "/" + std::to_string(l.bg) + (l.reverse ? " reversed" : "");
}

}  // namespace

VtScreen::VtScreen(int cols, int rows) : cols_(cols), rows_(rows) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  state_ = vterm_obtain_state(vt_);
  vterm_state_set_bold_highbright(state_, 0);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer to this table, not a copy, and calls through it
  // during later feeds.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &SetTermProp;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  // The reset comes after the callbacks are set, so the properties it announces already reach
  // cursorVisible.
  vterm_screen_reset(screen_, 1);
}

// Frees the screen and state too; both belong to vt_.
VtScreen::~VtScreen() { vterm_free(vt_); }

// A sequence cut off at the end of one call is completed by the next, since the parser keeps its
// state in vt_.
void VtScreen::Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

Frame VtScreen::Snap() const {
  Frame f(cols_, rows_);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
      Look& l = f.At(r, c);
      l.glyph.clear();
      // A cell holds a base character and any combining marks, ended by 0 unless full. 0xFFFFFFFF
      // marks the right half of a wide character, which therefore reads as a space.
      for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] && cell.chars[k] != 0xFFFFFFFFu; ++k)
        l.glyph += e2e::ToUtf8(static_cast<char32_t>(cell.chars[k]));
      if (l.glyph.empty()) l.glyph = " ";
      l.fg = PcColour(cell.fg);
      l.bg = PcColour(cell.bg);
      l.blink = cell.attrs.blink;
      l.reverse = cell.attrs.reverse;
    }
  VTermPos p{};
  vterm_state_get_cursorpos(state_, &p);
  f.cursorRow = p.row;
  f.cursorCol = p.col;
  f.cursorVisible = cursorVisible;
  // The pen the next glyph takes, as libvterm holds it.
  VTermValue v{};
  // v is a union: read the member that fits the attribute just fetched, color or boolean.
  Pen pen;
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &v);
  pen.fg = PcColour(v.color);
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &v);
  pen.bg = PcColour(v.color);
  vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &v);
  pen.blink = v.boolean != 0;
  vterm_state_get_penattr(state_, VTERM_ATTR_REVERSE, &v);
  pen.reverse = v.boolean != 0;
  f.pen = pen;
  return f;
}

// Scans row by row over want's size, so got must be at least as large. Positions print as
// column,row from 0: row 2, column 5 gives "cell 5,2".
std::optional<std::string> FirstSeenDifference(const Frame& got, const Frame& want) {
  using encoder_detail::SameSight;
  for (int r = 0; r < want.rows; ++r)
    for (int c = 0; c < want.cols; ++c)
      if (!SameSight(got.At(r, c), want.At(r, c)))
        return "cell " + std::to_string(c) + "," + std::to_string(r) + " shows " + Describe(got.At(r, c)) +
               ", not " + Describe(want.At(r, c));
  if (got.cursorVisible != want.cursorVisible) return "the cursor's visibility";
  // Visibility already matches here, so both cursors show.
  if (want.cursorVisible && (got.cursorRow != want.cursorRow || got.cursorCol != want.cursorCol))
    return "the cursor at " + std::to_string(got.cursorCol) + "," + std::to_string(got.cursorRow) + ", not " +
           std::to_string(want.cursorCol) + "," + std::to_string(want.cursorRow);
  return std::nullopt;
}

}  // namespace bench
