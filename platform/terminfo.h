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
  bool rep = false;              // repeat the last character n times
};

// The entry of `term`; without one (TERM unset, an unknown name, no terminfo database)
// nothing is known and every capability stays at what any ANSI terminal has.
TermCaps ReadTermCaps(const std::string& term);

}  // namespace platform
