// SPDX-License-Identifier: MIT
// UTF-8, strictly: what terminals send and what the program's own texts are written in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct Utf8 {
  size_t used;  // bytes taken; 0: incomplete, more may come
  char32_t cp;
  bool ok;      // false: an invalid sequence, `used` bytes of it to drop
};

// The character at the start of `in` (not empty). Overlong forms, surrogates and code
// points past U+10FFFF are invalid; an invalid one gives its maximal ill-formed part. A
// character cut short is incomplete unless `final` says no more bytes will come.
Utf8 DecodeUtf8(std::string_view in, bool final);

// A Unicode scalar value (below U+110000, no surrogate) in UTF-8: 1 to 4 bytes.
std::string EncodeUtf8(char32_t cp);

}  // namespace platform
