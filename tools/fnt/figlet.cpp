// SPDX-License-Identifier: MIT
// FIGlet 2 font files (flf2a, and toilet's tlf2a, the same layout in UTF-8).
#include "tools/fnt/figlet.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/text/cp437.h"

namespace fnttool {
namespace {

constexpr char kHardblank = '$';
constexpr char kEndmark = '@';

// The CP437 codes of the German characters figlet requires after ASCII, in its order:
// Ä Ö Ü ä ö ü ß.
constexpr std::array<uint8_t, 7> kDeutsch = {0x8E, 0x99, 0x9A, 0x84, 0x94, 0x81, 0xE1};

// The rows of one FIGcharacter: the banner of `code`, blanks as hardblanks so that no
// layout rule eats them, every other character in UTF-8.
std::vector<std::string> CharacterRows(const uint8_t* glyphs, int rows, uint8_t code, const borvante::BannerStyle& style) {
  std::vector<std::string> out(1);
  const char text[1] = {static_cast<char>(code)};
  borvante::EmitBanner(glyphs, rows, std::string_view(text, 1), style, [&](uint8_t c, bool lineEnd) {
    if (lineEnd && c == 0x0D) return;
    if (lineEnd) {
      out.emplace_back();
    } else if (c == style.space) {
      out.back() += kHardblank;
    } else {
      out.back() += platform::Cp437Utf8(c);
    }
  });
  out.pop_back();
  return out;
}

// The lowest row holding a pixel of X, plus one: where the letters stand.
int Baseline(const uint8_t* glyphs, int rows) {
  for (int r = rows; r > 0; --r)
    if (glyphs[size_t{'X'} * static_cast<size_t>(rows) + static_cast<size_t>(r - 1)] != 0) return r;
  return rows;
}

}  // namespace

std::string FigletFont(const uint8_t* glyphs, int rows, FigletKind kind, const borvante::BannerStyle& style,
                       std::string_view comment) {
  std::vector<uint8_t> codes;
  for (int c = 0x20; c < 0x7F; ++c) codes.push_back(static_cast<uint8_t>(c));
  codes.insert(codes.end(), kDeutsch.begin(), kDeutsch.end());
  const size_t required = codes.size();
  for (int c = 0x01; c <= 0xFF; ++c) {
    const auto code = static_cast<uint8_t>(c);
    if ((c < 0x20 || c >= 0x7F) && std::find(kDeutsch.begin(), kDeutsch.end(), code) == kDeutsch.end())
      codes.push_back(code);
  }

  std::string body;
  size_t longest = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i >= required) {
      char tag[64];
      std::snprintf(tag, sizeof tag, "0x%04X  CP437 0x%02X ", static_cast<unsigned>(platform::Cp437Character(codes[i])),
                    codes[i]);
      body += tag + std::string(platform::Cp437Utf8(codes[i])) + "\n";
    }
    const std::vector<std::string> lines = CharacterRows(glyphs, rows, codes[i], style);
    for (size_t r = 0; r < lines.size(); ++r) {
      std::string line = lines[r] + kEndmark;
      if (r + 1 == lines.size()) line += kEndmark;
      longest = std::max(longest, line.size());
      body += line + "\n";
    }
  }

  std::vector<std::string> commentLines;
  for (size_t at = 0; at <= comment.size();) {
    size_t end = comment.find('\n', at);
    if (end == std::string_view::npos) end = comment.size();
    if (end > at) commentLines.emplace_back(comment.substr(at, end - at));
    at = end + 1;
  }
  // Old layout -1 and full layout 0: full width and full height, nothing smushed.
  char header[128];
  std::snprintf(header, sizeof header, "%s%c %d %d %zu -1 %zu 0 0 %zu\n", kind == FigletKind::kFlf ? "flf2a" : "tlf2a",
                kHardblank, rows, Baseline(glyphs, rows), longest, commentLines.size(), codes.size() - required);
  std::string out = header;
  for (const std::string& line : commentLines) out += line + "\n";
  return out + body;
}

}  // namespace fnttool
