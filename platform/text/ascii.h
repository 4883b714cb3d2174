// SPDX-License-Identifier: MIT
// Letter case as DOS knew it: only a to z and A to Z have a case; every other byte stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// a to z become A to Z.
inline uint8_t UpCase(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }
// A to Z become a to z.
inline uint8_t LowCase(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

inline std::string UpCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(UpCase(static_cast<uint8_t>(c)));
  return out;
}

inline std::string LowCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(LowCase(static_cast<uint8_t>(c)));
  return out;
}

// Equal but for the case of a to z.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowCase(static_cast<uint8_t>(a[i])) != LowCase(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

}  // namespace platform
