// SPDX-License-Identifier: MIT
// Doit and DoubleWrite: the banner to the output file in full and to the console cut at
// column 80.
#include "program/banner.h"

#include "platform/cp437.h"
#include "platform/machine.h"
#include "program/borvante.h"

namespace borvante {

void Borvante::Doit(std::string_view S) {
  EmitBanner(FONT.data(), FontH, S, BannerStyle{FillChar, ShadowChar, SpaceChar, DoShadow},
             [this](uint8_t A, bool lineEnd) { DoubleWrite(A, lineEnd); });
}

void Borvante::DoubleWrite(uint8_t A, bool lineEnd) {
  platform::Console& crt = platform::M().crt;
  // Standard output on the terminal goes through the console as well: there the two
  // copies alternate character by character, as they did on the PC. The console shows
  // CP437 cells, so it gets the byte itself even with /u; so does insertion mode's work
  // file, whose lines are converted as they go into the message.
  if (!DoUtf8 || Golded || T.ToConsole())
    T.Write(A);
  else if (!lineEnd)
    T.Write(platform::Cp437Utf8(A));
  else if (A == 0x0A)
    T.Write(A);  // LF alone ends a row
  if (A == 0x0A) {
    // Rows of 80 or more were moved on by the console's own wrap after column 80.
    if (X < 82) {
      crt.WriteChar(0x0A);
      crt.WriteChar(0x0D);
    }
    X = 0;
  } else if (X < 81 && A != 0) {
    crt.WriteChar(A);
  }
  if (X < 255) ++X;  // long rows stop counting rather than wrap round
}

}  // namespace borvante
