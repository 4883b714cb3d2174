// SPDX-License-Identifier: MIT
// A .FNT as a FIGlet font: figlet's .flf and toilet's .tlf, drawn as BORVANTE draws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lettering/banner.h"

namespace fnttool {

enum class FigletKind { kFlf, kTlf };

// The font file: full width (no smushing, blanks kept by the hardblank), the 95 ASCII
// characters and the 7 German ones figlet requires, then every other CP437 character
// tagged with its Unicode code point. `glyphs` holds `rows` bytes a character, 256
// characters; each FIGcharacter is the banner `style` draws of it (UTF-8 █, ▓ and spaces).
// `comment` lines go into the header.
std::string FigletFont(const uint8_t* glyphs, int rows, FigletKind kind, const borvante::BannerStyle& style,
                       std::string_view comment);

}  // namespace fnttool
