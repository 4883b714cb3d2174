// SPDX-License-Identifier: MIT
// The X11 bitmap font reader: BDF and PCF through FreeType, each glyph placed in the
// font's character cell.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/ascii.h"
#include "platform/text/cp437.h"
#include "tools/fnt/fontconv.h"

namespace fnttool {
namespace {

// FreeType's own wording of its error codes (it keeps no strings in most builds).
const char* FreeTypeMessage(FT_Error error) {
  static const struct {
    int code;
    const char* message;
  } kMessages[] =
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
#include FT_ERRORS_H
  for (const auto& m : kMessages)
    if (m.message != nullptr && m.code == error) return m.message;
  return "unknown error";
}

// One library for the process; it is only ever used from one thread.
struct FreeType {
  FT_Library library = nullptr;
  FreeType() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FreeType() {
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

FT_Library Library() {
  static FreeType freetype;
  if (freetype.library == nullptr) throw FontError("FreeType could not be started", "no se pudo poner en marcha FreeType");
  return freetype.library;
}

// A face closed whatever way the reading ends.
struct Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

struct Cell {
  long ascent = 0;  // rows above the baseline
  long height = 0;
};

// Glyph `index` as rows of the cell: the baseline `ascent` rows down, the origin at the
// left edge; pixels outside the cell's rows and 8 columns are cut off. Gives the glyph's
// width: its advance, or further where its pixels reach.
long AddGlyph(FT_Face face, FT_UInt index, const Cell& cell, SourceFont& font) {
  const FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
  if (error != 0)
    throw FontError("glyph " + std::to_string(index) + " cannot be read (" + FreeTypeMessage(error) + ")",
                    "el carácter " + std::to_string(index) + " no se puede leer (" + FreeTypeMessage(error) + ")");
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& b = slot->bitmap;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP || b.pixel_mode != FT_PIXEL_MODE_MONO)
    throw FontError("glyph " + std::to_string(index) + " has grey levels; only black and white fonts can be converted",
                    "el carácter " + std::to_string(index) + " tiene grises; solo se convierten fonts en blanco y negro");
  // A damaged glyph may come without its pixels, or with rows too short for its width.
  const unsigned long rowBytes = static_cast<unsigned long>(b.pitch >= 0 ? b.pitch : -static_cast<long>(b.pitch));
  const bool blank = b.buffer == nullptr || b.rows == 0 || b.width == 0;
  if (!blank && rowBytes < (b.width + 7) / 8)
    throw FontError("glyph " + std::to_string(index) + " is damaged: rows of " + std::to_string(rowBytes) +
                        " bytes for " + std::to_string(b.width) + " pixels",
                    "el carácter " + std::to_string(index) + " está dañado: filas de " + std::to_string(rowBytes) +
                        " bytes para " + std::to_string(b.width) + " puntos");
  const size_t base = font.bitmap.size();
  font.bitmap.resize(base + static_cast<size_t>(cell.height), 0);
  // A negative pitch means the rows are stored bottom first.
  const unsigned char* top = blank || b.pitch >= 0 ? b.buffer : b.buffer + (b.rows - 1) * rowBytes;
  for (unsigned y = 0; !blank && y < b.rows; ++y) {
    const long r = cell.ascent - slot->bitmap_top + static_cast<long>(y);
    if (r < 0 || r >= cell.height) continue;
    const unsigned char* row = top + static_cast<long>(y) * b.pitch;
    for (unsigned x = 0; x < b.width; ++x) {
      const long c = slot->bitmap_left + static_cast<long>(x);
      if (c >= 0 && c < 8 && (row[x >> 3] & (0x80 >> (x & 7))))
        font.bitmap[base + static_cast<size_t>(r)] |= static_cast<uint8_t>(0x80 >> c);
    }
  }
  ++font.glyph_count;
  const long reach = b.width > 0 ? slot->bitmap_left + static_cast<long>(b.width) : 0;
  return std::max(slot->advance.x / 64, reach);
}

}  // namespace

SourceFont ParseX11Font(const std::vector<uint8_t>& d) {
  Face f;
  FT_Error error = FT_New_Memory_Face(Library(), d.data(), static_cast<FT_Long>(d.size()), 0, &f.face);
  if (error != 0) {
    const bool pcf = d.size() >= 4 && d[0] == 0x01 && d[1] == 'f' && d[2] == 'c' && d[3] == 'p';
    throw FontError(std::string(pcf ? "damaged PCF font" : "damaged BDF font") + " (FreeType: " +
                        FreeTypeMessage(error) + ")",
                    std::string(pcf ? "font PCF dañado" : "font BDF dañado") + " (FreeType: " + FreeTypeMessage(error) +
                        ")");
  }
  const FT_Face face = f.face;
  const std::string format = FT_Get_Font_Format(face) ? FT_Get_Font_Format(face) : "";
  if (format != "BDF" && format != "PCF")
    throw FontError("a " + format + " font, not a BDF or PCF bitmap font",
                    "un font " + format + ", no un font de mapa de bits BDF ni PCF");
  if (face->num_fixed_sizes < 1 || (error = FT_Select_Size(face, 0)) != 0)
    throw FontError(format + " font without a usable size", "font " + format + " sin un tamaño que se pueda usar");

  // The cell: ascent and descent as the font gives them; its width is the widest glyph's,
  // told once they are read (BDF and PCF disagree on the font's own figure).
  const FT_Size_Metrics& m = face->size->metrics;
  Cell cell;
  cell.ascent = m.ascender / 64;
  cell.height = cell.ascent - m.descender / 64;
  CheckGlyphHeight(cell.height);

  // Unicode when FreeType found it in the charset (ISO10646, ISO8859-1, ASCII); the
  // codes of an IBM-CP437 font are CP437's; a font that names no charset is taken as
  // Unicode.
  const char* encoding = nullptr;
  const char* registry = nullptr;
  if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) != 0) encoding = registry = nullptr;
  const std::string reg = platform::UpCase(registry ? registry : ""), enc = platform::UpCase(encoding ? encoding : "");
  const bool cp437 = (reg == "IBM" && (enc == "CP437" || enc == "437")) || reg == "CP437" ||
                     (reg == "MICROSOFT" && enc == "CP437");
  FT_CharMap map = nullptr;
  for (int i = 0; i < face->num_charmaps; ++i)
    if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE) map = face->charmaps[i];
  if (map == nullptr) {
    if (!cp437 && !reg.empty())
      throw FontError(format + " charset " + reg + "-" + enc + " is not supported (ISO10646, ISO8859-1 or IBM-CP437)",
                      "el juego de caracteres " + reg + "-" + enc + " de este " + format +
                          " no se admite (ISO10646, ISO8859-1 o IBM-CP437)");
    if (face->num_charmaps > 0) map = face->charmaps[0];
  }
  if (map == nullptr || FT_Set_Charmap(face, map) != 0)
    throw FontError(format + " font without a character map", "font " + format + " sin tabla de caracteres");

  SourceFont font;
  font.format = format;
  font.height = static_cast<int>(cell.height);
  font.has_unicode = true;
  std::unordered_map<FT_UInt, size_t> ours;  // FreeType's glyph index -> ours
  long width = 0;
  FT_UInt index = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index)) {
    char32_t character = 0;
    if (map->encoding != FT_ENCODING_UNICODE && cp437) {
      if (code == 0 || code > 0xFF) continue;
      character = platform::Cp437Character(static_cast<uint8_t>(code));
    } else {
      if (code > 0x10FFFF) continue;
      character = static_cast<char32_t>(code);
    }
    const auto [it, added] = ours.emplace(index, font.glyph_count);
    if (added) width = std::max(width, AddGlyph(face, index, cell, font));
    font.unicode.emplace(character, it->second);  // the first glyph listed keeps a character
  }
  if (font.glyph_count == 0)
    throw FontError(format + " font without a glyph in its character map",
                    "font " + format + " sin ningún carácter en su tabla de caracteres");
  CheckGlyphWidth(width);
  font.width = static_cast<int>(width);
  return font;
}

}  // namespace fnttool
