// SPDX-License-Identifier: MIT
// The characters of a banner, row by row: shared by the program and the font preview.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace borvante {

struct BannerStyle {
  uint8_t fill = 0xDB;    // a set pixel
  uint8_t shadow = 0xB2;  // right of a set pixel, in shadow mode
  uint8_t space = 0x20;
  bool doShadow = false;
};

// Hands each glyph row of the banner of `text` to `row` as its drawing characters, 8 a
// glyph (9 in shadow mode), without the CR and LF that end it. `font` holds `rows` bytes a
// character, 256 characters; bit 7 is the leftmost pixel.
template <typename Row>
void EmitBannerRows(const uint8_t* font, int rows, std::string_view text, const BannerStyle& style, Row&& row) {
  // Read once: a store of a character could be a store to the style, says the compiler.
  const char fill = static_cast<char>(style.fill), shadow = static_cast<char>(style.shadow),
             space = static_cast<char>(style.space);
  const bool doShadow = style.doShadow;
  std::string cells(text.size() * (doShadow ? 9 : 8), ' ');
  for (int r = 0; r < rows; ++r) {
    char* out = cells.data();
    for (char ch : text) {
      const uint8_t b = font[static_cast<uint8_t>(ch) * static_cast<size_t>(rows) + r];
      for (int j = 0; j < 8; ++j) {
        if (b & (0x80 >> j))
          *out++ = fill;
        else if (doShadow && j >= 1 && (b & (0x80 >> (j - 1))))
          *out++ = shadow;  // the pixel to the left casts it, within the glyph only
        else
          *out++ = space;
      }
      if (doShadow) *out++ = space;  // the glyph's ninth column
    }
    row(std::string_view(cells));
  }
}

// Hands every character of the banner of `text` to `emit`, in order: each glyph row's
// drawing characters, then CR and LF. `emit(c, lineEnd)` is told which characters are
// the row's CR and LF: a drawing character may have their codes.
template <typename Emit>
void EmitBanner(const uint8_t* font, int rows, std::string_view text, const BannerStyle& style, Emit&& emit) {
  EmitBannerRows(font, rows, text, style, [&emit](std::string_view cells) {
    for (char c : cells) emit(static_cast<uint8_t>(c), false);
    emit(uint8_t{0x0D}, true);
    emit(uint8_t{0x0A}, true);
  });
}

}  // namespace borvante
