// SPDX-License-Identifier: MIT
// Code page 437: the glyph of every byte, and the byte of a typed character.
//
// Errors in the text room: none are raised. Every input has a result, and what cannot be
// read or mapped is said in it (a decoded character with `ok` false and the bytes to
// drop, -1 for no byte, a character without a byte left out). No errno, no exception.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The Unicode glyph shown for a CP437 byte (0x00 and 0xFF show as a space).
char32_t Cp437Glyph(uint8_t c);

// The Unicode character a CP437 code stands for: 0x00 has none (0), 0xFF is U+00A0
// NO-BREAK SPACE, every other code the character of its glyph.
char32_t Cp437Character(uint8_t c);

// A character of another shape that can stand for a CP437 code: fonts often hold it in
// place of the code's own character, and some keyboards and input methods produce it.
struct Cp437LookAlike {
  uint8_t code;
  char32_t character;
  bool typed;  // a typed or written character is taken as the code; false where the
               // character has a code of its own or is a symbol in its own right
};

// The look-alikes, those of one code together, the closest first.
std::span<const Cp437LookAlike> Cp437LookAlikes();

// The glyph of a CP437 byte, UTF-8 encoded (1 to 3 bytes).
std::string_view Cp437Utf8(uint8_t c);

// CP437 text as the glyphs the screen shows for it, UTF-8 encoded.
std::string Cp437ToUtf8(std::string_view cp437);

// A printable ASCII stand-in for the glyph, for terminals that cannot show UTF-8.
char Cp437Ascii(uint8_t c);

// The CP437 byte of a Unicode character, or of a typed look-alike of one; a letter CP437
// lacks becomes its base letter (Á -> A). -1 when there is none.
int UnicodeToCp437(char32_t u);

// A program text written in UTF-8, in CP437 bytes (characters without a byte are dropped).
std::string Cp437(std::string_view utf8);

}  // namespace platform
