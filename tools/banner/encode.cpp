// SPDX-License-Identifier: MIT
#include "tools/banner/encode.h"

#include "platform/text/cp437.h"

namespace bannertool {

namespace {

// The same code gives one raw byte or a UTF-8 sequence: 0xDB is either that byte or the three
// bytes of █.
std::string Glyph(uint8_t code, Encoding encoding) {
  return encoding.cp437 ? std::string(1, static_cast<char>(code)) : std::string(platform::Cp437Utf8(code));
}

std::string LineEnd(Encoding encoding) { return encoding.crlf ? "\r\n" : "\n"; }

}  // namespace

Palette DrawnPalette(const std::array<uint8_t, 3>& chars, Encoding encoding) {
  Palette p;
  // The characters come as space, shadow, fill, but the cell values run blank, fill, shadow, so
  // each is placed by its name and not by its position.
  p.cells[kBlank] = Glyph(chars[0], encoding);
  p.cells[kShadow] = Glyph(chars[1], encoding);
  p.cells[kFill] = Glyph(chars[2], encoding);
  p.cells[kPad] = " ";
  p.lineEnd = LineEnd(encoding);
  return p;
}

Palette HalfPalette(Encoding encoding) {
  Palette p;
  p.cells[kNeither] = Glyph(0x20, encoding);
  p.cells[kUpper] = Glyph(0xDF, encoding);  // ▀
  p.cells[kLower] = Glyph(0xDC, encoding);  // ▄
  p.cells[kBoth] = Glyph(0xDB, encoding);   // █
  p.cells[kPad] = " ";
  p.lineEnd = LineEnd(encoding);
  return p;
}

void PlaceRows(Lettering& banner, size_t margin) {
  if (margin == 0) return;
  // Empty rows stay empty, so a row trimmed to nothing gains no spaces; trimming therefore has to
  // come first.
  for (std::string& row : banner.rows)
    if (!row.empty()) row.insert(0, margin, static_cast<char>(kPad));
}

void Encode(const Lettering& banner, const Palette& palette, std::string& out) {
  for (const std::string& row : banner.rows) {
    // The index is not checked: cells must be 0 to 4.
    for (char cell : row) out += palette.cells[static_cast<uint8_t>(cell)];
    out += palette.lineEnd;
  }
}

}  // namespace bannertool
