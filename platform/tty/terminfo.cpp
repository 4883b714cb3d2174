// SPDX-License-Identifier: MIT
#include "platform/tty/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

bool Has(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0'; }

// A string capability as bytes to send: its padding ($<5>) left out, for a terminal
// that needs none at today's speeds. Empty when the entry has none.
std::string Plain(const char* s) {
  if (!Has(s)) return {};
  std::string out;
  for (const char* p = s; *p;) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close) {
        p = close + 1;
        continue;
      }
    }
    out += *p++;
  }
  return out;
}

}  // namespace

TermCaps ReadTermCaps(const std::string& term) {
  TermCaps caps;
  if (term.empty()) return caps;
  int err = 0;
  // With an error return setupterm prints nothing; the entry is freed right after.
  if (setupterm(term.c_str(), STDOUT_FILENO, &err) != OK || err != 1) return caps;
  caps.entry = true;
  // Read through term.h's names for the entry's own slots: tigetstr and tigetflag would
  // first build ncurses' table of every capability name, which the start does not need.
  caps.cursorAddressing = Has(cursor_address);
  caps.bce = back_color_erase > 0;
  caps.ed = Has(clr_eos);
  caps.el = Has(clr_eol);
  caps.ech = Has(erase_chars);
  caps.rep = Has(repeat_char);
  caps.am = auto_right_margin > 0;
  caps.xenl = eat_newline_glitch > 0;
  caps.ich = Has(parm_ich) || Has(insert_character);
  caps.smkx = Plain(keypad_xmit);
  caps.rmkx = Plain(keypad_local);
  del_curterm(cur_term);
  cur_term = nullptr;
  return caps;
}

}  // namespace platform
