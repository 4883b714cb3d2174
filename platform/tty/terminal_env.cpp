// SPDX-License-Identifier: MIT
// The terminal's environment read from the process, and the render options it implies.
#include "platform/tty/terminal_env.h"

#include "platform/lang/codeset.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>

#include "platform/text/ascii.h"
#include "platform/tty/charset.h"
#include "platform/process/runenv.h"

namespace platform {

namespace {

// The locale's name says UTF-8 even when that locale is not installed.
bool NamesUtf8(const std::string& name) {
  std::string n = LowCase(name);
  return n.find("utf-8") != std::string::npos || n.find("utf8") != std::string::npos;
}

// The character set of the locale that LC_CTYPE takes from the environment.
std::string LocaleCodeset() {
  std::string name = borvante::LocaleName();
  // A name that says UTF-8 is UTF-8 whether or not the locale is installed (the terminal
  // goes by it too), so the locale need not be loaded for it.
  if (NamesUtf8(name)) return "UTF-8";
  // Only the character set is wanted; the process keeps the locale it had, so nothing
  // else (case mapping of CP437 bytes, number formats) changes under the program.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string previous = current ? current : "C";
  if (!std::setlocale(LC_CTYPE, "")) return nl_langinfo(CODESET);
  std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, previous.c_str());
  return codeset;
}

}  // namespace

TerminalEnv TerminalEnv::FromProcess() {
  TerminalEnv env;
  env.term = EnvValue("TERM");
  env.colorterm = EnvValue("COLORTERM");
  env.noColor = !EnvValue("NO_COLOR").empty();
  env.codeset = LocaleCodeset();
  env.caps = ReadTermCaps(env.term);
  env.insideScreen = !EnvValue("STY").empty();
  return env;
}

RenderOptions OptionsFor(const TerminalEnv& env, int cols, int rows) {
  RenderOptions o;
  std::string colorterm = LowCase(env.colorterm);
  if (env.noColor)
    o.colour = ColourMode::kNone;
  else if (colorterm == "truecolor" || colorterm == "24bit")
    o.colour = ColourMode::kTrueColour;
  else
    o.colour = ColourMode::kAnsi16;
  o.glyphs = IsUtf8(env.codeset) ? GlyphMode::kUtf8 : GlyphMode::kAscii;
  bool console = env.term == "linux" || env.term.rfind("linux-", 0) == 0;
  o.cursor = console ? CursorDialect::kLinux : CursorDialect::kDecscusr;
  o.caps = env.caps;
  if (env.insideScreen) {  // screen's own entry says so; xterm's, set inside it, does not
    o.caps.rep = false;
    o.caps.bce = false;
  }
  o.cols = cols;
  o.rows = rows;
  return o;
}

}  // namespace platform
