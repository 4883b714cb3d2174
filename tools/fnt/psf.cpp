// SPDX-License-Identifier: MIT
// The console font readers: PSF1 and PSF2, with their Unicode tables.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lettering/fontlayout.h"
#include "platform/text/utf8.h"
#include "tools/fnt/fontconv.h"

namespace fnttool {

using borvante::kPsf1Mark;
using borvante::kPsf1HeaderSize;
using borvante::kPsf1Has512;
using borvante::kPsf1HasTable;
using borvante::kPsf1TableEnd;
using borvante::kPsf1TableSeq;
using borvante::kPsf2Mark;
using borvante::kPsf2Magic;
using borvante::kPsf2HeaderSize;
using borvante::kPsf2HeaderSizeAt;
using borvante::kPsf2FlagsAt;
using borvante::kPsf2GlyphsAt;
using borvante::kPsf2GlyphBytesAt;
using borvante::kPsf2HeightAt;
using borvante::kPsf2WidthAt;
using borvante::kPsf2HasTable;
using borvante::kPsf2TableEnd;
using borvante::kPsf2TableSeq;

namespace {

// Reads the two console font formats into a SourceFont: a header, then the glyph bitmaps, then a
// Unicode table if the header's flags announce one. Each parser compares the sizes in the header
// with the file before it copies, and throws FontError, in English and Spanish, when they do not
// fit. The two share ReadUnicodeTable and give it a callback that decodes their own table format
// and remembers its place between calls, so the entries have to be read in glyph order. The
// little-endian readers check no bounds; their callers must have done so.
uint32_t Le16(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at] | (d[at + 1] << 8));
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  // Each byte is widened before its shift, since as an int the top one could run into the sign
  // bit.
  return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
         (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

std::string Hex(uint32_t v, int digits) {
  char buf[16];
  // `digits` is a minimum filled up with zeros: 0x0A with 2 gives "0A", and a longer number is not
  // cut.
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// One item of a glyph's entry in a Unicode table.
struct TableItem {
  // kSequence is the mark that opens a sequence, not the sequence itself, whose characters follow
  // as kCharacter items.
  enum Kind { kCharacter, kSequence, kEnd } kind;
  char32_t character = 0;  // kCharacter's
};

// Reads a Unicode table into the font, an entry a glyph: characters of the glyph, then
// sequences of characters, each after a sequence mark, then the entry's end. A sequence
// of one character is that character too. The first glyph wins when a character is
// listed for several. `next(g)` gives the next item of glyph g's entry, or throws.
template <typename Next>
void ReadUnicodeTable(SourceFont& font, Next&& next) {
  font.has_unicode = true;
  // The table needs an entry for every glyph, even an empty one; if it stops early, `next` throws.
  for (size_t g = 0; g < font.glyph_count; ++g) {
    bool in_sequence = false;
    std::vector<char32_t> seq;
    for (;;) {
      const TableItem item = next(g);
      if (item.kind == TableItem::kCharacter) {
        // In an entry A, mark, B, mark, C, D, end, A is stored at once, B at the second mark as a
        // sequence of one, and C D is dropped at the end because it is longer than one character.
        if (in_sequence)
          seq.push_back(item.character);
        else
          font.unicode.emplace(item.character, g);
        continue;
      }
      // A mark closes the sequence before it just as the entry's end does. At the first mark
      // in_sequence is still false and there is nothing to store.
      if (in_sequence && seq.size() == 1) font.unicode.emplace(seq[0], g);
      seq.clear();
      in_sequence = true;
      if (item.kind == TableItem::kEnd) break;
    }
  }
}

// The UTF-8 character at `at` (advancing it); throws on a malformed one.
char32_t NextUtf8(const std::vector<uint8_t>& d, size_t& at, size_t end) {
  const std::string_view rest(reinterpret_cast<const char*>(d.data()) + at, end - at);
  const platform::Utf8 c = platform::DecodeUtf8(rest, false);
  // Tested before c.ok, so that a character cut off by the end of the file is reported as a
  // truncated table and not as a corrupt one.
  if (c.used == 0) throw FontError("truncated Unicode table: UTF-8 character cut at the end of the file",
                                  "tabla Unicode cortada: un carácter UTF-8 queda partido al final del fichero");
  // 0xC3 followed by 0x41 is a bad sequence, since 0xC3 alone could begin a character; a stray
  // 0x80 could not, so the byte itself is named.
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
  // Moved on only after a good character; until then `at` is the offset the messages give.
  at += c.used;
  return c.cp;
}

}  // namespace

SourceFont ParsePsf1(const std::vector<uint8_t>& d) {
  // The size is tested first, so the mark, the mode and the height can be read without going past
  // the end.
  if (d.size() < kPsf1HeaderSize || d[0] != uint8_t(kPsf1Mark[0]) || d[1] != uint8_t(kPsf1Mark[1]))
    throw FontError("not a PSF1 font", "no es un font PSF1");
  uint8_t mode = d[2];
  uint32_t height = d[3];
  // The height is one byte from the file and has to pass before it sizes the bitmap.
  CheckGlyphHeight(height);
  SourceFont f;
  f.format = "PSF1";
  f.width = 8;
  f.height = static_cast<int>(height);
  f.glyph_count = (mode & kPsf1Has512) ? 512 : 256;
  // The width is always 8, so a row is one byte and the height is also the bytes per glyph: 512
  // glyphs of 16 rows take 8192 bytes.
  size_t glyph_bytes = f.glyph_count * height;
  if (d.size() < kPsf1HeaderSize + glyph_bytes)
    throw FontError("truncated PSF1 font: " + std::to_string(f.glyph_count) + " glyphs of " +
                        std::to_string(height) + " bytes need " + std::to_string(kPsf1HeaderSize + glyph_bytes) +
                        " bytes, the file has " + std::to_string(d.size()),
                    "font PSF1 cortado: " + std::to_string(f.glyph_count) + " caracteres de " +
                        std::to_string(height) + " bytes necesitan " + std::to_string(kPsf1HeaderSize + glyph_bytes) +
                        " bytes, el fichero tiene " + std::to_string(d.size()));
  f.bitmap.assign(d.begin() + kPsf1HeaderSize, d.begin() + static_cast<long>(kPsf1HeaderSize + glyph_bytes));
  if (mode & kPsf1HasTable) {
    // Lives outside the callback, which takes it by reference, so each glyph's entry begins where
    // the one before it ended.
    size_t at = kPsf1HeaderSize + glyph_bytes;
    ReadUnicodeTable(f, [&](size_t g) {
      // Every item, mark or character, is two bytes, so a single byte left over counts as a
      // missing end too.
      if (at + 2 > d.size())
        throw FontError("truncated PSF1 Unicode table: entry of glyph " + std::to_string(g) + " has no end",
                        "tabla Unicode del PSF1 cortada: la entrada del carácter " + std::to_string(g) +
                            " no tiene final");
      const uint32_t v = Le16(d, at);
      at += 2;
      // The two marks share the number space of the characters and have to be sorted out before
      // the value is taken as one.
      if (v == kPsf1TableEnd) return TableItem{TableItem::kEnd};
      if (v == kPsf1TableSeq) return TableItem{TableItem::kSequence};
      return TableItem{TableItem::kCharacter, v};
    });
  }
  return f;
}

SourceFont ParsePsf2(const std::vector<uint8_t>& d) {
  // Le32 reads four bytes, so the length has to be tested before the magic number.
  if (d.size() < kPsf2Mark.size() || Le32(d, 0) != kPsf2Magic) throw FontError("not a PSF2 font", "no es un font PSF2");
  if (d.size() < kPsf2HeaderSize) throw FontError("truncated PSF2 header", "cabecera PSF2 cortada");
  uint32_t header = Le32(d, kPsf2HeaderSizeAt), flags = Le32(d, kPsf2FlagsAt), count = Le32(d, kPsf2GlyphsAt),
           charsize = Le32(d, kPsf2GlyphBytesAt), height = Le32(d, kPsf2HeightAt), width = Le32(d, kPsf2WidthAt);
  // The header gives its own size, and the glyphs start there: a longer header is skipped over, a
  // size below the fixed fields or past the end of the file is refused.
  if (header < kPsf2HeaderSize || header > d.size())
    throw FontError("corrupt PSF2 header: header size " + std::to_string(header),
                    "cabecera PSF2 dañada: tamaño de cabecera " + std::to_string(header));
  if (width == 0) throw FontError("corrupt PSF2 header: width 0", "cabecera PSF2 dañada: ancho 0");
  // The row mask further down shifts by 8 - width, so the width has to be settled as 1 to 8 before
  // that.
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
  // Computed in 64 bits, so neither the product nor the header added to it can wrap round and slip
  // past the size check below.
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
  if (flags & kPsf2HasTable) {
    // The table follows the last glyph directly and runs to the end of the file.
    size_t at = static_cast<size_t>(header + glyph_bytes);
    const size_t end = d.size();
    ReadUnicodeTable(f, [&](size_t g) {
      if (at >= end)
        throw FontError("truncated PSF2 Unicode table: entry of glyph " + std::to_string(g) + " has no end",
                        "tabla Unicode del PSF2 cortada: la entrada del carácter " + std::to_string(g) +
                            " no tiene final");
      const uint8_t b = d[at];
      // Marks are single bytes and are looked for before decoding. The callback steps over a mark
      // itself, while NextUtf8 advances `at` past a character.
      if (b == kPsf2TableEnd || b == kPsf2TableSeq) {
        ++at;
        return TableItem{b == kPsf2TableEnd ? TableItem::kEnd : TableItem::kSequence};
      }
      return TableItem{TableItem::kCharacter, NextUtf8(d, at, end)};
    });
  }
  return f;
}

}  // namespace fnttool
