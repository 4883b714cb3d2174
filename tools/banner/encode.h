// SPDX-License-Identifier: MIT
// A banner's cells in the bytes asked for: CP437 or UTF-8 glyphs, CR LF or LF.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/banner/lettering.h"

namespace bannertool {

struct Encoding {
  bool cp437 = false;  // the CP437 bytes themselves, as the program's file holds them
  bool crlf = false;   // rows ended by CR LF, as in the program's file
};

// A cell before the banner that places it in the width (-c, -r): always a space, as
// figlet's, whatever the banner's own space character is.
inline constexpr uint8_t kPad = 4;

// What each cell value is written as, and what ends a row.
struct Palette {
  std::array<std::string, 5> cells;
  std::string lineEnd;
};

// For drawn banners: `chars` are the space, shadow and fill characters (CP437), as in
// BORVANTE.CFG.
Palette DrawnPalette(const std::array<uint8_t, 3>& chars, Encoding encoding);
// For halved banners: space, ▀, ▄ and █.
Palette HalfPalette(Encoding encoding);

// Puts `margin` kPad cells before each row that is not empty.
void PlaceRows(Lettering& banner, size_t margin);

// Appends the banner's rows to `out`, each with its line end.
void Encode(const Lettering& banner, const Palette& palette, std::string& out);

}  // namespace bannertool
