// SPDX-License-Identifier: MIT
// Converts console and X11 bitmap fonts (PSF1, PSF2, BDF, PCF) into BORVANTE's .FNT format:
// a 16-byte header, then the 256 glyphs of code page 437 in code order, one byte per
// pixel row, bit 7 the leftmost pixel.
//
// Errors: the readers, the builder and the writer throw FontError, with the message in
// English and in Spanish; the preview throws PreviewError, already in the messages'
// language. Each mode of borvante-fnt (main.cpp) catches them and, as borvante-banner's
// run does, gives its exit status and appends its lines to `err` (ErrLine); main writes
// them to standard error, then what the mode drew to standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fnttool {

// Every failure: a message in English that names what is wrong with the input, and
// mostly the same in Spanish.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // English for what(), and the same in Spanish.
  FontError(const std::string& english, std::string spanish)
      : std::runtime_error(english), spanish_(std::move(spanish)) {}
  // The message in Spanish where it has one, else in English.
  std::string Text(bool spanish) const { return spanish && !spanish_.empty() ? spanish_ : std::string(what()); }

 private:
  std::string spanish_;
};

// A source font, normalised to 8-pixel rows: glyph g, row r is bitmap[g * height + r].
struct SourceFont {
  std::string format;  // "PSF1", "PSF2", "BDF" or "PCF"
  int width = 8;       // pixels actually used per row (1 to 8); narrower rows are padded right
  int height = 0;      // rows per glyph
  size_t glyph_count = 0;
  std::vector<uint8_t> bitmap;
  // Character -> glyph index. Empty when the font has no Unicode table: its glyphs are
  // then taken as already being in CP437 order.
  bool has_unicode = false;
  std::unordered_map<char32_t, size_t> unicode;

  const uint8_t* Glyph(size_t g) const { return bitmap.data() + g * height; }
};

// The readers' limits, shared so every format refuses with the same words: a glyph of
// 1 to kMaxFontRows rows (taller ones would lose rows in the program) and 1 to 8 pixels.
void CheckGlyphHeight(long height);
void CheckGlyphWidth(long width);

// The whole file, decompressed when it is gzip-compressed (plain files are read as they are).
std::vector<uint8_t> ReadSourceBytes(const std::string& path);

// Recognises the format by its magic number (PSF, PCF) or its STARTFONT line (BDF).
SourceFont ParseFont(const std::vector<uint8_t>& data);
// The console fonts, read here: no library reads them.
SourceFont ParsePsf1(const std::vector<uint8_t>& data);
SourceFont ParsePsf2(const std::vector<uint8_t>& data);
// The X11 bitmap fonts, BDF and PCF, read with FreeType (x11font.cpp).
SourceFont ParseX11Font(const std::vector<uint8_t>& data);

// The glyph a font gives to a CP437 code, or -1. Looks up the code's own character
// (platform::Cp437Character: code 0x00 has none, so its glyph stays empty), then the
// look-alikes fonts often carry instead (β for ß, μ for µ, a space for U+00A0 …).
long GlyphForCode(const SourceFont& font, uint8_t code);

struct FntResult {
  std::vector<uint8_t> bytes;    // borvante::FntSize(height)
  std::vector<uint8_t> unmapped; // CP437 codes without a glyph (left empty); 0x00 never counts
};

// Builds the .FNT. The header is `label` and the height, space padded (ASCII only).
FntResult BuildFnt(const SourceFont& font, std::string_view label);

// The same from several fonts of one height: each code takes its glyph from the first
// font that has one. Console fonts are often cut into charset slices, each lacking a
// few CP437 characters that another slice of the same design holds.
FntResult BuildFnt(const std::vector<SourceFont>& fonts, std::string_view label);

// The label for a source file: its base name without ".gz", ".psf", ".psfu", ".bdf", ".pcf".
std::string SourceLabel(std::string_view path);

// Writes `bytes` to a temporary file beside `path` and renames it into place, so that a
// failure leaves no file and never a half-written one. The path is walked safely: no link
// of another user's in a shared directory is followed, at any level. With `makeDirs` the
// missing directories on the way are made.
void WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, bool makeDirs = false);

// Reads and parses one font file; errors name the file.
SourceFont ReadSourceFont(const std::string& path);

// The note on a font without a Unicode table, whose glyphs are taken in CP437 order: a
// font of another code page comes out wrong. Empty for a font with a table.
std::string CodeOrderNote(const std::string& path, const SourceFont& font, bool spanish = false);

// Reads, parses, builds and writes in one go; returns the codes left empty, and adds the
// notes on the sources to `notes` when given, in Spanish for `spanish`. The first source
// names the font in the header unless `label` is given.
std::vector<uint8_t> ConvertFiles(const std::vector<std::string>& sources, const std::string& target,
                                  std::string_view label = {}, std::vector<std::string>* notes = nullptr,
                                  bool spanish = false);

}  // namespace fnttool
