// SPDX-License-Identifier: MIT
// The font converter: PSF1/PSF2 (plain and gzip), BDF and PCF, CP437 mapping, and that a
// failed conversion writes nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/text/utf8.h"
#include "tests/support/scratch_dir.h"
#include "tools/fnt/fontconv.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using fnttool::FontError;

namespace {

// A scratch directory of the shared kind, with the two questions these tests ask of it.
class TempDir {
 public:
  // Gives a string because the converter takes its paths as strings. An empty name gives the path
  // of the directory itself, which one test uses as an unreadable source.
  std::string operator/(const std::string& name) const { return (fs::path(dir_.path()) / name).string(); }
  // Counts what lies directly in the directory, hidden names included, so a temporary file left by
  // a failed conversion shows up in the number.
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_.path()), {})); }

 private:
  testing_support::TempDir dir_{"fontconv-test"};
};

void WriteBytes(const std::string& path, const Bytes& b) {
  // The stream is a temporary, closed at the end of this statement, so the bytes can be read back
  // as soon as the function returns. An existing file is replaced.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                              static_cast<std::streamsize>(b.size()));
}

// A file that cannot be opened reads as no bytes; a test that compares contents then fails on the
// difference.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Compresses by way of a file, since gzopen works on paths. gzclose writes out the buffered data
// and the trailer, so it must come before the read. The file is removed again so that it does not
// add to the entries of the directory.
Bytes Gzip(const Bytes& plain, const TempDir& dir) {
  std::string p = dir / "gz.tmp";
  gzFile gz = gzopen(p.c_str(), "wb");
  gzwrite(gz, plain.data(), static_cast<unsigned>(plain.size()));
  gzclose(gz);
  Bytes out = ReadBytes(p);
  fs::remove(p);
  return out;
}

// Takes two digits at a time, "2050F8" giving 20 50 F8. A single digit left over at the end is
// dropped.
Bytes Hex(const std::string& hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

Bytes Utf8(const std::u32string& s) {
  Bytes b;
  for (char32_t u : s)
    for (char c : platform::EncodeUtf8(u)) b.push_back(static_cast<uint8_t>(c));
  return b;
}

// Glyph g, row r of the synthetic fonts: distinct for every glyph and row.
uint8_t Pattern(size_t g, size_t r) { return static_cast<uint8_t>(g * 7 + r + 1); }

// Builds a PSF1 font: two magic bytes, mode, height, then the glyphs at one byte a row. Bit 0 of
// the mode makes it 512 glyphs instead of 256, and either of bits 1 and 2 adds a Unicode table. A
// height of 8 with mode 0 gives 4 + 256 * 8 = 2052 bytes.
Bytes Psf1(uint8_t mode, uint8_t height, const std::vector<std::vector<uint16_t>>& table = {}) {
  Bytes b = {0x36, 0x04, mode, height};
  size_t count = (mode & 1) ? 512 : 256;
  for (size_t g = 0; g < count; ++g)
    for (size_t r = 0; r < height; ++r) b.push_back(Pattern(g, r));
  // The table needs an entry for each glyph, so those past the end of `table` get a bare 0xFFFF
  // end mark. Values are 16 bits with the low byte first: 0x00F1 is written F1 00.
  for (size_t g = 0; g < count && (mode & 6); ++g) {
    std::vector<uint16_t> e = g < table.size() ? table[g] : std::vector<uint16_t>{};
    e.push_back(0xFFFF);
    for (uint16_t v : e) {
      b.push_back(static_cast<uint8_t>(v & 0xFF));
      b.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return b;
}

// Least significant byte first, as PSF2 headers are stored: 0x864AB572 becomes 72 B5 4A 86.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PSF2 font; `entries` are the raw Unicode-table entries of the first glyphs (0xFF is
// appended to each; the other glyphs get empty entries). No entries: no table.
Bytes Psf2(uint32_t width, uint32_t height, uint32_t count, const std::vector<Bytes>& entries = {},
           uint8_t fill = 0) {
  // Eight fields of four bytes make the 32-byte header, in the order magic, version, header size,
  // flags, glyph count, bytes per glyph, height, width. Bytes per glyph therefore starts at offset
  // 20, which the damaged-header case patches directly.
  Bytes b;
  Put32(b, 0x864AB572u);
  Put32(b, 0);
  Put32(b, 32);
  Put32(b, entries.empty() ? 0 : 1);
  Put32(b, count);
  Put32(b, height * ((width + 7) / 8));
  Put32(b, height);
  Put32(b, width);
  // Rows are padded to whole bytes, so 9 pixels take two bytes and 4 such rows take 8. Here r
  // counts bytes, not rows, once the width passes 8. A fill of 0 means the pattern, so this cannot
  // make a blank font.
  for (size_t g = 0; g < count; ++g)
    for (size_t r = 0; r < height * ((width + 7) / 8); ++r) b.push_back(fill ? fill : Pattern(g, r));
  // Each glyph gets its 0xFF end mark even without an entry, because the table tells glyphs apart
  // only by counting these marks.
  for (size_t g = 0; g < count && !entries.empty(); ++g) {
    if (g < entries.size()) b.insert(b.end(), entries[g].begin(), entries[g].end());
    b.push_back(0xFF);
  }
  return b;
}

Bytes Cat(const std::vector<Bytes>& parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// n must not be larger than the data; nothing here checks it.
Bytes Prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An FNT is a 16-byte header and 256 glyphs of one byte a row in code order. Code 0xA4 at height 4
// starts at 16 + 164 * 4 = 672. There is no bounds check, so height has to be the font's own.
Bytes GlyphOf(const Bytes& fnt, int height, int code) {
  auto at = fnt.begin() + 16 + code * height;
  return Bytes(at, at + height);
}

// Reads one byte for each row, the same layout GlyphOf returns, so the two can be compared
// directly.
Bytes SourceGlyph(const fnttool::SourceFont& f, size_t g) {
  return Bytes(f.Glyph(g), f.Glyph(g) + f.height);
}

// Parses and converts in memory with a fixed label. A FontError from either step goes through to
// the caller.
fnttool::FntResult Build(const Bytes& source) {
  return fnttool::BuildFnt(fnttool::ParseFont(source), "test");
}

// ---------------------------------------------------------------------------------------
// Real console fonts of Debian's packages.

struct RealFont {
  const char* file;     // in /usr/share/consolefonts, or a path of its own
  const char* package;  // the Debian package that ships it
  const char* format;
  // Also the length of the two glyphs below: they are written with two hex digits a row, so 16
  // rows take 32 digits.
  int height;
  bool compressed;      // false: the test converts a decompressed copy
  const char* glyph_a;  // 'A' and 'ñ' as read by a separate PSF reader
  const char* glyph_enye;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a parameter in its
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const RealFont& f, std::ostream* os) { *os << f.file; }

class RealFontTest : public ::testing::TestWithParam<RealFont> {};

// Converts a real font to a file, reads the source again by itself, and compares the two code by
// code through the source's Unicode table. The two fixed glyphs at the end do not depend on the
// converter's own reader, so they catch a mistake that both sides would share.
TEST_P(RealFontTest, EveryGlyphIsTheSourceGlyphOfTheSameCharacter) {
  const RealFont& p = GetParam();
  std::string installed = p.file[0] == '/' ? p.file : std::string("/usr/share/consolefonts/") + p.file;
  ASSERT_TRUE(fs::exists(installed)) << installed << " is missing: install the Debian package "
                                     << p.package;
  TempDir dir;
  std::string src = installed;
  // Fonts marked as not compressed are unpacked first, so that the suite also takes the path of
  // reading a plain file.
  if (!p.compressed) {
    src = dir / "plain";
    WriteBytes(src, fnttool::ReadSourceBytes(installed));
    ASSERT_NE(ReadBytes(src), ReadBytes(installed));  // really decompressed
  }
  std::string out = dir / "OUT.FNT";
  std::vector<uint8_t> unmapped = fnttool::ConvertFiles({src}, out);
  Bytes fnt = ReadBytes(out);
  // An ASSERT, since GlyphOf below reads without a bounds check.
  ASSERT_EQ(fnt.size(), 16u + 256u * p.height);

  fnttool::SourceFont f = fnttool::ReadSourceFont(src);
  EXPECT_EQ(f.format, p.format);
  ASSERT_TRUE(f.has_unicode);
  int checked = 0;
  // Starts at 1 because code 0 is not among the reported codes even when it has no glyph.
  for (int c = 1; c < 256; ++c) {
    auto code = static_cast<uint8_t>(c);
    bool empty_code = std::find(unmapped.begin(), unmapped.end(), code) != unmapped.end();
    auto it = f.unicode.find(platform::Cp437Character(code));
    // A character listed in the source must come out as exactly that glyph and not be reported.
    // One that is neither listed nor reported was filled by a look-alike, and this loop passes
    // over it.
    if (it != f.unicode.end()) {
      EXPECT_EQ(GlyphOf(fnt, p.height, c), SourceGlyph(f, it->second)) << "code " << c;
      EXPECT_FALSE(empty_code) << "code " << c;
      ++checked;
    } else if (empty_code) {
      EXPECT_EQ(GlyphOf(fnt, p.height, c), Bytes(p.height, 0)) << "code " << c;
    }
  }
  EXPECT_GT(checked, 180);  // the table was used, not the glyph order
  EXPECT_EQ(GlyphOf(fnt, p.height, 'A'), Hex(p.glyph_a));
  // 0xA4 is ñ in CP437.
  EXPECT_EQ(GlyphOf(fnt, p.height, 0xA4), Hex(p.glyph_enye));
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, RealFontTest,
    ::testing::Values(
        RealFont{"default8x16.psf.gz", "console-data", "PSF1", 16, true,
                 "000010386cc6c6fec6c6c6c600000000", "000076dc00dc66666666666600000000"},
        // 512 glyphs
        RealFont{"Uni2-VGA16.psf.gz", "console-setup-linux", "PSF1", 16, false,
                 "000010386cc6c6fec6c6c6c600000000", "000076dc00dc66666666666600000000"},
        // 512 glyphs with combining sequences in the table
        RealFont{"Unifont-APL8x16.psf.gz", "psf-unifont", "PSF1", 16, true,
                 "0000000018242442427e424242420000", "0000324c00005c624242424242420000"},
        RealFont{"lat1-12.psf.gz", "console-data", "PSF2", 12, true,
                 "00386cc6c6c6fec6c6c60000", "0076dc00dc66666666660000"},
        // 6 pixels wide
        RealFont{"Uni2-Terminus12x6.psf.gz", "console-setup-linux", "PSF2", 12, false,
                 "000070888888f88888880000", "00002850f088888888880000"},
        // X11 bitmap fonts, through FreeType: Unicode, 8 and 6 pixels wide
        RealFont{"/usr/share/fonts/X11/misc/8x13.pcf.gz", "xfonts-base", "PCF", 13, true,
                 "000018244242427e4242420000", "0000324c005c62424242420000"},
        RealFont{"/usr/share/fonts/X11/misc/6x13B.pcf.gz", "xfonts-base", "PCF", 13, false,
                 "00003078ccccccfccccccc0000", "0000345800d8eccccccccc0000"}),
    [](const auto& param_info) {
      // GoogleTest allows only letters, digits and underscores in these names. The directory and
      // everything from the first dot go, and dashes become underscores: Uni2-VGA16.psf.gz gives
      // Uni2_VGA16_plain. Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps
      // the whole name.
      std::string n = param_info.param.file;
      n = n.substr(n.rfind('/') + 1);
      n = n.substr(0, n.find('.'));
      std::replace(n.begin(), n.end(), '-', '_');
      return n + (param_info.param.compressed ? "_gz" : "_plain");
    });

TEST(FontConv, RealFontWithoutUnicodeTableIsTakenInCp437Order) {
  const std::string installed = "/usr/share/consolefonts/alt-8x16.psf.gz";
  ASSERT_TRUE(fs::exists(installed)) << installed
                                     << " is missing: install the Debian package console-data";
  Bytes raw = fnttool::ReadSourceBytes(installed);
  // Byte 2 of a PSF1 file is its mode, and these two bits announce a table. If the installed font
  // had one, the rest of the test would prove nothing.
  ASSERT_EQ(raw[2] & 0x06, 0) << "expected a font without a Unicode table";
  TempDir dir;
  std::vector<uint8_t> unmapped = fnttool::ConvertFiles({installed}, dir / "ALT.FNT");
  // With no table, the glyph number is taken as the code, so 256 glyphs leave nothing unmapped.
  EXPECT_TRUE(unmapped.empty());
  Bytes fnt = ReadBytes(dir / "ALT.FNT");
  ASSERT_EQ(fnt.size(), 16u + 256u * 16u);
  // Skips the 16-byte FNT header on one side and the 4-byte PSF1 header on the other; the glyph
  // bytes after them must agree in the same order.
  EXPECT_TRUE(std::equal(fnt.begin() + 16, fnt.end(), raw.begin() + 4));
}

// ---------------------------------------------------------------------------------------
// Unicode tables and mapping, on small fonts made here.

TEST(FontConv, Psf2UnicodeTable) {
  // Glyph 0: A, then the one-character sequence B. Glyph 1: é and ñ. Glyph 2: only the
  // sequence C + combining acute, which is no single character. Glyph 3: ▓, and A again
  // (the first glyph listed for A keeps it).
  const Bytes seq = {0xFE};
  // The 0xFE mark starts a sequence, so glyph 0's entry is the bytes 41 FE 42 and then the closing
  // FF.
  Bytes src = Psf2(8, 4, 4,
                   {Cat({Utf8(U"A"), seq, Utf8(U"B")}), Utf8(U"\u00E9\u00F1"),
                    Cat({seq, Utf8(U"C\u0301")}), Utf8(U"\u2593A")});
  fnttool::SourceFont f = fnttool::ParseFont(src);
  ASSERT_TRUE(f.has_unicode);
  EXPECT_EQ(fnttool::GlyphForCode(f, 'A'), 0);
  EXPECT_EQ(fnttool::GlyphForCode(f, 'B'), 0);
  EXPECT_EQ(fnttool::GlyphForCode(f, 0x82), 1);  // é
  EXPECT_EQ(fnttool::GlyphForCode(f, 0xA4), 1);  // ñ
  // A sequence of two characters must not make its first one available by itself: C would
  // otherwise be drawn with an accent. -1 is the answer for a code without a glyph.
  EXPECT_EQ(fnttool::GlyphForCode(f, 'C'), -1);
  EXPECT_EQ(fnttool::GlyphForCode(f, 0xB2), 3);  // ▓

  fnttool::FntResult r = fnttool::BuildFnt(f, "t");
  // The same mapping seen in the finished font: a mapped code has its source's rows, while C is
  // blank and listed as unmapped.
  EXPECT_EQ(GlyphOf(r.bytes, 4, 0xA4), SourceGlyph(f, 1));
  EXPECT_EQ(GlyphOf(r.bytes, 4, 'C'), Bytes(4, 0));
  EXPECT_NE(std::find(r.unmapped.begin(), r.unmapped.end(), 'C'), r.unmapped.end());
}

TEST(FontConv, Psf1UnicodeTableWithSequencesAnd512Glyphs) {
  // Mode 0x05: 512 glyphs, a table with sequences. Glyph 300 holds ñ; glyph 1 holds x
  // after a sequence mark, glyph 2 the two-character sequence of y.
  std::vector<std::vector<uint16_t>> table(301);
  // PSF1 marks a sequence with 0xFFFE where PSF2 uses 0xFE. Glyphs 3 to 299 and those after 300
  // have empty entries.
  table[0] = {'A'};
  table[1] = {0xFFFE, 'x'};
  table[2] = {0xFFFE, 'y', 0x0301};
  table[300] = {0x00F1};
  fnttool::SourceFont f = fnttool::ParseFont(Psf1(0x05, 3, table));
  EXPECT_EQ(f.glyph_count, 512u);
  EXPECT_EQ(fnttool::GlyphForCode(f, 'A'), 0);
  EXPECT_EQ(fnttool::GlyphForCode(f, 'x'), 1);
  EXPECT_EQ(fnttool::GlyphForCode(f, 'y'), -1);
  // Glyph 300 is out of reach of an 8-bit index, so this shows that glyph numbers are not cut to a
  // byte on the way.
  EXPECT_EQ(fnttool::GlyphForCode(f, 0xA4), 300);
  EXPECT_EQ(GlyphOf(fnttool::BuildFnt(f, "t").bytes, 3, 0xA4), SourceGlyph(f, 300));
}

TEST(FontConv, FontWithoutUnicodeTableKeepsItsOrderAndCode0) {
  // Both formats are given 256 glyphs of 5 rows from the same pattern, so one expectation serves
  // for the two.
  for (const Bytes& src : {Psf1(0x00, 5), Psf2(8, 5, 256)}) {
    fnttool::FntResult r = Build(src);
    EXPECT_TRUE(r.unmapped.empty());
    // The first code, one in the middle and the last. Code 0 is included because without a table
    // it gets its glyph like the others.
    for (int c : {0x00, 0x41, 0xFF}) {
      Bytes want;
      for (size_t row = 0; row < 5; ++row) want.push_back(Pattern(static_cast<size_t>(c), row));
      EXPECT_EQ(GlyphOf(r.bytes, 5, c), want) << "code " << c;
    }
  }
  // Fewer than 256 glyphs: the codes past the last one stay empty and are reported.
  fnttool::FntResult r = Build(Psf2(8, 2, 200));
  // 256 codes less 200 glyphs leave 56, and the first code without a glyph is 200 itself.
  EXPECT_EQ(r.unmapped.size(), 56u);
  EXPECT_EQ(r.unmapped.front(), 200);
  EXPECT_EQ(GlyphOf(r.bytes, 2, 255), Bytes(2, 0));
}

TEST(FontConv, UnmappedCodesAreEmptyAndReportedButCode0NeverIs) {
  // One glyph that stands for A alone, so the other codes have nothing to draw on.
  fnttool::FntResult r = Build(Psf2(8, 2, 1, {Utf8(U"A")}));
  EXPECT_EQ(r.unmapped.size(), 254u);  // all but 0x00 and A
  EXPECT_EQ(std::count(r.unmapped.begin(), r.unmapped.end(), 0), 0);
  EXPECT_EQ(std::count(r.unmapped.begin(), r.unmapped.end(), 'A'), 0);
  // The rows of A are Pattern(0, 0) = 1 and Pattern(0, 1) = 2, neither of them zero. The zero
  // bytes are therefore exactly the two rows of the 255 other codes.
  EXPECT_EQ(std::count(r.bytes.begin() + 16, r.bytes.end(), 0), 255 * 2);
}

TEST(FontConv, LookAlikesStandInForMissingCp437Characters) {
  // β for ß, a space for the no-break space, ▶ for ►; a font that has ß itself keeps it.
  fnttool::SourceFont f =
      fnttool::ParseFont(Psf2(8, 2, 4, {Utf8(U"\u03B2"), Utf8(U" "), Utf8(U"\u25B6"), Utf8(U"")}));
  // 0xE1 is ß, 0xFF the no-break space and 0x10 the ►. None of them is in this font, so each falls
  // to the glyph of its look-alike.
  EXPECT_EQ(fnttool::GlyphForCode(f, 0xE1), 0);
  EXPECT_EQ(fnttool::GlyphForCode(f, 0xFF), 1);
  EXPECT_EQ(fnttool::GlyphForCode(f, 0x10), 2);
  fnttool::SourceFont both =
      fnttool::ParseFont(Psf2(8, 2, 2, {Utf8(U"\u03B2"), Utf8(U"\u00DF")}));
  // β comes first in this font and ß second. The answer is glyph 1, so an exact match is preferred
  // whatever the order of the glyphs.
  EXPECT_EQ(fnttool::GlyphForCode(both, 0xE1), 1);
}

TEST(FontConv, FillFontsSupplyOnlyWhatTheFirstLacks) {
  // The two fonts are filled with different bytes, so each glyph in the result shows which font it
  // came from.
  fnttool::SourceFont first = fnttool::ParseFont(Psf2(8, 3, 1, {Utf8(U"A")}, 0x11));
  fnttool::SourceFont fill = fnttool::ParseFont(Psf2(8, 3, 2, {Utf8(U"A"), Utf8(U"B")}, 0x22));
  fnttool::FntResult r = fnttool::BuildFnt({first, fill}, "t");
  EXPECT_EQ(GlyphOf(r.bytes, 3, 'A'), Bytes(3, 0x11));
  EXPECT_EQ(GlyphOf(r.bytes, 3, 'B'), Bytes(3, 0x22));
  // A code supplied by a fill font no longer counts as unmapped.
  EXPECT_EQ(std::count(r.unmapped.begin(), r.unmapped.end(), 'B'), 0);

  fnttool::SourceFont taller = fnttool::ParseFont(Psf2(8, 4, 1, {Utf8(U"B")}));
  // An FNT has one height for all its glyphs. A fill font of 4 rows is therefore refused beside
  // one of 3, even though it has the B that the first lacks.
  EXPECT_THROW(fnttool::BuildFnt({first, taller}, "t"), FontError);
}

TEST(FontConv, NarrowPsf2IsPaddedOnTheRightAndWideRefused) {
  // Width 6: the two padding bits of each row are not part of the glyph.
  fnttool::FntResult r = Build(Psf2(6, 2, 256, {}, 0xFF));
  // The source rows are 0xFF with six pixels in use. Keeping the upper six bits gives 0xFC; the
  // padding would otherwise show as two extra columns.
  EXPECT_EQ(GlyphOf(r.bytes, 2, 'A'), Bytes(2, 0xFC));
  // 9 is the first width that does not fit into the one byte a row of an FNT, and 16 fills two
  // bytes exactly.
  for (uint32_t width : {9u, 16u}) {
    try {
      fnttool::ParseFont(Psf2(width, 2, 256));
      ADD_FAILURE() << "width " << width << " accepted";
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find("pixels wide"), std::string::npos) << e.what();
    }
  }
}

// The header is 16 characters: the label, a space, the height, then spaces. A long label is cut so
// that the height still fits: 13 characters and " 16" make 16. Each byte outside ASCII turns into
// a question mark, so ñ gives two.
TEST(FontConv, HeaderNamesTheSourceInAscii) {
  struct Case {
    std::string label;
    int height;
    std::string header;
  } cases[] = {
      {"VGA8", 8, "VGA8 8          "},
      {"a-name-far-too-long", 16, "a-name-far-to 16"},
      {"ñandú", 2, "??and?? 2       "},  // UTF-8 bytes are no ASCII
  };
  for (const Case& c : cases) {
    fnttool::SourceFont f = fnttool::ParseFont(Psf2(8, static_cast<uint32_t>(c.height), 256));
    Bytes fnt = fnttool::BuildFnt(f, c.label).bytes;
    EXPECT_EQ(std::string(fnt.begin(), fnt.begin() + 16), c.header) << c.label;
  }
  // The label is the file name without its directory and without the font and gzip suffixes,
  // whatever their case. The name itself keeps its spelling.
  EXPECT_EQ(fnttool::SourceLabel("/usr/share/consolefonts/Uni2-VGA8.psf.gz"), "Uni2-VGA8");
  EXPECT_EQ(fnttool::SourceLabel("fonts/ter-u16b.BDF"), "ter-u16b");
  EXPECT_EQ(fnttool::SourceLabel("x.psfu.gz"), "x");
}

// ---------------------------------------------------------------------------------------
// BDF and PCF, read with FreeType.

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // Changes the first occurrence only. If `from` does not occur, find gives npos and replace
  // throws std::out_of_range, so a case built on text no longer in kBdf fails instead of testing
  // an unchanged font.
  return s.replace(s.find(from), from.size(), to);
}

// Each glyph tries one placement: A on the baseline, g below it, the smiley beyond the top and the
// right of the box, one without a code, and a space without pixels. Later tests edit this text by
// searching for pieces of it, such as "ENCODING 65" and "F8\nENDCHAR", so a change here has to
// keep those pieces.
const char* const kBdf = R"(STARTFONT 2.1
COMMENT a 6 x 10 cell with its baseline 2 rows above the bottom
FONT -test-fixed-medium-r-normal--10-100-75-75-c-60-iso10646-1
SIZE 10 75 75
FONTBOUNDINGBOX 6 10 0 -2
STARTPROPERTIES 2
CHARSET_REGISTRY "ISO10646"
CHARSET_ENCODING "1"
ENDPROPERTIES
CHARS 5
STARTCHAR A
ENCODING 65
SWIDTH 600 0
DWIDTH 6 0
BBX 5 3 0 0
BITMAP
20
50
F8
ENDCHAR
STARTCHAR g
ENCODING 103
BBX 3 2 1 -2
BITMAP
E0
a0
ENDCHAR
STARTCHAR smiley
ENCODING 9786
BBX 4 3 4 6
BITMAP
F0
F0
F0
ENDCHAR
STARTCHAR unencoded
ENCODING -1
BBX 6 10 0 -2
BITMAP
FC
FC
FC
FC
FC
FC
FC
FC
FC
FC
ENDCHAR
STARTCHAR space
ENCODING 32
BBX 0 0 0 0
BITMAP
ENDCHAR
ENDFONT
)";

TEST(FontConv, BdfGlyphsArePlacedInTheCharacterCell) {
  TempDir dir;
  // The same text plain and compressed must give the same font, so the checks in the loop are
  // shared.
  WriteBytes(dir / "t.bdf", Text(kBdf));
  WriteBytes(dir / "t.bdf.gz", Gzip(Text(kBdf), dir));
  for (const char* name : {"t.bdf", "t.bdf.gz"}) {
    fnttool::SourceFont f = fnttool::ReadSourceFont(dir / name);
    EXPECT_EQ(f.format, "BDF");
    EXPECT_EQ(f.height, 10);
    EXPECT_EQ(f.width, 8);  // the cell is as wide as its glyphs reach: the smiley's 8
    // The cell spans 8 rows above the baseline and 2 below. A is 3 rows high at offset 0, so it
    // starts at row 8 - 3 = 5. The g has offset -2 and fills rows 8 and 9; moved right by one, E0
    // becomes 70 and A0 becomes 50. The smiley reaches 6 + 3 = 9 rows above the baseline, one too
    // many, so two of its rows remain, and F0 moved by 4 is 0F.
    fnttool::FntResult r = fnttool::BuildFnt(f, "t");
    // A sits on the baseline: rows 5 to 7 of the 10 (the bottom two are the descent).
    EXPECT_EQ(GlyphOf(r.bytes, 10, 'A'), Hex("0000000000" "2050F8" "0000")) << name;
    // g goes one column right and into the descent.
    EXPECT_EQ(GlyphOf(r.bytes, 10, 'g'), Hex("0000000000000000" "7050")) << name;
    // ☺ (CP437 0x01) sticks out above the cell: its top row is cut off.
    EXPECT_EQ(GlyphOf(r.bytes, 10, 0x01), Hex("0F0F" "0000000000000000")) << name;
    EXPECT_EQ(GlyphOf(r.bytes, 10, ' '), Bytes(10, 0));
    // The space has no pixels but does have a code, so its blank glyph counts as present and is
    // not reported.
    EXPECT_EQ(std::count(r.unmapped.begin(), r.unmapped.end(), ' '), 0);
    EXPECT_EQ(std::count(r.unmapped.begin(), r.unmapped.end(), 'B'), 1);  // unencoded glyph unused
  }
}

TEST(FontConv, BdfCharsets) {
  // A's glyph moved to code 164: ñ in CP437, ¤ in Unicode.
  auto with = [](const std::string& properties) {
    std::string s = Replace(kBdf, "ENCODING 65", "ENCODING 164");
    // Both positions are looked up before the text changes. The replacement runs from
    // STARTPROPERTIES up to CHARS, so an empty argument leaves a font with no properties at all.
    const size_t from = s.find("STARTPROPERTIES"), to = s.find("CHARS 5");
    return Text(s.replace(from, to - from, properties));
  };
  const Bytes a = Hex("0000000000" "2050F8" "0000");
  auto glyph = [](const Bytes& bdf, int code) { return GlyphOf(Build(bdf).bytes, 10, code); };
  auto charset = [](const std::string& registry, const std::string& encoding) {
    return "STARTPROPERTIES 2\nCHARSET_REGISTRY \"" + registry + "\"\nCHARSET_ENCODING \"" + encoding +
           "\"\nENDPROPERTIES\n";
  };
  // The same code 164 read under different charsets. As CP437 it is directly 0xA4 and A's drawing
  // lands there; as ISO8859-1 or Unicode it is U+00A4, for which CP437 has no place.
  EXPECT_EQ(glyph(with(charset("IBM", "CP437")), 0xA4), a);
  EXPECT_EQ(glyph(with(charset("ISO8859", "1")), 0xA4), Bytes(10, 0));  // U+00A4 is no CP437 character
  EXPECT_EQ(glyph(with(""), 0xA4), Bytes(10, 0));                       // no charset: Unicode
  // Without a charset the codes are still taken as Unicode: 9786 is U+263A, which is CP437 0x01.
  EXPECT_EQ(glyph(with(""), 0x01), Hex("0F0F" "0000000000000000"));
  try {
    // A charset the converter has no mapping for is refused by name, not read as if it were
    // Unicode.
    Build(with(charset("ISO8859", "2")));
    ADD_FAILURE() << "ISO8859-2 accepted";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("charset ISO8859-2 is not supported"), std::string::npos) << e.what();
  }
}

// Real files for the two refusals. The charset one is 6 pixels wide, so its width cannot be the
// reason.
TEST(FontConv, RealPcfFontsTooWideOrInAnotherCharsetAreRefused) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"9x15.pcf.gz", "glyphs are 9 pixels wide"},
      {"6x13-KOI8-R.pcf.gz", "charset KOI8-R is not supported"},
  };
  for (const Case& c : cases) {
    const std::string path = std::string("/usr/share/fonts/X11/misc/") + c.file;
    ASSERT_TRUE(fs::exists(path)) << path << " is missing: install the Debian package xfonts-base";
    try {
      fnttool::ReadSourceFont(path);
      ADD_FAILURE() << c.file << " accepted";
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// ---------------------------------------------------------------------------------------
// Failures: a clear error, and neither a new file nor a changed one.

TEST(FontConv, BadInputWritesNothing) {
  // Holds the helper file of Gzip, apart from the directories of the cases, whose entries are
  // counted.
  TempDir scratch;
  Bytes good_psf2 = Psf2(8, 4, 2, {Utf8(U"A"), Utf8(U"B")});
  Bytes gz = Gzip(Psf1(0x02, 8, {{'A'}}), scratch);
  Bytes gz_cut = Prefix(gz, gz.size() / 2);
  Bytes gz_bad_crc = gz;
  // A gzip stream ends with a 4-byte CRC and a 4-byte length. The sixth byte from the end is
  // inside the CRC, so the compressed data stay intact and only the check fails.
  gz_bad_crc[gz.size() - 6] ^= 0x55;
  // 0xC3 opens a two-byte character, and 'A' cannot be its second byte.
  Bytes psf2_bad_utf8 = Psf2(8, 4, 2, {Bytes{0xC3, 'A'}});
  Bytes psf2_no_end = good_psf2;
  // The last byte is the 0xFF that ends the final glyph's entry.
  psf2_no_end.pop_back();
  Bytes psf2_bad_charsize = good_psf2;
  // The low byte of the bytes-per-glyph field, which was 4 for an 8 x 4 glyph. The new value
  // contradicts the width and height.
  psf2_bad_charsize[20] = 5;
  Bytes psf1_table_cut = Psf1(0x02, 8, {{'A'}});
  // An odd number of bytes, so the table ends in the middle of a 16-bit value as well as before
  // its last end mark.
  psf1_table_cut.resize(psf1_table_cut.size() - 3);
  // A real PCF (when xfonts-base is there), cut in half or with its table of contents'
  // offsets overwritten.
  Bytes pcf_cut = Text("\x01" "fcp"), pcf_scrambled = pcf_cut;
  // Without the package both cases keep just the four magic bytes, which is still a damaged PCF,
  // so the test runs either way.
  if (fs::exists("/usr/share/fonts/X11/misc/6x13.pcf.gz")) {
    const Bytes pcf = fnttool::ReadSourceBytes("/usr/share/fonts/X11/misc/6x13.pcf.gz");
    pcf_cut = Prefix(pcf, pcf.size() / 2);
    pcf_scrambled = pcf;
    // The table of contents follows the magic and the table count, 8 bytes together, with 16 bytes
    // for each table. This overwrites up to eight entries and stops at the end of a shorter file.
    for (size_t at = 8; at < 8 + 16 * 8 && at < pcf.size(); ++at) pcf_scrambled[at] = 0xEE;
  }

  // The cut lengths are chosen by the layout: 1000 of 2052 bytes ends among the PSF1 glyphs, 20 is
  // inside the 32-byte PSF2 header, and 36 leaves one of two glyphs. C1 81 would decode to 0x41,
  // an A written in two bytes where one is enough, which UTF-8 forbids.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
    const char* spanish;  // the same in Spanish
  } cases[] = {
      {"empty file", {}, "empty file", "fichero vacío"},
      {"not a font", Text("hello, world\n"), "unknown font format", "formato de font desconocido"},
      {"PSF1 glyphs cut", Prefix(Psf1(0x00, 8), 1000), "truncated PSF1 font",
       "font PSF1 cortado: 256 caracteres de 8 bytes necesitan 2052 bytes"},
      {"PSF1 table cut", psf1_table_cut, "truncated PSF1 Unicode table", "tabla Unicode del PSF1 cortada"},
      {"PSF1 height 0", Bytes{0x36, 0x04, 0x00, 0x00}, "height is 0", "la altura de los caracteres es 0"},
      {"PSF2 header cut", Prefix(good_psf2, 20), "truncated PSF2 header", "cabecera PSF2 cortada"},
      {"PSF2 glyphs cut", Prefix(good_psf2, 36), "truncated PSF2 font", "font PSF2 cortado"},
      {"PSF2 bytes per glyph", psf2_bad_charsize, "corrupt PSF2 header",
       "cabecera PSF2 dañada: 5 bytes por carácter para 8x4"},
      {"PSF2 9 wide", Psf2(9, 4, 256), "pixels wide", "puntos de ancho"},
      {"PSF2 bad UTF-8", psf2_bad_utf8, "corrupt Unicode table", "tabla Unicode dañada"},
      {"PSF2 overlong UTF-8", Psf2(8, 4, 2, {Bytes{0xC1, 0x81}}), "corrupt Unicode table: byte 0xC1",
       "tabla Unicode dañada: el byte 0xC1"},
      {"PSF2 table cut", psf2_no_end, "truncated PSF2 Unicode table", "tabla Unicode del PSF2 cortada"},
      {"gzip cut", gz_cut, "bad gzip stream", "datos gzip dañados"},
      {"gzip bad CRC", gz_bad_crc, "bad gzip stream", "datos gzip dañados"},
      {"BDF no ENDCHAR", Text(Replace(kBdf, "F8\nENDCHAR", "F8\n")), "damaged BDF font (FreeType: ",
       "font BDF dañado (FreeType: "},
      {"BDF no ENDFONT", Text(Replace(kBdf, "ENDFONT", "")), "damaged BDF font", "font BDF dañado"},
      {"BDF cut in a glyph", Prefix(Text(kBdf), 400), "damaged BDF font", "font BDF dañado"},
      {"BDF 9 wide", Text(Replace(kBdf, "BBX 5 3 0 0\nBITMAP\n20", "BBX 9 3 0 0\nBITMAP\n2080")), "9 pixels wide",
       "9 puntos de ancho"},
      {"BDF 300 rows", Text(Replace(Replace(kBdf, "FONTBOUNDINGBOX 6 10", "FONTBOUNDINGBOX 6 300"),
                                    "ENDPROPERTIES", "FONT_ASCENT 298\nFONT_DESCENT 2\nENDPROPERTIES")),
       "glyph height 300 is more than 255 rows", "la altura de los caracteres, 300, pasa de 255 filas"},
      {"PCF cut", pcf_cut, "damaged PCF font", "font PCF dañado"},
      {"PCF tables scrambled", pcf_scrambled, "damaged PCF font", "font PCF dañado"},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case, so that the two files written here are the only ones
    // expected at the end.
    TempDir dir;
    WriteBytes(dir / "src", c.bytes);
    WriteBytes(dir / "OLD.FNT", Text("old"));
    // One target does not exist yet and the other does: a failure may neither create the first nor
    // touch the second.
    for (const char* target : {"NEW.FNT", "OLD.FNT"}) {
      try {
        fnttool::ConvertFiles({dir / "src"}, dir / target);
        ADD_FAILURE() << c.name << ": accepted";
      } catch (const FontError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
            << c.name << ": " << e.what();
        EXPECT_NE(std::string(e.what()).find(dir / "src"), std::string::npos)
            << c.name << ": the message names no file: " << e.what();
        // rfind with position 0 can match only at the start, so the Spanish message has to begin
        // with the path. The English one is only required to contain it.
        EXPECT_EQ(e.Text(true).rfind(dir / "src" + ": ", 0), 0u) << c.name << ": " << e.Text(true);
        EXPECT_NE(e.Text(true).find(c.spanish), std::string::npos) << c.name << ": " << e.Text(true);
      }
    }
    EXPECT_EQ(ReadBytes(dir / "OLD.FNT"), Text("old")) << c.name;
    // src and OLD.FNT. A third entry would be a NEW.FNT written in spite of the error, or a
    // temporary file.
    EXPECT_EQ(dir.Entries(), 2u) << c.name << ": a file was left behind";
  }
}

TEST(FontConv, UnreadableSourceOrUnwritableTarget) {
  TempDir dir;
  EXPECT_THROW(fnttool::ConvertFiles({dir / "missing.psf"}, dir / "A.FNT"), FontError);
  EXPECT_THROW(fnttool::ConvertFiles({dir / ""}, dir / "A.FNT"), FontError);  // a directory
  // Written after the two failures above, so the count of one below covers them too: no A.FNT and
  // no leftover from any of the three.
  WriteBytes(dir / "ok.psf", Psf1(0x00, 8));
  // The target's directory does not exist, and it is not created for the occasion: the entry count
  // stays at one.
  EXPECT_THROW(fnttool::ConvertFiles({dir / "ok.psf"}, dir / "no/such/dir/A.FNT"), FontError);
  EXPECT_EQ(dir.Entries(), 1u);
  // A good conversion replaces an older target whole.
  WriteBytes(dir / "A.FNT", Bytes(9000, 0xEE));
  fnttool::ConvertFiles({dir / "ok.psf"}, dir / "A.FNT");
  // The older file had 9000 bytes and the new font has 2064, so writing over the start of the old
  // file without shortening it would show in the size.
  EXPECT_EQ(ReadBytes(dir / "A.FNT").size(), 16u + 256u * 8u);
  EXPECT_EQ(dir.Entries(), 2u);
}

TEST(FontConv, FailedWriteKeepsTheOldTarget) {
  TempDir dir;
  // 16 rows give a font of 16 + 4096 = 4112 bytes, well over the limit of 1000 set below.
  WriteBytes(dir / "ok.psf", Psf1(0x00, 16));
  WriteBytes(dir / "A.FNT", Text("old"));
  // A file size limit makes the write fail part way, as a full disk would.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore = {}, old_action;
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write return an error that the converter can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  struct rlimit small = saved;
  // Only the soft limit goes down. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  // Caught by hand and kept in a flag so that the limit and the signal action are put back before
  // anything is checked. Both hold for the whole process and would reach the tests that run later.
  try {
    fnttool::ConvertFiles({dir / "ok.psf"}, dir / "A.FNT");
  } catch (const FontError&) {
    threw = true;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadBytes(dir / "A.FNT"), Text("old"));
  // The source and the old target, so the partly written data are gone as well.
  EXPECT_EQ(dir.Entries(), 2u);
}

}  // namespace
