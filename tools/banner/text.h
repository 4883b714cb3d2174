// SPDX-License-Identifier: MIT
// What is typed becomes CP437 codes, and a long text is wrapped into banners that fit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bannertool {

// A UTF-8 text as the codes the program's text box would take for it: each character's
// CP437 code (or its base letter's), nothing for invalid bytes, characters without a code
// and control codes (the box takes 0x20 to 0xFF but 0x7F).
std::string TextCodes(std::string_view utf8);

// `text` cut into pieces of at most `maxChars` codes, at spaces where it can be: the
// spaces at a cut are dropped, and a word longer than `maxChars` is cut where it must.
// A text that fits is one piece, unchanged; `maxChars` is at least 1.
std::vector<std::string> WrapText(std::string_view text, size_t maxChars);

// The characters a banner of `width` columns holds, at least one: 8 columns a character,
// 9 with the shadow. 0 for `width` 0, which never wraps.
size_t CharsPerBanner(int width, bool shadow);

// -c CHARS: three characters (space, shadow, fill), each with a CP437 code of its own
// (a letter CP437 lacks does not count as its base letter here). Nothing when CHARS is
// not that.
std::optional<std::array<uint8_t, 3>> DrawingChars(std::string_view utf8);

}  // namespace bannertool
