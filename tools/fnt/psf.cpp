// SPDX-License-Identifier: MIT
// The console font readers: PSF1 and PSF2, with their Unicode tables.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/utf8.h"
#include "tools/fnt/fontconv.h"

namespace fontconv {
namespace {

uint32_t Le16(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at] | (d[at + 1] << 8));
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
         (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// First glyph wins when a character is listed for several glyphs.
void AddMapping(SourceFont& font, char32_t u, size_t glyph) { font.unicode.emplace(u, glyph); }

// The UTF-8 character at `at` (advancing it); throws on a malformed one.
char32_t NextUtf8(const std::vector<uint8_t>& d, size_t& at, size_t end) {
  const std::string_view rest(reinterpret_cast<const char*>(d.data()) + at, end - at);
  const platform::Utf8 c = platform::DecodeUtf8(rest, false);
  if (c.used == 0) throw FontError("truncated Unicode table: UTF-8 character cut at the end of the file",
                                  "tabla Unicode cortada: un carácter UTF-8 queda partido al final del fichero");
  if (!c.ok) {
    // A byte that could begin a character has gone wrong after it; any other begins none.
    if (platform::DecodeUtf8(rest.substr(0, 1), false).used == 0)
      throw FontError("corrupt Unicode table: bad UTF-8 sequence at offset " + std::to_string(at),
                      "tabla Unicode dañada: secuencia UTF-8 incorrecta en la posición " + std::to_string(at));
    throw FontError("corrupt Unicode table: byte 0x" + Hex(d[at], 2) + " at offset " + std::to_string(at) +
                        " is no UTF-8",
                    "tabla Unicode dañada: el byte 0x" + Hex(d[at], 2) + " de la posición " + std::to_string(at) +
                        " no es UTF-8");
  }
  at += c.used;
  return c.cp;
}

}  // namespace

SourceFont ParsePsf1(const std::vector<uint8_t>& d) {
  if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) throw FontError("not a PSF1 font", "no es un font PSF1");
  uint8_t mode = d[2];
  uint32_t height = d[3];
  CheckGlyphHeight(height);
  SourceFont f;
  f.format = "PSF1";
  f.width = 8;
  f.height = static_cast<int>(height);
  f.glyph_count = (mode & 0x01) ? 512 : 256;
  size_t glyph_bytes = f.glyph_count * height;
  if (d.size() < 4 + glyph_bytes)
    throw FontError("truncated PSF1 font: " + std::to_string(f.glyph_count) + " glyphs of " +
                        std::to_string(height) + " bytes need " + std::to_string(4 + glyph_bytes) +
                        " bytes, the file has " + std::to_string(d.size()),
                    "font PSF1 cortado: " + std::to_string(f.glyph_count) + " caracteres de " +
                        std::to_string(height) + " bytes necesitan " + std::to_string(4 + glyph_bytes) +
                        " bytes, el fichero tiene " + std::to_string(d.size()));
  f.bitmap.assign(d.begin() + 4, d.begin() + static_cast<long>(4 + glyph_bytes));
  if (mode & 0x06) {
    f.has_unicode = true;
    size_t at = 4 + glyph_bytes;
    for (size_t g = 0; g < f.glyph_count; ++g) {
      bool in_sequence = false;
      std::vector<char32_t> seq;
      for (;;) {
        if (at + 2 > d.size())
          throw FontError("truncated PSF1 Unicode table: entry of glyph " + std::to_string(g) + " has no end",
                          "tabla Unicode del PSF1 cortada: la entrada del carácter " + std::to_string(g) +
                              " no tiene final");
        uint32_t v = Le16(d, at);
        at += 2;
        if (v == 0xFFFF || v == 0xFFFE) {
          if (in_sequence && seq.size() == 1) AddMapping(f, seq[0], g);
          seq.clear();
          in_sequence = true;
          if (v == 0xFFFF) break;
        } else if (in_sequence) {
          seq.push_back(v);
        } else {
          AddMapping(f, v, g);
        }
      }
    }
  }
  return f;
}

SourceFont ParsePsf2(const std::vector<uint8_t>& d) {
  if (d.size() < 4 || Le32(d, 0) != 0x864AB572u) throw FontError("not a PSF2 font", "no es un font PSF2");
  if (d.size() < 32) throw FontError("truncated PSF2 header", "cabecera PSF2 cortada");
  uint32_t header = Le32(d, 8), flags = Le32(d, 12), count = Le32(d, 16), charsize = Le32(d, 20),
           height = Le32(d, 24), width = Le32(d, 28);
  if (header < 32 || header > d.size())
    throw FontError("corrupt PSF2 header: header size " + std::to_string(header),
                    "cabecera PSF2 dañada: tamaño de cabecera " + std::to_string(header));
  if (width == 0) throw FontError("corrupt PSF2 header: width 0", "cabecera PSF2 dañada: ancho 0");
  CheckGlyphWidth(width);
  CheckGlyphHeight(height);
  if (charsize != height)  // one byte per row at widths up to 8
    throw FontError("corrupt PSF2 header: " + std::to_string(charsize) + " bytes per glyph for " +
                        std::to_string(width) + "x" + std::to_string(height),
                    "cabecera PSF2 dañada: " + std::to_string(charsize) + " bytes por carácter para " +
                        std::to_string(width) + "x" + std::to_string(height));
  if (count == 0 || count > 0x110000)
    throw FontError("corrupt PSF2 header: " + std::to_string(count) + " glyphs",
                    "cabecera PSF2 dañada: " + std::to_string(count) + " caracteres");
  uint64_t glyph_bytes = static_cast<uint64_t>(count) * charsize;
  if (d.size() < header + glyph_bytes)
    throw FontError("truncated PSF2 font: " + std::to_string(count) + " glyphs of " + std::to_string(charsize) +
                        " bytes need " + std::to_string(header + glyph_bytes) + " bytes, the file has " +
                        std::to_string(d.size()),
                    "font PSF2 cortado: " + std::to_string(count) + " caracteres de " + std::to_string(charsize) +
                        " bytes necesitan " + std::to_string(header + glyph_bytes) + " bytes, el fichero tiene " +
                        std::to_string(d.size()));
  SourceFont f;
  f.format = "PSF2";
  f.width = static_cast<int>(width);
  f.height = static_cast<int>(height);
  f.glyph_count = count;
  f.bitmap.assign(d.begin() + header, d.begin() + static_cast<long>(header + glyph_bytes));
  // Rows are left-aligned; whatever lies in the padding bits is not part of the glyph.
  auto mask = static_cast<uint8_t>(0xFF << (8 - width));
  for (auto& b : f.bitmap) b &= mask;
  if (flags & 0x01) {
    f.has_unicode = true;
    size_t at = static_cast<size_t>(header + glyph_bytes), end = d.size();
    for (size_t g = 0; g < count; ++g) {
      bool in_sequence = false;
      std::vector<char32_t> seq;
      for (;;) {
        if (at >= end)
          throw FontError("truncated PSF2 Unicode table: entry of glyph " + std::to_string(g) + " has no end",
                          "tabla Unicode del PSF2 cortada: la entrada del carácter " + std::to_string(g) +
                              " no tiene final");
        uint8_t b = d[at];
        if (b == 0xFF || b == 0xFE) {
          ++at;
          if (in_sequence && seq.size() == 1) AddMapping(f, seq[0], g);
          seq.clear();
          in_sequence = true;
          if (b == 0xFF) break;
          continue;
        }
        char32_t u = NextUtf8(d, at, end);
        if (in_sequence)
          seq.push_back(u);
        else
          AddMapping(f, u, g);
      }
    }
  }
  return f;
}

}  // namespace fontconv
