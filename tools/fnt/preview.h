// SPDX-License-Identifier: MIT
// Font preview: a .FNT as BORVANTE loads and draws it, as UTF-8 text for a terminal.
// Finding, reading and drawing are the program's own (FindFont, ReadFnt,
// EmitBanner), so what the preview shows is what the program shows.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lettering/banner.h"

namespace fnttool {

// A font that cannot be previewed: not found, unreadable, too short. The message names it.
class PreviewError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LoadedFont {
  std::string path;             // the file found, as the search tried it
  int rows = 0;                 // glyph height, at least 1
  std::vector<uint8_t> glyphs;  // `rows` bytes a character, 256 characters
  std::vector<std::string> notes;  // oddities the program tolerates (bytes it never reads …)
};

// Settles `name` as the program settles its font option (empty: NORMAL.FNT; no dot: .FNT
// added) and loads it through the program's own search: the name as given, the current
// directory, PATH, the XDG data directories, then the data directory share/borvante
// beside the bin directory of `program` (empty: of this process's own file).
// Its errors in Spanish with `spanish`.
LoadedFont LoadPreviewFont(std::string_view name, const std::string& program = {}, bool spanish = false);

// `text` (CP437 bytes) as a banner: one line per glyph row, trailing spaces dropped.
std::string BannerUtf8(const LoadedFont& font, std::string_view text, const borvante::BannerStyle& style);

// All 256 glyphs, 16 to a row, each drawn as a banner of its own: a title line, a line of
// column codes (_0 … _F), then each row of glyphs headed by its code (0_ … F_), blank lines
// between them.
std::string GlyphTableUtf8(const LoadedFont& font, const borvante::BannerStyle& style);

// Command-line text (UTF-8) in CP437. Characters without a code are left out; each one
// is added to `leftOut` as it was given.
std::string TextToCp437(std::string_view utf8, std::vector<std::string>& leftOut);

struct Request {
  std::string font;         // as given; empty for the default
  bool shadow = false;
  bool quiet = false;       // no notes or warnings
  std::string program;      // whose data directory is searched; empty: this process
  bool spanish = false;     // the errors in Spanish
};

// The whole preview, the glyph table: in `out`, notes and errors in `err` (lines starting
// "borvante-fnt: "). 0 when shown; 1 on an error, with nothing in `out`.
int RunPreview(const Request& request, std::string& out, std::string& err);

}  // namespace fnttool
