// SPDX-License-Identifier: MIT
// The summary and the list of the codes left without a glyph.
#include "tools/fnt/missing.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace fontconv {
namespace {

std::string Code(uint8_t code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", code);
  return buf;
}

}  // namespace

// Taken by value because the list is sorted and shortened here; the caller's own list keeps its
// order.
std::string CodeRanges(std::vector<uint8_t> codes) {
  std::sort(codes.begin(), codes.end());
  // std::unique drops equal neighbours only, so the sort has to come first.
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  std::string out;
  for (size_t i = 0; i < codes.size();) {
    // `j` runs to the last code of the run that starts at `i`: for 01 02 03 9E it stops at index
    // 2, and the next run starts at index 3. The sum `codes[j] + 1` is an int, so 0xFF gives 256
    // and cannot wrap round to 0x00.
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

std::vector<std::string> MissingGlyphLines(const std::string& target, const std::vector<uint8_t>& codes, bool each) {
  std::vector<std::string> lines;
  if (codes.empty()) return lines;
  if (!each) {
    const size_t n = codes.size();
    lines.push_back(target + ": " + std::to_string(n) + (n == 1 ? " CP437 code has" : " CP437 codes have") +
                    " no glyph and " + (n == 1 ? "is" : "are") + " left empty: " + CodeRanges(codes) +
                    " (-v lists them)");
    return lines;
  }
  // Goes through the codes in the order given and keeps repeats, unlike the ranges of the summary.
  for (uint8_t code : codes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " (U+%04X ", static_cast<unsigned>(platform::Cp437Character(code)));
    lines.push_back(target + ": no glyph for CP437 " + Code(code) + buf + std::string(platform::Cp437Utf8(code)) +
                    "), left empty");
  }
  return lines;
}

}  // namespace fontconv
