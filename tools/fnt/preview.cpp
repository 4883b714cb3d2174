// SPDX-License-Identifier: MIT
// The font preview: a .FNT found and read as the program does, drawn in UTF-8.
#include "tools/fnt/preview.h"

#include "platform/text/cp437.h"
#include "platform/process/runenv.h"
#include "lettering/findfont.h"
#include "tools/fnt/shown.h"

namespace fnttool {
namespace {

// Loads one font through the program's own search and draws it with its own EmitBanner, turning
// each CP437 byte into UTF-8. RunPreview ties the steps together: LoadPreviewFont finds and checks
// the font or throws PreviewError, then GlyphTableUtf8 lays out the glyphs from the rows that
// BannerRows collects. Sixteen columns make the column the low hex digit of a code and the table
// row its high digit.
constexpr int kTableColumns = 16;

void TrimSpaces(std::string& line) {
  // In a line of spaces only nothing is found, and erasing from 0 empties it.
  size_t end = line.find_last_not_of(' ');
  line.erase(end == std::string::npos ? 0 : end + 1);
}

// The banner's rows, each in UTF-8 without its CR LF; trailing spaces kept when `trim` is off.
std::vector<std::string> BannerRows(const LoadedFont& font, std::string_view text,
                                    const borvante::BannerStyle& style, bool trim) {
  // The last element is the row being drawn: bytes are added to it until a line feed closes it and
  // opens the next.
  std::vector<std::string> rows(1);
  borvante::EmitBanner(font.glyphs.data(), font.rows, text, style, [&](uint8_t c, bool lineEnd) {
    // Only a CR that belongs to a line end is dropped; the same byte drawn as a character is kept.
    if (lineEnd && c == 0x0D) return;
    if (lineEnd) {
      if (trim) TrimSpaces(rows.back());
      rows.emplace_back();
      return;
    }
    rows.back() += platform::Cp437Utf8(c);
  });
  rows.pop_back();  // what followed the last line feed: nothing
  return rows;
}

std::string HexDigit(int v) { return std::string(1, "0123456789ABCDEF"[v & 15]); }

}  // namespace

LoadedFont LoadPreviewFont(std::string_view name, const std::string& program, bool es) {
  platform::RunEnv run;
  run.programPath = program;
  borvante::FoundFont found = borvante::FindFont(borvante::SettledFontName(name), run, borvante::ForeignFonts::kStop);
  const std::string& settled = found.name;
  LoadedFont font;
  font.path = found.path;
  if (!found.Found()) {
    std::string after;
    for (const std::string& dir : found.afterPath) after += ", " + dir;
    throw PreviewError(es ? "no se encuentra el font " + settled +
                                " (buscado tal como se da, en el directorio actual, en el PATH" + after + ")"
                          : "font " + settled + " not found (looked for it as given, in the current directory, in PATH" +
                                after + ")");
  }

  // Checked before `opened` and `rows`, so that a font of another format is named as such and not
  // reported as a broken .FNT.
  if (found.kind != borvante::FontKind::kFnt)
    throw PreviewError(font.path + ": " + borvante::ForeignFontText(found.kind, es));
  borvante::FontFile& file = found.font;
  if (!file.opened) throw PreviewError(font.path + (es ? ": no se puede abrir para leer" : ": cannot be opened for reading"));
  if (file.rows == 0)
    throw PreviewError(font.path + ": " + std::to_string(file.size) +
                       (es ? " bytes, demasiado corto para un font (16 bytes de cabecera y 256 caracteres de al "
                             "menos una fila: 272 bytes)"
                           : " bytes, too short for a font (a 16-byte header and 256 glyphs of at least "
                             "one row: 272 bytes)"));

  font.rows = file.rows;
  font.glyphs = std::move(file.glyphs);
  // Counted from the file size, so it may exceed what the program keeps. A file of 533 bytes has 2
  // rows, which take 16 + 512 = 528, and 5 bytes are left over for the second note.
  const int64_t rows = borvante::FntRows(file.size);
  if (rows > borvante::kMaxFontRows)
    font.notes.push_back(font.path + (es ? ": caracteres de " : ": glyphs of ") + std::to_string(rows) +
                         (es ? " filas; BORVANTE se queda con las " : " rows; BORVANTE keeps the top ") +
                         std::to_string(borvante::kMaxFontRows) + (es ? " de arriba" : ""));
  else if (const int64_t extra = file.size - borvante::FntSize(rows); extra > 0)
    font.notes.push_back(font.path + (es ? ": los últimos " : ": the last ") + std::to_string(extra) +
                         (es ? " bytes siguen a los 256 caracteres y no se leen nunca"
                             : " bytes follow the 256 glyphs and are never read"));
  return font;
}

std::string BannerUtf8(const LoadedFont& font, std::string_view text, const borvante::BannerStyle& style) {
  std::string out;
  for (const std::string& row : BannerRows(font, text, style, true)) out += row + "\n";
  return out;
}

std::string GlyphTableUtf8(const LoadedFont& font, const borvante::BannerStyle& style) {
  // With the shadow each glyph is one column wider. The headings are spaced by this width, so it
  // has to match what EmitBanner draws.
  const int cell = style.doShadow ? 9 : 8;
  std::string out = Shown(font.path) + ": 256 glyphs of 8 × " + std::to_string(font.rows) + "\n\n";

  std::string header = "    ";
  for (int col = 0; col < kTableColumns; ++col) {
    std::string label = "_" + HexDigit(col);
    // Padded to the cell and the space that follows it, 9 columns or 10 with the shadow; the last
    // label ends the line and needs none.
    if (col + 1 < kTableColumns) label.resize(static_cast<size_t>(cell) + 1, ' ');
    header += label;
  }
  out += header + "\n";

  for (int first = 0; first < 256; first += kTableColumns) {
    std::vector<std::vector<std::string>> cells;
    // Not trimmed here: the glyphs stand side by side, and a row cut short would pull those after
    // it to the left. The finished line is trimmed instead.
    for (int code = first; code < first + kTableColumns; ++code)
      cells.push_back(BannerRows(font, std::string(1, static_cast<char>(code)), style, false));
    for (int r = 0; r < font.rows; ++r) {
      std::string line = r == 0 ? HexDigit(first >> 4) + "_  " : "    ";
      for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += ' ';
        line += cells[i][static_cast<size_t>(r)];
      }
      TrimSpaces(line);
      out += line + "\n";
    }
    // The last block starts at 240 and gets no blank line after it.
    if (first + kTableColumns < 256) out += "\n";
  }
  return out;
}

std::string TextToCp437(std::string_view utf8, std::vector<std::string>& leftOut) {
  std::string out;
  // "é" is the two bytes C3 A9 and goes to Cp437 as one piece. `end` is always past i, so
  // malformed input cannot stall the loop.
  for (size_t i = 0; i < utf8.size();) {
    // One character: its lead byte and the continuation bytes after it.
    size_t end = i + 1;
    while (end < utf8.size() && (static_cast<uint8_t>(utf8[end]) & 0xC0) == 0x80) ++end;
    const std::string_view ch = utf8.substr(i, end - i);
    const std::string code = platform::Cp437(ch);
    if (code.empty())
      leftOut.emplace_back(ch);
    else
      out += code;
    i = end;
  }
  return out;
}

int RunPreview(const Request& request, std::string& out, std::string& err) {
  // Cleared at once, so that an error leaves nothing in it; `err` is only added to.
  out.clear();
  LoadedFont font;
  try {
    font = LoadPreviewFont(request.font, request.program, request.spanish);
  } catch (const PreviewError& e) {
    err += ErrLine(e.what());
    return 1;
  }
  if (!request.quiet)
    for (const std::string& note : font.notes)
      err += ErrLine((request.spanish ? "nota: " : "note: ") + note);

  borvante::BannerStyle style;
  style.doShadow = request.shadow;
  out = GlyphTableUtf8(font, style);
  return 0;
}

}  // namespace fnttool
