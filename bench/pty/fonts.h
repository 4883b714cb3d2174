// SPDX-License-Identifier: MIT
// Fonts for the bench: the default one beside the program, and the same glyphs taller.
#pragma once

#include <string>

namespace ptybench {

// The default font in the data directory beside the program's bin directory.
std::string NormalFontOf(const std::string& bin);

// The font at `from` with each glyph stretched to `rows` rows: the same banners, taller.
void WriteTallFont(const std::string& from, const std::string& to, int rows);

}  // namespace ptybench
