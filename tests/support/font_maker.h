// SPDX-License-Identifier: MIT
// Fonts made on the spot for the tests: small, with glyphs whose banners are easy to predict.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// A .FNT: a 16-byte header (padded with spaces), then 256 glyphs of `rows` bytes;
// glyph(c, r) gives row r of glyph c.
template <typename F>
std::string MakeFont(int rows, F glyph, std::string_view header = "TEST FONT HEADER") {
  std::string f(header.substr(0, 16));
  f.resize(16, ' ');
  for (int c = 0; c < 256; ++c)
    for (int r = 0; r < rows; ++r) f.push_back(static_cast<char>(glyph(c, r)));
  return f;
}

}  // namespace testing_support
