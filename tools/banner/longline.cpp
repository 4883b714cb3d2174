// SPDX-License-Identifier: MIT
#include "tools/banner/longline.h"

#include <array>
#include <cstdint>
#include <string>

#include "lettering/banner.h"
#include "tools/banner/lettering.h"

namespace bannertool {

namespace {

constexpr size_t kPart = 4096;  // codes drawn at a time

using RowTable = std::array<uint8_t, 256>;  // one glyph row of every character

RowTable RowOf(const borvante::FontFile& font, size_t r) {
  RowTable t{};
  for (size_t c = 0; c < t.size(); ++c) t[c] = font.glyphs[c * static_cast<size_t>(font.rows) + r];
  return t;
}

// One output row: a glyph row drawn, or two of them halved into one.
class Row {
 public:
  Row(const borvante::FontFile& font, size_t r, bool shadow) : upper_(RowOf(font, r)), shadow_(shadow) {}
  // Halved: glyph row `r` above `r` + 1; above a blank row when `r` is the last.
  Row(const borvante::FontFile& font, size_t r, size_t end) : upper_(RowOf(font, r)), half_(true) {
    if (r + 1 < end) lower_ = RowOf(font, r + 1);
  }

  size_t CellsEach() const { return shadow_ ? 9 : 8; }
  bool Set(char code) const {
    const auto c = static_cast<uint8_t>(code);
    return (upper_[c] | lower_[c]) != 0;
  }

  // The row's cells for `codes`, as Draw (and HalveRows) give them.
  void Cells(std::string_view codes, std::string& out) const {
    // The program's own drawing, on a font of this one glyph row.
    const borvante::BannerStyle cells{kFill, kShadow, kBlank, shadow_};
    borvante::EmitBannerRows(upper_.data(), 1, codes, cells, [&](std::string_view drawn) { out.assign(drawn); });
    if (!half_) return;
    borvante::EmitBannerRows(lower_.data(), 1, codes, cells, [&](std::string_view lower) {
      for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>((out[i] == kFill ? kUpper : 0) | (lower[i] == kFill ? kLower : 0));
    });
  }

  // How many cells are left once the blank ones at the end go.
  size_t TrimmedCells(std::string_view codes) const {
    size_t last = codes.size();
    while (last > 0 && !Set(codes[last - 1])) --last;
    if (last == 0) return 0;
    std::string cells;
    Cells(codes.substr(last - 1, 1), cells);
    return (last - 1) * CellsEach() + cells.find_last_not_of(char{kBlank}) + 1;
  }

 private:
  RowTable upper_;
  RowTable lower_{};
  bool shadow_ = false;
  bool half_ = false;
};

bool WriteRow(const Row& row, std::string_view codes, bool trim, const Palette& palette, Sink& sink) {
  size_t left = trim ? row.TrimmedCells(codes) : codes.size() * row.CellsEach();
  std::string cells;
  for (size_t at = 0; left > 0; at += kPart) {
    row.Cells(codes.substr(at, kPart), cells);
    if (cells.size() > left) cells.resize(left);
    left -= cells.size();
    std::string& out = sink.buffer();
    for (char cell : cells) out += palette.cells[static_cast<uint8_t>(cell)];
    if (!sink.FlushIfFull()) return false;
  }
  sink.buffer() += palette.lineEnd;
  return sink.FlushIfFull();
}

}  // namespace

bool DrawLongLine(const borvante::FontFile& font, std::string_view codes, const Shape& shape, const Palette& palette,
                  Sink& sink) {
  const auto rows = static_cast<size_t>(font.rows);
  size_t first = 0, last = rows;
  if (shape.crop) {
    // A row is blank when no character of the text has a pixel in it.
    std::array<bool, 256> present{};
    for (char c : codes) present[static_cast<uint8_t>(c)] = true;
    const auto blank = [&](size_t r) {
      for (size_t c = 0; c < present.size(); ++c)
        if (present[c] && font.glyphs[c * rows + r] != 0) return false;
      return true;
    };
    while (first < last && blank(first)) ++first;
    while (last > first && blank(last - 1)) --last;
  }
  for (size_t r = first; r < last; r += shape.half ? 2 : 1) {
    const Row row = shape.half ? Row(font, r, last) : Row(font, r, shape.shadow);
    if (!WriteRow(row, codes, shape.crop, palette, sink)) return false;
  }
  return true;
}

}  // namespace bannertool
