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

// The same for a part of a text: its codes are appended to `codes`. The bytes of a
// character cut short at the end are left unused unless `final` says the text ends
// there; the count of bytes used is returned.
size_t AppendTextCodes(std::string_view utf8, bool final, std::string& codes);

// WrapText as the codes come: a text of any length in pieces of at most `maxChars`
// codes, the same pieces WrapText makes of it whole, with no more than `maxChars` codes
// and the last part added kept.
class Wrapper {
 public:
  explicit Wrapper(size_t maxChars) : max_(maxChars) {}

  // More codes of the text.
  void Add(std::string_view codes);
  // The next piece once it is settled (the codes after it decide where it ends).
  bool NextPiece(std::string& piece);
  // At the text's end: its last piece, if it has one. Then a new text may begin.
  bool LastPiece(std::string& piece);

 private:
  size_t max_;
  std::string pending_;  // codes from start_ on are not in a piece yet
  size_t start_ = 0;
  bool skipping_ = false;  // the spaces at a cut are dropped, also those still to come
  bool cut_ = false;       // a piece of this text was handed out
};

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
