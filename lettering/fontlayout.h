// SPDX-License-Identifier: MIT
// The layouts of the font files the program reads and the converter takes in: the
// program's .FNT, and the marks and Unicode-table codes of a PSF console font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace borvante {

// A .FNT: a header of anything its maker wrote, then 256 glyphs of the same number of
// rows, a byte a row, bit 7 the leftmost pixel. The rows a glyph has come from the size.
inline constexpr int64_t kFntHeaderSize = 16;
inline constexpr int64_t kFntGlyphs = 256;

// The size of a .FNT whose glyphs have `rows` rows.
constexpr int64_t FntSize(int64_t rows) { return kFntHeaderSize + kFntGlyphs * rows; }
// The rows a glyph has in a .FNT of `size` bytes: what is left past the header, divided
// among the glyphs and rounded toward zero (so 0, or less, for a file shorter than a row).
constexpr int64_t FntRows(int64_t size) { return (size - kFntHeaderSize) / kFntGlyphs; }
// Where the glyph of `code` starts in a .FNT of `rows` rows.
constexpr size_t FntGlyphAt(int code, size_t rows) {
  return static_cast<size_t>(kFntHeaderSize) + static_cast<size_t>(code) * rows;
}

// A PSF1 console font: 36 04, a mode byte and the glyph height, then the glyphs.
inline constexpr std::string_view kPsf1Mark{"\x36\x04", 2};
inline constexpr size_t kPsf1HeaderSize = 4;
inline constexpr uint8_t kPsf1Has512 = 0x01;      // mode: 512 glyphs, not 256
inline constexpr uint8_t kPsf1HasTable = 0x06;    // mode: a Unicode table follows the glyphs
inline constexpr uint32_t kPsf1TableEnd = 0xFFFF;  // a glyph's entry ends (16-bit codes)
inline constexpr uint32_t kPsf1TableSeq = 0xFFFE;  // a sequence of characters starts

// A PSF2 console font: 72 B5 4A 86 and a header of little-endian 32-bit fields.
inline constexpr std::string_view kPsf2Mark{"\x72\xB5\x4A\x86", 4};
inline constexpr uint32_t kPsf2Magic = 0x864AB572u;  // the mark, read as a 32-bit number
inline constexpr size_t kPsf2HeaderSize = 32;
inline constexpr size_t kPsf2HeaderSizeAt = 8, kPsf2FlagsAt = 12, kPsf2GlyphsAt = 16, kPsf2GlyphBytesAt = 20,
                        kPsf2HeightAt = 24, kPsf2WidthAt = 28;
inline constexpr uint32_t kPsf2HasTable = 0x01;  // flags: a Unicode table follows the glyphs
inline constexpr uint8_t kPsf2TableEnd = 0xFF;   // a glyph's entry ends (UTF-8 characters)
inline constexpr uint8_t kPsf2TableSeq = 0xFE;   // a sequence of characters starts

}  // namespace borvante
