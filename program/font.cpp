// SPDX-License-Identifier: MIT
// LoadFont: the font searched for, then read into FONT and FontH.
#include <algorithm>

#include "platform/files/bytefile.h"
#include "platform/process/machine.h"
#include "program/borvante.h"
#include "lettering/fontkind.h"
#include "lettering/search.h"
#include "program/usage.h"

namespace borvante {

void Borvante::SettleFontName() { FS = SettledFontName(FS); }

void Borvante::LoadFont(std::string S) {
  const std::string name = S;
  // Another program's font under this name is passed over, and named if nothing is found.
  std::string passedOver;
  FontKind passedKind = FontKind::kFnt;
  S = SearchFor(S, SearchKind::kFont, platform::M().run, [&](const std::string& path) {
    const FontKind kind = KindOfFontFile(path);
    if (kind == FontKind::kFnt) return true;
    if (passedOver.empty()) passedOver = path, passedKind = kind;
    return false;
  });
  if (S.empty()) {
    const bool spanish = ProgramSpeaksSpanish();
    std::string dirs;
    for (const std::string& dir : SearchedDirs(SearchKind::kFont, platform::M().run))
      dirs += (dirs.empty() ? "" : ", ") + dir;
    std::string line = spanish ? "no se encuentra el font «" + name + "»; se ha buscado en: " + dirs
                               : "font '" + name + "' not found; looked in: " + dirs;
    if (!passedOver.empty()) line += "; " + passedOver + (spanish ? " es " : " is ") + ForeignFontText(passedKind, spanish);
    platform::M().Tell(line);
    platform::Console& crt = platform::M().crt;
    crt.TextAttr = 0x07;
    crt.ClrScr();
    crt.Write("Error: Font no se encuentra.");
    crt.WriteLn();
    platform::Halt(0);
  }
  const FontFile font = ReadFont(S);
  FontH = static_cast<uint8_t>(font.rows);
  // The PC's 4096 bytes, or as many as a taller font needs; zeros beyond the glyphs.
  FONT.assign(std::max<size_t>(4096, font.glyphs.size()), 0);
  std::copy(font.glyphs.begin(), font.glyphs.end(), FONT.begin());
}

}  // namespace borvante
