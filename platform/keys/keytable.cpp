// SPDX-License-Identifier: MIT
// The key table: terminal families' sequences and the PC codes of their keys.
#include "platform/keys/keytable.h"

#include <algorithm>
#include <iterator>

#include "platform/text/ascii.h"
#include "platform/text/cp437.h"

namespace platform::keys {
namespace {

// Grey cursor and editing keys: with Shift, Ctrl or Alt they give the plain code, so the
// text box takes them however they were pressed.
constexpr KeyCodes Nav(Keystroke plain) { return {plain, plain, plain, plain}; }
constexpr KeyCodes kUp = Nav(0x4800), kDown = Nav(0x5000);
constexpr KeyCodes kLeft = Nav(0x4B00), kRight = Nav(0x4D00);
constexpr KeyCodes kHome = Nav(0x4700), kEnd = Nav(0x4F00);
constexpr KeyCodes kPgUp = Nav(0x4900), kPgDn = Nav(0x5100);
constexpr KeyCodes kIns = Nav(0x5200), kDel = Nav(0x5300);

constexpr KeyCodes Fn(int n) {
  if (n == 11) return {0x8500, 0x8700, 0x8900, 0x8B00};
  if (n == 12) return {0x8600, 0x8800, 0x8A00, 0x8C00};
  auto at = [n](int base) { return static_cast<Keystroke>((base + n - 1) << 8); };
  return {at(0x3B), at(0x54), at(0x5E), at(0x68)};
}
constexpr KeyCodes kF1 = Fn(1), kF2 = Fn(2), kF3 = Fn(3), kF4 = Fn(4), kF5 = Fn(5),
                   kF6 = Fn(6), kF7 = Fn(7), kF8 = Fn(8), kF9 = Fn(9), kF10 = Fn(10),
                   kF11 = Fn(11), kF12 = Fn(12);

// Character keys with their PC codes: Ctrl+Enter is LF, Shift+Tab the back tab 0x0F00.
constexpr KeyCodes kEnter{13, 13, 10, 0};
constexpr KeyCodes kEscape{27, 27, 27, 0};
constexpr KeyCodes kTab{9, 0x0F00, 0, 0};
constexpr KeyCodes kBackTab{0x0F00, 0x0F00, 0, 0};
constexpr KeyCodes kBackspace{8, 8, 0x7F, 0};
constexpr KeyCodes Char(char c) { return {static_cast<Keystroke>(c), static_cast<Keystroke>(c), 0, 0}; }
constexpr KeyCodes kNone{0, 0, 0, 0};

constexpr Sequence kSequences[] = {
    // Cursor keys in normal mode, modified as CSI 1;m X: xterm, VTE, kitty, rxvt,
    // screen/tmux, Linux console.
    {Form::kCsi, 'A', 1, kUp, 0},
    {Form::kCsi, 'B', 1, kDown, 0},
    {Form::kCsi, 'C', 1, kRight, 0},
    {Form::kCsi, 'D', 1, kLeft, 0},
    // Home and End: xterm, VTE, kitty (modified CSI 1;m H and CSI 1;m F).
    {Form::kCsi, 'H', 1, kHome, 0},
    {Form::kCsi, 'F', 1, kEnd, 0},
    // F1-F4 modified, CSI 1;m P-S: xterm, VTE; kitty's protocol sends them bare (CSI Q).
    // CSI r;c R is a cursor position report; Interpret tells the two apart.
    {Form::kCsi, 'P', 1, kF1, 0},
    // A bare CSI P (number 0: no parameter at all) is st's Delete outside keypad transmit
    // mode; kitty's bare F1 comes only with its protocol, which is never asked for.
    {Form::kCsi, 'P', 0, kDel, 0},
    // st outside keypad transmit mode: Insert CSI 4 h, Ctrl+Insert CSI L (also the ansi
    // entry's Insert).
    {Form::kCsi, 'h', 4, kIns, 0},
    {Form::kCsi, 'L', 1, kIns, 0},
    {Form::kCsi, 'Q', 1, kF2, 0},
    {Form::kCsi, 'R', 1, kF3, 0},
    {Form::kCsi, 'S', 1, kF4, 0},
    // Shift+Tab: all of them.
    {Form::kCsi, 'Z', 1, kBackTab, 0},
    // Application cursor mode: xterm, VTE, kitty, rxvt, screen/tmux, Linux console;
    // older xterm and konsole put a modifier in it (ESC O 5 A).
    {Form::kSs3, 'A', 1, kUp, 0},
    {Form::kSs3, 'B', 1, kDown, 0},
    {Form::kSs3, 'C', 1, kRight, 0},
    {Form::kSs3, 'D', 1, kLeft, 0},
    {Form::kSs3, 'H', 1, kHome, 0},
    {Form::kSs3, 'F', 1, kEnd, 0},
    // F1-F4: xterm, VTE, kitty, screen/tmux.
    {Form::kSs3, 'P', 1, kF1, 0},
    {Form::kSs3, 'Q', 1, kF2, 0},
    {Form::kSs3, 'R', 1, kF3, 0},
    {Form::kSs3, 'S', 1, kF4, 0},
    // rxvt: Shift+arrows CSI a-d, Ctrl+arrows SS3 a-d.
    {Form::kCsi, 'a', 1, kUp, kShift},
    {Form::kCsi, 'b', 1, kDown, kShift},
    {Form::kCsi, 'c', 1, kRight, kShift},
    {Form::kCsi, 'd', 1, kLeft, kShift},
    {Form::kSs3, 'a', 1, kUp, kCtrl},
    {Form::kSs3, 'b', 1, kDown, kCtrl},
    {Form::kSs3, 'c', 1, kRight, kCtrl},
    {Form::kSs3, 'd', 1, kLeft, kCtrl},
    // VT220 editing keys, modified as CSI n;m ~: all of them. 1 and 4 for Home and End:
    // Linux console, screen/tmux; 7 and 8: rxvt. rxvt's n$, n^ and n@ arrive here as ~.
    {Form::kCsi, '~', 1, kHome, 0},
    {Form::kCsi, '~', 2, kIns, 0},
    {Form::kCsi, '~', 3, kDel, 0},
    {Form::kCsi, '~', 4, kEnd, 0},
    {Form::kCsi, '~', 5, kPgUp, 0},
    {Form::kCsi, '~', 6, kPgDn, 0},
    {Form::kCsi, '~', 7, kHome, 0},
    {Form::kCsi, '~', 8, kEnd, 0},
    // F1-F5 as 11~-15~: rxvt, xterm's VT220 keyboard; kitty's F3 is 13~.
    {Form::kCsi, '~', 11, kF1, 0},
    {Form::kCsi, '~', 12, kF2, 0},
    {Form::kCsi, '~', 13, kF3, 0},
    {Form::kCsi, '~', 14, kF4, 0},
    {Form::kCsi, '~', 15, kF5, 0},
    // F6-F12: all of them.
    {Form::kCsi, '~', 17, kF6, 0},
    {Form::kCsi, '~', 18, kF7, 0},
    {Form::kCsi, '~', 19, kF8, 0},
    {Form::kCsi, '~', 20, kF9, 0},
    {Form::kCsi, '~', 21, kF10, 0},
    {Form::kCsi, '~', 23, kF11, 0},
    {Form::kCsi, '~', 24, kF12, 0},
    // rxvt: Shift+F3-F10 (its Shift+F1 and Shift+F2 are 23~ and 24~, like F11 and F12).
    {Form::kCsi, '~', 25, kF3, kShift},
    {Form::kCsi, '~', 26, kF4, kShift},
    {Form::kCsi, '~', 28, kF5, kShift},
    {Form::kCsi, '~', 29, kF6, kShift},
    {Form::kCsi, '~', 31, kF7, kShift},
    {Form::kCsi, '~', 32, kF8, kShift},
    {Form::kCsi, '~', 33, kF9, kShift},
    {Form::kCsi, '~', 34, kF10, kShift},
    // Linux console: F1-F5 as ESC [ [ A-E.
    {Form::kLinux, 'A', 1, kF1, 0},
    {Form::kLinux, 'B', 1, kF2, 0},
    {Form::kLinux, 'C', 1, kF3, 0},
    {Form::kLinux, 'D', 1, kF4, 0},
    {Form::kLinux, 'E', 1, kF5, 0},
    // Numeric keypad in application mode: xterm, VTE, rxvt, Linux console.
    {Form::kSs3, 'M', 1, kEnter, 0},
    {Form::kSs3, 'X', 1, Char('='), 0},
    {Form::kSs3, 'j', 1, Char('*'), 0},
    {Form::kSs3, 'k', 1, Char('+'), 0},
    {Form::kSs3, 'l', 1, Char(','), 0},
    {Form::kSs3, 'm', 1, Char('-'), 0},
    {Form::kSs3, 'n', 1, Char('.'), 0},
    {Form::kSs3, 'o', 1, Char('/'), 0},
    {Form::kSs3, 'p', 1, Char('0'), 0},
    {Form::kSs3, 'q', 1, Char('1'), 0},
    {Form::kSs3, 'r', 1, Char('2'), 0},
    {Form::kSs3, 's', 1, Char('3'), 0},
    {Form::kSs3, 't', 1, Char('4'), 0},
    {Form::kSs3, 'u', 1, Char('5'), 0},
    {Form::kSs3, 'v', 1, Char('6'), 0},
    {Form::kSs3, 'w', 1, Char('7'), 0},
    {Form::kSs3, 'x', 1, Char('8'), 0},
    {Form::kSs3, 'y', 1, Char('9'), 0},
    // Keys by code point: kitty's CSI code;m u, xterm's CSI 27;m;code ~ (modifyOtherKeys)
    // and CSI code;m u (formatOtherKeys). Printable code points not listed are characters.
    {Form::kCsi, 'u', 9, kTab, 0},
    {Form::kCsi, 'u', 13, kEnter, 0},
    {Form::kCsi, 'u', 27, kEscape, 0},
    {Form::kCsi, 'u', 127, kBackspace, 0},
    // kitty: keypad keys as private-use code points.
    {Form::kCsi, 'u', 57399, Char('0'), 0},
    {Form::kCsi, 'u', 57400, Char('1'), 0},
    {Form::kCsi, 'u', 57401, Char('2'), 0},
    {Form::kCsi, 'u', 57402, Char('3'), 0},
    {Form::kCsi, 'u', 57403, Char('4'), 0},
    {Form::kCsi, 'u', 57404, Char('5'), 0},
    {Form::kCsi, 'u', 57405, Char('6'), 0},
    {Form::kCsi, 'u', 57406, Char('7'), 0},
    {Form::kCsi, 'u', 57407, Char('8'), 0},
    {Form::kCsi, 'u', 57408, Char('9'), 0},
    {Form::kCsi, 'u', 57409, Char('.'), 0},
    {Form::kCsi, 'u', 57410, Char('/'), 0},
    {Form::kCsi, 'u', 57411, Char('*'), 0},
    {Form::kCsi, 'u', 57412, Char('-'), 0},
    {Form::kCsi, 'u', 57413, Char('+'), 0},
    {Form::kCsi, 'u', 57414, kEnter, 0},
    {Form::kCsi, 'u', 57415, Char('='), 0},
    {Form::kCsi, 'u', 57416, Char(','), 0},
    {Form::kCsi, 'u', 57417, kLeft, 0},
    {Form::kCsi, 'u', 57418, kRight, 0},
    {Form::kCsi, 'u', 57419, kUp, 0},
    {Form::kCsi, 'u', 57420, kDown, 0},
    {Form::kCsi, 'u', 57421, kPgUp, 0},
    {Form::kCsi, 'u', 57422, kPgDn, 0},
    {Form::kCsi, 'u', 57423, kHome, 0},
    {Form::kCsi, 'u', 57424, kEnd, 0},
    {Form::kCsi, 'u', 57425, kIns, 0},
    {Form::kCsi, 'u', 57426, kDel, 0},
    // Sent unasked and giving no key: focus in and out (xterm, VTE, kitty, tmux), the
    // bracketed paste markers (all but the Linux console). Reports with a private marker
    // (device attributes CSI ? ... c) are dropped before the table.
    {Form::kCsi, 'I', 1, kNone, 0},
    {Form::kCsi, 'O', 1, kNone, 0},
    {Form::kCsi, '~', 200, kNone, 0},
    {Form::kCsi, '~', 201, kNone, 0},
};

// Alt scan codes of the letters A to Z.
constexpr uint8_t kAltLetter[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// A code point with a to z in capitals; the letter case of ascii.h, beyond a byte.
uint32_t UpCaseCodePoint(uint32_t c) { return c < 0x80 ? UpCase(static_cast<uint8_t>(c)) : c; }

}  // namespace

bool CursorKey(Keystroke k) {
  for (const KeyCodes& nav : {kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel})
    if (k == nav.plain) return true;
  return false;
}

Keystroke Resolve(const KeyCodes& k, unsigned mods) {
  if (mods & kOther) return 0;
  if (mods & kAlt) return k.alt;
  if (mods & kCtrl) return k.ctrl;
  if (mods & kShift) return k.shift;
  return k.plain;
}

const Sequence* Find(Form form, char final, uint32_t number) {
  auto it = std::find_if(std::begin(kSequences), std::end(kSequences), [&](const Sequence& s) {
    return s.form == form && s.final == final && s.number == number;
  });
  return it == std::end(kSequences) ? nullptr : it;
}

Keystroke AltKey(uint32_t c) {
  c = UpCaseCodePoint(c);
  if (c >= 'A' && c <= 'Z') return static_cast<Keystroke>(kAltLetter[c - 'A'] << 8);
  if (c >= '1' && c <= '9') return static_cast<Keystroke>((0x78 + c - '1') << 8);
  if (c == '0') return 0x8100;
  return 0;
}

Keystroke CtrlKey(uint32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<Keystroke>(c - 0x60);
  if (c >= 'A' && c <= 'Z') return static_cast<Keystroke>(c - 0x40);
  switch (c) {
    case '[': return 0x1B;
    case '\\': return 0x1C;
    case ']': return 0x1D;
    case '6': case '^': return 0x1E;
    case '-': case '_': return 0x1F;
    case '2': case '@': return 0x0300;
    case ' ': return ' ';
    default: return 0;
  }
}

// Control codes are keys, not characters: a pasted ♪ (CP437 0x0D) or ⌂ (0x7F) must not
// act as Enter or Ctrl+Backspace.
Keystroke CharKey(char32_t u) {
  int c = UnicodeToCp437(u);
  return c >= 0x20 && c != 0x7F ? static_cast<Keystroke>(c) : 0;
}

Keystroke CodePointKey(uint32_t cp, unsigned mods, uint32_t shifted, uint32_t text) {
  if (mods & kOther) return 0;
  if (mods & kAlt) return AltKey(cp);
  if (mods & kCtrl) return CtrlKey(cp);
  if (text) return CharKey(text);
  if (mods & kShift) {
    if (shifted) return CharKey(shifted);
    cp = UpCaseCodePoint(cp);
  }
  return CharKey(cp);
}

}  // namespace platform::keys
