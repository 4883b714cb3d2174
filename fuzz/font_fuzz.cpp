// The font loader on any file: the height follows from the size, every glyph byte lands
// where the banner looks for it, and nothing is read or written outside the table.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "program/borvante.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::TheMachine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::TheMachine();
  fuzzing::PutFile("NORMAL.FNT", data, size);
  auto program = std::make_unique<borvante::Borvante>();
  program->LoadFont(fuzzing::InSandbox("NORMAL.FNT"));

  const int64_t rows = (static_cast<int64_t>(size) - 16) / 256;  // toward zero
  const int height = static_cast<int>(std::clamp<int64_t>(rows, 0, borvante::kMaxFontRows));
  FUZZ_CHECK(program->FontH == height);
  const std::vector<uint8_t>& font = program->FONT;
  FUZZ_CHECK(font.size() >= size_t{256} * height);
  for (size_t c = 0; c < 256; ++c)
    for (size_t r = 0; r < static_cast<size_t>(height); ++r)
      FUZZ_CHECK(font[c * height + r] == data[16 + c * static_cast<size_t>(rows) + r]);
  // What lies beyond the glyphs in use stays as it was at start.
  FUZZ_CHECK(std::all_of(font.begin() + 256 * height, font.end(), [](uint8_t b) { return b == 0; }));
  return 0;
}
