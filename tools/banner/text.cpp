// SPDX-License-Identifier: MIT
#include "tools/banner/text.h"

#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace bannertool {

namespace {

// UnicodeToCp437 looks through its tables; a text of millions of letters asks it once
// for each character of the Basic Multilingual Plane it holds.
int CodeOf(char32_t cp) {
  static std::array<int16_t, 0x10000> known = [] {
    std::array<int16_t, 0x10000> a{};
    a.fill(-2);
    return a;
  }();
  if (cp >= known.size()) return platform::UnicodeToCp437(cp);
  if (known[cp] == -2) known[cp] = static_cast<int16_t>(platform::UnicodeToCp437(cp));
  return known[cp];
}

}  // namespace

std::string TextCodes(std::string_view utf8) {
  std::string codes;
  AppendTextCodes(utf8, true, codes);
  return codes;
}

size_t AppendTextCodes(std::string_view utf8, bool final, std::string& codes) {
  size_t i = 0;
  while (i < utf8.size()) {
    const auto byte = static_cast<uint8_t>(utf8[i]);
    if (byte < 0x80) {  // most text: no decoding, no table
      if (byte >= 0x20 && byte != 0x7F) codes.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    const platform::Utf8 c = platform::DecodeUtf8(utf8.substr(i), final);
    if (c.used == 0) break;  // the rest of it comes with the next part
    i += c.used;
    const int code = c.ok ? CodeOf(c.cp) : -1;
    if (code >= 0x20 && code != 0x7F) codes.push_back(static_cast<char>(code));
  }
  return i;
}

void Wrapper::Add(std::string_view codes) {
  if (skipping_) {
    const size_t word = codes.find_first_not_of(' ');
    if (word == std::string_view::npos) return;
    codes.remove_prefix(word);
    skipping_ = false;
  }
  if (start_ > 0 && start_ >= pending_.size() / 2) {  // what was handed out goes, now and then
    pending_.erase(0, start_);
    start_ = 0;
  }
  pending_ += codes;
}

bool Wrapper::NextPiece(std::string& piece) {
  const std::string_view text = std::string_view(pending_).substr(start_);
  if (text.size() <= max_) return false;
  cut_ = true;
  // The last space that still leaves the piece before it within max_, and that piece's
  // last code that is not a space.
  const size_t space = text.find_last_of(' ', max_);
  const size_t end = space == std::string_view::npos ? space : text.find_last_not_of(' ', space);
  if (end == std::string_view::npos) {  // no word ends in time: this one is cut
    piece.assign(text.substr(0, max_));
    start_ += max_;
    return true;
  }
  piece.assign(text.substr(0, end + 1));
  const size_t next = text.find_first_not_of(' ', space);
  if (next == std::string_view::npos) {  // only spaces so far: later ones go too
    start_ = pending_.size();
    skipping_ = true;
  } else {
    start_ += next;
  }
  return true;
}

bool Wrapper::LastPiece(std::string& piece) {
  // An empty text is one empty piece; spaces left after a cut are none.
  const bool has = start_ < pending_.size() || !cut_;
  piece.assign(std::string_view(pending_).substr(start_));
  pending_.clear();
  start_ = 0;
  skipping_ = cut_ = false;
  return has;
}

std::vector<std::string> WrapText(std::string_view text, size_t maxChars) {
  std::vector<std::string> pieces;
  Wrapper wrapper(maxChars);
  wrapper.Add(text);
  std::string piece;
  while (wrapper.NextPiece(piece)) pieces.push_back(piece);
  if (wrapper.LastPiece(piece)) pieces.push_back(piece);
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
