// SPDX-License-Identifier: MIT
// Turns the cell buffer into the bytes a terminal needs: only what changed, with the
// fewest cursor moves and colour changes. Pure code; the tty backend sends the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/tty/cursor_move.h"
#include "platform/tty/cursor_style.h"
#include "platform/tty/terminfo.h"
#include "platform/screen/video.h"

namespace platform {

enum class ColourMode {
  kAnsi16,     // the 16 ANSI colours, PC order mapped to ANSI order
  kTrueColour, // the exact VGA palette (38;2 / 48;2)
  kNone,       // no colour: light-grey background as reverse video, blink kept
};

enum class GlyphMode { kUtf8, kAscii };

struct RenderOptions {
  ColourMode colour = ColourMode::kAnsi16;
  GlyphMode glyphs = GlyphMode::kUtf8;
  CursorDialect cursor = CursorDialect::kDecscusr;
  TermCaps caps;            // from terminfo; unknown: only what every ANSI terminal has
  int cols = kScreenCols;  // the terminal's size
  int rows = kScreenRows;
  // The terminal reported that size. A guessed one may be wrong, so the terminal's own
  // wrap after what would be its last column is not relied upon.
  bool sizeReported = true;
};

// The VGA palette as 0xRRGGBB, by PC colour number.
extern const std::array<uint32_t, 16> kVgaPalette;

class ScreenRenderer {
 public:
  explicit ScreenRenderer(const RenderOptions& options = {});

  const RenderOptions& Options() const { return opt_; }

  // Sent once at start: keypad transmit mode on, the terminal's lines go up into its
  // scrollback (nothing is erased), the cursor goes home, and the next update draws
  // every cell.
  std::string Start();
  // The bytes that bring the terminal from what it shows to `screen`; consumes its bells.
  // Empty when nothing changed.
  std::string Update(Screen& screen);
  // The end: colours reset, default cursor style, cursor visible at the console's cursor,
  // keypad transmit mode off.
  std::string Finish(const Screen& screen);
  // The terminal has a new size: the next update clears it and redraws everything.
  void Resize(int cols, int rows, bool reported = true);

  // The terminal got ResetSequence() and may have lost what it showed (the program was
  // suspended): the next update clears it and redraws everything.
  void Forget();

  // What Finish sends, without the cursor placement and regardless of what was
  // changed; fit for an emergency reset from a signal handler.
  std::string ResetSequence() const;

 private:
  // The terminal's SGR state: what the next glyph is drawn with.
  struct Pen {
    uint8_t fg = 0;  // PC colour + 1; 0 = the terminal's default
    uint8_t bg = 0;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
  };
  // A cell as the terminal shows it: the normalised glyph (cells that look the same
  // compare equal) and what of its pen shows with it.
  struct Look {
    uint8_t glyph = 0;
    Pen pen;
    bool operator==(const Look&) const = default;
  };
  // The look of each terminal cell (row by row, 80 to a row); nothing where unknown.
  using Cells = std::array<std::optional<Look>, kScreenCols * kScreenRows>;
  // What the terminal holds, so that a candidate update can be drawn and dropped.
  struct Held {
    Cells shown;
    Pen sgr;  // the terminal's current SGR state
    CursorAt cursor;
    bool moved = false;  // the cursor was sent somewhere during this update
    // Cell by cell, so that no second whole state is made on the stack.
    void Swap(Held& other) {
      shown.swap(other.shown);
      std::swap(sgr, other.sgr);
      std::swap(cursor, other.cursor);
      std::swap(moved, other.moved);
    }
  };
  // The part of the buffer the terminal shows: its top-left cell.
  struct View {
    int top = 0, left = 0;
    bool operator==(const View&) const = default;
  };
  // An erase to the end of the screen from the start of a row, in a blank.
  struct EraseFrom {
    int row = 0;
    Look blank;
  };
  using RowLooks = std::array<Look, kScreenCols>;
  // An SGR sequence and the pen it leaves.
  struct PenChange {
    std::string bytes;
    Pen pen;
  };

  void BuildTables();
  bool IsBlank(uint8_t ch) const { return glyph_[ch] == ' '; }
  // What of `pen` shows with `ch`: all of it, or only the paper of a blank.
  Pen Shows(Pen pen, uint8_t ch) const;
  Look LookOf(uint8_t ch, Pen pen) const { return {glyph_[ch], Shows(pen, ch)}; }
  // The buffer's byte and wanted look at a cell of the terminal.
  uint8_t CharAt(const Screen& screen, int row, int col) const {
    return screen.Char(col + view_.left, row + view_.top);
  }
  Look WantAt(const Screen& screen, int row, int col) const;
  RowLooks WantedRow(const Screen& screen, int row) const;
  std::optional<Look>& Shown(int row, int col) { return term_.shown[row * kScreenCols + col]; }

  // Appends what brings one row of the terminal up to the buffer's.
  void DrawRow(std::string& out, int row, const Screen& screen);
  // Cells [from, last) of `row` want the look of the first, and so do the unchanged ones
  // up to `end`; [from, changedEnd) all need drawing. Appends the cheapest way to draw
  // some of them from `from` and gives the column the cursor is left at; the cells drawn
  // are marked as shown. `mayErase`: the cursor really stands at `from`.
  int DrawRun(std::string& out, int row, const RowLooks& want, int from, int changedEnd, int last,
              int end, const Screen& screen, bool mayErase);
  // The SGR, if any, that makes the pen draw `ch` as `need` wants.
  void PenFor(std::string& out, uint8_t ch, Pen need);
  void DrawCorner(std::string& out, int row, const RowLooks& wanted, const Screen& screen);
  // The rows that changed, in reading order; with `erase`, everything from that row is
  // erased first and all rows from there are drawn. Nothing once the bytes are longer than
  // `limit`: a candidate is dropped as soon as it loses.
  std::optional<std::string> DrawRows(const Screen& screen, const std::array<bool, kScreenRows>& changed,
                                      const std::optional<EraseFrom>& erase, size_t limit);
  // The row from whose start an erase to the end of the screen would save most over what
  // the terminal shows, by a rough count, and the blank it would leave.
  std::optional<EraseFrom> BestErase(const Screen& screen) const;

  // The SGR parameters that turn `from` into `to`, e.g. "93;41"; empty when they agree.
  std::string SgrDelta(Pen from, Pen to) const;
  // The SGR that lets the terminal draw a cell that wants `need`; a blank needs its paper
  // only. Called only when the current pen does not draw it right.
  PenChange ChangePen(Pen need, bool blank) const;
  // `glyphFollows`: a glyph is written right after, so a pending wrap may take it there.
  std::string MoveTo(int row, int col, const Screen& screen, bool glyphFollows);
  std::optional<std::string> Bridge(int row, int fromCol, int toCol, const Screen& screen) const;


  int VisibleCols() const;
  int VisibleRows() const;
  // The view that shows the console's cursor: it follows the cursor below the last row
  // and right of the last column of a smaller terminal.
  View ViewFor(const Screen& screen) const;
  // Erasing paints the cells in the current background, and nothing beyond the buffer.
  bool ErasesToEdge() const;
  bool ErasesToEnd() const;
  // A glyph in the terminal's bottom-right cell scrolls it: am without xenl.
  bool CornerScrolls() const { return opt_.caps.am && !opt_.caps.xenl; }

  RenderOptions opt_;

  // Per CP437 byte and per attribute, from the options.
  std::array<uint8_t, 256> glyph_{};          // the glyph it shows as, normalised
  std::array<std::string_view, 256> glyphBytes_;  // its bytes as sent, in static tables
  std::array<Pen, 256> pen_{};                // the pen an attribute wants
  std::array<std::string, 17> fgParam_;       // by colour + 1 (0: the default)
  std::array<std::string, 17> bgParam_;

  // What the terminal holds. An update may be drawn two ways to keep the shorter: the
  // erase way is drawn first and its outcome kept in other_, one copy of term_.
  Held term_;
  Held other_;
  View view_;
  // The buffer as the last update left the terminal: a row whose bytes are the same is
  // shown as it is and needs no look at its cells (most keys change one cell).
  std::array<uint8_t, kVideoBytes> drawn_{};
  bool drawnValid_ = false;
  bool clear_ = false;  // a resize happened: erase before the redraw
  bool cursorVisible_ = true;
  bool keypadDue_ = false;  // keypad transmit mode is to be set again (after a reset)
  std::string_view styleSent_;  // the cursor style in force; empty = the terminal's default
};

}  // namespace platform
