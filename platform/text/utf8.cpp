// SPDX-License-Identifier: MIT
// The strict UTF-8 decoder and its encoder.
#include "platform/text/utf8.h"

#include <cstdint>

namespace platform {

Utf8 DecodeUtf8(std::string_view in, bool final) {
  auto b = static_cast<uint8_t>(in[0]);
  if (b < 0x80) return {1, b, true};
  size_t n;
  char32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;  // the second byte's range
  // C0 and C1 could only begin overlong forms of ASCII, so they end in the last branch with stray
  // continuation bytes and F5 to FF.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0Fu;
    if (b == 0xE0) lo = 0xA0;  // overlong
    if (b == 0xED) hi = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07u;
    if (b == 0xF0) lo = 0x90;  // overlong
    if (b == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return {1, 0, false};
  }
  for (size_t k = 1; k < n; ++k) {
    // The input stops inside a character: 0 has the caller keep the bytes, while `final` gives up
    // all k of them.
    if (k == in.size()) return {final ? k : 0, 0, false};
    auto c = static_cast<uint8_t>(in[k]);
    // The offending byte is not counted and can start the next character: E2 41 drops one byte and
    // leaves the A.
    if (c < lo || c > hi) return {k, 0, false};
    // Only the second byte's range is ever narrowed.
    lo = 0x80;
    hi = 0xBF;
    // E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
    cp = (cp << 6) | (c & 0x3Fu);
  }
  return {n, cp, true};
}

std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace platform
