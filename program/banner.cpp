// SPDX-License-Identifier: MIT
// Doit and DoubleWrite: the banner to the output file in full and to the console cut at
// column 80.
#include "lettering/banner.h"

#include "platform/text/cp437.h"
#include "platform/process/machine.h"
#include "program/borvante.h"
#include "program/rowbytes.h"

namespace borvante {

bool Borvante::FileGetsBytes() const {
  const RowPlace place = Golded ? RowPlace::kWorkFile : T.ToConsole() ? RowPlace::kConsole : RowPlace::kOutputFile;
  return BytesFor(place, DoUtf8) == RowBytes::kCp437;
}

// Inline: it runs for every character of a banner, thousands a pass for a tall font.
inline void Borvante::Show(uint8_t A, Row& row) {
  if (A == 0x0A) {
    // Rows of 80 or more were moved on by the console's own wrap after column 80.
    if (X < 82) {
      row.screen[row.shown++] = '\n';
      row.screen[row.shown++] = '\r';
    }
    X = 0;
  } else if (X < 81 && A != 0) {
    row.screen[row.shown++] = static_cast<char>(A);
  }
  if (X < 255) ++X;  // long rows stop counting rather than wrap round
}

void Borvante::Doit(std::string_view S) {
  const BannerStyle style{FillChar, ShadowChar, SpaceChar, DoShadow};
  // Standard output on the terminal goes through the console as well: there the two
  // copies alternate character by character, as they did on the PC.
  if (T.ToConsole()) {
    EmitBanner(FONT.data(), FontH, S, style, [this](uint8_t A, bool lineEnd) { DoubleWrite(A, lineEnd); });
    return;
  }
  // Elsewhere each row goes to each whole, a tall font's banner being thousands of
  // characters a pass: to the file at once, to the screen as DoubleWrite shows it.
  const bool bytes = FileGetsBytes();
  Row row;
  EmitBannerRows(FONT.data(), FontH, S, style, [&](std::string_view cells) {
    if (bytes) {
      row.file.assign(cells);
      row.file += "\r\n";
    } else {
      row.file = platform::Cp437ToUtf8(cells);
      row.file += '\n';
    }
    for (char c : cells) {
      Show(static_cast<uint8_t>(c), row);
      if (c == 0x0A) FlushRow(row);  // a drawing character LF moves the console on too
    }
    Show(0x0D, row);
    Show(0x0A, row);
    FlushRow(row);
  });
}

void Borvante::DoubleWrite(uint8_t A, bool lineEnd) {
  Row row;
  if (FileGetsBytes())
    row.file += static_cast<char>(A);
  else if (!lineEnd)
    row.file += platform::Cp437Utf8(A);
  else if (A == 0x0A)
    row.file += '\n';  // LF alone ends a row
  Show(A, row);
  FlushRow(row);
}

void Borvante::FlushRow(Row& row) {
  if (!row.file.empty()) T.Write(row.file);
  row.file.clear();
  if (row.shown > 0) platform::M().crt.Write(std::string_view(row.screen.data(), row.shown));
  row.shown = 0;
}

}  // namespace borvante
