// SPDX-License-Identifier: MIT
#include "tools/banner/text.h"

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace bannertool {

std::string TextCodes(std::string_view utf8) {
  std::string codes = platform::Cp437(utf8);
  std::erase_if(codes, [](char c) {
    const auto code = static_cast<uint8_t>(c);
    return code < 0x20 || code == 0x7F;
  });
  return codes;
}

std::vector<std::string> WrapText(std::string_view text, size_t maxChars) {
  std::vector<std::string> pieces;
  while (text.size() > maxChars) {
    // The last space that still leaves the piece before it within maxChars, and that
    // piece's last code that is not a space.
    const size_t space = text.find_last_of(' ', maxChars);
    const size_t end = space == std::string_view::npos ? space : text.find_last_not_of(' ', space);
    if (end == std::string_view::npos) {  // no word ends in time: this one is cut
      pieces.emplace_back(text.substr(0, maxChars));
      text.remove_prefix(maxChars);
      continue;
    }
    pieces.emplace_back(text.substr(0, end + 1));
    const size_t next = text.find_first_not_of(' ', space);
    if (next == std::string_view::npos) return pieces;  // only spaces were left
    text.remove_prefix(next);
  }
  pieces.emplace_back(text);
  return pieces;
}

size_t CharsPerBanner(int width, bool shadow) {
  if (width <= 0) return 0;
  const int cell = shadow ? 9 : 8;
  return width < cell ? 1 : static_cast<size_t>(width / cell);
}

std::optional<std::array<uint8_t, 3>> DrawingChars(std::string_view utf8) {
  std::array<uint8_t, 3> chars{};
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    const platform::Utf8 c = platform::DecodeUtf8(utf8.substr(i), true);
    i += c.used;
    const int code = c.ok ? platform::UnicodeToCp437(c.cp) : -1;
    // A letter CP437 lacks would get its base letter's code; that is not a code of its own.
    const bool baseLetter = code >= 0 && code < 0x80 && c.cp >= 0x80 && platform::Cp437Character(static_cast<uint8_t>(code)) != c.cp;
    if (code < 0 || baseLetter || n == chars.size()) return std::nullopt;
    chars[n++] = static_cast<uint8_t>(code);
  }
  if (n != chars.size()) return std::nullopt;
  return chars;
}

}  // namespace bannertool
