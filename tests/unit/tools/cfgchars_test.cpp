// SPDX-License-Identifier: MIT
// borvante-fnt --cfg: three UTF-8 characters as the three bytes of BORVANTE.CFG, which the
// program reads back as its space, shadow and fill.
#include "tools/fnt/cfgchars.h"

#include <gtest/gtest.h>

#include <string>

#include "lettering/cfgfile.h"
#include "tests/support/test_machine.h"
#include "tools/fnt/fontconv.h"

namespace {

TEST(CfgChars, EachCharacterIsItsCp437Code) {
  struct Case {
    const char* chars;
    std::string bytes;
  } cases[] = {
      {" ▓█", "\x20\xB2\xDB"},   // the program's own start values
      {"·░#", "\xFA\xB0#"},
      {"☺♥\u00A0", "\x01\x03\xFF"},  // a code below 0x20 by its glyph; the no-break space
      {"⌂ñÑ", "\x7F\xA4\xA5"},
  };
  for (const Case& c : cases) EXPECT_EQ(fnttool::CfgBytes(c.chars), c.bytes) << c.chars;
}

TEST(CfgChars, RefusedWithTheReason) {
  struct Case {
    const char* chars;
    const char* message;
  } cases[] = {
      {"ab", "takes three characters (space, shadow, fill), not 2"},
      {"abcd", "not more"},
      {"", "not 0"},
      {"a€b", "the shadow character \"€\" (U+20AC) has no code in code page 437"},
      {"abÁ", "the fill character \"Á\" (U+00C1) has no code"},  // not taken for its base letter A
      {"\t▓█", "the space character U+0009 is a control character"},
      {"a\xC3(", "not UTF-8 (byte 2)"},
  };
  for (const Case& c : cases) {
    try {
      fnttool::CfgBytes(c.chars);
      ADD_FAILURE() << c.chars << " accepted";
    } catch (const fnttool::FontError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(CfgChars, TheProgramReadsWhatIsWritten) {
  testing_support::Sandbox dir;
  const std::string bytes = fnttool::CfgBytes(".▒▓");
  fnttool::WriteFileAtomic("BORVANTE.CFG", std::vector<uint8_t>(bytes.begin(), bytes.end()));
  const auto cfg = borvante::ReadCfg("BORVANTE.CFG");
  ASSERT_TRUE(cfg);
  EXPECT_EQ(*cfg, (std::array<uint8_t, 3>{'.', 0xB1, 0xB2}));
}

}  // namespace
