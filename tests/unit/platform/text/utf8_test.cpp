// SPDX-License-Identifier: MIT
// UTF-8: the encoder at the bounds of each length, read back by the strict decoder.
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(Utf8, EachLengthEncodesAndDecodesBack) {
  struct Case {
    char32_t cp;
    std::string_view bytes;
  };
  for (const Case& c : {Case{0x41, "A"}, Case{0x7F, "\x7F"}, Case{0x80, "\xC2\x80"}, Case{0x7FF, "\xDF\xBF"},
                        Case{0x800, "\xE0\xA0\x80"}, Case{0xFFFD, "\xEF\xBF\xBD"},
                        Case{0x10000, "\xF0\x90\x80\x80"}, Case{0x10FFFF, "\xF4\x8F\xBF\xBF"}}) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    EXPECT_EQ(platform::EncodeUtf8(c.cp), c.bytes);
    const platform::Utf8 back = platform::DecodeUtf8(c.bytes, true);
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.used, c.bytes.size());
    EXPECT_EQ(back.cp, c.cp);
  }
}

}  // namespace
