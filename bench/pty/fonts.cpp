// SPDX-License-Identifier: MIT
#include "bench/pty/fonts.h"

#include <fstream>
#include <stdexcept>

#include "bench/pty/common.h"

namespace ptybench {

// Finds the default font from the program's path, /x/bin/prog giving /x/share/borvante/NORMAL.FNT,
// and stretches a font's glyphs by repeating rows.
std::string NormalFontOf(const std::string& bin) {
  const std::string dir = bin.substr(0, bin.rfind('/'));
  return dir.substr(0, dir.rfind('/')) + "/share/borvante/NORMAL.FNT";
}

void WriteTallFont(const std::string& from, const std::string& to, int rows) {
  const std::string font = ReadAll(from);
  if (font.size() < 16 + 256) throw std::runtime_error("no font at " + from);
  const size_t height = (font.size() - 16) / 256;
  std::string tall = font.substr(0, 16);
  // Output row r copies source row r * height / rows, rounded down: from 16 rows to 255, rows 0 to
  // 15 take row 0 and row 16 takes row 1.
  for (size_t c = 0; c < 256; ++c)
    for (int r = 0; r < rows; ++r) tall += font[16 + c * height + static_cast<size_t>(r) * height / static_cast<size_t>(rows)];
  std::ofstream(to, std::ios::binary) << tall;
}

}  // namespace ptybench
