// SPDX-License-Identifier: MIT
// The characters of a banner, row by row: shared by the program and the font preview.
#pragma once

#include <cstdint>
#include <string_view>

namespace borvante {

struct BannerStyle {
  uint8_t fill = 0xDB;    // a set pixel
  uint8_t shadow = 0xB2;  // right of a set pixel, in shadow mode
  uint8_t space = 0x20;
  bool doShadow = false;
};

// Hands every character of the banner of `text` to `emit`, in order: for each glyph row,
// 8 characters a glyph (9 in shadow mode), then CR and LF. `font` holds `rows` bytes a
// character, 256 characters; bit 7 is the leftmost pixel. `emit(c, lineEnd)` is told
// which characters are the row's CR and LF: a drawing character may have their codes.
template <typename Emit>
void EmitBanner(const uint8_t* font, int rows, std::string_view text, const BannerStyle& style, Emit&& emit) {
  auto put = [&emit](uint8_t c, bool lineEnd = false) { emit(c, lineEnd); };
  for (int r = 0; r < rows; ++r) {
    for (char ch : text) {
      const uint8_t b = font[static_cast<uint8_t>(ch) * static_cast<size_t>(rows) + r];
      for (int j = 0; j < 8; ++j) {
        if (b & (0x80 >> j))
          put(style.fill);
        else if (!style.doShadow)
          put(style.space);
        else if (j >= 1 && (b & (0x80 >> (j - 1))))
          put(style.shadow);  // the pixel to the left casts it, within the glyph only
        else
          put(style.space);
      }
      if (style.doShadow) put(style.space);  // the glyph's ninth column
    }
    put(0x0D, true);
    put(0x0A, true);
  }
}

}  // namespace borvante
