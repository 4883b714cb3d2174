// SPDX-License-Identifier: MIT
// Fonts of other programs told from a .FNT by their first bytes, so that a FIGlet font
// or a console font given by mistake is refused with a word on how to convert it
// instead of being drawn as noise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace borvante {

enum class FontKind {
  kFnt,     // no other format's mark (or the exact .FNT size): the program's own
  kFiglet,  // "flf2a" or toilet's "tlf2a"
  kPsf,     // a PSF1 (36 04) or PSF2 (72 B5 4A 86) console font
  kGzip,    // gzip-compressed (1F 8B): a console font, most likely
  kBdf,     // "STARTFONT": an X11 BDF font
  kPcf,     // "\1fcp": an X11 PCF font
};

// What a file is, from its first bytes (`head`, up to 16) and its size. A header holds
// anything a .FNT's maker put there, so a file of exactly 16 + 256 × rows bytes stays a
// .FNT whatever its first bytes are.
FontKind KindOfFont(std::string_view head, int64_t size);

// The same for the file at `path`; kFnt when it cannot be read.
FontKind KindOfFontFile(const std::string& path);

// What the file is and how to get a .FNT from it, for a line after its name: e.g.
// "a PSF console font, not a .FNT; convert it with borvante-fnt -o NAME.FNT FILE".
std::string ForeignFontText(FontKind kind, bool spanish);

}  // namespace borvante
