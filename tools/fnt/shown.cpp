// SPDX-License-Identifier: MIT
#include "tools/fnt/shown.h"

#include <cstdint>
#include <cstdio>

#include "platform/text/utf8.h"

namespace fnttool {

namespace {

// Decodes text one UTF-8 sequence at a time and either copies it or writes out its bytes in hex.
void Escaped(uint8_t byte, std::string& out) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  out += hex;
}

}  // namespace

std::string Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const platform::Utf8 c = platform::DecodeUtf8(text.substr(i), true);
    const bool control = c.cp < 0x20 || (c.cp >= 0x7F && c.cp < 0xA0);
    if (c.ok && !control) {
      // Doubled, so a name that really contains the characters \x1B differs from an escaped ESC.
      if (c.cp == '\\') out += '\\';
      out.append(text.substr(i, c.used));
    } else {
      // U+009B is two bytes, so it comes out as \xC2\x9B.
      for (size_t k = 0; k < c.used; ++k) Escaped(static_cast<uint8_t>(text[i + k]), out);
    }
    // A zero here would loop forever.
    i += c.used;
  }
  return out;
}

std::string ErrLine(std::string_view line) { return "borvante-fnt: " + Shown(line) + "\n"; }

}  // namespace fnttool
