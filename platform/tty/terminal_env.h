// SPDX-License-Identifier: MIT
// What the environment says about the terminal, and the renderer's options that follow.
#pragma once

#include <string>

#include "platform/tty/render.h"
#include "platform/tty/terminfo.h"

namespace platform {

struct TerminalEnv {
  // A terminal whose entry says it has no cursor addressing (dumb, unknown …): the
  // screen cannot be shown there.
  bool CannotAddress() const { return caps.entry && !caps.cursorAddressing; }

  std::string term;       // TERM
  std::string colorterm;  // COLORTERM
  bool noColor = false;   // NO_COLOR set and not empty
  std::string codeset;    // the locale's character set, nl_langinfo(CODESET)
  TermCaps caps;          // what TERM's terminfo entry says
  // Inside GNU screen (STY set), whatever TERM says: it ignores REP and, unless told
  // otherwise, erases in the default background.
  bool insideScreen = false;

  // Reads the variables, the locale (LC_CTYPE from the environment; the process's own
  // locale is left as it was) and the terminfo entry of TERM.
  static TerminalEnv FromProcess();
};

// The renderer's options for that environment and a terminal of cols x rows.
RenderOptions OptionsFor(const TerminalEnv& env, int cols, int rows);

}  // namespace platform
