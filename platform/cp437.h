// Code page 437: the glyph of every byte, and the byte of a typed character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode glyph shown for a CP437 byte (0x00 and 0xFF show as a space).
char32_t Cp437Glyph(uint8_t c);

// The same glyph, UTF-8 encoded (1 to 3 bytes).
std::string_view Cp437Utf8(uint8_t c);

// A printable ASCII stand-in for the glyph, for terminals that cannot show UTF-8.
char Cp437Ascii(uint8_t c);

// The CP437 byte of a Unicode character; a letter CP437 lacks becomes its base letter
// (Á -> A). -1 when there is none.
int UnicodeToCp437(char32_t u);

// A program text written in UTF-8, in CP437 bytes (characters without a byte are dropped).
std::string Cp437(std::string_view utf8);

}  // namespace platform
