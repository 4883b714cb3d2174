// SPDX-License-Identifier: MIT
// A banner as cells before it is written: what each cell shows, row by row. Drawn with
// the program's own EmitBanner, then cropped or halved on request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lettering/fontfile.h"

namespace bannertool {

// What a cell of a drawn banner shows.
enum Cell : uint8_t { kBlank = 0, kFill = 1, kShadow = 2 };
// What a cell of a halved banner shows: which of its two pixels are set.
enum HalfCell : uint8_t { kNeither = 0, kUpper = 1, kLower = 2, kBoth = 3 };

struct Lettering {
  std::vector<std::string> rows;  // each a row's cells, Cell or HalfCell values
};

// The banner of `codes` (CP437) exactly as the program's Doit draws it: a row for each
// glyph row, 8 cells a character, 9 with the shadow.
void Draw(const borvante::FontFile& font, std::string_view codes, bool shadow, Lettering& out);

// Drops the blank rows above and below the lettering (all of them when nothing is set).
void CropRows(Lettering& banner);

// Two rows into one, the upper pixel and the lower one in each cell; an odd last row
// is paired with a blank one. For banners drawn without the shadow.
void HalveRows(Lettering& banner);

// Drops each row's blank cells at its end.
void TrimRows(Lettering& banner);

}  // namespace bannertool
