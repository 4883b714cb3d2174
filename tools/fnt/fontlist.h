// SPDX-License-Identifier: MIT
// Every .FNT the program can load, found along its own search path, drawn for --list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/runenv.h"
#include "lettering/banner.h"
#include "tools/fnt/preview.h"

namespace fnttool {

struct ListedFont {
  std::string name;       // as it is spelled in its directory
  std::string dir;        // as the search names it ("." is the current directory)
  int32_t size = 0;
  LoadedFont font;        // path dir/name; rows 0 when too short to be a font
  std::string hiddenBy;   // what the program loads for this name instead, when another file
  bool reachable = true;  // false: the program finds no font at all under this name
};

// The .FNT files of each directory the program searches for fonts, in its order (a
// directory named twice is listed once), each directory's by name.
std::vector<ListedFont> FindFonts(const platform::RunEnv& run);

// Per font a line "NAME  8 × ROWS  DIR", marked when hidden or out of reach, then `text`
// (CP437; empty: the font's name without its extension) drawn in it, and a blank line.
std::string ListingUtf8(const std::vector<ListedFont>& fonts, std::string_view text, const borvante::BannerStyle& style);

}  // namespace fnttool
