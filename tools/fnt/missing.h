// SPDX-License-Identifier: MIT
// The CP437 codes a conversion left empty, told as the user reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fnttool {

// Codes in ascending runs, each with its glyph: "0x01-0x03 ☺-♥, 0x9E ₧".
std::string CodeRanges(std::vector<uint8_t> codes);

// The lines on the codes `target` has no glyph for: none when there are none; one
// summary line; or with `each`, one line a code.
std::vector<std::string> MissingGlyphLines(const std::string& target, const std::vector<uint8_t>& codes, bool each,
                                           bool spanish = false);

}  // namespace fnttool
