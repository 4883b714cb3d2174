// SPDX-License-Identifier: MIT
// The drawing characters' codes: each character's own CP437 code, nothing near it.
#include "tools/fnt/cfgchars.h"

#include <cstdio>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/text/utf8.h"
#include "tools/fnt/fontconv.h"

namespace fnttool {
namespace {

// The code whose glyph is `u` (or a typed look-alike of it); -1 when there is none. Unlike
// the program's keyboard, a letter is never taken for its base letter: a drawing
// character must look as given.
int CodeOf(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<int>(u);
  for (int c = 0x01; c <= 0xFF; ++c)
    if ((c < 0x20 || c >= 0x7F) && platform::Cp437Character(static_cast<uint8_t>(c)) == u) return c;
  for (const platform::Cp437LookAlike& alike : platform::Cp437LookAlikes())
    if (alike.typed && alike.character == u) return alike.code;
  return -1;
}

}  // namespace

std::string CfgBytes(std::string_view utf8) {
  static const char* const kRoles[] = {"space", "shadow", "fill"};
  static const char* const kPapeles[] = {"espacio", "sombra", "relleno"};
  std::vector<std::string> given;
  std::string bytes;
  for (size_t at = 0; at < utf8.size();) {
    const platform::Utf8 c = platform::DecodeUtf8(utf8.substr(at), true);
    if (!c.ok)
      throw FontError("the characters are not UTF-8 (byte " + std::to_string(at + 1) + ")",
                      "los caracteres no son UTF-8 (byte " + std::to_string(at + 1) + ")");
    const std::string ch(utf8.substr(at, c.used));
    at += c.used;
    given.push_back(ch);
    if (given.size() > 3) break;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.cp));
    if (c.cp < 0x20 || c.cp == 0x7F)
      throw FontError(std::string("the ") + kRoles[given.size() - 1] + " character " + code +
                          " is a control character; give the glyph to draw",
                      std::string("el carácter de ") + kPapeles[given.size() - 1] + " " + code +
                          " es un carácter de control; dé el dibujo que se quiere");
    const int cp437 = CodeOf(c.cp);
    if (cp437 < 0)
      throw FontError(std::string("the ") + kRoles[given.size() - 1] + " character \"" + ch + "\" (" + code +
                          ") has no code in code page 437",
                      std::string("el carácter de ") + kPapeles[given.size() - 1] + " «" + ch + "» (" + code +
                          ") no tiene código en la página de códigos 437");
    bytes.push_back(static_cast<char>(cp437));
  }
  if (given.size() != 3)
    throw FontError("BORVANTE.CFG takes three characters (space, shadow, fill), not " +
                        std::string(given.size() > 3 ? "more" : std::to_string(given.size())),
                    "BORVANTE.CFG lleva tres caracteres (espacio, sombra, relleno), no " +
                        std::string(given.size() > 3 ? "más" : std::to_string(given.size())));
  return bytes;
}

}  // namespace fnttool
