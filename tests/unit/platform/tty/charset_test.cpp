// SPDX-License-Identifier: MIT
// Input charset conversion: what the key decoder gets from a non-UTF-8 terminal.
#include "platform/tty/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The bytes come in reads of their own; what the decoder gets is all the reads gave.
TEST(InputCharset, TurnsTheLocalesBytesIntoUtf8) {
  struct Case {
    const char* codeset;
    std::vector<std::string> reads;
    std::string utf8;
    bool converts;
  };
  const Case cases[] = {
      {"ISO-8859-1", {"\xf1x"}, "\xc3\xb1x", true},
      {"EUC-JP", {"a\xa4", "\xa2"}, "a\xe3\x81\x82", true},  // a character split over reads
      {"ISO-8859-6", {"a\xa1" "b"}, "ab", true},                // no character: dropped
      {"UTF-8", {"\xc3", "\xb1"}, "\xc3\xb1", false},
      {"utf8", {"\xff"}, "\xff", false},  // the key decoder judges UTF-8 itself
      {"ANSI_X3.4-1968", {"\xe9"}, "\xe9", false},
      {"", {"\xe9"}, "\xe9", false},
      {"NO-SUCH-CHARSET", {"\xe9"}, "\xe9", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.codeset);
    InputCharset charset(k.codeset);
    EXPECT_EQ(charset.Converts(), k.converts);
    std::string got;
    for (const std::string& r : k.reads) got += charset.Convert(r);
    EXPECT_EQ(got, k.utf8);
  }
}

// The descriptor goes along with a move, half a character with it, and is closed once.
TEST(InputCharset, MovesItsDescriptor) {
  InputCharset a("EUC-JP");
  EXPECT_EQ(a.Convert("\xa4"), "");
  InputCharset b(std::move(a));
  EXPECT_FALSE(a.Converts());
  EXPECT_EQ(b.Convert("\xa2"), "\xe3\x81\x82");
  a = InputCharset("ISO-8859-1");
  b = std::move(a);
  EXPECT_EQ(b.Convert("\xf1"), "\xc3\xb1");
  EXPECT_EQ(a.Convert("\xf1"), "\xf1");
}

}  // namespace
}  // namespace platform
