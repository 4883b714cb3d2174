// SPDX-License-Identifier: MIT
// A font looked for by name and read, as the program and both tools look for one. Each
// of them words its own failure from what is found here.
//
// Errors in lettering: nothing here writes a message, ends the program or throws. A
// failure is in the value returned: a FoundFont without a path, a FontFile not opened
// or of no rows, an empty string or optional. The caller words it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lettering/fontfile.h"
#include "lettering/fontkind.h"
#include "platform/process/runenv.h"

namespace borvante {

// What to do with a file found under the name that is another program's font.
enum class ForeignFonts {
  kPassOver,  // look on past it (the program); the first one is kept to be named
  kStop,      // it is the file found (the tools): `kind` says what it is
};

struct FoundFont {
  std::string name;  // the name looked for
  std::string path;  // the file found, as the search tried it; empty when none is
  FontKind kind = FontKind::kFnt;  // what the file found is; only a .FNT is read
  FontFile font;                   // the file's glyphs, when it is a .FNT
  // None found: every directory looked in, as the user is told of them, and of those the
  // ones looked in after the current directory and PATH.
  std::vector<std::string> searched, afterPath;
  // kPassOver: the first other program's font passed over, and what it is.
  std::string passedOver;
  FontKind passedKind = FontKind::kFnt;

  bool Found() const { return !path.empty(); }
};

// Looks for `name` as it is (the tools settle it first, the program's driver has settled
// it): in `firstDir` first, when one is given and the name has no directory part, then
// where SearchFor looks; then reads it.
FoundFont FindFont(std::string_view name, const platform::RunEnv& run, ForeignFonts foreign,
                   const std::string& firstDir = {});

}  // namespace borvante
