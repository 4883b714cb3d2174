#include <algorithm>

#include "platform/bytefile.h"
#include "platform/machine.h"
#include "program/borvante.h"
#include "program/search.h"

namespace borvante {

void Borvante::SettleFontName() {
  if (FS.empty()) FS = "NORMAL.FNT";
  if (FS.find('.') == std::string::npos) {
    FS += ".FNT";
    if (FS.size() > 255) FS.resize(255);
  }
}

void Borvante::LoadFont(std::string S) {
  S = SearchFor(S, SearchKind::kFont);
  if (S.empty()) {
    platform::Console& crt = platform::M().crt;
    crt.TextAttr = 0x07;
    crt.ClrScr();
    crt.Write("Error: Font no se encuentra.");
    crt.WriteLn();
    platform::Halt(0);
  }

  platform::ByteFile F;
  F.Reset(S);  // a file that won't open has size 0, so no rows
  const int32_t size = F.FileSize();
  const int32_t rows = (size - 16) / 256;  // truncates toward zero: short files give 0
  FontH = static_cast<uint8_t>(std::clamp<int32_t>(rows, 0, kMaxFontRows));

  // The PC's 4096 bytes, or as many as a taller font needs.
  FONT.assign(std::max<size_t>(4096, size_t{256} * FontH), 0);
  uint8_t header[16];
  F.BlockRead(header, sizeof header);
  if (rows <= kMaxFontRows) {
    F.BlockRead(FONT.data(), size_t{256} * FontH);
  } else {
    // Taller than any table row: keep the top rows of each glyph, skip the rest.
    std::vector<uint8_t> skip(static_cast<size_t>(rows - kMaxFontRows));
    for (int c = 0; c < 256; ++c) {
      F.BlockRead(FONT.data() + size_t{kMaxFontRows} * c, kMaxFontRows);
      F.BlockRead(skip.data(), skip.size());
    }
  }
  F.Close();
}

}  // namespace borvante
