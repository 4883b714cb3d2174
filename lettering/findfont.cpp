// SPDX-License-Identifier: MIT
#include "lettering/findfont.h"

#include "lettering/search.h"
#include "platform/files/names.h"

namespace borvante {

// Fills one FoundFont in stages: a hit in `firstDir` wins, SearchFor runs only while the path is
// empty, and the glyphs are read last, once path and kind are settled.
FoundFont FindFont(std::string_view name, const platform::RunEnv& run, ForeignFonts foreign,
                   const std::string& firstDir) {
  FoundFont found;
  found.name = std::string(name);
  if (!firstDir.empty() && found.name.find('/') == std::string::npos)
    found.path = platform::FSearch(found.name, firstDir + "/");
  if (found.path.empty()) {
    if (foreign == ForeignFonts::kPassOver) {
      found.path = SearchFor(found.name, SearchKind::kFont, run, [&](const std::string& path) {
        const FontKind kind = KindOfFontFile(path);
        if (kind == FontKind::kFnt) return true;
        // Only the first path is kept, and it stays set even if a later .FNT is found, so Found()
        // tells success, not an empty `passedOver`.
        if (found.passedOver.empty()) found.passedOver = path, found.passedKind = kind;
        return false;
      });
    } else {
      found.path = SearchFor(found.name, SearchKind::kFont, run);
    }
  }
  if (!found.Found()) {
    found.searched = SearchedDirs(SearchKind::kFont, run);
    if (!firstDir.empty()) found.searched.insert(found.searched.begin(), firstDir);
    found.afterPath = AfterPathDirs(SearchKind::kFont, run);
    return found;
  }
  // Under kPassOver the kind keeps its default, kFnt, so the file found is read.
  if (foreign == ForeignFonts::kStop) found.kind = KindOfFontFile(found.path);
  if (found.kind == FontKind::kFnt) found.font = ReadFnt(found.path);
  return found;
}

}  // namespace borvante
