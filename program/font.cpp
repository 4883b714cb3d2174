// SPDX-License-Identifier: MIT
// LoadFont: the font searched for, then read into FONT and FontH.
#include <algorithm>

#include "platform/process/machine.h"
#include "program/borvante.h"
#include "lettering/findfont.h"
#include "program/usage.h"

namespace borvante {

void Borvante::SettleFontName() { FS = SettledFontName(FS); }

void Borvante::LoadFont(std::string S) {
  // Another program's font under this name is passed over, and named if nothing is found.
  FoundFont found = FindFont(S, platform::M().run, ForeignFonts::kPassOver);
  if (!found.Found()) {
    const bool spanish = ProgramSpeaksSpanish();
    std::string dirs;
    for (const std::string& dir : found.searched) dirs += (dirs.empty() ? "" : ", ") + dir;
    std::string line = spanish ? "no se encuentra el font «" + found.name + "»; se ha buscado en: " + dirs
                               : "font '" + found.name + "' not found; looked in: " + dirs;
    if (!found.passedOver.empty())
      line += "; " + found.passedOver + (spanish ? " es " : " is ") + ForeignFontText(found.passedKind, spanish);
    platform::M().Tell(line);
    platform::Console& crt = platform::M().crt;
    crt.TextAttr = 0x07;
    crt.ClrScr();
    crt.Write("Error: Font no se encuentra.");
    crt.WriteLn();
    platform::Halt(0);
  }
  const FontFile& font = found.font;
  FontH = static_cast<uint8_t>(font.rows);
  // The PC's 4096 bytes, or as many as a taller font needs; zeros beyond the glyphs.
  FONT.assign(std::max<size_t>(4096, font.glyphs.size()), 0);
  std::copy(font.glyphs.begin(), font.glyphs.end(), FONT.begin());
}

}  // namespace borvante
