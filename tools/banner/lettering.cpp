// SPDX-License-Identifier: MIT
#include "tools/banner/lettering.h"

#include <cstddef>

#include "lettering/banner.h"

namespace bannertool {

namespace {

// An empty row counts as blank too.
bool IsBlank(const std::string& row) { return row.find_first_not_of(char{kBlank}) == std::string::npos; }

}  // namespace

void Draw(const borvante::FontFile& font, std::string_view codes, bool shadow, Lettering& out) {
  out.rows.assign(static_cast<size_t>(font.rows), {});
  // The drawing characters are the cell values, so the cells are the program's characters.
  const borvante::BannerStyle cells{kFill, kShadow, kBlank, shadow};
  size_t row = 0;
  // Of the bytes marked as line end, only LF moves to the next row; the others are dropped, since
  // Encode adds its own line ends.
  borvante::EmitBanner(font.glyphs.data(), font.rows, codes, cells, [&](uint8_t c, bool lineEnd) {
    if (!lineEnd)
      out.rows[row].push_back(static_cast<char>(c));
    else if (c == 0x0A)
      ++row;
  });
}

void CropRows(Lettering& banner) {
  auto& rows = banner.rows;
  size_t first = 0;
  while (first < rows.size() && IsBlank(rows[first])) ++first;
  // Stopping at `first` covers a banner with nothing set: both indexes equal the row count and the
  // erasures leave no rows.
  size_t last = rows.size();
  while (last > first && IsBlank(rows[last - 1])) --last;
  // The tail goes first, because erasing at the front would shift the rows that `last` counts.
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(last), rows.end());
  rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(first));
}

void HalveRows(Lettering& banner) {
  auto& rows = banner.rows;
  std::vector<std::string> halved;
  // Five rows become three, the last with nothing below it.
  for (size_t r = 0; r < rows.size(); r += 2) {
    std::string line(rows[r].size(), char{kNeither});
    for (size_t i = 0; i < line.size(); ++i) {
      const bool upper = rows[r][i] == kFill;
      // Reads the lower row at the upper one's index, so both must have the same length: halve
      // before trimming.
      const bool lower = r + 1 < rows.size() && rows[r + 1][i] == kFill;
      line[i] = static_cast<char>((upper ? kUpper : 0) | (lower ? kLower : 0));
    }
    halved.push_back(std::move(line));
  }
  rows = std::move(halved);
}

void TrimRows(Lettering& banner) {
  // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  for (std::string& row : banner.rows) row.erase(row.find_last_not_of(char{kBlank}) + 1);
}

}  // namespace bannertool
