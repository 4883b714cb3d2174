// Terminal bytes to PC keystrokes. The decoder works on one buffer with a read position,
// so a long paste costs one pass; escape sequences are parsed in their generic form and
// then looked up in kSequences.
#include "platform/keyboard.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace platform {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;
// Longer than any key or report a terminal sends unasked; anything longer is garbage.
constexpr size_t kMaxSequence = 64;
// Decoded bytes are dropped from the front of the buffer only in large steps.
constexpr size_t kCompactAt = 4096;

// What follows a sequence that ran past kMaxSequence: its rest is discarded up to its end.
constexpr uint8_t kSkipNone = 0;
constexpr uint8_t kSkipSequence = 1;  // CSI or SS3: up to a final byte
constexpr uint8_t kSkipString = 2;    // OSC or DCS: up to BEL or ESC backslash

// Modifiers as the PC knew them; kOther stands for Super, Hyper and Meta, which it had not.
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kOther = 8;

// What a key gives alone and with Shift, Ctrl or Alt through int 16h function 00h;
// 0 where that function gave nothing.
struct KeyCodes {
  Keystroke plain, shift, ctrl, alt;
};

// The BIOS looks at Alt first, then Ctrl, then Shift.
Keystroke Resolve(const KeyCodes& k, unsigned mods) {
  if (mods & kOther) return 0;
  if (mods & kAlt) return k.alt;
  if (mods & kCtrl) return k.ctrl;
  if (mods & kShift) return k.shift;
  return k.plain;
}

// Grey cursor and editing keys: Shift gives the plain code.
constexpr KeyCodes Nav(Keystroke plain, Keystroke ctrl) { return {plain, plain, ctrl, 0}; }
constexpr KeyCodes kUp = Nav(0x4800, 0), kDown = Nav(0x5000, 0);
constexpr KeyCodes kLeft = Nav(0x4B00, 0x7300), kRight = Nav(0x4D00, 0x7400);
constexpr KeyCodes kHome = Nav(0x4700, 0x7700), kEnd = Nav(0x4F00, 0x7500);
constexpr KeyCodes kPgUp = Nav(0x4900, 0x8400), kPgDn = Nav(0x5100, 0x7600);
constexpr KeyCodes kIns = Nav(0x5200, 0), kDel = Nav(0x5300, 0);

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
    // F1-F4 modified, CSI 1;m P-S: xterm, VTE; kitty also sends them bare (CSI P).
    // CSI r;c R is a cursor position report; Interpret tells the two apart.
    {Form::kCsi, 'P', 1, kF1, 0},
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

// The table's entry for a normalised sequence; null when it lists none.
const Sequence* Find(Form form, char final, uint32_t number) {
  auto it = std::find_if(std::begin(kSequences), std::end(kSequences), [&](const Sequence& s) {
    return s.form == form && s.final == final && s.number == number;
  });
  return it == std::end(kSequences) ? nullptr : it;
}

// Alt scan codes of the letters A to Z.
constexpr uint8_t kAltLetter[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// A code point with a to z in capitals; the letter case of ascii.h, beyond a byte.
uint32_t UpCaseCodePoint(uint32_t c) { return c < 0x80 ? UpCase(static_cast<uint8_t>(c)) : c; }

Keystroke AltKey(uint32_t c) {
  c = UpCaseCodePoint(c);
  if (c >= 'A' && c <= 'Z') return static_cast<Keystroke>(kAltLetter[c - 'A'] << 8);
  if (c >= '1' && c <= '9') return static_cast<Keystroke>((0x78 + c - '1') << 8);
  if (c == '0') return 0x8100;
  return 0;
}

// Ctrl with a character key, as the PC delivered it.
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

// A typed character. Control codes are keys, not characters: a pasted ♪ (CP437 0x0D)
// or ⌂ (0x7F) must not act as Enter or Ctrl+Backspace.
Keystroke CharKey(char32_t u) {
  int c = UnicodeToCp437(u);
  return c >= 0x20 && c != 0x7F ? static_cast<Keystroke>(c) : 0;
}

// A key given by its code point (kitty, xterm's other-keys forms) that the table lacks.
// `shifted` and `text` are kitty's shifted key and associated text, 0 when not sent.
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

// The numbers of a sequence: up to four parameters of up to four sub-parameters
// (kitty's code:shifted:base, mods:event); 0 where absent.
struct Params {
  static constexpr int kMax = 4, kSub = 4;
  int count = 0;
  uint32_t v[kMax][kSub] = {};
  bool marker = false;  // a private marker < = > ?: a report, never a key
  bool bad = false;
};

Params ParseParams(std::string_view s) {
  constexpr uint32_t kBig = 0xFFFFFF;  // beyond every code; stops overflow
  Params p;
  if (s.empty()) return p;
  size_t i = 0;
  if (s[0] >= '<' && s[0] <= '?') {
    p.marker = true;
    i = 1;
  }
  int n = 0, sub = 0;
  p.count = 1;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      if (sub < Params::kSub) {
        uint32_t& x = p.v[n][sub];
        x = std::min<uint32_t>(x * 10 + static_cast<uint32_t>(c - '0'), kBig);
      }
    } else if (c == ';') {
      if (++n == Params::kMax) {
        p.bad = true;
        return p;
      }
      sub = 0;
      p.count = n + 1;
    } else if (c == ':') {
      ++sub;
    } else {
      p.bad = true;
    }
  }
  return p;
}

// xterm's modifier number (kitty's too, with its event type): the PC modifiers, or -1
// for a key release. Caps Lock and Num Lock do not change the key.
int Modifiers(uint32_t m, uint32_t event) {
  if (event == 3) return -1;
  if (m == 0) m = 1;
  if (m > 256) return -1;
  unsigned bits = (m - 1) & ~(64u | 128u);
  return static_cast<int>((bits & 7u) | ((bits & ~7u) ? kOther : 0u));
}

// The key of a complete sequence; `body` lies between the introducer and the final byte.
Keystroke Interpret(Form form, std::string_view body, char final) {
  // Intermediate bytes only come in reports and answers.
  if (std::any_of(body.begin(), body.end(), [](char c) { return c < 0x30; })) return 0;
  Params p = ParseParams(body);
  if (p.bad || p.marker) return 0;
  unsigned implied = 0;
  if (form == Form::kCsi && (final == '$' || final == '^' || final == '@')) {
    // rxvt: CSI n$ Shift, CSI n^ Ctrl, CSI n@ Ctrl+Shift, for the keys of CSI n~.
    if (p.count != 1) return 0;
    implied = final == '$' ? kShift : final == '^' ? kCtrl : kCtrl | kShift;
    final = '~';
  }
  uint32_t number = p.v[0][0], m = p.v[1][0], event = p.v[1][1], shifted = 0, text = 0;
  if (final == 'u') {
    shifted = p.v[0][1];
    text = p.v[2][0];
  } else if (final == '~') {
    if (number == 27 && p.count == 3) {  // CSI 27;m;code ~
      final = 'u';
      number = p.v[2][0];
    }
  } else {
    if (form == Form::kSs3 && p.count == 1) {  // ESC O m X
      m = p.v[0][0];
      event = p.v[0][1];
    } else if (number > 1) {
      return 0;
    }
    // CSI r;c R answers a cursor position request; xterm's F3 always has a modifier here.
    if (form == Form::kCsi && final == 'R' && p.count >= 2 && m < 2) return 0;
    number = 1;
  }
  int sent = Modifiers(m, event);
  if (sent < 0) return 0;
  unsigned mods = static_cast<unsigned>(sent) | implied;
  if (const Sequence* s = Find(form, final, number)) return Resolve(s->key, mods | s->mods);
  if (final == 'u') return CodePointKey(number, mods, shifted, text);
  return 0;
}

// One decoded unit: the bytes it took (0: they only start one), its key (0: none),
// and whether the rest of an overlong sequence is still to be discarded.
struct Unit {
  size_t used = 0;
  Keystroke key = 0;
  uint8_t skip = kSkipNone;
};

// A sequence whose end has not come. When no more will come (`final`), ESC and one
// introducer alone was Alt with that key (ESC O is Alt+Shift+O); anything longer is dropped.
Unit CutShort(std::string_view in, bool final) {
  if (!final) return {};
  if (in.size() == 2) return {2, AltKey(static_cast<uint8_t>(in[1]))};
  return {in.size(), 0};
}

// ESC [ ...: the generic CSI form, rxvt's CSI n$, and the Linux console's ESC [ [ x.
Unit Csi(std::string_view in, bool final) {
  if (in.size() > 2 && in[2] == '[') {
    if (in.size() == 3) return final ? Unit{3, 0} : Unit{};
    auto f = static_cast<uint8_t>(in[3]);
    if (f >= 0x40 && f <= 0x7E) {
      const Sequence* s = Find(Form::kLinux, static_cast<char>(f), 1);
      return {4, s ? s->key.plain : Keystroke{0}};
    }
    return {3, 0};
  }
  bool digits = true;
  size_t i = 2;
  for (; i < in.size() && i < kMaxSequence; ++i) {
    auto c = static_cast<uint8_t>(in[i]);
    // '$' is an intermediate byte, but after a bare number it ends rxvt's Shift forms.
    if (c == '$' && digits && i > 2) return {i + 1, Interpret(Form::kCsi, in.substr(2, i - 2), '$')};
    if (c >= 0x20 && c <= 0x3F) {
      digits = digits && c >= '0' && c <= '9';
      continue;
    }
    if (c >= 0x40 && c <= 0x7E)
      return {i + 1, Interpret(Form::kCsi, in.substr(2, i - 2), static_cast<char>(c))};
    return {i, 0};  // broken off by a control or non-ASCII byte, which stands on its own
  }
  if (i == kMaxSequence) return {i, 0, kSkipSequence};
  return CutShort(in, final);
}

// ESC O ...: SS3, with an optional modifier number.
Unit Ss3(std::string_view in, bool final) {
  size_t i = 2;
  for (; i < in.size() && i < kMaxSequence; ++i) {
    auto c = static_cast<uint8_t>(in[i]);
    if (c >= 0x30 && c <= 0x3F) continue;
    if (c >= 0x40 && c <= 0x7E)
      return {i + 1, Interpret(Form::kSs3, in.substr(2, i - 2), static_cast<char>(c))};
    return i == 2 ? Unit{2, AltKey('O')} : Unit{i, 0};
  }
  if (i == kMaxSequence) return {i, 0, kSkipSequence};
  return CutShort(in, final);
}

// ESC ] ... or ESC P ...: a string up to BEL or ESC backslash, which gives nothing.
// Another ESC cuts it short and starts a sequence of its own.
Unit String(std::string_view in, bool final) {
  size_t i = 2;
  for (; i < in.size() && i < kMaxSequence; ++i) {
    auto c = static_cast<uint8_t>(in[i]);
    if (c == kBel) return {i + 1, 0};
    if (c == kEsc) {
      if (i + 1 == in.size()) break;
      return {in[i + 1] == '\\' ? i + 2 : i, 0};
    }
  }
  if (i == kMaxSequence) return {i, 0, kSkipString};
  return CutShort(in, final);
}

// ESC and what follows it: a sequence, Esc itself, or Alt with a key.
Unit Escape(std::string_view in, bool final) {
  if (in.size() == 1) return final ? Unit{1, 27} : Unit{};
  auto x = static_cast<uint8_t>(in[1]);
  switch (x) {
    case '[': return Csi(in, final);
    case 'O': return Ss3(in, final);
    case ']': case 'P': return String(in, final);
    case kEsc: {
      // ESC ESC: the first is Esc, unless a cursor or function key follows (rxvt's Alt
      // with such a key, which the PC did not deliver).
      if (in.size() > 2 && (in[2] == '[' || in[2] == 'O')) {
        Unit inner = Escape(in.substr(1), false);
        if (inner.used) return {inner.used + 1, 0, inner.skip};
      } else if (in.size() > 2) {
        return {1, 27};
      }
      return final ? Unit{1, 27} : Unit{};
    }
    default: break;
  }
  if (x >= 0x80) {  // Alt with a non-ASCII character: nothing
    Utf8 c = DecodeUtf8(in.substr(1), final);
    return c.used ? Unit{c.used + 1, 0} : Unit{};
  }
  if (x < 0x20 || x == 0x7F) return {2, 0};  // Alt with a control key: nothing
  return {2, AltKey(x)};
}

// The unit at the start of `in`: an escape sequence, a UTF-8 character or a single byte.
Unit Decode(std::string_view in, bool final, uint8_t erase, bool afterCr) {
  auto b = static_cast<uint8_t>(in[0]);
  if (b == kEsc) return Escape(in, final);
  if (b >= 0x80) {
    Utf8 c = DecodeUtf8(in, final);
    if (!c.used) return {};
    return {c.used, c.ok ? CharKey(c.cp) : Keystroke{0}};
  }
  switch (b) {
    case 0x00: return {1, 0};  // Ctrl+Space
    case '\r': return {1, 13};
    case '\n': return {1, afterCr ? Keystroke{0} : Keystroke{13}};
    case 0x08:
    case 0x7F: return {1, b == (erase == 0x08 ? 0x08 : 0x7F) ? Keystroke{8} : Keystroke{0x7F}};
    default: return {1, b};  // Tab, the other control codes, printable ASCII
  }
}

// Discarding the rest of an overlong sequence: how many bytes, and whether it ended.
std::pair<size_t, bool> Skip(std::string_view in, uint8_t kind, bool final) {
  for (size_t i = 0; i < in.size(); ++i) {
    auto c = static_cast<uint8_t>(in[i]);
    if (kind == kSkipSequence) {
      if (c >= 0x20 && c <= 0x3F) continue;
      return {c >= 0x40 && c <= 0x7E ? i + 1 : i, true};
    }
    if (c == kBel) return {i + 1, true};
    if (c == kEsc) {
      if (i + 1 == in.size()) return final ? std::pair{in.size(), true} : std::pair{i, false};
      return {in[i + 1] == '\\' ? i + 2 : i, true};
    }
  }
  return {in.size(), final};
}

}  // namespace

KeyDecoder::KeyDecoder(uint8_t erase) : erase_(erase) {}

void KeyDecoder::Feed(std::string_view bytes) {
  if (pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
  } else if (pos_ >= kCompactAt && pos_ * 2 >= buf_.size()) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  buf_.append(bytes);
}

bool KeyDecoder::Step(bool final, Keystroke& key) {
  key = 0;
  std::string_view in = std::string_view(buf_).substr(pos_);
  if (in.empty()) return false;
  bool afterCr = afterCr_;
  afterCr_ = false;
  if (skip_ != kSkipNone) {
    auto [used, ended] = Skip(in, skip_, final);
    pos_ += used;
    if (ended) skip_ = kSkipNone;
    return used > 0 || ended;
  }
  Unit u = Decode(in, final, erase_, afterCr);
  if (!u.used) return false;
  pos_ += u.used;
  skip_ = u.skip;
  afterCr_ = in[0] == '\r';
  key = u.key;
  return true;
}

std::optional<Keystroke> KeyDecoder::Next() {
  if (!ready_.empty()) {
    Keystroke k = ready_.front();
    ready_.pop_front();
    return k;
  }
  Keystroke key = 0;
  while (Step(false, key))
    if (key) return key;
  if (pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
  }
  return std::nullopt;
}

bool KeyDecoder::Waiting() const { return pos_ < buf_.size() || skip_ != kSkipNone || afterCr_; }

bool KeyDecoder::OnlyAfterCr() const {
  return afterCr_ && pos_ == buf_.size() && skip_ == kSkipNone && ready_.empty();
}

void KeyDecoder::Expire() {
  Keystroke key = 0;
  while (Step(true, key))
    if (key) ready_.push_back(key);
  buf_.clear();
  pos_ = 0;
  skip_ = kSkipNone;
  afterCr_ = false;
}

}  // namespace platform
