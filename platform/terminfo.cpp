// SPDX-License-Identifier: MIT
#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace platform {

namespace {

bool Has(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0'; }

}  // namespace

TermCaps ReadTermCaps(const std::string& term) {
  TermCaps caps;
  if (term.empty()) return caps;
  int err = 0;
  // With an error return setupterm prints nothing; the entry is freed right after.
  if (setupterm(term.c_str(), STDOUT_FILENO, &err) != OK || err != 1) return caps;
  caps.entry = true;
  // Read through term.h's names for the entry's own slots: tigetstr and tigetflag would
  // first build ncurses' table of every capability name (5 us of a 0.8 ms start).
  caps.cursorAddressing = Has(cursor_address);
  caps.bce = back_color_erase > 0;
  caps.ed = Has(clr_eos);
  caps.el = Has(clr_eol);
  caps.ech = Has(erase_chars);
  caps.rep = Has(repeat_char);
  del_curterm(cur_term);
  cur_term = nullptr;
  return caps;
}

}  // namespace platform
