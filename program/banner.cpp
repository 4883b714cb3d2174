#include "program/banner.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "program/borvante.h"

namespace borvante {

void Borvante::Doit(std::string_view S) {
  // Its size is known: each glyph row is 8 (9) characters a text character, then CR LF.
  banner_.resize(static_cast<size_t>(FontH) * (S.size() * (DoShadow ? 9 : 8) + 2));
  char* p = banner_.data();
  EmitBanner(FONT.data(), FontH, S, BannerStyle{FillChar, ShadowChar, SpaceChar, DoShadow},
             [&p](uint8_t A) { *p++ = static_cast<char>(A); });
  DoubleWrite(banner_);
}

void Borvante::DoubleWrite(std::string_view run) {
  platform::Console& crt = platform::M().crt;
  // Standard output on the terminal goes through the console as well: there the two
  // copies alternate character by character, as they did on the PC.
  const bool alternate = T.ToConsole();
  if (!alternate) T.Write(run);
  size_t from = 0;  // the characters from here on are still to go to the console
  auto show = [&](size_t to) {
    if (to > from) crt.Write(run.substr(from, to - from));
    from = to;
  };
  for (size_t i = 0; i < run.size(); ++i) {
    // A row goes to the console in one piece, as far as it shows (nothing in it is
    // character 0); the rest of it lies beyond column 81.
    if (!alternate && i == from && (i == 0 || run[i - 1] == '\n')) {
      const size_t end = std::min(run.find('\n', i), run.size());
      const size_t shows = std::min(end - i, X < 81 ? size_t{81} - X : 0);
      if (std::memchr(run.data() + i, 0, shows) == nullptr) {
        show(i + shows);
        X = static_cast<uint8_t>(std::min<size_t>(255, X + (end - i)));
        from = i = end;
        if (i == run.size()) break;
      }
    }
    const uint8_t A = static_cast<uint8_t>(run[i]);
    if (alternate) T.Write(A);
    if (A == 0x0A) {
      show(i);
      from = i + 1;
      // Rows of 80 or more were moved on by the console's own wrap after column 80.
      if (X < 82) crt.Write("\n\r");
      X = 0;
    } else if (X >= 81 || A == 0) {
      show(i);
      from = i + 1;
    } else if (alternate) {
      show(i + 1);
    }
    if (X < 255) ++X;  // long rows stop counting rather than wrap round
  }
  show(run.size());
}

}  // namespace borvante
