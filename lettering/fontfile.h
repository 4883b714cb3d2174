// SPDX-License-Identifier: MIT
// The .FNT font file: its name as the program completes it, and its glyphs read as the
// program reads them. No console, no program end: the program and the font tools share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lettering/fontlayout.h"

namespace borvante {

// Fonts taller than the PC's 16 rows are loaded whole; a glyph keeps at most this many rows.
inline constexpr int kMaxFontRows = 255;
// The largest font file kept as it is: its header, kMaxFontRows rows a glyph, and the 255
// bytes at most that follow the glyphs and are never read.
inline constexpr size_t kLargestFontSize = static_cast<size_t>(FntSize(kMaxFontRows)) + 255;

// Empty: NORMAL.FNT; a name with no dot anywhere gets .FNT (cut to 255 characters).
std::string SettledFontName(std::string_view name);

struct FontFile {
  bool opened = false;          // false: the file could not be opened, so size 0 and no rows
  int32_t size = 0;             // the file's size in bytes
  int rows = 0;                 // FntRows(size), at most kMaxFontRows; 0 for short files
  std::vector<uint8_t> glyphs;  // `rows` bytes a character, 256 characters
};

// Reads the font at `path` (a name as the file services take it). The 16-byte header is
// skipped; a glyph taller than kMaxFontRows keeps its top rows; what a short read leaves
// out stays zero. Failures are not reported beyond `opened`.
FontFile ReadFnt(std::string_view path);

}  // namespace borvante
