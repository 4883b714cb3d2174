#include "platform/machine.h"
#include "program/borvante.h"

namespace borvante {

void Borvante::Doit(std::string_view S) {
  for (int r = 0; r < FontH; ++r) {
    for (char ch : S) {
      const uint8_t b = FONT[static_cast<uint8_t>(ch) * size_t{FontH} + r];
      for (int j = 0; j < 8; ++j) {
        if (b & (0x80 >> j))
          DoubleWrite(FillChar);
        else if (!DoShadow)
          DoubleWrite(SpaceChar);
        else if (j >= 1 && (b & (0x80 >> (j - 1))))
          DoubleWrite(ShadowChar);  // the pixel to the left casts it
        else
          DoubleWrite(SpaceChar);
      }
      if (DoShadow) DoubleWrite(SpaceChar);  // the glyph's ninth column
    }
    DoubleWrite(0x0D);
    DoubleWrite(0x0A);
  }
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
