// SPDX-License-Identifier: MIT
// The PC's key codes for terminal keys: what each key gives with its modifiers, and the
// table of escape sequences that terminal families send for them. Data, no decoding.
#pragma once

#include <cstdint>

#include "platform/keys/keycode.h"

namespace platform::keys {

// Modifiers as the PC knew them; kOther stands for Super, Hyper and Meta, which it had not.
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kOther = 8;

// What a key gives alone and with Shift, Ctrl or Alt through int 16h function 00h;
// 0 where that function gave nothing.
struct KeyCodes {
  Keystroke plain, shift, ctrl, alt;
};

// The key code for a set of modifiers; the BIOS looks at Alt first, then Ctrl, then Shift.
Keystroke Resolve(const KeyCodes& k, unsigned mods);

// ESC [ ..., ESC O ..., and the Linux console's ESC [ [ x.
enum class Form : uint8_t { kCsi, kSs3, kLinux };

// One normalised sequence: its form, final byte and first number (1 where a letter-final
// form has none; the code point for CSI u), the key, and modifiers the form itself implies.
// Modifiers sent as a second number (xterm's 1 + Shift 1 + Alt 2 + Ctrl 4) add to these.
struct Sequence {
  Form form;
  char final;
  uint32_t number;
  KeyCodes key;
  unsigned mods;
};

// One of the grey cursor and editing keys (arrows, Home, End, PgUp, PgDn, Ins, Del).
bool CursorKey(Keystroke k);

// The table's entry for a normalised sequence; null when it lists none. A letter-final
// CSI without any parameter is looked for as number 0 first.
const Sequence* Find(Form form, char final, uint32_t number);

// Alt with a character key, as the PC delivered it (Alt+A is 0x1E00); 0 for none.
Keystroke AltKey(uint32_t c);
// Ctrl with a character key (Ctrl+A is 0x01); 0 for none.
Keystroke CtrlKey(uint32_t c);
// A typed character as its CP437 code; control codes and characters without one give 0.
Keystroke CharKey(char32_t u);
// A key given by its code point (kitty, xterm's other-keys forms) that the table lacks.
// `shifted` and `text` are kitty's shifted key and associated text, 0 when not sent.
Keystroke CodePointKey(uint32_t cp, unsigned mods, uint32_t shifted, uint32_t text);

}  // namespace platform::keys
