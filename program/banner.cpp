#include "program/banner.h"

#include "platform/machine.h"
#include "program/borvante.h"

namespace borvante {

void Borvante::Doit(std::string_view S) {
  EmitBanner(FONT.data(), FontH, S, BannerStyle{FillChar, ShadowChar, SpaceChar, DoShadow},
             [this](uint8_t A) { DoubleWrite(A); });
}

void Borvante::DoubleWrite(uint8_t A) {
  platform::Console& crt = platform::M().crt;
  T.Write(A);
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
