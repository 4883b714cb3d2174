// SPDX-License-Identifier: MIT
// The PC's keystrokes and the key codes the program works with: what every part that
// takes keys shares, without the decoder.
#pragma once

#include <cstdint>

namespace platform {

// A keystroke as int 16h function 00h delivers it: scan code in the high byte, character
// code in the low byte. Character keys come with scan code 0 (1 to 255); extended keys
// with character code 0 (Home 0x4700).
using Keystroke = uint16_t;

// The key code the program works with: the character code when there is one, else the
// scan code times 256; a keystroke with both codes 0 gives 0.
inline uint16_t KeyCode(Keystroke k) {
  return (k & 0xFF) ? static_cast<uint16_t>(k & 0xFF) : static_cast<uint16_t>(k & 0xFF00);
}

}  // namespace platform
