// SPDX-License-Identifier: MIT
// Terminal bytes to PC keystrokes. The decoder works on one buffer with a read position,
// so a long paste costs one pass; escape sequences are parsed in their generic form and
// then looked up in the key table (keytable.h).
#include "platform/keys/keyboard.h"

#include <algorithm>

#include "platform/keys/keytable.h"
#include "platform/text/utf8.h"

namespace platform {
namespace {

using namespace keys;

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
  } else if (final == 'h') {  // st's Insert: CSI 4 h, never modified
    if (p.count != 1) return 0;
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
  if (form == Form::kCsi && p.count == 0 && final != 'u' && final != '~')
    if (const Sequence* s = Find(form, final, 0)) return Resolve(s->key, mods | s->mods);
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
      // with such a key): a cursor key gives its plain code, as other Alt forms do; a
      // function key gives nothing.
      if (in.size() > 2 && (in[2] == '[' || in[2] == 'O')) {
        Unit inner = Escape(in.substr(1), false);
        if (inner.used) return {inner.used + 1, CursorKey(inner.key) ? inner.key : Keystroke{0}, inner.skip};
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
