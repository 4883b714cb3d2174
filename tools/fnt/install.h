// SPDX-License-Identifier: MIT
// Fonts put in the user's own font directory, where the program finds them from anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process/runenv.h"

namespace fnttool {

struct InstallRequest {
  std::vector<std::string> sources;  // console, BDF or PCF fonts, or .FNT files
  std::string name;   // empty: each source is a font named after it; else one font, NAME
  std::string label;  // the header's name; empty: the first source's
  bool spanish = false;  // the notes and failures in Spanish
};

struct InstalledFont {
  std::string path;               // the file written
  std::string name;               // its name, as `borvante /c` takes it (with .FNT)
  int rows = 0;
  bool replaced = false;          // a font of that name was there and is replaced
  std::vector<uint8_t> unmapped;  // CP437 codes left empty (none for a copied .FNT)
  std::vector<std::string> notes; // on the sources (a font taken in CP437 order), in the request's language
  std::string hiddenBy;           // what the program loads for that name instead, if another
};

// Converts or copies every font first, then writes each into UserDataDir() in one piece,
// so a source that cannot be read leaves nothing written. A .FNT is copied as it is. An
// installed font replaces one of the same name in any letter case. Throws FontError.
std::vector<InstalledFont> InstallFonts(const InstallRequest& request, const platform::RunEnv& run);

}  // namespace fnttool
