// SPDX-License-Identifier: MIT
// The converter's parsers (PSF1, PSF2, gzip, BDF and PCF through FreeType) and the .FNT
// reader on any bytes. The first byte picks the way in; the rest is the file. A parser
// fails only with FontError; a font it accepts builds a .FNT of 16 + 256 x height bytes
// that ReadFnt reads back glyph for glyph, and a raw .FNT reads as its size says.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lettering/fontfile.h"
#include "tools/fnt/fontconv.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum Route : uint8_t { kPsf1, kPsf2, kGzip, kX11, kFnt };

// Any bytes as a .FNT: the height follows from the size, every glyph byte lands where the
// banner looks for it, and a glyph taller than the limit keeps its top rows.
void CheckRawFnt(const uint8_t* data, size_t size) {
  fuzzing::PutFile("RAW.FNT", data, size);
  const borvante::FontFile font = borvante::ReadFnt(fuzzing::InSandbox("RAW.FNT"));
  const int64_t rows = (static_cast<int64_t>(size) - 16) / 256;  // toward zero
  const int height = static_cast<int>(std::clamp<int64_t>(rows, 0, borvante::kMaxFontRows));
  FUZZ_CHECK(font.opened);
  FUZZ_CHECK(font.size == static_cast<int32_t>(size));
  FUZZ_CHECK(font.rows == height);
  FUZZ_CHECK(font.glyphs.size() == size_t{256} * height);
  for (size_t c = 0; c < 256; ++c)
    for (size_t r = 0; r < static_cast<size_t>(height); ++r)
      FUZZ_CHECK(font.glyphs[c * height + r] == data[16 + c * static_cast<size_t>(rows) + r]);
}

// A parsed font is whole, and the .FNT built from it holds each code's chosen glyph.
void CheckBuilt(const fnttool::SourceFont& font) {
  FUZZ_CHECK(font.height >= 1 && font.height <= borvante::kMaxFontRows);
  FUZZ_CHECK(font.width >= 1 && font.width <= 8);
  const auto h = static_cast<size_t>(font.height);
  FUZZ_CHECK(font.bitmap.size() == font.glyph_count * h);
  for (const auto& [character, glyph] : font.unicode) FUZZ_CHECK(glyph < font.glyph_count);

  const fnttool::FntResult fnt = fnttool::BuildFnt(font, "fuzz");
  FUZZ_CHECK(fnt.bytes.size() == 16 + 256 * h);
  FUZZ_CHECK(std::all_of(fnt.bytes.begin(), fnt.bytes.begin() + 16, [](uint8_t b) { return b >= 0x20 && b <= 0x7E; }));
  FUZZ_CHECK(std::find(fnt.unmapped.begin(), fnt.unmapped.end(), 0) == fnt.unmapped.end());

  fuzzing::PutFile("BUILT.FNT", fnt.bytes.data(), fnt.bytes.size());
  const borvante::FontFile back = borvante::ReadFnt(fuzzing::InSandbox("BUILT.FNT"));
  FUZZ_CHECK(back.rows == font.height);
  FUZZ_CHECK(std::equal(back.glyphs.begin(), back.glyphs.end(), fnt.bytes.begin() + 16, fnt.bytes.end()));
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<uint8_t>(c);
    const long g = fnttool::GlyphForCode(font, code);
    const uint8_t* got = back.glyphs.data() + c * h;
    if (g >= 0) {
      FUZZ_CHECK(static_cast<size_t>(g) < font.glyph_count);
      FUZZ_CHECK(std::equal(got, got + h, font.Glyph(static_cast<size_t>(g))));
    } else {
      FUZZ_CHECK(std::all_of(got, got + h, [](uint8_t b) { return b == 0; }));
      const bool listed = std::find(fnt.unmapped.begin(), fnt.unmapped.end(), code) != fnt.unmapped.end();
      FUZZ_CHECK(listed == (code != 0));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t route = data[0];
  const Bytes file(data + 1, data + size);
  if (route == kFnt) {
    CheckRawFnt(file.data(), file.size());
    return 0;
  }
  fnttool::SourceFont font;
  try {
    switch (route) {
      case kPsf1: font = fnttool::ParsePsf1(file); break;
      case kPsf2: font = fnttool::ParsePsf2(file); break;
      case kX11: font = fnttool::ParseX11Font(file); break;
      case kGzip:  // through a file, as the converter reads every source
        fuzzing::PutFile("SOURCE.gz", file.data(), file.size());
        font = fnttool::ReadSourceFont(fuzzing::InSandbox("SOURCE.gz"));
        break;
      default: font = fnttool::ParseFont(file); break;
    }
  } catch (const fnttool::FontError&) {
    return 0;  // the converter's own refusal; any other exception is a fault
  }
  CheckBuilt(font);
  return 0;
}
