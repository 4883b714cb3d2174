// SPDX-License-Identifier: MIT
#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace platform {

namespace {

bool HasString(const char* name) {
  const char* s = tigetstr(name);
  return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0';
}

}  // namespace

TermCaps ReadTermCaps(const std::string& term) {
  TermCaps caps;
  if (term.empty()) return caps;
  int err = 0;
  // With an error return setupterm prints nothing; the entry is freed right after.
  if (setupterm(term.c_str(), STDOUT_FILENO, &err) != OK || err != 1) return caps;
  caps.entry = true;
  caps.cursorAddressing = HasString("cup");
  caps.bce = tigetflag("bce") > 0;
  caps.ed = HasString("ed");
  caps.el = HasString("el");
  caps.ech = HasString("ech");
  caps.rep = HasString("rep");
  del_curterm(cur_term);
  cur_term = nullptr;
  return caps;
}

}  // namespace platform
