// SPDX-License-Identifier: MIT
// What the terminal's terminfo entry says it can do, read once with ncurses' library.
#pragma once

#include <string>

namespace platform {

// The capabilities the renderer and the start-up look at.
struct TermCaps {
  bool entry = false;            // TERM named an entry that was found
  bool cursorAddressing = true;  // cup: without it the screen cannot be drawn
  bool bce = false;              // erasing paints the current background
  bool ed = false;               // erase to the end of the screen
  bool el = false;               // erase to the end of the line
  bool ech = false;              // erase n characters
  bool rep = false;              // repeat the last character n times (used for ASCII only)
  // The last column. Without an entry the terminal is taken to wrap late, as xterm, VTE,
  // the Linux console, tmux and screen do; an entry may say it wraps at once (am alone,
  // so a glyph in the bottom-right cell scrolls) or not at all (no am).
  bool am = true;    // a glyph in the last column takes the cursor to the next row
  bool xenl = true;  // ... only when the next glyph comes
  bool ich = false;  // insert blank characters (ICH), to fill the bottom-right cell
  // Keypad transmit mode on and off, as the entry spells them (smkx, rmkx); empty: none.
  std::string smkx{}, rmkx{};
};

// The entry of `term`; without one (TERM unset, an unknown name, no terminfo database)
// nothing is known and every capability stays at what any ANSI terminal has.
TermCaps ReadTermCaps(const std::string& term);

}  // namespace platform
