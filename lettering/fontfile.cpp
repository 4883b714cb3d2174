// SPDX-License-Identifier: MIT
// The .FNT name completion and reader.
#include "lettering/fontfile.h"

#include <algorithm>

#include "platform/files/bytefile.h"

namespace borvante {

std::string SettledFontName(std::string_view name) {
  std::string settled = name.empty() ? "NORMAL.FNT" : std::string(name);
  if (settled.find('.') == std::string::npos) {
    settled += ".FNT";
    if (settled.size() > 255) settled.resize(255);
  }
  return settled;
}

FontFile ReadFnt(std::string_view path) {
  FontFile font;
  platform::ByteFile F;
  font.opened = F.Reset(path);  // a file that won't open has size 0, so no rows
  font.size = F.FileSize();
  const int64_t rows = FntRows(font.size);  // rounds toward zero: short files give 0
  font.rows = static_cast<int>(std::clamp<int64_t>(rows, 0, kMaxFontRows));
  font.glyphs.assign(size_t{kFntGlyphs} * static_cast<size_t>(font.rows), 0);

  uint8_t header[kFntHeaderSize];
  F.BlockRead(header, sizeof header);
  if (rows <= kMaxFontRows) {
    F.BlockRead(font.glyphs.data(), font.glyphs.size());
  } else {
    // Taller than any table row: keep the top rows of each glyph, and pass over the rest
    // unread, so a huge file costs no more than a font of kMaxFontRows rows.
    const auto skip = static_cast<size_t>(rows - kMaxFontRows);
    for (size_t c = 0; c < size_t{kFntGlyphs}; ++c) {
      F.BlockRead(font.glyphs.data() + size_t{kMaxFontRows} * c, kMaxFontRows);
      F.Skip(skip);
    }
  }
  F.Close();
  return font;
}

}  // namespace borvante
