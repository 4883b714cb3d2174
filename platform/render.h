// Turns the cell buffer into the bytes a terminal needs: only what changed, with the
// fewest cursor moves and colour changes. Pure code; the tty backend sends the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/video.h"

namespace platform {

enum class ColourMode {
  kAnsi16,     // the 16 ANSI colours, PC order mapped to ANSI order
  kTrueColour, // the exact VGA palette (38;2 / 48;2)
  kNone,       // no colour: light-grey background as reverse video, blink kept
};

enum class GlyphMode { kUtf8, kAscii };

enum class CursorDialect {
  kDecscusr,  // CSI n SP q, terminal emulators
  kLinux,     // CSI ? n c, the Linux console
};

struct RenderOptions {
  ColourMode colour = ColourMode::kAnsi16;
  GlyphMode glyphs = GlyphMode::kUtf8;
  CursorDialect cursor = CursorDialect::kDecscusr;
  int cols = kScreenCols;  // the terminal's size
  int rows = kScreenRows;
};

// The VGA palette as 0xRRGGBB, by PC colour number.
extern const std::array<uint32_t, 16> kVgaPalette;

class ScreenRenderer {
 public:
  explicit ScreenRenderer(const RenderOptions& options = {});

  const RenderOptions& Options() const { return opt_; }

  // Sent once at start: the terminal's lines go up into its scrollback (nothing is
  // erased), the cursor goes home, and the next update draws every cell.
  std::string Start();
  // The bytes that bring the terminal from what it shows to `screen`; consumes its bells.
  // Empty when nothing changed.
  std::string Update(Screen& screen);
  // The end: colours reset, default cursor style, cursor visible at the console's cursor.
  std::string Finish(const Screen& screen);
  // The terminal has a new size: the next update clears it and redraws everything.
  void Resize(int cols, int rows);

  // The terminal got ResetSequence() and may have lost what it showed (the program was
  // suspended): the next update clears it and redraws everything.
  void Forget();

  // What Finish sends, without the cursor placement and regardless of what was
  // changed; fit for an emergency reset from a signal handler.
  std::string ResetSequence() const;

 private:
  // What the terminal's current SGR state is. Colours are PC numbers, -1 = default.
  struct Style {
    int fg = -1;
    int bg = -1;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Style&) const = default;
  };
  // A cell as it looks: normalised glyph and the parts of the style that show.
  using Look = uint32_t;
  static constexpr Look kUnknown = 0xFFFFFFFFu;

  uint8_t Glyph(uint8_t c) const;  // normalised: cells that look the same compare equal
  void PutGlyph(std::string& out, uint8_t glyph) const;
  Style Wanted(uint8_t attr) const;
  Look LookOf(uint8_t glyph, const Style& s) const;
  bool Fits(uint8_t glyph, const Style& need) const;  // current style draws it right

  void AppendSgr(std::string& out, uint8_t glyph, const Style& need);
  std::string SgrDelta(const Style& from, const Style& to) const;
  void AppendColour(std::string& params, bool foreground, int colour) const;

  void AppendMove(std::string& out, int row, int col, const Screen& screen);
  bool Bridge(std::string& out, int row, int fromCol, int toCol, const Screen& screen) const;
  void AppendGlyph(std::string& out, int row, int col, uint8_t glyph);

  std::string CursorStyle(uint16_t shape) const;
  std::string DefaultCursorStyle() const;
  static bool ShapeHidden(uint16_t shape);

  int VisibleCols() const;
  int VisibleRows() const;

  RenderOptions opt_;
  std::array<Look, kScreenCols * kScreenRows> shown_;
  // The buffer as the last update left the terminal: a row whose bytes are the same is
  // shown as it is and needs no look at its cells (most keys change one cell).
  std::array<uint8_t, kVideoBytes> drawn_{};
  bool drawnValid_ = false;
  bool clear_ = false;        // a resize happened: erase before the redraw
  Style sgr_;                 // the terminal's current SGR state
  bool posKnown_ = false;     // false after writing the last column (pending wrap)
  int curRow_ = 0, curCol_ = 0;
  bool cursorVisible_ = true;
  std::string styleSent_;     // the cursor style in force; empty = the terminal's default
};

}  // namespace platform
