// SPDX-License-Identifier: MIT
// XSTRINGS: the bounded text in its heap block.
#include "modules/xstrings.h"

#include <cstdlib>
#include <cstring>

#include "platform/process/progend.h"

namespace xstrings {

// Keeps a text in one heap block of Size bytes, with Long marking its end in place of a
// terminator. Insert and Delete shift the tail within the block and clamp their counts, so Long
// stays within Size. Init comes before any other use.
void XSTRING::Init(uint16_t Siz) {
  Ptr = nullptr;
  if (Siz > 0) {
    Ptr = static_cast<uint8_t*>(std::malloc(Siz));
    if (!Ptr) platform::RunError(203);
  }
  Size = Siz;
  Long = 0;
}

void XSTRING::Delete(uint16_t Pos, uint16_t Num) {
  if (Pos > Long) return;
  uint32_t n = Num;
  // Summed in 32 bits so it cannot wrap; Long 10, Pos 8 and Num 5 leave 2.
  if (uint32_t{Pos} + n > Long) n = Long - Pos;
  if (n == 0) return;
  std::memmove(Ptr + Pos, Ptr + Pos + n, Long - Pos - n);
  Long = static_cast<uint16_t>(Long - n);
}

std::string XSTRING::GET(uint16_t Pos, uint8_t Num) const {
  if (Pos > Long) return {};  // nothing lies behind the text
  uint32_t n = Num;
  if (uint32_t{Pos} + n > Long) n = Long - Pos;
  return std::string(reinterpret_cast<const char*>(Ptr) + Pos, n);
}

uint8_t XSTRING::GetChar(uint16_t Pos) const { return Pos < Long ? Ptr[Pos] : ' '; }

void XSTRING::Insert(uint16_t Pos, std::string_view S) {
  uint32_t n = S.size() > 255 ? 255 : static_cast<uint32_t>(S.size());
  if (Pos > Long) Pos = Long;
  if (Long + n > Size) n = Size - Long;
  if (n == 0) return;
  // The tail moves before the copy, which would otherwise overwrite it.
  std::memmove(Ptr + Pos + n, Ptr + Pos, Long - Pos);
  std::memcpy(Ptr + Pos, S.data(), n);
  Long = static_cast<uint16_t>(Long + n);
}

void XSTRING::Release() {
  std::free(Ptr);
  // A second Release then frees null, which does nothing.
  Ptr = nullptr;
}

}  // namespace xstrings
