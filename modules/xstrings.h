// SPDX-License-Identifier: MIT
// XSTRINGS: a text of fixed capacity in a heap block, edited in place by 0-based position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xstrings {

// A plain object: Init obtains the block, Release gives it back; the caller pairs them.
// No operation reports an error: positions and counts beyond the text are clamped or ignored.
struct XSTRING {
  uint8_t* Ptr = nullptr;  // Size bytes; positions 0 .. Long-1 hold the text
  uint16_t Long = 0;
  uint16_t Size = 0;

  void Init(uint16_t Siz);  // run-time error 203 when the heap cannot give the block
  void Delete(uint16_t Pos, uint16_t Num);
  std::string GET(uint16_t Pos, uint8_t Num) const;
  uint8_t GetChar(uint16_t Pos) const;
  void Insert(uint16_t Pos, std::string_view S);
  uint16_t Len() const { return Long; }
  uint16_t MaxLen() const { return Size; }
  void Release();
  void Clear() { Long = 0; }
};

}  // namespace xstrings
