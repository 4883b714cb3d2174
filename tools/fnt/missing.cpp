// SPDX-License-Identifier: MIT
// The summary and the list of the codes left without a glyph.
#include "tools/fnt/missing.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/cp437.h"

namespace fnttool {
namespace {

// Turns the CP437 codes without a glyph into message lines: one summary with the codes folded into
// ranges, or one line a code with its Unicode number. MissingGlyphLines counts and lists the codes
// just as it gets them, while CodeRanges sorts its own copy and drops duplicates.
std::string Code(uint8_t code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", code);
  return buf;
}

}  // namespace

std::string CodeRanges(std::vector<uint8_t> codes) {
  // Sorting has to come first: unique removes only equal neighbours, and the runs below need
  // ascending order.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  std::string out;
  for (size_t i = 0; i < codes.size();) {
    // For 1, 2, 3, 0x9E, j stops at index 2 and gives "0x01-0x03"; i then moves to 3 and 0x9E
    // stands alone. The comparison is made in int, so 0xFF + 1 does not wrap to 0.
    size_t j = i;
    while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += Code(codes[i]);
    if (j > i) out += "-" + Code(codes[j]);
    out += " " + std::string(platform::Cp437Utf8(codes[i]));
    if (j > i) out += "-" + std::string(platform::Cp437Utf8(codes[j]));
    i = j + 1;
  }
  return out;
}

std::vector<std::string> MissingGlyphLines(const std::string& target, const std::vector<uint8_t>& codes, bool each,
                                           bool spanish) {
  std::vector<std::string> lines;
  if (codes.empty()) return lines;
  if (!each) {
    const size_t n = codes.size();
    const std::string count = std::to_string(n);
    if (spanish)
      lines.push_back(target + ": " + count + (n == 1 ? " código CP437 no tiene carácter y queda vacío: "
                                                      : " códigos CP437 no tienen carácter y quedan vacíos: ") +
                      CodeRanges(codes) + " (-v los enumera)");
    else
      lines.push_back(target + ": " + count + (n == 1 ? " CP437 code has" : " CP437 codes have") + " no glyph and " +
                      (n == 1 ? "is" : "are") + " left empty: " + CodeRanges(codes) + " (-v lists them)");
    return lines;
  }
  for (uint8_t code : codes) {
    char buf[32];
    // Code 0x01 gives " (U+263A ", and the glyph and the closing bracket follow.
    std::snprintf(buf, sizeof buf, " (U+%04X ", static_cast<unsigned>(platform::Cp437Character(code)));
    lines.push_back(target + (spanish ? ": sin carácter para el CP437 " : ": no glyph for CP437 ") + Code(code) + buf +
                    std::string(platform::Cp437Utf8(code)) + (spanish ? "), queda vacío" : "), left empty"));
  }
  return lines;
}

}  // namespace fnttool
