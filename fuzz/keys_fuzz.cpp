// SPDX-License-Identifier: MIT
// The key decoder on any bytes in any splits. It never crashes, gives only key codes a PC
// keyboard gives, and gives the same keys whether the bytes come at once or in pieces, as
// long as no Esc timeout falls in between. With timeouts in between it still settles.
//
// Input: one byte for the erase character, two bytes for the length of the terminal's
// bytes, those bytes, then the split script: each byte is a piece's length (bits 0-5),
// whether the keys are taken before the next piece (bit 6) and whether the Esc timeout
// passes after it (bit 7).
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/keys/keyboard.h"

namespace {

using platform::KeyDecoder;
using platform::Keystroke;

// Extended keys: the scan codes int 16h function 00h delivers with character code 0.
bool IsExtendedScan(unsigned scan) {
  static const bool* const table = [] {
    static bool t[256] = {};
    for (unsigned s : {0x03u, 0x0Fu, 0x47u, 0x48u, 0x49u, 0x4Bu, 0x4Du, 0x4Fu, 0x50u, 0x51u,
                       0x52u, 0x53u, 0x73u, 0x74u, 0x75u, 0x76u, 0x77u, 0x84u})
      t[s] = true;
    for (unsigned s = 0x10; s <= 0x19; ++s) t[s] = true;  // Alt Q-P
    for (unsigned s = 0x1E; s <= 0x26; ++s) t[s] = true;  // Alt A-L
    for (unsigned s = 0x2C; s <= 0x32; ++s) t[s] = true;  // Alt Z-M
    for (unsigned s = 0x3B; s <= 0x44; ++s) t[s] = true;  // F1-F10
    for (unsigned s = 0x54; s <= 0x71; ++s) t[s] = true;  // Shift, Ctrl, Alt F1-F10
    for (unsigned s = 0x78; s <= 0x81; ++s) t[s] = true;  // Alt 1-0
    for (unsigned s = 0x85; s <= 0x8C; ++s) t[s] = true;  // F11, F12 and their modified forms
    return t;
  }();
  return table[scan & 0xFF];
}

bool IsPcKey(Keystroke k) {
  if (k == 0) return false;
  if ((k >> 8) == 0) return true;  // a character code, 1 to 255
  return (k & 0xFF) == 0 && IsExtendedScan(k >> 8);
}

void Drain(KeyDecoder& d, std::vector<Keystroke>& keys) {
  while (std::optional<Keystroke> k = d.Next()) {
    FUZZ_CHECK(IsPcKey(*k));
    keys.push_back(*k);
  }
}

// The end of the input: the timeout passes and whatever is left is settled.
void Finish(KeyDecoder& d, std::vector<Keystroke>& keys) {
  Drain(d, keys);
  d.Expire();
  Drain(d, keys);
  FUZZ_CHECK(!d.Waiting());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t erase = (data[0] & 1) ? 0x08 : 0x7F;
  size_t length = data[1] | size_t{data[2]} << 8;
  const uint8_t* rest = data + 3;
  size -= 3;
  if (length > size) length = size;
  const std::string_view bytes(reinterpret_cast<const char*>(rest), length);
  const uint8_t* script = rest + length;
  const size_t scriptSize = size - length;

  std::vector<Keystroke> whole;
  KeyDecoder all(erase);
  all.Feed(bytes);
  Finish(all, whole);

  // The same bytes in pieces, once without timeouts and once with them.
  std::vector<Keystroke> split, timed;
  KeyDecoder pieces(erase), withTimeouts(erase);
  size_t pos = 0;
  for (size_t i = 0; pos < bytes.size(); ++i) {
    const uint8_t step = i < scriptSize ? script[i] : uint8_t{0x7F};
    const size_t n = std::min<size_t>(bytes.size() - pos, (step & 0x3F) + 1u);
    const std::string_view piece = bytes.substr(pos, n);
    pos += n;
    pieces.Feed(piece);
    withTimeouts.Feed(piece);
    if (step & 0x40) {
      Drain(pieces, split);
      Drain(withTimeouts, timed);
    }
    if (step & 0x80) {
      Drain(withTimeouts, timed);
      withTimeouts.Expire();
    }
  }
  Finish(pieces, split);
  Finish(withTimeouts, timed);
  FUZZ_CHECK(split == whole);
  // A timeout only ever settles bytes early: it never makes more keys than bytes.
  FUZZ_CHECK(timed.size() <= bytes.size());
  return 0;
}
