// Turns the cell buffer into the bytes a terminal needs: only what changed, with the
// fewest cursor moves and colour changes. Pure code; the tty backend sends the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminfo.h"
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

  // Sent once at start: the terminal's lines go up into its scrollback (nothing is
  // erased), the cursor goes home, and the next update draws every cell.
  std::string Start();
  // The bytes that bring the terminal from what it shows to `screen`; consumes its bells.
  // Empty when nothing changed.
  std::string Update(Screen& screen);
  // The end: colours reset, default cursor style, cursor visible at the console's cursor.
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
  // The terminal's SGR state (its pen) packed in the bit positions a look uses:
  // foreground + 1 in bits 8-12 (0 = default), background + 1 in bits 13-17, blink
  // bit 18, reverse bit 19. Colours are PC numbers; 0 is the reset state.
  using Pen = uint32_t;
  // A cell as it looks: normalised glyph in bits 0-7 and the parts of its pen that show.
  using Look = uint32_t;
  static constexpr Look kUnknown = 0xFFFFFFFFu;
  static constexpr Pen kFgBits = 31u << 8;
  static constexpr Pen kBgBits = 31u << 13;
  static constexpr Pen kBlinkBit = 1u << 18;
  static constexpr Pen kReverseBit = 1u << 19;
  static constexpr Pen kPaperBits = kBgBits | kReverseBit;  // all a blank shows
  // Room one cell may need: the longest move (8 bytes inside 80 x 25), SGR (42 with
  // true colour) and glyph (3, stored as 4).
  static constexpr size_t kCellRoom = 64;

  // An SGR parameter for one colour, e.g. "94" or "38;2;85;85;255".
  struct Param {
    char text[19];
    uint8_t len;
  };

  void BuildTables();
  // The buffer with `more` bytes free after `used`.
  char* Room(size_t used, size_t more) {
    return buf_.size() < used + more ? Grow(used + more) : buf_.data();
  }
  char* Grow(size_t size);

  // The writers below append at `p` and return the new end; the room is the caller's.
  char* DrawRow(char* p, int row, const uint8_t* cells, const uint8_t* old,
                const Screen& screen);
  // Draws cells from `c` on while they need neither a move nor a colour change; stops at
  // the first that does, or at `cols`. A leaf, so its loop keeps its state in registers.
  struct Run {
    char* p;
    int c;   // where it stopped
    int at;  // the cursor's column afterwards
  };
  template <bool kDiff>
  Run DrawRun(char* p, int c, int at, int cols, Pen pen, const uint8_t* cells,
              const uint8_t* old, Look* shown) const;
  char* PutSgr(char* p, bool blank, Pen need);
  size_t DeltaLen(Pen from, Pen to) const;
  char* PutDelta(char* p, Pen from, Pen to) const;
  // `glyphFollows`: a glyph is written right after, so a pending wrap may take it there.
  char* PutMove(char* p, int row, int col, const Screen& screen, bool glyphFollows);
  int BridgeLen(int row, int fromCol, int toCol, const Screen& screen) const;
  char* PutBridge(char* p, int row, int fromCol, int toCol, const Screen& screen) const;
  // Appends a move to the console's cursor through the buffer (Finish).
  void AppendMove(std::string& out, int row, int col, const Screen& screen);

  std::string_view CursorStyle(uint16_t shape) const;
  std::string_view DefaultCursorStyle() const;
  static bool ShapeHidden(uint16_t shape);

  int VisibleCols() const;
  int VisibleRows() const;

  RenderOptions opt_;

  // Per CP437 byte and per attribute, from the options. A cell's look is
  // glyphLook_[char] | (pen_[attr] & showMask_[char]): the normalised glyph (cells that
  // look the same compare equal), and of the pen what shows with it.
  std::array<Look, 256> glyphLook_{};
  std::array<Pen, 256> showMask_{};  // all of the pen, or only the paper of a blank
  // Its bytes as sent, as four bytes in memory order, the fourth holding the length (a
  // glyph has at most three): stored whole, the pointer moves on by the length.
  std::array<uint32_t, 256> glyphWord_{};
  std::array<Pen, 256> pen_{};        // the pen an attribute wants
  std::array<Param, 17> fgParam_{};  // by colour + 1 (0: the default)
  std::array<Param, 17> bgParam_{};

  std::array<Look, kScreenCols * kScreenRows> shown_;
  // The buffer as the last update left the terminal: a row whose bytes are the same is
  // shown as it is and needs no look at its cells (most keys change one cell).
  std::array<uint8_t, kVideoBytes> drawn_{};
  bool drawnValid_ = false;
  bool clear_ = false;        // a resize happened: erase before the redraw
  Pen sgr_ = 0;               // the terminal's current SGR state
  bool posKnown_ = false;     // false after writing the last column, and after a resize
  // Just after a glyph in the terminal's last column: the next glyph lands at the start
  // of the next row by the terminal's own wrap (a move of any kind cancels it).
  bool wrapPending_ = false;
  int curRow_ = 0, curCol_ = 0;
  bool cursorVisible_ = true;
  std::string_view styleSent_;  // the cursor style in force; empty = the terminal's default
  std::vector<char> buf_;       // where an update is put together
};

}  // namespace platform
