// SPDX-License-Identifier: MIT
// The terminal's environment and the render options it gives.
#include "platform/tty/terminal_env.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace platform {
namespace {

TEST(TerminalOptions, FromTheEnvironment) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool noColor;
    const char* codeset;
    ColourMode colour;
    CursorDialect cursor;
    GlyphMode glyphs;
  };
  const Case cases[] = {
      {"xterm-256color", "", false, "UTF-8", ColourMode::kAnsi16, CursorDialect::kDecscusr,
       GlyphMode::kUtf8},
      {"xterm-256color", "truecolor", false, "UTF-8", ColourMode::kTrueColour,
       CursorDialect::kDecscusr, GlyphMode::kUtf8},
      {"tmux-256color", "24bit", false, "utf8", ColourMode::kTrueColour,
       CursorDialect::kDecscusr, GlyphMode::kUtf8},
      {"xterm", "truecolor", true, "UTF-8", ColourMode::kNone, CursorDialect::kDecscusr,
       GlyphMode::kUtf8},  // NO_COLOR wins
      {"linux", "", false, "UTF-8", ColourMode::kAnsi16, CursorDialect::kLinux,
       GlyphMode::kUtf8},
      {"linux-16color", "", false, "ISO-8859-1", ColourMode::kAnsi16, CursorDialect::kLinux,
       GlyphMode::kAscii},
      {"xterm", "", false, "ANSI_X3.4-1968", ColourMode::kAnsi16, CursorDialect::kDecscusr,
       GlyphMode::kAscii},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.term << " " << k.colorterm << " " << k.codeset);
    TerminalEnv env{k.term, k.colorterm, k.noColor, k.codeset, {}};
    RenderOptions o = OptionsFor(env, 132, 43);
    EXPECT_EQ(o.colour, k.colour);
    EXPECT_EQ(o.cursor, k.cursor);
    EXPECT_EQ(o.glyphs, k.glyphs);
    EXPECT_EQ(o.cols, 132);
    EXPECT_EQ(o.rows, 43);
  }
}

// Inside GNU screen its entry's capabilities hold whatever TERM says: no REP, no bce.
TEST(TerminalOptions, InsideGnuScreenNoRepeatNorBackgroundErase) {
  const TermCaps xterm = ReadTermCaps("xterm-256color");
  TerminalEnv env{"xterm-256color", "", false, "UTF-8", xterm};
  EXPECT_TRUE(OptionsFor(env, 80, 25).caps.rep);
  env.insideScreen = true;
  const RenderOptions o = OptionsFor(env, 80, 25);
  EXPECT_FALSE(o.caps.rep);
  EXPECT_FALSE(o.caps.bce);
  EXPECT_TRUE(o.caps.ech && o.caps.el && o.caps.ed);
}

// Sets an environment variable (nullptr: unsets it) and puts the old value back.
class ScopedVar {
 public:
  ScopedVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The codeset comes from the first of LC_ALL, LC_CTYPE and LANG that is set; a name
// that says UTF-8 is UTF-8 even when no such locale is installed. The process keeps
// its own locale.
TEST(TerminalEnvironment, FromTheProcess) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* noColor;
    const char* codeset;
    bool monochrome;
  };
  const Case cases[] = {
      {nullptr, nullptr, "xx_YY.UTF-8", nullptr, "UTF-8", false},
      {nullptr, "xx_YY.utf8", "C", "", "UTF-8", false},  // an empty NO_COLOR is not set
      {"C", "xx_YY.UTF-8", "xx_YY.UTF-8", "1", "ANSI_X3.4-1968", true},
      {"", nullptr, "POSIX", nullptr, "ANSI_X3.4-1968", false},
  };
  // The process runs in a locale of its own, which the reading must leave alone.
  const char* own = std::setlocale(LC_CTYPE, "C.UTF-8");
  if (!own) own = std::setlocale(LC_CTYPE, "C");
  const std::string before = own;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.lcAll ? k.lcAll : "-") << " "
                                    << (k.lcCtype ? k.lcCtype : "-") << " " << k.lang);
    ScopedVar all("LC_ALL", k.lcAll), ctype("LC_CTYPE", k.lcCtype), lang("LANG", k.lang);
    ScopedVar noColor("NO_COLOR", k.noColor), term("TERM", "xterm"), colorterm("COLORTERM", "24bit");
    TerminalEnv env = TerminalEnv::FromProcess();
    EXPECT_EQ(env.codeset, k.codeset);
    EXPECT_EQ(env.noColor, k.monochrome);
    EXPECT_EQ(env.term, "xterm");
    EXPECT_EQ(env.colorterm, "24bit");
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
  }
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace platform

// The terminfo entries that ship with ncurses-base: what the renderer and the start-up rely on.
TEST(TermCapsTest, EntriesSayWhatTheTerminalCanDo) {
  struct Case {
    const char* term;
    bool entry, addressing, bce;
    bool am, xenl, ich;
    const char* smkx;  // padding left out
    const char* rmkx;
  } cases[] = {
      {"xterm-256color", true, true, true, true, true, true, "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"linux", true, true, true, true, true, true, "", ""},
      {"screen", true, true, false, true, true, true, "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"tmux-256color", true, true, false, true, true, true, "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"ansi", true, true, false, true, false, true, "", ""},
      {"vt100", true, true, false, true, true, false, "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"dumb", true, false, false, true, false, false, "", ""},
      {"no-such-terminal-anywhere", false, true, false, true, true, false, "", ""},
      {"", false, true, false, true, true, false, "", ""},
  };
  for (const Case& c : cases) {
    const platform::TermCaps caps = platform::ReadTermCaps(c.term);
    EXPECT_EQ(caps.entry, c.entry) << c.term;
    EXPECT_EQ(caps.cursorAddressing, c.addressing) << c.term;
    EXPECT_EQ(caps.bce, c.bce) << c.term;
    EXPECT_EQ(caps.am, c.am) << c.term;
    EXPECT_EQ(caps.xenl, c.xenl) << c.term;
    EXPECT_EQ(caps.ich, c.ich) << c.term;
    EXPECT_EQ(caps.smkx, c.smkx) << c.term;
    EXPECT_EQ(caps.rmkx, c.rmkx) << c.term;
  }
  const platform::TermCaps xterm = platform::ReadTermCaps("xterm-256color");
  EXPECT_TRUE(xterm.ed && xterm.el && xterm.ech && xterm.rep);
}
